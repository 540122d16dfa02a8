// The editor's display: what it hands the painter (view_painter.cpp), the font and colour
// objects it owns, the font-changed handling and the caret pair's part in it.

#include "editor/custom_editor.h"
#include "editor/view_painter.h"
#include "store/narrow.h"
#include "store/para_list.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace vantel {

namespace {

// A light tint behind the caret's line and a light yellow behind marked matches: both leave
// the text and the block's colours readable.
constexpr TColor kCaretLineColor = RGBColor(0xE8, 0xF1, 0xFC);
constexpr TColor kMarkColor = RGBColor(0xFF, 0xE9, 0x85);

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
        OnDrawLine(*this, Canvas, Rect, S, Len, Low16(Line), FPos.LeftCol, FViewport.VisibleCols,
                   HBLine_, HBCol_, Low16(HELine_), HECol_, WasDrawn);
    return WasDrawn;
}

// ---------------------------------------------------------------------------------------------
// Paint

void TVanCustomEditor::Paint(TVanCanvas& Canvas) {
    const TSize Client = Host() ? Host()->ClientSize() : TSize{};
    // The glyphs are loaded on the first paint that shows them and let go when bookmarks are
    // switched off.
    if (FShowBookmarks) {
        if (!FMarkersBitmap && LoadBitmapResource)
            FMarkersBitmap = std::make_unique<TVanBitmap>(LoadBitmapResource("MARKERS"));
    } else {
        FMarkersBitmap.reset();
    }
    TDrawRowHook DrawRow;
    if (OnDrawLine)
        DrawRow = [this](TVanCanvas& C, const TRect& Rect, const char* S, std::int16_t Len,
                         std::int32_t Line, std::int16_t BLine, std::int16_t BCol,
                         std::int32_t ELine, std::int16_t ECol) {
            return DoOnDrawLine(C, Rect, S, Len, Line, BLine, BCol, ELine, ECol);
        };

    // The numbers' room grows with the text (from 99 to 100 paragraphs, say).
    if (UpdateNumbersWidth()) {
        InvalidateAll(false);
        if (HandleAllocated() && Host()->HasFocus())
            PlaceCaret(0);
    }

    TPaintInput In{*ParaList, FPos};
    In.LeftMargin = TextLeft();
    In.CharWidth = FViewport.CharWidth;
    In.LineHeight = FViewport.LineHeight;
    In.VisibleCols = FViewport.VisibleCols;
    In.VisibleLines = FViewport.VisibleLines;
    In.ClientWidth = Client.Width;
    In.ClientHeight = Client.Height;
    In.TextColor = FEnabled ? FFixedFont->Color() : clGrayText;
    In.BackColor = FColor;
    In.HiTextColor = FHighlightColors->TextColor();
    In.HiBackColor = FHighlightColors->BackColor();
    In.ShowBlock = FEnabled && HasSelection() &&
                   !(FHideSelection && !(HandleAllocated() && Host()->HasFocus()));
    In.Markers = FShowBookmarks ? FMarkersBitmap.get() : nullptr;
    In.DrawRow = &DrawRow;
    In.Encoding = Encoding();
    if (FShowLineNumbers) {
        In.NumbersLeft = FLeftMargin;
        In.NumberColor = clGrayText;
    }
    if (FHighlightCaretLine) {
        In.CaretLine = FPos.CaretLine;
        In.CaretLineColor = kCaretLineColor;
        FCaretLineShown = FPos.CaretLine;
    }
    if (FMarks) {
        In.Marks = &*FMarks;
        In.MarksWholeWord = FMarksWholeWord;
        In.Delimiters = FWordDelimiters;
        In.MarkColor = kMarkColor;
    }
    PaintView(Canvas, In);

    PaintFinished();
}

bool TVanCustomEditor::UpdateNumbersWidth() {
    int Width = 0;
    if (FShowLineNumbers) {
        int Digits = 1;
        for (std::int32_t N = ParaList->ParaCount; N >= 10; N /= 10)
            ++Digits;
        // Room for two digits at least, and half a cell either side.
        Width = (std::max(Digits, 2) + 1) * FViewport.CharWidth;
    }
    const std::int16_t New = Clamp16(Width);
    if (New == FNumbersWidth)
        return false;
    FNumbersWidth = New;
    MeasureWindow();
    ApplyWrapToWindow();
    return true;
}

void TVanCustomEditor::SetShowLineNumbers(bool Value) {
    if (Value == FShowLineNumbers)
        return;
    FShowLineNumbers = Value;
    UpdateNumbersWidth();
    if (HandleAllocated() && Host()->HasFocus())
        PlaceCaret(0);
    InvalidateAll(false);
}

void TVanCustomEditor::SetHighlightCaretLine(bool Value) {
    if (Value == FHighlightCaretLine)
        return;
    FHighlightCaretLine = Value;
    FCaretLineShown = 0;
    if (FPos.CaretLine >= 1)
        InvalidateLines(FPos.CaretLine, FPos.CaretLine);
}

void TVanCustomEditor::SetMarkedText(std::string_view Text, bool MatchCase, bool WholeWord) {
    if (Text.empty()) {
        if (!FMarks)
            return;
        FMarks.reset();
    } else {
        FMarks.emplace(Text, MatchCase, Encoding());
        FMarksWholeWord = WholeWord;
    }
    InvalidateAll(false);
}

// ---------------------------------------------------------------------------------------------
// Font and caret

void TVanCustomEditor::FontChanged() {
    if (!HandleAllocated())
        return;
    MeasureWindow();
    UpdateNumbersWidth();
    ApplyWrapToWindow();
    if (Host()->HasFocus()) {
        ApplyCaretMetrics();
        PlaceCaret(0);
    }
}

void TVanCustomEditor::ApplyCaretMetrics() {
    FCaret->SetCellHeight(FViewport.LineHeight);
    FCaret->SetCellWidth(FViewport.CharWidth);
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
    if (X != kCaretOffScreen && X > 0 && !FillsCell)
        --X;
    FCaret->SetPosition(X, Y);
}

void TVanCustomEditor::CaretModeChanged() {
    FCaret->SetInsertMode(FInsertMode);
}

} // namespace vantel
