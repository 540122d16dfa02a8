#include "editor/view_painter.h"

#include "store/para_list.h"
#include "store/text_routines.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace vantel {

namespace {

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

// The characters of a line of UTF-8 text on the grid, tabs expanded, with the cell (from 0)
// each begins in; Cells is the whole line's width.
struct TGridLine {
    std::vector<TGridChar> Chars;
    std::vector<int> Start;
    int Cells = 0;
};

void LayOutUtf8(std::string_view S, std::uint8_t TabSize, TGridLine& Out) {
    for (std::size_t p = 0; p < S.size();) {
        int cells = 1;
        const std::size_t e = kUtf8.NextCluster(S, p, cells);
        TGridChar c;
        c.Offset = static_cast<std::uint16_t>(p);
        if (S[p] == '\t') {
            c.Length = 0;
            c.Cells = static_cast<std::uint16_t>(TabSize - Out.Cells % TabSize);
        } else {
            c.Length = static_cast<std::uint16_t>(e - p);
            c.Cells = static_cast<std::uint16_t>(cells);
            c.Invalid = kUtf8.Decode(S, p).Invalid;
        }
        Out.Chars.push_back(c);
        Out.Start.push_back(Out.Cells);
        Out.Cells += c.Cells;
        p = e;
    }
}

bool HasNonAscii(const char* S, std::uint16_t Len) {
    for (std::uint16_t i = 0; i < Len; ++i)
        if (static_cast<unsigned char>(S[i]) >= 0x80)
            return true;
    return false;
}

// What one paint works out once and every row uses.
struct TPaintState {
    TRect Row;
    int TextRight = 0;
    int FirstRow = 0;
    int LastRow = 0;
    std::int32_t HBLine = 0, HELine = 0;
    std::int16_t HBCol = 0, HECol = 0;
    std::int32_t MarkerLine[10] = {};
};

bool DrawnByOwner(TVanCanvas& Canvas, const TPaintInput& In, const TRect& R, const char* S,
                  std::int16_t Len, std::int32_t L, const TPaintState& P) {
    return In.DrawRow != nullptr && *In.DrawRow &&
           (*In.DrawRow)(Canvas, R, S, Len, L, static_cast<std::int16_t>(P.HBLine), P.HBCol,
                         P.HELine, P.HECol);
}

void DrawBookmark(TVanCanvas& Canvas, const TPaintInput& In, const TPaintState& P, std::int32_t L,
                  int Row) {
    if (L < 0 || In.Markers == nullptr)
        return;
    const auto* Found = std::find(std::begin(P.MarkerLine), std::end(P.MarkerLine), L);
    if (Found == std::end(P.MarkerLine))
        return;
    const int Index = static_cast<int>(Found - std::begin(P.MarkerLine));
    const int GlyphWidth = In.Markers->Width / 10;
    const int GlyphHeight = In.Markers->Height;
    if (GlyphWidth <= 0 || GlyphWidth > In.LeftMargin)
        return;
    int Y = (Row - 1) * In.LineHeight;
    if (GlyphHeight + 2 <= In.LineHeight)
        Y += (In.LineHeight - GlyphHeight) / 2;
    Canvas.CopyBitmap(*In.Markers,
                      TRect{Index * GlyphWidth, 0, (Index + 1) * GlyphWidth, GlyphHeight},
                      TRect{1, Y, GlyphWidth + 1, Y + GlyphHeight});
}

void DrawLineNumber(TVanCanvas& Canvas, const TPaintInput& In, std::int32_t L, int Row) {
    if (In.NumbersLeft >= In.LeftMargin || L < 1 || L > In.Text.LineCount)
        return;
    std::uint16_t LineStart = 0;
    const std::int32_t Para = In.Text.LineToPara(L, LineStart);
    if (LineStart != 0)
        return; // a continuation of a wrapped paragraph
    const std::string Number = std::to_string(Para);
    const int Top = (Row - 1) * In.LineHeight;
    const int Right = In.LeftMargin - In.CharWidth / 2;
    // The margin is filled already; the number's cells are drawn from where it begins.
    const int Left =
        std::max<int>(In.NumbersLeft, Right - static_cast<int>(Number.size()) * In.CharWidth);
    const TRect R{Left, Top, Right, std::min(Top + In.LineHeight, In.ClientHeight)};
    if (R.Bottom <= R.Top || R.Right <= R.Left)
        return;
    Canvas.TextOut(R, R.Left, Top + 1, Number.data(), static_cast<int>(Number.size()),
                   In.NumberColor, In.BackColor);
}

void DrawLine(TVanCanvas& Canvas, const TPaintInput& In, const TPaintState& P, std::int32_t L,
              int Row) {
    if (Row < P.FirstRow || Row > P.LastRow)
        return;
    const TColor RowBack =
        In.CaretLine != 0 && L == In.CaretLine ? In.CaretLineColor : In.BackColor;
    TRect R = P.Row;
    R.Top = (Row - 1) * In.LineHeight;
    R.Bottom = std::min(R.Top + In.LineHeight, In.ClientHeight);
    if (R.Bottom <= R.Top)
        return;

    // Below the last line (or before the first): an empty row.
    if (L > In.Text.LineCount || L < 1) {
        TPaintState None = P;
        None.HBLine = None.HELine = 0;
        None.HBCol = None.HECol = 0;
        if (!DrawnByOwner(Canvas, In, R, "", 0, L, None))
            Canvas.FillRect(R, In.BackColor);
        return;
    }

    // The line's text; a copy with the tabs expanded only for a line that holds a tab.
    const char* S = nullptr;
    std::uint16_t Len = 0;
    const TParaNode* Node = In.Text.GetLine(L, S, Len);
    const char* Orig = S;
    const std::uint16_t OrigLen = Len;
    std::vector<char> Expanded;
    // A UTF-8 line beyond ASCII goes on the grid character by character; others cell by byte.
    TGridLine Grid;
    const bool OnGrid = In.Encoding.IsUtf8() && HasNonAscii(S, Len);
    if (OnGrid)
        LayOutUtf8(std::string_view(S, Len), In.Text.TabSize, Grid);
    if (Len > 0 && HasTab(S, Len)) {
        Expanded = ExpandTabs(S, Len, In.Text.TabSize);
        S = Expanded.data();
        Len = static_cast<std::uint16_t>(std::min<std::size_t>(Expanded.size() - 1, 65535));
    }

    // The part inside the window.
    const std::int16_t LeftCol = In.Pos.LeftCol;
    int Count = 0;
    const char* Visible = S;
    const int Cells = OnGrid ? Grid.Cells : Len;
    if (LeftCol < Cells) {
        Visible = S + (OnGrid ? 0 : LeftCol);
        Count = std::min<int>(Cells - LeftCol, In.VisibleCols);
    }

    // The owner sees the text from the line's first character up to the paragraph's end (or a
    // NUL in it), as a string of its own: the paragraph's text has no terminator.
    if (In.DrawRow != nullptr && *In.DrawRow) {
        const std::size_t Rest = Expanded.empty() ? std::size_t(Node->GetText() + Node->TextLen - S)
                                                  : Expanded.size() - 1;
        const std::string Owned(S, std::min<std::size_t>(strnlen(S, Rest), 32767));
        if (DrawnByOwner(Canvas, In, R, Owned.c_str(), static_cast<std::int16_t>(Owned.size()), L,
                         P))
            return;
    }

    if (Count == 0) {
        Canvas.FillRect(R, RowBack);
        return;
    }

    // The block's cells: N1 before it, N2 in it, the rest after it.
    const int First = LeftCol + 1;
    const auto X = [&](std::int16_t Col) { return In.Text.PosToColumn(Orig, OrigLen, Col); };
    int N1 = 0, N2 = 0;
    if (!In.ShowBlock || L < P.HBLine || L > P.HELine) {
        N1 = Count;
    } else if (P.HBLine < L && L < P.HELine) {
        N2 = Count;
    } else if (L == P.HBLine && L == P.HELine) {
        N1 = std::clamp(X(P.HBCol) - First, 0, Count);
        N2 = std::clamp(X(P.HECol) - First - N1, 0, Count - N1);
    } else if (L == P.HBLine) {
        N1 = std::clamp(X(P.HBCol) - First, 0, Count);
        N2 = Count - N1;
    } else { // L == HELine, after the block's first line
        const int XE = X(P.HECol);
        if (First > XE) {
            N1 = Count;
        } else {
            N2 = std::min(XE - First, Count);
        }
    }

    const int TextY = R.Top + 1;
    // Cells From .. From + N of the visible part into Rect.
    const auto Out = [&](const TRect& Rect, int From, int N, TColor Fore, TColor Back) {
        if (!OnGrid) {
            Canvas.TextOut(Rect, Rect.Left, TextY, Visible + From, N, Fore, Back);
            return;
        }
        // The characters that meet those cells; a wide one cut by the left edge starts before.
        const int first = LeftCol + From;
        const auto it = std::upper_bound(Grid.Start.begin(), Grid.Start.end(), first);
        const auto i = static_cast<std::size_t>(
            std::max<std::ptrdiff_t>(std::distance(Grid.Start.begin(), it) - 1, 0));
        std::size_t j = i;
        while (j < Grid.Chars.size() && Grid.Start[j] < first + N)
            ++j;
        const int At = R.Left + (Grid.Start.empty() ? 0 : Grid.Start[i] - LeftCol) * In.CharWidth;
        Canvas.CharsOut(Rect, At, TextY, Orig, Grid.Chars.data() + i, static_cast<int>(j - i), Fore,
                        Back);
    };
    // The marked matches, as cell ranges of the visible part; the block keeps its colours.
    std::vector<std::pair<int, int>> Marked;
    if (In.Marks != nullptr && In.Marks->Length() > 0) {
        const std::string_view Line(Orig, OrigLen);
        for (int From = 0; From + In.Marks->MinMatchLength() <= OrigLen;) {
            const int Hit = In.Marks->Find(Orig + From, OrigLen - From);
            if (Hit < 0)
                break;
            const int At = From + Hit;
            const int MarkLen = In.Marks->MatchLength(Orig + At, OrigLen - At);
            if (In.MarksWholeWord && !IsWholeWord(Line, At, MarkLen, In.Delimiters, In.Encoding)) {
                From = At + 1;
                continue;
            }
            From = At + MarkLen;
            const int C1 = std::clamp(X(static_cast<std::int16_t>(At + 1)) - First, 0, Count);
            const int C2 =
                std::clamp(X(static_cast<std::int16_t>(At + MarkLen + 1)) - First, 0, Count);
            if (C2 > C1)
                Marked.emplace_back(C1, C2);
        }
    }
    enum TKind { kPlain, kBlock, kMarked };
    const auto KindAt = [&](int Cell) {
        if (N1 <= Cell && Cell < N1 + N2)
            return kBlock;
        for (const auto& [A, B] : Marked)
            if (A <= Cell && Cell < B)
                return kMarked;
        return kPlain;
    };

    // Each run of cells of one kind once; plain text at the end of the row reaches the text
    // area's right edge, and what is left after a block or a match is background.
    int Left = R.Left;
    for (int Cell = 0; Cell < Count;) {
        const TKind Kind = KindAt(Cell);
        int End = Cell + 1;
        while (End < Count && KindAt(End) == Kind)
            ++End;
        const int Right = End == Count && Kind == kPlain
                              ? P.TextRight
                              : std::min(Left + (End - Cell) * In.CharWidth, P.TextRight);
        const TColor Fore = Kind == kBlock ? In.HiTextColor : In.TextColor;
        const TColor Back = Kind == kBlock    ? In.HiBackColor
                            : Kind == kMarked ? In.MarkColor
                                              : RowBack;
        Out(TRect{Left, R.Top, Right, R.Bottom}, Cell, End - Cell, Fore, Back);
        Left = Right;
        Cell = End;
    }
    if (Left < P.TextRight)
        Out(TRect{Left, R.Top, P.TextRight, R.Bottom}, Count, 0, In.TextColor, RowBack);
}

} // namespace

