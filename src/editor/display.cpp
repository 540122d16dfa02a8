// The editor's display: painting its rows on the cell grid, the bookmark glyphs, the font and
// colour objects it owns, the font-changed handling and the caret pair's part in it.

#include "editor/custom_editor.h"
#include "store/para_list.h"
#include "store/text_routines.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace vantel {

namespace {

constexpr std::int32_t kCaretOff = 32767;

// Tabs become TabSize - (column mod TabSize) spaces; everything else is copied. Len counts the
// characters of S (a NUL inside the line is a character like any other).
std::vector<char> ExpandTabs(const char* S, std::uint16_t Len, std::uint8_t TabSize) {
    std::vector<char> Out;
    Out.reserve(std::size_t(Len) + 8);
    for (std::uint16_t i = 0; i < Len; ++i) {
        if (S[i] == '\t') {
            const std::size_t N = TabSize - Out.size() % TabSize;
            Out.insert(Out.end(), N, ' ');
        } else {
            Out.push_back(S[i]);
        }
    }
    Out.push_back('\0');
    return Out;
}

std::int16_t Low16(std::int32_t V) {
    return static_cast<std::int16_t>(V & 0xFFFF);
}

} // namespace

std::unique_ptr<TVanFixedFont> TVanCustomEditor::MakeFixedFont() {
    auto Font = std::make_unique<TVanFixedFont>();
    Font->OnChange = [this] { FontChanged(); };
    return Font;
}

std::unique_ptr<TVanColors> TVanCustomEditor::MakeHighlightColors() {
    auto Colors = std::make_unique<TVanColors>(clHighlightText, clHighlight);
    Colors->OnChange = [this] { RepaintNow(); };
    return Colors;
}

void TVanCustomEditor::SetColor(TColor Value) {
    if (Value == FColor)
        return;
    FColor = Value;
    RepaintNow();
}

void TVanCustomEditor::SetEnabled(bool Value) {
    if (Value == FEnabled)
        return;
    FEnabled = Value;
    RepaintNow();
}

bool TVanCustomEditor::DoOnDrawLine(TVanCanvas& Canvas, const TRect& Rect, const char* S,
                                    std::int16_t Len, std::int32_t Line, std::int16_t HBLine_,
                                    std::int16_t HBCol_, std::int32_t HELine_,
                                    std::int16_t HECol_) {
    bool WasDrawn = false;
    if (OnDrawLine)
        OnDrawLine(*this, Canvas, Rect, S, Len, Low16(Line), FPos.LeftCol, VisibleCols, HBLine_,
                   HBCol_, Low16(HELine_), HECol_, WasDrawn);
    return WasDrawn;
}

// ---------------------------------------------------------------------------------------------
// Paint

