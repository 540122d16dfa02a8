#include "editor/custom_editor.h"

#include "editor/block_text.h"
#include "store/narrow.h"
#include "store/para_list.h"
#include "store/text_routines.h"
#include "store/undo_buffer.h"
#include "store/undo_group.h"
#include "textfile/text_format.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <utility>

namespace vantel {

namespace {

// The most a clipboard copy may hold, line ends included (the terminator not counted).
constexpr std::size_t kClipboardLimit = 65520;

} // namespace

const char* const DefaultWordDelimiters = "\t'\r\n ,./?;:`\"<>[]{}-=\\+|()%@&^$#!~*";

const char* EditorErrorMessage(std::uint16_t Code) {
    // The clipboard's limit is the editor's own code; every other code is the store's.
    if (Code == rcClipboardTooLarge)
        return "Region is too large to copy to clipboard (> 64K)";
    if (Code == rcPasteNulsLeftOut)
        return "The pasted text held NUL characters: they were left out, and the rest was pasted.";
    return StoreResultMessage(Code);
}

// ---------------------------------------------------------------------------------------------
// Construction

TVanCustomEditor::TVanCustomEditor() : FWordDelimiters(DefaultWordDelimiters) {
    CreateParaList(FUndoBufferSize, false);
}

TVanCustomEditor::~TVanCustomEditor() {
    *FAlive = false;
    // A dying editor paints nothing: its window may already be on its way out (the widget
    // that hosts it is destroyed around it), so nothing below may reach it.
    SetHost(nullptr);
    Detach();
}

void TVanCustomEditor::CreateParaList(std::uint32_t UndoSize, bool WordWrap) {
    ParaList = std::make_shared<TParaList>(this, UndoSize, WordWrap);
}

void TVanCustomEditor::CreateWnd() {
    TVanBase::CreateWnd();
    FViewport.HasHorzScrollBar = FScrollBars == ssHorizontal || FScrollBars == ssBoth;
    FViewport.HasVertScrollBar = FScrollBars == ssVertical || FScrollBars == ssBoth;
    UpdateVertScrollRange();
    UpdateHorzScrollRange();
    MeasureWindow();
    ApplyWrapToWindow();
}

void TVanCustomEditor::RecreateWnd() {
    if (!HandleAllocated())
        return;
    Host()->RecreateWindow();
    CreateWnd();
}

// ---------------------------------------------------------------------------------------------
// Settings

void TVanCustomEditor::SetBorderStyle(TBorderStyle Value) {
    if (Value == FBorderStyle)
        return;
    FBorderStyle = Value;
    RecreateWnd();
}

void TVanCustomEditor::SetByteLimit(std::int32_t Value) {
    if (Value < 0)
        return;
    ParaList->SetByteLimit(Value);
    FByteLimit = ParaList->ByteLimit;
}

void TVanCustomEditor::SetHideSelection(bool Value) {
    if (Value == FHideSelection)
        return;
    FHideSelection = Value;
    RepaintNow();
}

void TVanCustomEditor::SetInsertMode(bool Value) {
    if (Value == FInsertMode)
        return;
    FInsertMode = Value;
    CaretModeChanged();
    PlaceCaret(0);
}

void TVanCustomEditor::SetLeftMargin(std::int16_t Value) {
    if (Value < 0 || Value == FLeftMargin)
        return;
    FLeftMargin = Value;
    MeasureWindow();
    ApplyWrapToWindow();
    RepaintNow();
}

void TVanCustomEditor::SetRightMargin(std::int16_t Value) {
    if (Value < 0 || Value == FRightMargin)
        return;
    FRightMargin = Value;
    MeasureWindow();
    ApplyWrapToWindow();
    RepaintNow();
}

void TVanCustomEditor::SetParaLengthLimit(std::int16_t Value) {
    if (Value <= 0)
        return;
    ParaList->SetParaLengthLimit(Value);
    FParaLengthLimit = ParaList->ParaLengthLimit;
    UpdateHorzScrollRange();
    UpdateHorzScrollPos();
}

void TVanCustomEditor::SetParaLimit(std::int32_t Value) {
    if (Value <= 0)
        return;
    ParaList->SetParaLimit(Value);
    FParaLimit = ParaList->ParaLimit;
}

void TVanCustomEditor::SetScrollBars(TScrollStyle Value) {
    if (Value == FScrollBars)
        return;
    FScrollBars = Value;
    if (Value == ssNone)
        FScrollBarsAlways = false;
    RecreateWnd();
}

void TVanCustomEditor::SetScrollBarsAlways(bool Value) {
    if (Value == FScrollBarsAlways)
        return;
    if (Value && FScrollBars == ssNone)
        return;
    FScrollBarsAlways = Value;
    RecreateWnd();
}

void TVanCustomEditor::SetScrollPastEnd(bool Value) {
    FScrollPastEnd = Value;
    if (Value) {
        SetWordWrap(false);
    } else if (FPos.CaretCol > LineLength(FPos.CaretLine) + 1) {
        // A caret left in the blank space after the end comes back to the end of its line.
        MoveCaretTo(FPos.CaretLine, FPos.CaretCol, false);
    }
}

void TVanCustomEditor::SetShowBookmarks(bool Value) {
    if (Value == FShowBookmarks)
        return;
    FShowBookmarks = Value;
    RepaintNow();
}

void TVanCustomEditor::SetTabSize(std::uint8_t Value) {
    if (Value == 0)
        return;
    ParaList->SetTabSize(Value);
    FTabSize = ParaList->TabSize;
    RepaintNow();
}

void TVanCustomEditor::SetTabType(TTabType Value) {
    if (Value == FTabType)
        return;
    FTabType = Value;
    RepaintNow();
}

void TVanCustomEditor::SetUndoBufferSize(std::uint32_t Value) {
    ParaList->SetUndoBufferSize(Value);
    FUndoBufferSize = ParaList->UndoBuffer->Size();
}

void TVanCustomEditor::SetWordWrap(bool Value) {
    ParaList->SetWordWrap(Value);
    FWordWrap = ParaList->WordWrap;
    if (FWordWrap) {
        FWrapAtLeft = true;
        FScrollPastEnd = false;
    }
}

void TVanCustomEditor::SetWrapAtLeft(bool Value) {
    FWrapAtLeft = FWordWrap ? true : Value;
}

void TVanCustomEditor::SetWrapColumn(std::int16_t Value) {
    if (Value <= 0)
        return;
    ParaList->SetWrapColumn(Value);
    FWrapColumn = ParaList->WrapColumn;
}

void TVanCustomEditor::SetWrapToWindow(bool Value) {
    if (Value == FWrapToWindow)
        return;
    FWrapToWindow = Value;
    if (HandleAllocated())
        ApplyWrapToWindow();
}

void TVanCustomEditor::SetWordDelimiters(const std::string& Value) {
    FWordDelimiters = Value.substr(0, 255);
}

bool TVanCustomEditor::IsDelimiter(char Ch) const {
    return FWordDelimiters.find(Ch) != std::string::npos;
}

// ---------------------------------------------------------------------------------------------
// Read operations

std::int32_t TVanCustomEditor::GetCaretPosition(std::int16_t& Col) const {
    Col = FPos.CaretCol;
    return FPos.CaretLine;
}

std::int32_t TVanCustomEditor::LineCount() const {
    return ParaList->LineCount;
}
std::int32_t TVanCustomEditor::ParaCount() const {
    return ParaList->ParaCount;
}
std::int32_t TVanCustomEditor::TextLength() const {
    return ParaList->ByteCount;
}
bool TVanCustomEditor::Modified() const {
    return ParaList->Modified;
}

void TVanCustomEditor::SetModified(bool Value) {
    if (Value == ParaList->Modified)
        return;
    ParaList->Modified = Value;
    TVanCustomEditor* View = this;
    do {
        View->InvalidateAll(false);
        View = View->NextEditor;
    } while (View != this);
    if (!Value)
        ParaList->MarkAllModified();
}

const char* TVanCustomEditor::GetPara(std::int32_t Para, std::int16_t& Len) {
    if (Para < 1 || Para > ParaList->ParaCount)
        throw EInvalidLineOrPara();
    TParaNode* Node = ParaList->GetParaNode(Para);
    Len = static_cast<std::int16_t>(Node->TextLen);
    return Node->GetText();
}

std::int16_t TVanCustomEditor::GetPrintableLine(std::int32_t Line, char* Dest,
                                                std::int16_t DestLen) {
    if (Line < 1 || Line > ParaList->LineCount)
        throw EInvalidLineOrPara();
    const std::string Text = PrintableLineText(*ParaList, Line, DestLen);
    std::copy(Text.begin(), Text.end(), Dest);
    Dest[Text.size()] = '\0';
    return static_cast<std::int16_t>(Text.size());
}

std::string TVanCustomEditor::GetLineText(std::int32_t Line) {
    if (Line < 1 || Line > ParaList->LineCount)
        throw EInvalidLineOrPara();
    return LineText(*ParaList, Line);
}

bool TVanCustomEditor::GetSelection(std::int32_t& BLine, std::int16_t& BCol, std::int32_t& ELine,
                                    std::int16_t& ECol) {
    if (!HasSelection())
        return false;
    BLine = ParaList->ParaToLine(FPos.HB.Para, FPos.HB.Pos, BCol);
    ELine = ParaList->ParaToLine(FPos.HE.Para, FPos.HE.Pos, ECol);
    return true;
}

bool TVanCustomEditor::HasSelection() const {
    return ComparePositions(FPos.HB, FPos.HE) != 0;
}

// ---------------------------------------------------------------------------------------------
// Events

void TVanCustomEditor::DoOnError(std::uint16_t ErrorCode) {
    if (ErrorCode == 0)
        return;
    if (OnError) {
        std::uint16_t Code = ErrorCode;
        OnError(*this, Code);
        return;
    }
    throw EEditorError(ErrorCode);
}

void TVanCustomEditor::DoOnShowStatus(std::int32_t LineNum, std::int16_t ColNum) {
    if (OnShowStatus)
        OnShowStatus(*this, LineNum, ColNum);
}

void TVanCustomEditor::DoOnTopLineChanged(std::int32_t Line) {
    if (OnTopLineChanged)
        OnTopLineChanged(*this, Line);
}

void TVanCustomEditor::DoOnUserCommand(std::uint16_t Command) {
    if (OnUserCommand)
        OnUserCommand(*this, Command);
}

// ---------------------------------------------------------------------------------------------
// Line helpers

std::int16_t TVanCustomEditor::LineLength(std::int32_t Line) const {
    if (Line < 1 || Line > ParaList->LineCount)
        return 0;
    return static_cast<std::int16_t>(ParaList->GetLineLength(Line));
}

std::int16_t TVanCustomEditor::DisplayColumn(std::int32_t Line, std::int16_t Col) const {
    if (Line < 1 || Line > ParaList->LineCount)
        return Col;
    const char* S = nullptr;
    std::uint16_t Len = 0;
    ParaList->GetLine(Line, S, Len);
    return ParaList->PosToColumn(S, Len, Col);
}

std::int16_t TVanCustomEditor::ColumnPosition(std::int32_t Line, std::int16_t Column) const {
    if (Line < 1 || Line > ParaList->LineCount)
        return Column;
    const char* S = nullptr;
    std::uint16_t Len = 0;
    ParaList->GetLine(Line, S, Len);
    return ParaList->ColumnToPos(S, Len, Column);
}

// ---------------------------------------------------------------------------------------------
// Caret, view and block for callers outside the editor

void TVanCustomEditor::SetCaretPosition(std::int32_t Line, std::int16_t Col) {
    if (Line < 1 || Line > LineCount() || Col < 1)
        throw EInvalidLineOrPara();
    MoveCaretTo(Line, Col, false);
}

void TVanCustomEditor::SetTopLine(std::int32_t Line) {
    if (Line < 1 || Line > LineCount())
        throw EInvalidLineOrPara();
    if (Line != FPos.TopLine)
        ScrollView(0, Line - FPos.TopLine);
}

void TVanCustomEditor::SetSelection(std::int32_t BLine, std::int16_t BCol, std::int32_t ELine,
                                    std::int16_t ECol, bool CaretAtEnd) {
    if (TextLength() == 0)
        return;
    const std::int32_t Lines = LineCount();
    BLine = std::clamp(BLine, 1, Lines);
    ELine = std::clamp(ELine, 1, Lines);
    BCol = std::clamp<std::int16_t>(BCol, 1, Clamp16(LineLength(BLine) + 1));
    ECol = std::clamp<std::int16_t>(ECol, 1, Clamp16(LineLength(ELine) + 1));
    if (!CaretAtEnd) {
        std::swap(BLine, ELine);
        std::swap(BCol, ECol);
    }
    // The caret is put at the anchor directly, the block collapsed there, and then the caret
    // moves to the other end with the block following it.
    FPos.CaretLine = BLine;
    FPos.CaretCol = CharStartColumn(BLine, BCol);
    std::uint16_t Start = 0;
    FPos.CaretPara = ParaList->LineToPara(FPos.CaretLine, Start);
    FPos.CaretLineStart = static_cast<std::int16_t>(Start);
    CollapseSelection(true);
    MoveCaretTo(ELine, ECol, true);
}

void TVanCustomEditor::SetSelectionPP(std::int32_t BPara, std::int16_t BPos, std::int32_t EPara,
                                      std::int16_t EPos, bool CaretAtEnd) {
    std::int16_t BCol = 0;
    std::int16_t ECol = 0;
    const std::int32_t BLine = ParaList->ParaToLine(BPara, BPos, BCol);
    const std::int32_t ELine = ParaList->ParaToLine(EPara, EPos, ECol);
    SetSelection(BLine, BCol, ELine, ECol, CaretAtEnd);
}

void TVanCustomEditor::SelectAll(bool CaretAtEnd) {
    SetSelection(1, 1, kToTheEnd, INT16_MAX, CaretAtEnd);
}

// ---------------------------------------------------------------------------------------------
// The caret movement core

void TVanCustomEditor::MoveCaret(std::int16_t DeltaCol, std::int32_t DeltaLine, bool KeepRow,
                                 bool Extend, bool KeepCharCol) {
    MoveCaretFrom(FPos.CaretLine, DeltaCol, DeltaLine, KeepRow, Extend, KeepCharCol);
}

void TVanCustomEditor::MoveCaretFrom(std::int32_t FromLine, std::int16_t DeltaCol,
                                     std::int32_t DeltaLine, bool KeepRow, bool Extend,
                                     bool KeepCharCol) {
    // The caret's row in the window, when it is in the window.
    std::int32_t Row = 0;
    if (FPos.TopLine <= FPos.CaretLine &&
        FPos.CaretLine < std::int64_t(FPos.TopLine) + FViewport.VisibleLines)
        Row = FPos.CaretLine - FPos.TopLine;
    else
        KeepRow = false;

    // The new line; a move beyond the last line from the last line changes nothing at all.
    const std::int32_t Lines = LineCount();
    const std::int32_t OldLine = FPos.CaretLine;
    std::int32_t NewLine = static_cast<std::int32_t>(static_cast<std::uint32_t>(FPos.CaretLine) +
                                                     static_cast<std::uint32_t>(DeltaLine));
    if (NewLine < 0) {
        NewLine = DeltaLine < 0 ? 1 : Lines;
    } else if (NewLine == 0) {
        NewLine = 1;
    } else if (NewLine > Lines) {
        NewLine = Lines;
        if (NewLine == OldLine)
            return;
    }
    FPos.CaretLine = NewLine;

    // Across lines the caret keeps its screen column.
    if (FPos.CaretLine != OldLine && !KeepCharCol)
        FPos.CaretCol = ColumnPosition(FPos.CaretLine, DisplayColumn(OldLine, FPos.CaretCol));

    // The paragraph and start offset of the caret line, which the largest column needs.
    std::uint16_t Start = 0;
    FPos.CaretPara = ParaList->LineToPara(FPos.CaretLine, Start);
    FPos.CaretLineStart = static_cast<std::int16_t>(Start);

    // The largest column of the caret line.
    const std::int16_t Limit = ParaList->ParaLengthLimit;
    std::int32_t MaxCol = (FScrollPastEnd ? Limit : LineLength(FPos.CaretLine)) + 1;
    if (MaxCol > 32767 || DisplayColumn(FPos.CaretLine, static_cast<std::int16_t>(MaxCol)) > Limit)
        MaxCol = ColumnPosition(FPos.CaretLine, Limit);
    // A paragraph position is 16 bits: on a wrapped line late in a full-length paragraph the
    // column must stop where the position would overflow.
    MaxCol = std::min<std::int32_t>(MaxCol, 32767 - FPos.CaretLineStart);
    MaxCol = std::max<std::int32_t>(MaxCol, 1);

    // The new column.
    FPos.CaretCol =
        static_cast<std::int16_t>(std::clamp<std::int32_t>(FPos.CaretCol + DeltaCol, 1, MaxCol));
    FPos.CaretCol = CharStartColumn(FPos.CaretLine, FPos.CaretCol);

    // The block follows the caret or collapses onto it.
    if (Extend)
        ExtendSelection(true);
    else
        CollapseSelection(true);

    // A caret that is in view is only placed.
    std::int16_t DispCol = 0;
    if (!KeepRow && (CaretInView(DispCol) || FViewport.VisibleLines <= 0)) {
        PlaceCaret(DispCol);
        return;
    }

    // The new top line.
    std::int32_t NewTop;
    if (KeepRow) {
        NewTop = FPos.CaretLine - Row;
    } else if (FPos.CaretLine < FPos.TopLine) {
        NewTop = FPos.CaretLine;
    } else if (FPos.CaretLine > std::int64_t(FPos.TopLine) + FViewport.VisibleLines - 1) {
        NewTop = FPos.CaretLine - (FViewport.VisibleLines - 1);
    } else {
        NewTop = FPos.TopLine;
    }
    if (NewTop < 1)
        NewTop = 1;
    else if (std::int64_t(NewTop) + FViewport.VisibleLines - 1 < FPos.CaretLine)
        NewTop = FPos.CaretLine - (FViewport.VisibleLines - 1);

    // The new left column.
    if (DispCol == 0)
        DispCol = DisplayColumn(FPos.CaretLine, FPos.CaretCol);
    std::int32_t NewLeft = FPos.LeftCol;
    if (DispCol < FPos.LeftCol + 1)
        NewLeft = DispCol > 2 ? DispCol - 1 : 0;
    else if (DispCol > FPos.LeftCol + FViewport.VisibleCols)
        NewLeft = DispCol - FViewport.VisibleCols;

    // Moving to a later line returns the view to the left edge, when the caret shows there;
    // a caret further right than one window keeps the column that shows it.
    if (NewLeft != FPos.LeftCol && FromLine < FPos.CaretLine && DispCol <= FViewport.VisibleCols)
        ScrollView(Clamp16(-std::int32_t(FPos.LeftCol)), NewTop - FPos.TopLine);
    else
        ScrollView(Clamp16(NewLeft - FPos.LeftCol), NewTop - FPos.TopLine);
}

void TVanCustomEditor::MoveCaretBy(std::int16_t DeltaCol, std::int32_t DeltaLine, bool KeepRow,
                                   bool Extend) {
    MoveCaret(DeltaCol, DeltaLine, KeepRow, Extend, false);
}

void TVanCustomEditor::MoveCaretTo(std::int32_t Line, std::int16_t Col, bool Extend) {
    const std::int64_t DeltaLine = std::int64_t(Line) - FPos.CaretLine;
    MoveCaret(Clamp16(std::int32_t(Col) - FPos.CaretCol),
              static_cast<std::int32_t>(std::clamp<std::int64_t>(DeltaLine, -INT32_MAX, INT32_MAX)),
              false, Extend, true);
}

void TVanCustomEditor::MoveCaretToPP(std::int32_t Para, std::int16_t Pos, bool Extend) {
    std::int16_t Col = 0;
    const std::int32_t Line = ParaList->ParaToLine(Para, Pos, Col);
    MoveCaretTo(Line, Col, Extend);
}

void TVanCustomEditor::PlaceCaretAfterEdit(std::int32_t LineBefore, std::int32_t Para,
                                           std::int16_t Pos) {
    std::int16_t Col = 0;
    const std::int32_t Line = ParaList->ParaToLine(Para, Pos, Col);
    const std::int64_t DeltaLine = std::int64_t(Line) - FPos.CaretLine;
    MoveCaretFrom(LineBefore, Clamp16(std::int32_t(Col) - FPos.CaretCol),
                  static_cast<std::int32_t>(DeltaLine), false, false, true);
}

void TVanCustomEditor::CollapseSelection(bool Redraw) {
    const bool HadBlock = HasSelection();
    const std::int32_t OldHBLine = FPos.HBLine;
    const std::int32_t OldHELine = FPos.HELine;

    // The caret may stand beyond the end of its line (ScrollPastEnd); the block never does.
    const std::int32_t Len = ParaList->GetParaLength(FPos.CaretPara);
    std::int32_t Pos = FPos.CaretLineStart + FPos.CaretCol;
    std::int32_t Excess = 0;
    if (Pos > Len + 1) {
        Excess = Pos - (Len + 1);
        Pos = Len + 1;
    }
    FPos.HB = {FPos.CaretPara, Clamp16(Pos)};
    FPos.HE = FPos.HB;
    FPos.ActiveEnd = FPos.HB;
    FPos.HBLine = FPos.CaretLine;
    FPos.HBCol = Clamp16(FPos.CaretCol - Excess);
    FPos.HELine = FPos.HBLine;
    FPos.HECol = FPos.HBCol;

    if (Redraw && HadBlock)
        InvalidateLines(OldHBLine, OldHELine);
}

void TVanCustomEditor::ExtendSelection(bool Redraw) {
    const TParaPos OldHB = FPos.HB;
    const TParaPos OldHE = FPos.HE;
    const std::int32_t OldHBLine = FPos.HBLine;
    const std::int32_t OldHELine = FPos.HELine;

    const std::int32_t Len = ParaList->GetParaLength(FPos.CaretPara);
    const TParaPos Cur{FPos.CaretPara, Clamp16(std::min<std::int32_t>(
                                           FPos.CaretLineStart + FPos.CaretCol, Len + 1))};
    if (FPos.ActiveEnd == FPos.HB)
        FPos.HB = Cur;
    else
        FPos.HE = Cur;
    if (ComparePositions(FPos.HB, FPos.HE) > 0)
        std::swap(FPos.HB, FPos.HE);
    FPos.ActiveEnd = Cur;

    if (FPos.HB == OldHB && FPos.HE == OldHE)
        return;
    if (FPos.HB != OldHB)
        FPos.HBLine = ParaList->ParaToLine(FPos.HB.Para, FPos.HB.Pos, FPos.HBCol);
    if (FPos.HE != OldHE)
        FPos.HELine = ParaList->ParaToLine(FPos.HE.Para, FPos.HE.Pos, FPos.HECol);

    if (Redraw) {
        std::int32_t Low = FPos.CaretLine;
        std::int32_t High = FPos.CaretLine;
        if (FPos.HBLine != OldHBLine) {
            Low = std::min({Low, FPos.HBLine, OldHBLine});
            High = std::max({High, FPos.HBLine, OldHBLine});
        }
        if (FPos.HELine != OldHELine) {
            Low = std::min({Low, FPos.HELine, OldHELine});
            High = std::max({High, FPos.HELine, OldHELine});
        }
        InvalidateLines(Low, High);
    }
}

bool TVanCustomEditor::CaretInView(std::int16_t& DispCol) {
    if (FPos.CaretLine < FPos.TopLine ||
        FPos.CaretLine >= std::int64_t(FPos.TopLine) + FViewport.VisibleLines)
        return false;
    if (DispCol == 0)
        DispCol = DisplayColumn(FPos.CaretLine, FPos.CaretCol);
    return FPos.LeftCol + 1 <= DispCol && DispCol <= FPos.LeftCol + FViewport.VisibleCols;
}

void TVanCustomEditor::PlaceCaret(std::int16_t DispCol) {
    if (FPos.CaretLine > LineCount())
        FPos.CaretLine = LineCount();
    // The highlighted caret line follows the caret.
    if (FHighlightCaretLine && FPos.CaretLine != FCaretLineShown) {
        if (FCaretLineShown != 0)
            InvalidateLines(FCaretLineShown, FCaretLineShown);
        InvalidateLines(FPos.CaretLine, FPos.CaretLine);
        FCaretLineShown = FPos.CaretLine;
    }
    if (DispCol == 0)
        DispCol = DisplayColumn(FPos.CaretLine, FPos.CaretCol);

    std::int32_t X = kCaretOffScreen;
    std::int32_t Y = kCaretOffScreen;
    if (CaretInView(DispCol)) {
        // A caret in view is at or after the left column and the top line, so both products are
        // at least 0, and the minimum keeps them at most kCaretOffScreen: they fit 32 bits.
        X = static_cast<std::int32_t>(std::min<std::int64_t>(
            std::int64_t(FViewport.CharWidth) * (DispCol - FPos.LeftCol - 1) + TextLeft(),
            kCaretOffScreen));
        Y = static_cast<std::int32_t>(std::min<std::int64_t>(
            std::int64_t(FViewport.LineHeight) * (FPos.CaretLine - FPos.TopLine), kCaretOffScreen));
    }
    if (HandleAllocated() && Host()->HasFocus())
        PositionSystemCaret(static_cast<std::int16_t>(X), static_cast<std::int16_t>(Y));

    // The status is told after the operation that placed the caret has returned: once for every
    // placement, in order. A call still queued when the editor is gone does nothing.
    if (Host() != nullptr) {
        std::weak_ptr<bool> Alive = FAlive;
        const std::int32_t Line = FPos.CaretLine;
        const std::int16_t Col = DispCol;
        Host()->Post([this, Alive, Line, Col] {
            if (auto A = Alive.lock(); A && *A)
                DoOnShowStatus(Line, Col);
        });
    }
}

void TVanCustomEditor::PositionSystemCaret(std::int16_t X, std::int16_t Y) {
    // The caret pair offsets the cell for its active shape (display.cpp).
    PositionCaretShape(X, Y);
}

void TVanCustomEditor::ScrollView(std::int16_t DeltaCols, std::int32_t DeltaLines) {
    // The left column; no upper limit here.
    const std::int16_t OldLeft = FPos.LeftCol;
    if (DeltaCols < 0 && -std::int32_t(DeltaCols) > FPos.LeftCol)
        FPos.LeftCol = 0;
    else
        FPos.LeftCol = Clamp16(std::int32_t(FPos.LeftCol) + DeltaCols);

    // The top line, so that the last page is full. Before the window is measured a page
    // counts as one line, so that the top line always exists.
    const std::int32_t OldTop = FPos.TopLine;
    const std::int64_t MaxTop = std::max<std::int64_t>(
        std::int64_t(LineCount()) - std::max(FViewport.VisibleLines - 1, 0), 1);
    FPos.TopLine = static_cast<std::int32_t>(
        std::clamp<std::int64_t>(std::int64_t(FPos.TopLine) + DeltaLines, 1, MaxTop));

    // Nothing moved: the caret is placed again.
    if (FPos.TopLine == OldTop && FPos.LeftCol == OldLeft) {
        PlaceCaret(0);
        return;
    }

    // The top line is reported last, whatever happens in between: listeners never miss a
    // change of it.
    // (TopLine is set to 0 for a moment so that ChangeTopLine is certain to raise the event.)
    const auto ReportTopLine = [this, OldTop] {
        if (FPos.TopLine == OldTop)
            return;
        const std::int32_t NewTop = FPos.TopLine;
        FPos.TopLine = 0;
        ChangeTopLine(NewTop);
    };
    try {
        UpdateScreenAfterScroll(OldLeft, OldTop);
    } catch (...) {
        ReportTopLine();
        throw;
    }
    ReportTopLine();
}

void TVanCustomEditor::UpdateScreenAfterScroll(std::int16_t OldLeft, std::int32_t OldTop) {
    // Top paragraph and scroll bar positions.
    if (FPos.TopLine != OldTop) {
        std::uint16_t Start = 0;
        FPos.TopPara = ParaList->LineToPara(FPos.TopLine, Start);
        FPos.TopLineStart = static_cast<std::int16_t>(Start);
        UpdateVertScrollPos();
    }
    if (FPos.LeftCol != OldLeft)
        UpdateHorzScrollPos();

    // The screen follows.
    FViewport.ScrollScreen(OldLeft, OldTop, FPos, TextLeft(), FShowBookmarks);
}

void TVanCustomEditor::ChangeTopLine(std::int32_t Line) {
    if (Line == FPos.TopLine)
        return;
    FPos.TopLine = Line;
    DoOnTopLineChanged(Line);
}

void TVanCustomEditor::RecalcPositions() {
    // Paragraph positions survived the re-wrap; line numbers are taken from them again.
    FPos.CaretLine = ParaList->ParaToLine(FPos.CaretPara, CaretPos(), FPos.CaretCol);
    if (ParaList->WordWrap) {
        const std::int16_t Len = LineLength(FPos.CaretLine);
        if (FPos.CaretCol > Len + 1)
            FPos.CaretCol = Clamp16(Len + 1);
    }
    std::uint16_t Start = 0;
    FPos.CaretPara = ParaList->LineToPara(FPos.CaretLine, Start);
    FPos.CaretLineStart = static_cast<std::int16_t>(Start);

    std::int16_t Col = 0;
    ChangeTopLine(ParaList->ParaToLine(FPos.TopPara, Clamp16(FPos.TopLineStart + 1), Col));
    FPos.TopPara = ParaList->LineToPara(FPos.TopLine, Start);
    FPos.TopLineStart = static_cast<std::int16_t>(Start);

    FPos.HBLine = ParaList->ParaToLine(FPos.HB.Para, FPos.HB.Pos, FPos.HBCol);
    FPos.HELine = ParaList->ParaToLine(FPos.HE.Para, FPos.HE.Pos, FPos.HECol);

    UpdateHorzScrollRange();
    if (HandleAllocated() && FPos.LeftCol > FViewport.HScrollRange)
        FPos.LeftCol = FViewport.HScrollRange;
    RefreshView(true);
}

// ---------------------------------------------------------------------------------------------
// Repainting, measuring and scroll bars

TRect TVanCustomEditor::ClientRect() const {
    return FViewport.ClientRect();
}

void TVanCustomEditor::UpdateWindow() {
    FViewport.UpdateNow();
}

void TVanCustomEditor::RepaintNow() {
    FViewport.RepaintNow();
}

void TVanCustomEditor::InvalidateAll(bool Update) {
    FViewport.InvalidateAll(Update);
}

void TVanCustomEditor::InvalidateLines(std::int32_t L1, std::int32_t L2) {
    FViewport.InvalidateLines(L1, L2, FPos.TopLine);
}

void TVanCustomEditor::InvalidateChangedLines() {
    InvalidateLines(ParaList->FirstChangedLine, ParaList->LastChangedLine);
}

void TVanCustomEditor::PaintFinished() {
    FViewport.PaintFinished(LineCount(), FScrollBarsAlways, FPos);
    PlaceCaret(0);
}

void TVanCustomEditor::RefreshView(bool Update) {
    if (!HandleAllocated())
        return;
    UpdateVertScrollRange();
    UpdateVertScrollPos();
    UpdateHorzScrollRange();
    UpdateHorzScrollPos();
    MeasureWindow();
    ApplyWrapToWindow();
    InvalidateAll(Update);
}

void TVanCustomEditor::MeasureWindow() {
    TTextMetrics Metrics;
    if (FFontMetrics != nullptr && HandleAllocated())
        Metrics = FFontMetrics->GetTextMetrics();
    FViewport.Measure(Metrics, TextLeft(), FRightMargin, FScrollBarsAlways, *ParaList, FPos);
}

void TVanCustomEditor::ApplyWrapToWindow() {
    if (!HandleAllocated())
        return;
    if (FWrapToWindow && FWordWrap)
        SetWrapColumn(static_cast<std::int16_t>(FViewport.VisibleCols - 2));
}

void TVanCustomEditor::UpdateHorzScrollRange() {
    FViewport.UpdateHorzScrollRange(*ParaList, FScrollBarsAlways);
}

void TVanCustomEditor::UpdateHorzScrollPos() {
    FViewport.UpdateHorzScrollPos(FPos.LeftCol);
}

void TVanCustomEditor::UpdateVertScrollRange() {
    FViewport.UpdateVertScrollRange(LineCount(), FScrollBarsAlways);
}

void TVanCustomEditor::UpdateVertScrollPos() {
    FViewport.UpdateVertScrollPos(FPos.TopLine);
}

void TVanCustomEditor::BeginBusy() {
    if (Host() != nullptr)
        Host()->BeginBusy();
}

void TVanCustomEditor::EndBusy() {
    if (Host() != nullptr)
        Host()->EndBusy();
}

// ---------------------------------------------------------------------------------------------
// Editing

void TVanCustomEditor::SetBlockDirect(std::int32_t P1, std::int16_t S1, std::int32_t P2,
                                      std::int16_t S2) {
    FPos.HB = {P1, S1};
    FPos.HE = {P2, S2};
    FPos.ActiveEnd = FPos.HB;
    FPos.HBLine = ParaList->ParaToLine(FPos.HB.Para, FPos.HB.Pos, FPos.HBCol);
    FPos.HELine = ParaList->ParaToLine(FPos.HE.Para, FPos.HE.Pos, FPos.HECol);
}

bool TVanCustomEditor::MayChangeUnrecorded(std::int64_t Cost) {
    // Without any history (a size of 0) every change is one that cannot be undone: no question.
    const std::uint32_t Size = ParaList->UndoBuffer->Size();
    if (Size == 0 || Cost <= std::int64_t(Size) || ParaList->UndoSuspended || FUnrecordedAgreed)
        return true;
    return Host() == nullptr || Host()->Confirm("This change cannot be undone. Continue?");
}

bool TVanCustomEditor::DeleteAtCaret() {
    if (GetReadOnly())
        return true;
    const std::int16_t Pos = CaretPos();
    const std::int32_t Para = FPos.CaretPara;
    const std::int32_t LineBefore = FPos.CaretLine;
    if (HasSelection()) {
        const TParaPos B = FPos.HB;
        const TParaPos E = FPos.HE;
        if (!MayChangeUnrecorded(ParaList->DeleteRangeUndoCost(B.Para, B.Pos, E.Para, E.Pos)))
            return false;
        if (B.Para == E.Para) {
            ParaList->DeleteChars(this, B.Para, B.Pos, static_cast<std::uint16_t>(E.Pos - B.Pos));
            InvalidateChangedLines();
        } else {
            if (const std::uint16_t Code =
                    ParaList->DeleteRange(this, B.Para, B.Pos, E.Para, E.Pos)) {
                DoOnError(Code);
                return false;
            }
            UpdateVertScrollRange();
            InvalidateAll(false);
        }
        PlaceCaretAfterEdit(LineBefore, B.Para, B.Pos);
    } else if (ParaList->GetParaLength(Para) < Pos) {
        // At (or, past the end with ScrollPastEnd, beyond) the end: the next paragraph joins.
        const std::uint16_t Code = ParaList->JoinParas(this, Para, Pos);
        if (Code != 0) {
            DoOnError(Code);
            return false;
        }
        UpdateVertScrollRange();
        InvalidateAll(false);
        PlaceCaretAfterEdit(LineBefore, Para, Pos);
    } else {
        ParaList->DeleteChars(this, Para, Pos, CharBytesAt(Para, Pos));
        InvalidateChangedLines();
        PlaceCaretAfterEdit(LineBefore, Para, Pos);
    }
    // Inside a group the outermost operation leaves the painting to the next update.
    if (!ParaList->UndoBuffer->InGroup())
        UpdateWindow();
    return true;
}

void TVanCustomEditor::DeleteSelection() {
    if (HasSelection())
        DeleteAtCaret();
}

void TVanCustomEditor::Backspace() {
    if (GetReadOnly())
        return;
    if (HasSelection()) {
        DeleteAtCaret();
        return;
    }
    if (FPos.CaretLine == 1 && FPos.CaretCol == 1)
        return;
    const std::int32_t OldPara = FPos.CaretPara;
    const std::int16_t OldPos = CaretPos();
    MoveLeft(false);
    if (FPos.CaretPara == OldPara && CaretPos() == OldPos)
        return;
    // In the blank space after the end of a paragraph (ScrollPastEnd) there is nothing to
    // delete: the caret only moves left, and the next paragraph does not join.
    if (FPos.CaretPara == OldPara && CaretPos() > ParaList->GetParaLength(FPos.CaretPara))
        return;
    DeleteAtCaret();
}

void TVanCustomEditor::DeleteToEndOfLine() {
    if (GetReadOnly())
        return;
    const std::int16_t L = LineLength(FPos.CaretLine);
    if (L == 0 || FPos.CaretCol > L) {
        CollapseSelection(true);
        return;
    }
    SetBlockDirect(FPos.CaretPara, CaretPos(), FPos.CaretPara,
                   Clamp16(FPos.CaretLineStart + L + 1));
    DeleteAtCaret();
}

void TVanCustomEditor::DeleteLine() {
    if (GetReadOnly())
        return;
    if (FPos.CaretLine == LineCount()) {
        const std::int16_t L = LineLength(FPos.CaretLine);
        if (L == 0)
            return;
        SetBlockDirect(FPos.CaretPara, Clamp16(FPos.CaretLineStart + 1), FPos.CaretPara,
                       Clamp16(FPos.CaretLineStart + L + 1));
    } else {
        std::uint16_t NextStart = 0;
        const std::int32_t NextPara = ParaList->LineToPara(FPos.CaretLine + 1, NextStart);
        SetBlockDirect(FPos.CaretPara, Clamp16(FPos.CaretLineStart + 1), NextPara,
                       Clamp16(NextStart + 1));
    }
    TUndoGroup Group(*ParaList->UndoBuffer);
    DeleteAtCaret();
}

void TVanCustomEditor::DeleteWord() {
    if (GetReadOnly())
        return;
    if (HasSelection()) {
        DeleteAtCaret();
        return;
    }
    TParaNode* Node = ParaList->GetParaNode(FPos.CaretPara);
    const char* S = Node->GetText();
    const std::int32_t L = Node->TextLen;
    const std::int16_t Start = CaretPos();
    std::int32_t I = Start;
    while (I <= L &&
           !IsDelimiterAt(S, static_cast<std::size_t>(L), static_cast<std::size_t>(I - 1)))
        ++I;
    while (I <= L && IsWhiteSpace(S[I - 1]))
        ++I;
    // Nothing taken (a delimiter, or the end of the paragraph): the character at the caret
    // goes, or the next paragraph joins, as with an empty block.
    if (I > Start)
        SetBlockDirect(FPos.CaretPara, Start, FPos.CaretPara, Clamp16(I));
    DeleteAtCaret();
}

void TVanCustomEditor::InsertChar(std::uint8_t Ch) {
    const char C = static_cast<char>(Ch);
    InsertTyped(std::string_view(&C, 1));
}

void TVanCustomEditor::InsertTyped(std::string_view Bytes) {
    const auto N = static_cast<std::uint16_t>(Bytes.size());
    std::uint16_t Code = 0;
    std::int16_t Pos = 0;
    std::int32_t Para = 0;
    std::int32_t LineBefore = 0;
    {
        std::optional<TUndoGroup> Group;
        bool Insert = FInsertMode;
        if (HasSelection()) {
            // Typing over a block replaces it, also in overwrite mode: one undo step.
            Group.emplace(*ParaList->UndoBuffer);
            if (!DeleteAtCaret())
                return;
            Insert = true;
        }
        Pos = CaretPos();
        Para = FPos.CaretPara;
        LineBefore = FPos.CaretLine;
        if (Pos > ParaList->GetParaLength(Para) || Insert)
            Code = ParaList->InsertChars(this, Para, Pos, Bytes.data(), N);
        else {
            // Overwriting a character with a longer one grows the paragraph.
            const std::uint16_t Old = CharBytesAt(Para, Pos);
            Code =
                N > Old ? ParaList->CheckLimits(Para, 0, static_cast<std::uint16_t>(N - Old)) : 0;
            if (Code == 0)
                Code = ParaList->ReplaceChars(this, Para, Pos, Old, Bytes.data(), N);
        }
    }
    if (Code != 0) {
        DoOnError(Code);
        return;
    }
    InvalidateChangedLines();
    if (ParaList->LastChangedLine == kToTheEnd)
        UpdateVertScrollRange();
    PlaceCaretAfterEdit(LineBefore, Para, Clamp16(std::int32_t(Pos) + N));
    // The typed character wrapped the line: the view goes back to the left edge.
    if (FPos.CaretLine > LineBefore)
        ScrollView(Clamp16(-std::int32_t(FPos.LeftCol)), 0);
    UpdateWindow();
}

std::uint16_t TVanCustomEditor::InsertString(const char* S) {
    if (GetReadOnly())
        return 0;
    const std::int64_t Cost =
        (S != nullptr && *S != '\0' ? ParaList->InsertTextUndoCost(FPos.CaretPara, CaretPos(), S)
                                    : 0) +
        (HasSelection()
             ? ParaList->DeleteRangeUndoCost(FPos.HB.Para, FPos.HB.Pos, FPos.HE.Para, FPos.HE.Pos)
             : 0);
    if (!MayChangeUnrecorded(Cost))
        return 0;
    std::optional<TUndoGroup> Group;
    if (HasSelection()) {
        Group.emplace(*ParaList->UndoBuffer);
        // Asked above for the whole change already.
        struct TAgreed {
            bool& Flag;
            bool Saved;
            ~TAgreed() { Flag = Saved; }
        } Agreed{FUnrecordedAgreed, std::exchange(FUnrecordedAgreed, true)};
        if (!DeleteAtCaret())
            return 0; // refused and reported already: the text stays as it was
    }
    if (S == nullptr || *S == '\0')
        return 0;
    std::int32_t Para = FPos.CaretPara;
    std::int16_t P = CaretPos();
    const std::int32_t LineBefore = FPos.CaretLine;
    const std::uint16_t Code = ParaList->InsertText(this, Para, P, S);
    UpdateVertScrollRange();
    InvalidateChangedLines();
    PlaceCaretAfterEdit(LineBefore, Para, P);
    UpdateWindow();
    return Code;
}

void TVanCustomEditor::NewLine(bool Split, bool MoveCaret) {
    if (HasSelection()) {
        TUndoGroup Group(*ParaList->UndoBuffer);
        if (!DeleteAtCaret())
            return;
    }
    std::int16_t Indent = 0;
    const std::int32_t Para = FPos.CaretPara;
    const std::int32_t LineBefore = FPos.CaretLine;
    if (Split) {
        if (FAutoIndent) {
            const char* S = nullptr;
            std::uint16_t Len = 0;
            ParaList->GetLine(FPos.CaretLine, S, Len);
            const std::uint16_t Before =
                static_cast<std::uint16_t>(std::clamp<std::int32_t>(FPos.CaretCol - 1, 0, Len));
            std::uint16_t N = 0;
            while (N < Before && IsWhiteSpace(S[N]))
                ++N;
            Indent = static_cast<std::int16_t>(ParaList->TextWidth(S, N));
        }
        const std::uint8_t IndentTabSize = FTabType == ttReal ? ParaList->TabSize : 0;
        std::uint16_t Code = ParaList->CheckLimits(0, 1, static_cast<std::uint16_t>(Indent + 2));
        if (Code == 0)
            Code = ParaList->SplitPara(this, Para, CaretPos(), IndentTabSize, Indent, true);
        if (Code != 0) {
            DoOnError(Code);
            return;
        }
        UpdateVertScrollRange();
        InvalidateAll(true);
    }
    if (!MoveCaret)
        return;
    if (Split)
        PlaceCaretAfterEdit(LineBefore, Para + 1, Clamp16(Indent + 1));
    else if (Para == ParaCount())
        MoveCaretTo(LineCount(), Clamp16(LineLength(LineCount()) + 1), false);
    else
        MoveCaretToPP(Para + 1, Clamp16(Indent + 1), false);
}

void TVanCustomEditor::InsertTab() {
    if (GetReadOnly())
        return;
    if (HasSelection() && !DeleteAtCaret())
        return;
    const std::int32_t TabSize = ParaList->TabSize;
    const auto FixedTab = [&] {
        InsertSpaces(static_cast<std::int16_t>(TabSize * ((FPos.CaretCol - 1) / TabSize + 1) -
                                               FPos.CaretCol + 1));
    };
    switch (FTabType) {
    case ttReal:
        InsertChar('\t');
        break;
    case ttFixed:
        FixedTab();
        break;
    case ttSmart: {
        std::int16_t Target = 0;
        if (FPos.CaretPara != 1) {
            Target = NextWordStart(FPos.CaretLine - 1, FPos.CaretCol);
            if (Target == 0 && FPos.CaretLine != LineCount())
                Target = NextWordStart(FPos.CaretLine + 1, FPos.CaretCol);
        }
        if (Target > FPos.CaretCol)
            InsertSpaces(static_cast<std::int16_t>(Target - FPos.CaretCol));
        else
            FixedTab();
        break;
    }
    }
}

std::int16_t TVanCustomEditor::NextWordStart(std::int32_t Line, std::int16_t Col) {
    if (Line < 1 || Line > LineCount())
        return 0;
    const std::int32_t W = ParaList->GetLineWidth(Line);
    if (W == 0)
        return 0;
    std::string Buffer(static_cast<std::size_t>(W) + 1, '\0');
    GetPrintableLine(Line, Buffer.data(), static_cast<std::int16_t>(std::min(W, 32767)));
    if (Col > W)
        return Col;
    std::int32_t I = std::max<std::int16_t>(Col, 1);
    if (Buffer[I - 1] != ' ')
        while (I <= W && Buffer[I - 1] != ' ')
            ++I;
    while (I <= W && Buffer[I - 1] == ' ')
        ++I;
    return Clamp16(I);
}

void TVanCustomEditor::InsertSpaces(std::int16_t N) {
    if (N <= 0)
        return;
    std::optional<TUndoGroup> Group;
    bool Overwritten = false;
    // The line the caret stood on before this operation changed anything of its own.
    std::int32_t LineBefore = FPos.CaretLine;
    if (HasSelection()) {
        Group.emplace(*ParaList->UndoBuffer);
        if (!DeleteAtCaret())
            return;
        LineBefore = FPos.CaretLine;
    } else if (!FInsertMode) {
        // The characters under the new blanks go, as far as the paragraph reaches.
        Group.emplace(*ParaList->UndoBuffer);
        if (CaretPos() <= ParaList->GetParaLength(FPos.CaretPara)) {
            ParaList->DeleteChars(this, FPos.CaretPara, CaretPos(), static_cast<std::uint16_t>(N));
            InvalidateChangedLines();
            Overwritten = true;
        }
    }
    const std::int16_t Pos = CaretPos();
    const std::int32_t Para = FPos.CaretPara;
    std::uint16_t Code = ParaList->CheckLimits(FPos.CaretPara, 0, static_cast<std::uint16_t>(N));
    if (Code == 0) {
        const std::string Blanks(static_cast<std::size_t>(N), ' ');
        Code = ParaList->InsertChars(this, FPos.CaretPara, Pos, Blanks.data(),
                                     static_cast<std::uint16_t>(N));
    }
    if (Code != 0) {
        // The overwritten characters are gone (one undo brings them back); with word wrap the
        // caret's line may have moved, so it is placed again at its paragraph position.
        if (Overwritten)
            PlaceCaretAfterEdit(LineBefore, Para, Pos);
        DoOnError(Code);
        return;
    }
    InvalidateChangedLines();
    PlaceCaretAfterEdit(LineBefore, Para, Clamp16(std::int32_t(Pos) + N));
}

bool TVanCustomEditor::CopyBlock() {
    if (!HasSelection())
        return false;
    std::string Text;
    if (const std::uint16_t Code = BlockText(*ParaList, FPos.HB, FPos.HE, kClipboardLimit, Text)) {
        DoOnError(Code);
        return false;
    }
    // A clipboard that cannot take the text must not let a cut delete it.
    if (FClipboard == nullptr || !FClipboard->SetText(Text)) {
        DoOnError(rcOutOfMemory);
        return false;
    }
    return true;
}

std::optional<std::string> TVanCustomEditor::SelectedText() {
    if (!HasSelection())
        return std::nullopt;
    std::string Text;
    if (BlockText(*ParaList, FPos.HB, FPos.HE, kClipboardLimit, Text) != 0)
        return std::nullopt;
    return Text;
}

void TVanCustomEditor::CopyToClipboard() {
    CopyBlock();
}

void TVanCustomEditor::CutToClipboard() {
    if (HasSelection() && !GetReadOnly()) {
        if (CopyBlock())
            DeleteAtCaret();
    }
    UpdateVertScrollRange();
    ScrollView(0, 0);
}

void TVanCustomEditor::PasteFromClipboard() {
    if (GetReadOnly())
        return;
    std::uint16_t Code = 0;
    if (FClipboard != nullptr) {
        if (const auto Text = FClipboard->GetText()) {
            // Lines split as a file's are, so that the text saves and reloads as it shows.
            std::size_t Nuls = 0;
            const std::string Lines = PastedText(*Text, Nuls);
            Code = InsertString(Lines.c_str());
            if (Code == 0 && Nuls > 0)
                Code = rcPasteNulsLeftOut;
        }
    }
    DoOnError(Code);
    UpdateVertScrollRange();
    ScrollView(0, 0);
}

bool TVanCustomEditor::CanUndo() const {
    return !GetReadOnly() && ParaList->UndoBuffer->UndoCount() != 0;
}

bool TVanCustomEditor::CanRedo() const {
    return !GetReadOnly() && ParaList->UndoBuffer->RedoCount() != 0;
}

void TVanCustomEditor::Undo() {
    if (!CanUndo()) {
        if (Host() != nullptr)
            Host()->Beep();
        return;
    }
    std::int32_t Para = FPos.CaretPara;
    std::int16_t P = CaretPos();
    ParaList->Undo(this, Para, P);
    FPos.CaretPara = std::clamp(Para, 1, ParaCount());
    FPos.CaretLine = ParaList->ParaToLine(FPos.CaretPara, P, FPos.CaretCol);
    FPos.CaretLineStart = Clamp16(std::int32_t(P) - FPos.CaretCol);
    LimitCaretToLine();
    UpdateVertScrollRange();
    ScrollView(0, 0);
    CollapseSelection(false);
    InvalidateAll(false);
    std::int16_t DispCol = 0;
    if (!CaretInView(DispCol))
        MoveCaretTo(FPos.CaretLine, FPos.CaretCol, false);
}

void TVanCustomEditor::Redo() {
    if (!CanRedo()) {
        if (Host() != nullptr)
            Host()->Beep();
        return;
    }
    std::int32_t Para = FPos.CaretPara;
    std::int16_t P = CaretPos();
    ParaList->Redo(this, Para, P);
    FPos.CaretPara = std::clamp(Para, 1, ParaCount());
    FPos.CaretLine = ParaList->ParaToLine(FPos.CaretPara, P, FPos.CaretCol);
    FPos.CaretLineStart = Clamp16(std::int32_t(P) - FPos.CaretCol);
    LimitCaretToLine();
    CollapseSelection(false);
    InvalidateAll(false);
    std::int16_t DispCol = 0;
    if (!CaretInView(DispCol))
        MoveCaretTo(FPos.CaretLine, FPos.CaretCol, false);
}

void TVanCustomEditor::LimitCaretToLine() {
    // The recorded place may lie in the blank space after a paragraph's end, where the caret
    // could stand when the change was made (ScrollPastEnd) but may not stand now.
    if (!FScrollPastEnd)
        FPos.CaretCol =
            std::min<std::int16_t>(FPos.CaretCol, Clamp16(LineLength(FPos.CaretLine) + 1));
}

void TVanCustomEditor::ResetText(bool Refresh) {
    const std::int32_t OldByteLimit = ParaList->ByteLimit;
    const std::int32_t OldParaLimit = ParaList->ParaLimit;
    const std::int16_t OldParaLengthLimit = ParaList->ParaLengthLimit;
    const bool OldWordWrap = ParaList->WordWrap;
    const std::int16_t OldWrapColumn = ParaList->WrapColumn;
    const std::uint32_t OldUndoSize = ParaList->UndoBuffer->Size();
    const TTextMeasure* OldMeasure = ParaList->Measure;

    Detach();
    CreateParaList(OldUndoSize, OldWordWrap);
    ParaList->SetByteLimit(OldByteLimit);
    ParaList->SetParaLimit(OldParaLimit);
    SetParaLengthLimit(OldParaLengthLimit);
    // The new store holds one empty paragraph, which wraps the same under any setting: the
    // values go in directly, without a re-wrap telling the views of positions not yet reset.
    ParaList->WrapColumn = OldWrapColumn;
    ParaList->TabSize = FTabSize;
    ParaList->Measure = OldMeasure;

    ChangeTopLine(1);
    FPos.TopPara = 1;
    FPos.TopLineStart = 0;
    FPos.CaretLine = 1;
    FPos.CaretPara = 1;
    FPos.CaretLineStart = 0;
    FPos.CaretCol = 1;
    FPos.LeftCol = 0;
    FViewport.PaintPending = false;
    FViewport.HScrollPosDirty = false;
    FViewport.VScrollPosDirty = false;
    FViewport.VScrollRangeDirty = false;
    CollapseSelection(false);
    if (Refresh)
        RefreshView(true);
}

std::uint16_t TVanCustomEditor::AppendText(const char* S) {
    return AppendText(S, S != nullptr ? std::strlen(S) : 0);
}

std::uint16_t TVanCustomEditor::AppendText(const char* S, std::size_t Len) {
    const std::int32_t OldLines = LineCount();
    std::size_t Rest = Len;
    // The limit check counts at most what 16 bits hold; a longer rest is cut into paragraphs
    // below anyway.
    const auto Check = [&](std::size_t N) {
        return ParaList->CheckLimits(
            0, 1, static_cast<std::uint16_t>(std::min<std::size_t>(N + 2, 65535)));
    };
    std::uint16_t Code = Check(Rest);
    while (Code == 0) {
        const std::uint16_t Limit = static_cast<std::uint16_t>(ParaList->ParaLengthLimit);
        std::uint16_t N = static_cast<std::uint16_t>(std::min<std::size_t>(Rest, Limit));
        if (Rest > Limit) {
            N = FindBreakLength(S, Limit);
            if (N == 0)
                N = Limit;
        }
        Code = ParaList->AppendPara(S, N, FTrimWhiteSpace);
        S += N;
        Rest -= N;
        if (Code == 0 && Rest != 0)
            Code = Check(Rest);
        if (Rest == 0)
            break;
    }
    if (Code != 0)
        return Code;
    // The window is painted once while loading: when the text first overflows it.
    if (OldLines <= FViewport.VisibleLines && LineCount() > FViewport.VisibleLines) {
        UpdateVertScrollRange();
        InvalidateAll(true);
    }
    return 0;
}

} // namespace vantel