void PaintView(TVanCanvas& Canvas, const TPaintInput& In) {
    TPaintState P;

    // The row rectangle spans the text area.
    P.Row.Left = In.LeftMargin;
    P.Row.Right = P.Row.Left + In.VisibleCols * In.CharWidth;
    P.TextRight = P.Row.Right;

    // The rows that meet the clip box; the partial row under the last whole row goes with it.
    const TRect Clip = Canvas.ClipBox();
    P.FirstRow = Clip.Top / In.LineHeight + 1;
    P.LastRow = (Clip.Bottom + In.LineHeight - 1) / In.LineHeight;
    if (P.LastRow == In.VisibleLines)
        P.LastRow = In.VisibleLines + 1;

    if (In.ShowBlock) {
        P.HBLine = In.Pos.HBLine;
        P.HBCol = In.Pos.HBCol;
        P.HELine = In.Pos.HELine;
        P.HECol = In.Pos.HECol;
    }

    // The margins, over the clip box's height.
    Canvas.FillRect(TRect{0, Clip.Top, In.LeftMargin, Clip.Bottom}, In.BackColor);
    if (P.TextRight < In.ClientWidth)
        Canvas.FillRect(TRect{P.TextRight, Clip.Top, In.ClientWidth, Clip.Bottom}, In.BackColor);

    // The lines of the ten bookmarks, once per paint rather than once per row.
    if (In.Markers != nullptr) {
        for (int i = 0; i < 10; ++i) {
            const TParaPos M = In.Text.Markers[static_cast<std::size_t>(i)];
            if (M.Para != 0 && M.Pos != 0) {
                std::int16_t Col = 0;
                P.MarkerLine[i] = In.Text.ParaToLine(M.Para, M.Pos, Col);
            }
        }
        for (int r = 1; r <= In.VisibleLines; ++r)
            DrawBookmark(Canvas, In, P, In.Pos.TopLine + r - 1, r);
    }

    for (int r = 1; r <= In.VisibleLines; ++r)
        DrawLine(Canvas, In, P, In.Pos.TopLine + r - 1, r);
    if (In.NumbersLeft < In.LeftMargin)
        for (int r = P.FirstRow; r <= std::min<int>(P.LastRow, In.VisibleLines); ++r)
            DrawLineNumber(Canvas, In, In.Pos.TopLine + r - 1, r);

    // The partial row under the last whole row holds background only.
    if (P.LastRow > In.VisibleLines) {
        const int Top = (P.LastRow - 1) * In.LineHeight;
        const int Bottom = std::min(Top + In.LineHeight, In.ClientHeight);
        if (Bottom > Top)
            Canvas.FillRect(TRect{P.Row.Left, Top, P.Row.Right, Bottom}, In.BackColor);
    }
}

} // namespace vantel