void TVanCustomEditor::Paint(TVanCanvas& Canvas) {
    TPaintState& P = FPS;
    const TSize Client = Host() ? Host()->ClientSize() : TSize{};
    P.ClientBottom = Client.Height;

    // 2. The row rectangle spans the text area.
    P.Row.Left = FLeftMargin;
    P.Row.Right = P.Row.Left + VisibleCols * CharWidth;
    P.TextRight = P.Row.Right;

    // 3. The rows that meet the clip box; the partial row under the last whole row goes with it.
    const TRect Clip = Canvas.ClipBox();
    P.FirstRow = Clip.Top / LineHeight + 1;
    P.LastRow = (Clip.Bottom + LineHeight - 1) / LineHeight;
    if (P.LastRow == VisibleLines)
        P.LastRow = VisibleLines + 1;

    // 4. Colours.
    P.Text = FEnabled ? FFixedFont->Color() : clGrayText;
    P.Back = FColor;
    P.HiText = FHighlightColors->TextColor();
    P.HiBack = FHighlightColors->BackColor();

    // 5. The block to show.
    P.Block = FEnabled && HasSelection() &&
              !(FHideSelection && !(HandleAllocated() && Host()->HasFocus()));
    if (P.Block) {
        P.HBLine = FPos.HBLine;
        P.HBCol = FPos.HBCol;
        P.HELine = FPos.HELine;
        P.HECol = FPos.HECol;
    } else {
        P.HBLine = P.HELine = 0;
        P.HBCol = P.HECol = 0;
    }

    // 6. The margins, over the clip box's height.
    Canvas.FillRect(TRect{0, Clip.Top, FLeftMargin, Clip.Bottom}, P.Back);
    if (P.TextRight < Client.Width)
        Canvas.FillRect(TRect{P.TextRight, Clip.Top, Client.Width, Clip.Bottom}, P.Back);

    // 7. Bookmark glyphs. The glyphs are loaded on the first paint that shows them and let go
    // when bookmarks are switched off.
    if (FShowBookmarks) {
        if (!FMarkersBitmap && LoadBitmapResource)
            FMarkersBitmap = std::make_unique<TVanBitmap>(LoadBitmapResource("MARKERS"));
        // The lines of the ten bookmarks, once per paint rather than once per row.
        for (int i = 0; i < 10; ++i) {
            const TParaPos M = ParaList->Markers[i];
            P.MarkerLine[i] = 0;
            if (M.Para != 0 && M.Pos != 0) {
                std::int16_t Col = 0;
                P.MarkerLine[i] = ParaList->ParaToLine(M.Para, M.Pos, Col);
            }
        }
        for (int r = 1; r <= VisibleLines; ++r)
            DrawBookmark(Canvas, FPos.TopLine + r - 1, r);
    } else {
        FMarkersBitmap.reset();
    }

    // 8, 9. The rows.
    for (int r = 1; r <= VisibleLines; ++r)
        DrawLine(Canvas, FPos.TopLine + r - 1, r);

    // 10. The partial row under the last whole row holds background only.
    if (P.LastRow > VisibleLines) {
        const int Top = (P.LastRow - 1) * LineHeight;
        const int Bottom = std::min(Top + LineHeight, P.ClientBottom);
        if (Bottom > Top)
            Canvas.FillRect(TRect{P.Row.Left, Top, P.Row.Right, Bottom}, P.Back);
    }

    // 11 to 13.
    PaintFinished();
}

void TVanCustomEditor::DrawBookmark(TVanCanvas& Canvas, std::int32_t L, int Row) {
    if (L < 0 || !FMarkersBitmap)
        return;
    int Index = -1;
    for (int i = 0; i < 10; ++i)
        if (FPS.MarkerLine[i] == L) {
            Index = i;
            break;
        }
    if (Index < 0)
        return;
    const int GlyphWidth = FMarkersBitmap->Width / 10;
    const int GlyphHeight = FMarkersBitmap->Height;
    if (GlyphWidth <= 0 || GlyphWidth > FLeftMargin)
        return;
    int Y = (Row - 1) * LineHeight;
    if (GlyphHeight + 2 <= LineHeight)
        Y += (LineHeight - GlyphHeight) / 2;
    Canvas.CopyBitmap(*FMarkersBitmap,
                      TRect{Index * GlyphWidth, 0, (Index + 1) * GlyphWidth, GlyphHeight},
                      TRect{1, Y, GlyphWidth + 1, Y + GlyphHeight});
}

void TVanCustomEditor::DrawLine(TVanCanvas& Canvas, std::int32_t L, int Row) {
    TPaintState& P = FPS;
    if (Row < P.FirstRow || Row > P.LastRow)
        return;
    TRect R = P.Row;
    R.Top = (Row - 1) * LineHeight;
    R.Bottom = std::min(R.Top + LineHeight, P.ClientBottom);
    if (R.Bottom <= R.Top)
        return;

    // 3. Below the last line (or before the first): an empty row.
    if (L > LineCount() || L < 1) {
        if (!(OnDrawLine && DoOnDrawLine(Canvas, R, "", 0, L, 0, 0, 0, 0)))
            Canvas.FillRect(R, P.Back);
        return;
    }

    // 4. The line's text; a copy with the tabs expanded only for a line that holds a tab.
    const char* S = nullptr;
    std::uint16_t Len = 0;
    ParaList->GetLine(L, S, Len);
    const char* Orig = S;
    const std::uint16_t OrigLen = Len;
    std::vector<char> Expanded;
    if (Len > 0 && HasTab(S, Len)) {
        Expanded = ExpandTabs(S, Len, ParaList->TabSize);
        S = Expanded.data();
        Len = static_cast<std::uint16_t>(std::min<std::size_t>(Expanded.size() - 1, 65535));
    }

    // 5. The visible part.
    int Count = 0;
    const char* Visible = S;
    if (FPos.LeftCol < Len) {
        Visible = S + FPos.LeftCol;
        Count = std::min<int>(Len - FPos.LeftCol, VisibleCols);
    }

    // 6. The owner may draw the row itself.
    if (OnDrawLine) {
        const auto TextLen =
            static_cast<std::int16_t>(std::min<std::size_t>(std::strlen(S), 32767));
        if (DoOnDrawLine(Canvas, R, S, TextLen, L, Low16(P.HBLine), P.HBCol, P.HELine, P.HECol))
            return;
    }

    // 7.
    if (Count == 0) {
        Canvas.FillRect(R, P.Back);
        return;
    }

    // The three segments: before, inside and after the block.
    const int First = FPos.LeftCol + 1;
    const auto X = [&](std::int16_t Col) { return ParaList->PosToColumn(Orig, OrigLen, Col); };
    int N1 = 0, N2 = 0, N3 = 0;
    if (!P.Block || L < P.HBLine || L > P.HELine) {
        N1 = Count;
    } else if (P.HBLine < L && L < P.HELine) {
        N2 = Count;
    } else if (L == P.HBLine && L == P.HELine) {
        N1 = std::clamp(X(P.HBCol) - First, 0, Count);
        N2 = std::clamp(X(P.HECol) - First - N1, 0, Count - N1);
        N3 = Count - N1 - N2;
    } else if (L == P.HBLine) {
        N1 = std::clamp(X(P.HBCol) - First, 0, Count);
        N2 = Count - N1;
    } else { // L == HELine, after the block's first line
        const int XE = X(P.HECol);
        if (First > XE) {
            N1 = Count;
        } else {
            N2 = std::min(XE - First, Count);
            N3 = Count - N2;
        }
    }

    const int TextY = R.Top + 1;
    int Left = R.Left;
    if (N1 > 0) {
        const int Right = N1 == Count ? P.TextRight : Left + N1 * CharWidth;
        Canvas.TextOut(TRect{Left, R.Top, Right, R.Bottom}, Left, TextY, Visible, N1, P.Text,
                       P.Back);
        Left = Right;
    }
    if (N2 > 0) {
        const int Right = std::min(Left + N2 * CharWidth, P.TextRight);
        Canvas.TextOut(TRect{Left, R.Top, Right, R.Bottom}, Left, TextY, Visible + N1, N2, P.HiText,
                       P.HiBack);
        Left = Right;
    }
    if (Left < P.TextRight)
        Canvas.TextOut(TRect{Left, R.Top, P.TextRight, R.Bottom}, Left, TextY, Visible + N1 + N2,
                       N3, P.Text, P.Back);
}

// ---------------------------------------------------------------------------------------------
// Font and caret

void TVanCustomEditor::FontChanged() {
    if (!HandleAllocated())
        return;
    MeasureWindow();
    ApplyWrapToWindow();
    if (Host()->HasFocus()) {
        ApplyCaretMetrics();
        PlaceCaret(0);
    }
}

void TVanCustomEditor::ApplyCaretMetrics() {
    FCaret->SetCellHeight(LineHeight);
    FCaret->SetCellWidth(CharWidth);
    FCaret->SetInsertMode(FInsertMode);
}

void TVanCustomEditor::PositionCaretShape(std::int32_t X, std::int32_t Y) {
    // A thin vertical caret stands in the gap before the character; the others fill the cell.
    // In the first pixel column there is no gap to the left: the caret stays in the cell rather
    // than falling off the window.
    // With the focus the caret exists, also when the focus came before the window was set up.
    if (!FCaret->Linked() && HandleAllocated() && Host()->HasFocus()) {
        FCaret->SetLinked(true);
        ApplyCaretMetrics();
        FCaret->SetVisible(true);
    }
    const TVanCaret& Shape = *FCaret->Caret();
    const bool FillsCell = Shape.Shape() == csBlock || Shape.Shape() == csHalfBlock ||
                           Shape.Shape() == csHorzLine || Shape.CaretWidth() > 4;
    if (X != kCaretOff && X > 0 && !FillsCell)
        --X;
    FCaret->SetPosition(X, Y);
}

void TVanCustomEditor::CaretModeChanged() {
    FCaret->SetInsertMode(FInsertMode);
}

} // namespace vantel
