#include "editor/custom_editor.h"

#include "editor/block_text.h"
#include "editor/match_count.h"
#include "editor/text_encoding.h"
#include "editor/utf8_measure.h"
#include "editor/view_painter.h"
#include "keyboard/command_codes.h"
#include "keyboard/controller.h"
#include "keyboard/virtual_keys.h"
#include "store/narrow.h"
#include "store/para_list.h"
#include "store/text_measure.h"
#include "store/text_routines.h"
#include "store/undo_buffer.h"
#include "store/undo_group.h"
#include "textfile/text_format.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vantel {

namespace {

// The most a clipboard copy may hold, line ends included (the terminator not counted).
constexpr std::size_t kClipboardLimit = 65520;

} // namespace

// While it lives, the view's lookups in the text start from its own anchor, which it then
// keeps for the next time; nested uses in the same view leave it to the outermost. It holds
// the text and asks whether the view still lives, since a handler may let go of either.
class TVanCustomEditor::TOwnPlace {
public:
    explicit TOwnPlace(TVanCustomEditor& View)
        : FText(View.ParaList), FAlive(View.FAlive), FHome(View.FAnchor), FLocal(View.FAnchor) {
        if (FText && !FHome.InUse) {
            FHome.InUse = true;
            FScope.emplace(*FText, FLocal);
        }
    }
    ~TOwnPlace() {
        if (!FScope)
            return;
        FScope.reset();
        if (*FAlive)
            FHome = FLocal;
    }
    TOwnPlace(const TOwnPlace&) = delete;
    TOwnPlace& operator=(const TOwnPlace&) = delete;

private:
    std::shared_ptr<TParaList> FText;
    std::shared_ptr<bool> FAlive;
    TParaAnchor& FHome;
    TParaAnchor FLocal;
    std::optional<TParaList::TAnchorScope> FScope;
};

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
std::int64_t TVanCustomEditor::CharCount() {
    if (!Encoding().IsUtf8())
        return ParaList->ByteCount;
    const TOwnPlace Place(*this);
    return HasSelection() ? FCharCount.Count(ParaList, FPos.CaretPara, FPos.HB.Para, FPos.HE.Para)
                          : FCharCount.Count(ParaList, FPos.CaretPara);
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
    const std::string Text = PrintableLineText(*ParaList, Line, DestLen, Encoding());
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
    const TOwnPlace Place(*this);
    if (Line < 1 || Line > LineCount() || Col < 1)
        throw EInvalidLineOrPara();
    MoveCaretTo(Line, Col, false);
}

void TVanCustomEditor::SetTopLine(std::int32_t Line) {
    const TOwnPlace Place(*this);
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
    // No byte takes more cells than a tab or a wide character: a line short enough for that
    // needs no measuring.
    const auto MostCells = std::max<std::int64_t>(ParaList->TabSize, TTextMeasure::kMaxCharCells);
    if (MaxCol > 32767 ||
        ((MaxCol - 1) * MostCells + 1 > Limit &&
         DisplayColumn(FPos.CaretLine, static_cast<std::int16_t>(MaxCol)) > Limit))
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
    // The caret pair offsets the cell for its active shape.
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
    const TOwnPlace Place(*this);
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
    // The caret's cell: in UTF-8 the bytes before it are not its column. A Windows-1252 text
    // keeps counting the caret's place on its line, as it always has.
    const std::int16_t Col =
        Encoding().IsUtf8() ? DisplayColumn(FPos.CaretLine, FPos.CaretCol) : FPos.CaretCol;
    const auto FixedTab = [&] {
        InsertSpaces(static_cast<std::int16_t>(TabSize * ((Col - 1) / TabSize + 1) - Col + 1));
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
            Target = NextWordStart(FPos.CaretLine - 1, Col);
            if (Target == 0 && FPos.CaretLine != LineCount())
                Target = NextWordStart(FPos.CaretLine + 1, Col);
        }
        if (Target > Col)
            InsertSpaces(static_cast<std::int16_t>(Target - Col));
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
    if (Col > W)
        return Col;
    // The line with its tabs as blanks, walked by characters and counted in cells (a wide
    // character takes two, a combining mark none): Col and the result are cells.
    const TTextEncoding Enc = Encoding();
    const std::string Text = PrintableLineText(*ParaList, Line, INT_MAX, Enc);
    std::size_t At = 0;
    std::int32_t Cell = 1; // where the character at At begins
    const auto Step = [&] {
        int Cells = 1;
        At = Enc.NextCluster(Text, At, Cells);
        Cell += Cells;
    };
    // The character whose cells hold Col.
    while (At < Text.size()) {
        const std::size_t From = At;
        const std::int32_t FromCell = Cell;
        Step();
        if (Cell > Col) {
            At = From;
            Cell = FromCell;
            break;
        }
    }
    const auto Within = [&] { return At < Text.size() && Cell <= W; };
    while (Within() && Text[At] != ' ')
        Step();
    while (Within() && Text[At] == ' ')
        Step();
    return Clamp16(Cell);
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
        // The characters under the new blanks go, one for each blank as typing over them
        // would take them (whole characters in UTF-8), as far as the paragraph reaches.
        Group.emplace(*ParaList->UndoBuffer);
        const std::int32_t Length = ParaList->GetParaLength(FPos.CaretPara);
        if (CaretPos() <= Length) {
            std::int16_t End = CaretPos();
            for (std::int16_t K = 0; K < N && End <= Length; ++K)
                End = NextCharPos(FPos.CaretPara, End);
            ParaList->DeleteChars(this, FPos.CaretPara, CaretPos(),
                                  static_cast<std::uint16_t>(End - CaretPos()));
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
    PaintOnceLoaded(OldLines);
    return 0;
}

std::size_t TVanCustomEditor::AppendLines(const TParaText* Lines, std::size_t Count,
                                          std::uint16_t& Code) {
    const std::int32_t OldLines = LineCount();
    const auto Limit = static_cast<std::uint16_t>(ParaList->ParaLengthLimit);
    std::size_t Done = 0;
    Code = 0;
    while (Done < Count && Code == 0) {
        Done += ParaList->AppendParas(Lines + Done, Count - Done, FTrimWhiteSpace, Code, Limit);
        // A line longer than a paragraph may be goes in pieces.
        if (Code == 0 && Done < Count && (Code = AppendText(Lines[Done].S, Lines[Done].Len)) == 0)
            ++Done;
    }
    if (Code == 0)
        PaintOnceLoaded(OldLines);
    return Done;
}

void TVanCustomEditor::PaintOnceLoaded(std::int32_t OldLines) {
    // The window is painted once while loading: when the text first overflows it.
    if (OldLines <= FViewport.VisibleLines && LineCount() > FViewport.VisibleLines) {
        UpdateVertScrollRange();
        InvalidateAll(true);
    }
}

void TVanCustomEditor::ViewsTextGrew(std::int32_t OldLineCount, std::int64_t Surplus) {
    TVanCustomEditor* v = this;
    do {
        v->FCharCount.Loaded(v->ParaList, Surplus);
        if (v->HandleAllocated()) {
            v->UpdateVertScrollRange();
            if (v->UpdateNumbersWidth() ||
                OldLineCount <= v->FPos.TopLine + v->FViewport.VisibleLines)
                v->InvalidateAll(false);
        }
        v = v->NextEditor;
    } while (v != this);
}

// ---------------------------------------------------------------------------------------------
// Display
//
// The editor's display: what it hands the painter (PaintView), the font and colour
// objects it owns, the font-changed handling and the caret pair's part in it.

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
    const TOwnPlace Place(*this);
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

// ---------------------------------------------------------------------------------------------
// The editor as a window
//
// The editor as a window: scroll bar requests, the mouse (placing the caret, dragging a block,
// line selection in the left margin, double clicks), the focus and the keys.

namespace {

// Switches the window's redrawing off for its lifetime and on again on every way out.
class TRedrawOff {
public:
    explicit TRedrawOff(TWindowHost* Host) : FHost(Host) {
        if (FHost)
            FHost->SetRedraw(false);
    }
    ~TRedrawOff() {
        if (FHost)
            FHost->SetRedraw(true);
    }
    TRedrawOff(const TRedrawOff&) = delete;
    TRedrawOff& operator=(const TRedrawOff&) = delete;

private:
    TWindowHost* FHost;
};

} // namespace

// ---------------------------------------------------------------------------------------------
// Scroll bars

void TVanCustomEditor::HorzScroll(TScrollRequest Request, int Position) {
    const TOwnPlace Place(*this);
    switch (Request) {
    case srLineUp:
        ScrollView(-1, 0);
        break;
    case srLineDown:
        ScrollView(1, 0);
        break;
    case srPageUp:
        ScrollView(Clamp16(-(FViewport.VisibleCols - 1)), 0);
        break;
    case srPageDown:
        ScrollView(Clamp16(FViewport.VisibleCols - 1), 0);
        break;
    case srThumbPosition:
    case srThumbTrack:
        if (Position != FPos.LeftCol) {
            FPos.LeftCol = Clamp16(std::max(Position, 0));
            UpdateHorzScrollPos();
            InvalidateAll(true);
        }
        break;
    default:
        break;
    }
}

void TVanCustomEditor::VertScroll(TScrollRequest Request, int Position) {
    const TOwnPlace Place(*this);
    switch (Request) {
    case srLineUp:
        ScrollView(0, -1);
        break;
    case srLineDown:
        ScrollView(0, 1);
        break;
    case srPageUp:
        ScrollView(0, -FViewport.VisibleLines);
        break;
    case srPageDown:
        ScrollView(0, FViewport.VisibleLines);
        break;
    case srThumbPosition:
    case srThumbTrack: {
        // Exact at both ends whatever the scaling.
        std::int64_t T;
        if (Position <= 1)
            T = 1;
        else if (Position >= FViewport.VScrollMax)
            T = FViewport.VisibleLines > LineCount() ? 1
                                                     : LineCount() - (FViewport.VisibleLines - 1);
        else
            T = std::int64_t(Position) * FViewport.VScrollScale;
        SetTopLine(static_cast<std::int32_t>(std::clamp<std::int64_t>(T, 1, LineCount())));
        break;
    }
    default:
        break;
    }
}

// ---------------------------------------------------------------------------------------------
// Mouse

void TVanCustomEditor::MouseToLineCol(int X, int Y, std::int32_t& Line, std::int16_t& Col) {
    const TSize Client = Host() ? Host()->ClientSize() : TSize{};
    std::int64_t L;
    if (Y < 0)
        L = std::int64_t(FPos.TopLine) - 1;
    else if (Y >= Client.Height)
        L = std::int64_t(FPos.TopLine) + FViewport.VisibleLines;
    else {
        L = Y / FViewport.LineHeight + std::int64_t(FPos.TopLine);
        if (Y > FViewport.VisibleLines * FViewport.LineHeight)
            --L;
    }
    Line = static_cast<std::int32_t>(std::clamp<std::int64_t>(L, 1, LineCount()));

    const int D =
        (X - TextLeft() + FViewport.CharWidth / 2) / FViewport.CharWidth + 1 + FPos.LeftCol;
    Col = D < 1 ? std::int16_t(1) : ColumnPosition(Line, Clamp16(D));
    const std::int16_t Len = LineLength(Line);
    if (!FScrollPastEnd && Col > Len + 1)
        Col = Clamp16(Len + 1);
    if (FViewport.VisibleCols * FViewport.CharWidth + TextLeft() - FViewport.CharWidth / 2 <= X &&
        X < Client.Width)
        Col = Clamp16(FViewport.VisibleCols + FPos.LeftCol);
}

bool TVanCustomEditor::CursorQuery(int X) {
    FInLeftMargin = X <= TextLeft();
    return FInLeftMargin;
}

void TVanCustomEditor::MouseActivate() {
    if (HandleAllocated() && !Host()->HasFocus())
        Host()->SetFocus();
}

void TVanCustomEditor::MouseDown(int X, int Y, bool Shift) {
    const TOwnPlace Place(*this);
    if (HandleAllocated() && !Host()->HasFocus() && Host()->CanFocus())
        Host()->SetFocus();
    if (TextLength() == 0 || !HandleAllocated())
        return;
    Host()->CaptureMouse();
    FMouseSelecting = true;
    FDragExtend = Shift;
    if (FInLeftMargin) {
        std::int32_t Line;
        std::int16_t Col;
        MouseToLineCol(X, Y, Line, Col);
        if (Shift) {
            if (Line >= FPos.HBLine) {
                FAnchorLine = FPos.HBLine;
                FAnchorCol = FPos.HBCol;
            } else {
                FAnchorLine = FPos.HELine;
                FAnchorCol = FPos.HECol;
            }
        } else {
            FAnchorLine = Line;
            FAnchorCol = 1;
        }
    }
    FLastLine = -1;
    FLastCol = -1;
    DragPass(X, Y);
    // Every later pass extends the block from where the caret was first put.
    FDragExtend = true;
}

void TVanCustomEditor::MouseDrag(int X, int Y) {
    const TOwnPlace Place(*this);
    if (!FMouseSelecting)
        return;
    // The button went up without our seeing it (another window took the release): end here.
    if (!Host()->LeftButtonDown()) {
        MouseUp();
        return;
    }
    DragPass(X, Y);
}

void TVanCustomEditor::DragPass(int X, int Y) {
    std::int32_t Line;
    std::int16_t Col;
    MouseToLineCol(X, Y, Line, Col);
    if (Line == FLastLine && (FInLeftMargin || Col == FLastCol))
        return;
    if (FInLeftMargin) {
        const bool OffScreen =
            Line < FPos.TopLine || Line > FPos.TopLine + FViewport.VisibleLines - 1;
        {
            std::optional<TRedrawOff> Off;
            if (OffScreen)
                Off.emplace(Host());
            if (Line < FAnchorLine || Y < 0)
                SetSelection(Line, 1, FAnchorLine, FAnchorCol, false);
            else if (Line < LineCount())
                SetSelection(FAnchorLine, FAnchorCol, Line + 1, 1, true);
            else
                SetSelection(FAnchorLine, FAnchorCol, Line, Clamp16(LineLength(Line) + 1), true);
        }
        if (OffScreen) {
            FViewport.PaintPending = false;
            InvalidateAll(true);
        }
    } else {
        MoveCaretTo(Line, Col, FDragExtend);
        UpdateWindow();
    }
    FLastLine = Line;
    FLastCol = Col;
}

void TVanCustomEditor::MouseUp() {
    if (!FMouseSelecting)
        return;
    if (Host())
        Host()->ReleaseMouse();
    FMouseSelecting = false;
}

void TVanCustomEditor::DoubleClick(int X, int Y, bool Shift) {
    const TOwnPlace Place(*this);
    if (!HandleAllocated())
        return;
    std::int32_t Line;
    std::int16_t Col;
    MouseToLineCol(X, Y, Line, Col);
    if (FInLeftMargin)
        ParaSelect(Line, Shift);
    else
        WordSelect(Line, Col, Shift);
}

void TVanCustomEditor::ParaSelect(std::int32_t Line, bool Extend) {
    std::uint16_t Start = 0;
    const std::int32_t Para = ParaList->LineToPara(Line, Start);
    const std::int16_t End = Clamp16(ParaList->GetParaLength(Para) + 1);
    if (!Extend || (FPos.HB.Para == Para && FPos.HE.Para == Para))
        SetSelectionPP(Para, 1, Para, End, true);
    else if (Para > FPos.HB.Para)
        SetSelectionPP(FPos.HB.Para, FPos.HB.Pos, Para, End, true);
    else
        SetSelectionPP(Para, 1, FPos.HE.Para, FPos.HE.Pos, false);
}

void TVanCustomEditor::WordSelect(std::int32_t Line, std::int16_t Col, bool Extend) {
    std::uint16_t S = 0;
    const std::int32_t Para = ParaList->LineToPara(Line, S);
    std::int16_t PLen = 0;
    const char* P = GetPara(Para, PLen);
    const auto At = [&](int Pos) { return P[Pos - 1]; }; // character at position Pos (from 1)
    const auto Delimiter = [&](int Pos) {
        return IsDelimiterAt(P, static_cast<std::size_t>(PLen), static_cast<std::size_t>(Pos - 1));
    };

    const std::int16_t LineLen = LineLength(Line);
    if (Col > LineLen)
        Col = LineLen;
    int Pos = std::max<int>(S + Col, S + 1);
    if (Pos > 1 && PLen > 0) {
        Pos = std::min<int>(Pos, PLen);
        while (Pos > 0 && Delimiter(Pos))
            --Pos;
        while (Pos > 0 && !Delimiter(Pos))
            --Pos;
        ++Pos;
    }
    const int Start = Pos;
    int End = Start;
    while (End <= PLen && !Delimiter(End))
        ++End;
    while (End <= PLen && IsWhiteSpace(At(End)))
        ++End;
    const std::int16_t StartCol = Clamp16(Start - S);
    const std::int16_t EndCol = Clamp16(End - S);

    if (!Extend)
        SetSelection(Line, StartCol, Line, EndCol, true);
    else if (Line > FPos.HBLine || (Line == FPos.HBLine && StartCol > FPos.HBCol))
        SetSelection(FPos.HBLine, FPos.HBCol, Line, EndCol, true);
    else
        SetSelection(Line, StartCol, FPos.HELine, FPos.HECol, false);
}

void TVanCustomEditor::MouseWheel(std::int32_t Lines, std::int16_t Cols) {
    const TOwnPlace Place(*this);
    if (Lines != 0 || Cols != 0)
        ScrollView(Cols, Lines);
}

// ---------------------------------------------------------------------------------------------
// Focus and size

void TVanCustomEditor::FocusIn() {
    if (Controller())
        SetInsertMode(Controller()->InsertMode());
    FCaret->SetLinked(true);
    ApplyCaretMetrics();
    PlaceCaret(0);
    FCaret->SetVisible(true);
    if (FHideSelection)
        InvalidateAll(false);
}

void TVanCustomEditor::FocusOut() {
    FCaret->SetLinked(false);
    if (FHideSelection)
        InvalidateAll(false);
    if (Controller())
        Controller()->SetInsertMode(FInsertMode);
}

void TVanCustomEditor::Resized() {
    const TOwnPlace Place(*this);
    // Showing or hiding a scroll bar while measuring resizes the window again; the measuring
    // loop under way reads the new size itself.
    if (FMeasuring)
        return;
    FMeasuring = true;
    struct TReset {
        bool& Flag;
        ~TReset() { Flag = false; }
    } Reset{FMeasuring};
    MeasureWindow();
    ApplyWrapToWindow();
}

// ---------------------------------------------------------------------------------------------
// Keys

bool TVanCustomEditor::KeyDown(std::uint16_t Key, std::uint8_t Shift) {
    const TOwnPlace Place(*this);
    TCommandCode Cmd = ccUnbound;
    bool Second = false;
    if (Controller()) {
        TVanCommandProcessor& Commands = Controller()->EntryCommands();
        Second = Commands.State() == TVanCommandProcessor::psAwaitSecond;
        Cmd = Commands.Translate(TVanKeyEvent{Key, Shift});
    }
    if (ProcessCommand(Cmd, Key))
        return true;
    // The second key of a two-key sequence is never typed: when no table binds the pair, or
    // the pair names a command this editor does not carry out, the key is swallowed with a beep.
    if (Second && Cmd != ccAwaitSecondKey) {
        if (Host() != nullptr)
            Host()->Beep();
        FSkipNextChar = true;
        return true;
    }
    bool Handled = false;
    if (Key == vkReturn && FWantEnter) {
        NewLine(FInsertMode && !GetReadOnly(), true);
        Handled = true;
    } else if (Key == vkTab && FWantTab) {
        InsertTab();
        Handled = true;
    }
    // The character of the first key of a two-key sequence is not typed; the second key is a
    // command and leaves the flag set, so its character is dropped too.
    FSkipNextChar = Cmd == ccAwaitSecondKey;
    return Handled;
}

void TVanCustomEditor::SysKeyDown(std::uint16_t Key, std::uint8_t Shift) {
    const TOwnPlace Place(*this);
    if (!Controller())
        return;
    TVanCommandProcessor& Commands = Controller()->EntryCommands();
    const bool Second = Commands.State() == TVanCommandProcessor::psAwaitSecond;
    const TCommandCode Cmd = Commands.Translate(TVanKeyEvent{Key, Shift});
    const bool Done = Cmd != ccNone && ProcessCommand(Cmd, Key);
    if (!Done && Second && Cmd != ccAwaitSecondKey && Host() != nullptr)
        Host()->Beep();
}

bool TVanCustomEditor::KeyChar(std::uint8_t Ch) {
    if (FSkipNextChar || Ch < 32)
        return false;
    ProcessCommand(ccChar, Ch);
    return true;
}

bool TVanCustomEditor::KeyText(std::string_view Bytes) {
    const TOwnPlace Place(*this);
    if (Bytes.size() == 1)
        return KeyChar(static_cast<std::uint8_t>(Bytes[0]));
    if (FSkipNextChar || Bytes.empty())
        return false;
    if (!GetReadOnly())
        InsertTyped(Bytes);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Commands
//
// Command codes executed by the editor, the caret moves that exist only as commands, and the
// bookmark operations.

namespace {

// A caret position or column: at least 1.
std::int16_t ClampPos(std::int32_t Pos) {
    return Clamp16(std::max(Pos, 1));
}

// The bookmark number a command takes from its key: the digit keys 0..9 (virtual keys 48..57)
// give 0..9, every other key a number above 9, for which the command does nothing.
std::uint8_t MarkerFromKey(std::uint16_t KeyCode) {
    return static_cast<std::uint8_t>(KeyCode - 48);
}

} // namespace

std::int32_t TVanCustomEditor::PageSize() const {
    return FViewport.VisibleLines > 1 ? FViewport.VisibleLines - 1 : 1;
}

bool TVanCustomEditor::ProcessCommand(std::uint16_t Command, std::uint16_t KeyCode) {
    const bool caretInWindow = FPos.TopLine <= FPos.CaretLine &&
                               FPos.CaretLine <= FPos.TopLine + FViewport.VisibleLines - 1;
    switch (Command) {
    case ccChar:
        if (!GetReadOnly())
            InsertChar(static_cast<std::uint8_t>(KeyCode & 0xFF));
        return true;
    case ccBack:
        if (GetReadOnly())
            MoveLeft(false);
        else
            Backspace();
        return true;
    case ccDel:
        DeleteAtCaret();
        return true;
    case ccDelEol:
        DeleteToEndOfLine();
        return true;
    case ccDelLine:
        DeleteLine();
        return true;
    case ccDelWord:
        DeleteWord();
        return true;
    case ccNewLine:
        NewLine(InsertMode() && !GetReadOnly(), true);
        return true;
    case ccTab:
        InsertTab();
        return true;
    case ccIns:
        SetInsertMode(!InsertMode());
        return true;
    case ccCopy:
        if (HasSelection())
            CopyToClipboard();
        return true;
    case ccCut:
        CutToClipboard();
        return true;
    case ccPaste:
        PasteFromClipboard();
        return true;
    case ccUndo:
        Undo();
        return true;
    case ccRedo:
        Redo();
        return true;

    case ccLeft:
    case ccExtendLeft:
        MoveLeft(Command == ccExtendLeft);
        return true;
    case ccRight:
    case ccExtendRight:
        MoveRight(Command == ccExtendRight);
        return true;
    case ccUp:
    case ccExtendUp:
        MoveCaretBy(0, -1, false, Command == ccExtendUp);
        return true;
    case ccDown:
    case ccExtendDown:
        MoveCaretBy(0, 1, false, Command == ccExtendDown);
        return true;
    case ccHome:
    case ccExtendHome:
        MoveCaretTo(FPos.CaretLine, 1, Command == ccExtendHome);
        return true;
    case ccEnd:
    case ccExtendEnd:
        MoveToLineEnd(Command == ccExtendEnd);
        return true;
    case ccWordLeft:
    case ccExtWordLeft:
        WordLeft(Command == ccExtWordLeft);
        return true;
    case ccWordRight:
    case ccExtWordRight:
        WordRight(Command == ccExtWordRight);
        return true;
    case ccPrevPage:
    case ccExtendPgUp:
        MoveCaretBy(0, -PageSize(), true, Command == ccExtendPgUp);
        return true;
    case ccNextPage:
    case ccExtendPgDn:
        MoveCaretBy(0, PageSize(), true, Command == ccExtendPgDn);
        return true;

    case ccTopOfPage:
        if (caretInWindow)
            MoveCaretBy(0, FPos.TopLine - FPos.CaretLine, false, false);
        else
            SetTopLine(FPos.CaretLine);
        return true;
    case ccExtTopOfPage:
        if (caretInWindow)
            MoveCaretBy(0, FPos.TopLine - FPos.CaretLine, false, true);
        return true;
    case ccBotOfPage:
        if (caretInWindow)
            MoveCaretBy(0, FPos.TopLine + FViewport.VisibleLines - 1 - FPos.CaretLine, false,
                        false);
        else
            SetTopLine(std::max<std::int32_t>(1, FPos.CaretLine - (FViewport.VisibleLines - 1)));
        return true;
    case ccExtBotOfPage:
        if (caretInWindow)
            MoveCaretBy(0, FPos.TopLine + FViewport.VisibleLines - 1 - FPos.CaretLine, false, true);
        return true;

    case ccFirstPage:
    case ccExtFirstPage:
        MoveCaretTo(1, 1, Command == ccExtFirstPage);
        return true;
    case ccLastPage:
    case ccExtLastPage: {
        const std::int32_t last = LineCount();
        MoveCaretTo(last, ClampPos(LineLength(last) + 1), Command == ccExtLastPage);
        return true;
    }
    case ccScrollUp:
        ScrollView(0, -1);
        return true;
    case ccScrollDown:
        ScrollView(0, 1);
        return true;

    case ccCtrlChar:
        return true;

    default:
        break;
    }
    if (Command >= ccGotoMarker0 && Command <= ccGotoMarker9) {
        GotoMarker(MarkerFromKey(KeyCode));
        return true;
    }
    if (Command >= ccSetMarker0 && Command <= ccSetMarker9) {
        SetMarker(MarkerFromKey(KeyCode));
        return true;
    }
    if (Command >= ccUserFirst) {
        DoOnUserCommand(Command);
        return true;
    }
    // ccNone, the grid and table codes and the unnamed ones belong to other kinds of controls
    // that share the command tables.
    return false;
}

void TVanCustomEditor::MoveLeft(bool Extend) {
    const std::int16_t pos = CaretPos();
    if (pos >= 2) {
        MoveCaretToPP(FPos.CaretPara, PrevCharPos(FPos.CaretPara, pos), Extend);
    } else if (FPos.CaretLine > 1 && WrapAtLeft()) {
        MoveCaretTo(FPos.CaretLine - 1, ClampPos(LineLength(FPos.CaretLine - 1) + 1), Extend);
    }
}

void TVanCustomEditor::MoveRight(bool Extend) {
    const std::int16_t pos = CaretPos();
    const std::int32_t len = ParaList->GetParaLength(FPos.CaretPara);
    if (pos <= len || ScrollPastEnd())
        MoveCaretToPP(FPos.CaretPara, NextCharPos(FPos.CaretPara, pos), Extend);
    else
        MoveCaretTo(FPos.CaretLine + 1, 1, Extend);
}

void TVanCustomEditor::MoveToLineEnd(bool Extend) {
    const std::int32_t n = LineLength(FPos.CaretLine);
    const std::int32_t len = ParaList->GetParaLength(FPos.CaretPara);
    // A wrapped line that more lines of its paragraph follow: the caret stands before the
    // line's last character (where it was wrapped), so that it stays on this line.
    if (FPos.CaretLineStart + n < len)
        MoveCaretTo(FPos.CaretLine, ClampPos(n), Extend);
    else
        MoveCaretTo(FPos.CaretLine, ClampPos(n + 1), Extend);
}

void TVanCustomEditor::WordLeft(bool Extend) {
    std::int32_t pos = CaretPos();
    if (pos > 1) {
        std::int16_t len = 0;
        const char* s = GetPara(FPos.CaretPara, len);
        pos = std::min<std::int32_t>(pos, len + 1);
        std::int32_t i = pos - 1;
        const auto n = static_cast<std::size_t>(len);
        while (i > 0 && IsDelimiterAt(s, n, static_cast<std::size_t>(i - 1)))
            --i;
        while (i > 0 && !IsDelimiterAt(s, n, static_cast<std::size_t>(i - 1)))
            --i;
        MoveCaretToPP(FPos.CaretPara, ClampPos(i + 1), Extend);
    } else if (FPos.CaretPara > 1) {
        MoveCaretTo(FPos.CaretLine - 1, ClampPos(LineLength(FPos.CaretLine - 1) + 1), Extend);
    }
}

void TVanCustomEditor::WordRight(bool Extend) {
    std::int16_t len = 0;
    const char* s = GetPara(FPos.CaretPara, len);
    std::int32_t i = CaretPos();
    if (i > len) {
        MoveCaretTo(FPos.CaretLine + 1, 1, Extend);
        return;
    }
    const auto n = static_cast<std::size_t>(len);
    while (i <= len && !IsDelimiterAt(s, n, static_cast<std::size_t>(i - 1)))
        ++i;
    while (i <= len && IsDelimiterAt(s, n, static_cast<std::size_t>(i - 1)))
        ++i;
    MoveCaretToPP(FPos.CaretPara, ClampPos(i), Extend);
}

namespace {

// A bookmark belongs to the text: every view of it shows the glyph.
void RepaintRing(TVanCustomEditor& Editor) {
    TVanCustomEditor* v = &Editor;
    do {
        v->InvalidateAll(false);
        v = v->NextView();
    } while (v != &Editor);
}

} // namespace

void TVanCustomEditor::GotoMarker(std::uint8_t Index) {
    if (Index > 9)
        return;
    const TParaPos m = ParaList->Markers[Index];
    if (m.Para != 0 && m.Pos != 0)
        MoveCaretToPP(m.Para, m.Pos, false);
}

void TVanCustomEditor::SetMarker(std::uint8_t Index) {
    if (Index > 9)
        return;
    ParaList->SetMarker(Index, FPos.CaretPara, CaretPos());
    RepaintRing(*this);
}

void TVanCustomEditor::SetMarkerAt(std::uint8_t Index, std::int32_t Line, std::int16_t Col) {
    if (Index > 9)
        return;
    if (Line < 1 || Line > LineCount() || Col < 1)
        throw EInvalidLineOrCol();
    ParaList->SetMarkerAtLine(Index, Line, Col);
    RepaintRing(*this);
}

void TVanCustomEditor::ClearMarker(std::uint8_t Index) {
    if (Index > 9)
        return;
    ParaList->SetMarker(Index, 0, 0);
    RepaintRing(*this);
}

// ---------------------------------------------------------------------------------------------
// The views ring
//
// The ring of views that share one text store, and how a change made through one view is carried
// into the positions of all of them.

void TVanCustomEditor::Attach(TVanCustomEditor* Editor) {
    if (Editor == nullptr || Editor == this || !Editor->ParaList)
        return;
    if (Editor->ParaList == ParaList)
        return; // already a view of that text
    // A view that shares its store with others only leaves their ring, so that their text is not
    // destroyed under them; a lone view's own store goes.
    Detach();
    ParaList = Editor->ParaList;

    auto* x = dynamic_cast<TVanCustomEditor*>(ParaList->Editor);
    if (x == nullptr) {
        x = Editor;
        ParaList->Editor = Editor;
    }
    NextEditor = x->NextEditor;
    PrevEditor = x;
    x->NextEditor->PrevEditor = this;
    x->NextEditor = this;

    // A new view stands at the start, which exists in every text. A view that had moved in its
    // old text might point beyond the end of this one, so it starts over at the start as well.
    ChangeTopLine(1);
    FPos = TViewPosition{};

    RefreshView(true);
}

void TVanCustomEditor::Detach() {
    if (NextEditor == this && PrevEditor == this) {
        ParaList.reset();
        return;
    }
    NextEditor->PrevEditor = PrevEditor;
    PrevEditor->NextEditor = NextEditor;
    if (ParaList && ParaList->Editor == static_cast<TParaView*>(this))
        ParaList->Editor = PrevEditor;
    NextEditor = PrevEditor = this;
}

void TVanCustomEditor::WalkRing(const TRingChange& Change) {
    TVanCustomEditor* start = PrevEditor;
    TVanCustomEditor* v = start;
    do {
        // The next view is taken first: an adjustment never changes the ring, but this keeps
        // the walk independent of what the visit does.
        TVanCustomEditor* next = v->PrevEditor;
        v->ApplyChange(Change, v == this);
        v = next;
    } while (v != start);
}

void TVanCustomEditor::ApplyChange(const TRingChange& Change, bool IsOriginator) {
    const TOwnPlace Place(*this);
    const TViewPosition Old = FPos;
    FPos = vantel::AdjustForChange(FPos, Change, *ParaList,
                                   {IsOriginator, FLinesDeferred, ScrollPastEnd()});
    FCharCount.Changed(Change, *ParaList);
    // Listeners hear of every change of the top line.
    if (FPos.TopLine != Old.TopLine)
        DoOnTopLineChanged(FPos.TopLine);
    // The view that made the change repaints the changed lines and places its caret in the
    // operation; every other view repaints in full and takes fresh scroll bars at its next paint
    // — or, when the change left all it shows as it was (a view far from the typing), takes
    // only the scroll bars, after the operation.
    if (IsOriginator)
        return;
    FViewport.MarkScrollBarsDirty();
    if (ChangeLeavesScreen(Change, Old)) {
        PostScrollBars();
        return;
    }
    InvalidateAll(false);
}

bool TVanCustomEditor::ChangeLeavesScreen(const TRingChange& Change,
                                          const TViewPosition& Old) const {
    // Replace All takes the lines at its end. The numbers in the margin name the paragraphs
    // (and their count sets the margin's width): with them shown, only a change of characters,
    // where no paragraph comes or goes, leaves them as they were.
    const bool SameParas =
        Change.Kind == TRingChange::rkCharsInserted || Change.Kind == TRingChange::rkCharsDeleted;
    if (FLinesDeferred || !HandleAllocated() || (FShowLineNumbers && !SameParas))
        return false;
    const std::int32_t Para = Change.Para;
    // Above the top: the top keeps showing the same text (AdjustForChange), and so does every
    // row under it. A join takes the next paragraph into Para: both must lie above.
    if (Change.Kind == TRingChange::rkParasJoined ? Para + 1 < Old.TopPara : Para < Old.TopPara)
        return true;
    // Below the last row: a paragraph after the one that last row shows (the screen is full,
    // or that paragraph would be the last).
    const std::int32_t Bottom =
        std::min<std::int32_t>(FPos.TopLine + FViewport.VisibleLines - 1, LineCount());
    std::uint16_t Start = 0;
    return Bottom >= 1 && Para > ParaList->LineToPara(Bottom, Start);
}

void TVanCustomEditor::PostScrollBars() {
    if (FScrollBarsPosted || Host() == nullptr)
        return;
    FScrollBarsPosted = true;
    std::weak_ptr<bool> Alive = FAlive;
    Host()->Post([this, Alive] {
        if (auto A = Alive.lock(); !A || !*A)
            return;
        FScrollBarsPosted = false;
        FViewport.UpdateDirtyScrollBars(LineCount(), FScrollBarsAlways, FPos);
    });
}

void TVanCustomEditor::ViewsCharsInserted(std::int32_t Para, std::int16_t Pos, std::int16_t Count) {
    WalkRing({TRingChange::rkCharsInserted, Para, Pos, Count});
}

void TVanCustomEditor::ViewsCharsDeleted(std::int32_t Para, std::int16_t Pos, std::int16_t Count) {
    WalkRing({TRingChange::rkCharsDeleted, Para, Pos, Count});
}

void TVanCustomEditor::ViewsParaSplit(std::int32_t Para, std::int16_t Pos, std::int16_t Indent) {
    WalkRing({TRingChange::rkParaSplit, Para, Pos, Indent});
}

void TVanCustomEditor::ViewsParaDeleted(std::int32_t Para) {
    WalkRing({TRingChange::rkParaDeleted, Para, 0, 0});
}

void TVanCustomEditor::ViewsParasJoined(std::int32_t Para, std::int16_t Pos) {
    WalkRing({TRingChange::rkParasJoined, Para, Pos, 0});
}

void TVanCustomEditor::DeferRingLines(bool Defer) {
    TVanCustomEditor* v = this;
    do {
        v->FLinesDeferred = Defer;
        v = v->NextEditor;
    } while (v != this);
}

void TVanCustomEditor::ViewsRecalcPositions() {
    TVanCustomEditor* v = this;
    do {
        TVanCustomEditor* next = v->PrevEditor;
        v->RecalcPositions();
        v = next;
    } while (v != this);
}

// ---------------------------------------------------------------------------------------------
// The document's encoding
//
// The document's encoding as the editor holds it: in the shared text store, as the way its
// wrapping counts cells, so that every view of the text agrees on it.

TTextEncoding TVanCustomEditor::Encoding() const {
    return ParaList && ParaList->Measure == &Utf8Measure() ? kUtf8 : kWindows1252;
}

void TVanCustomEditor::SetEncoding(TTextEncoding Value) {
    if (!ParaList)
        return;
    ParaList->SetMeasure(Value.IsUtf8() ? &Utf8Measure() : nullptr);
    // Every view shows the same bytes as other characters now.
    TVanCustomEditor* v = this;
    do {
        v->FViewport.MarkScrollBarsDirty();
        v->InvalidateAll(false);
        v = v->NextEditor;
    } while (v != this);
}

std::int16_t TVanCustomEditor::NextCharPos(std::int32_t Para, std::int16_t Pos) {
    const TParaNode* node = ParaList->GetParaNode(Para);
    if (node == nullptr || Pos < 1 || Pos > node->TextLen || !Encoding().IsUtf8())
        return static_cast<std::int16_t>(std::min<std::int32_t>(Pos + 1, 32767));
    const std::string_view text(node->GetText(), node->TextLen);
    return static_cast<std::int16_t>(
        Encoding().NextCluster(text, static_cast<std::size_t>(Pos - 1)) + 1);
}

std::int16_t TVanCustomEditor::PrevCharPos(std::int32_t Para, std::int16_t Pos) {
    const TParaNode* node = ParaList->GetParaNode(Para);
    if (node == nullptr || Pos < 2 || Pos > node->TextLen + 1 || !Encoding().IsUtf8())
        return static_cast<std::int16_t>(std::max(Pos - 1, 1));
    const std::string_view text(node->GetText(), node->TextLen);
    return static_cast<std::int16_t>(
        Encoding().PrevCluster(text, static_cast<std::size_t>(Pos - 1)) + 1);
}

std::uint16_t TVanCustomEditor::CharBytesAt(std::int32_t Para, std::int16_t Pos) {
    const TParaNode* node = ParaList->GetParaNode(Para);
    if (node == nullptr || Pos < 1 || Pos > node->TextLen)
        return 1;
    return static_cast<std::uint16_t>(NextCharPos(Para, Pos) - Pos);
}

namespace {

// The bytes of Text (in From) in To appended to Out; false when To lacks one of its characters.
// An invalid UTF-8 byte stays the byte it is: in Windows-1252 every byte is a character.
bool Convert(std::string_view Text, TTextEncoding From, TTextEncoding To, std::string& Out) {
    for (std::size_t p = 0; p < Text.size();) {
        const TCharUnit u = From.Decode(Text, p);
        if (u.Invalid)
            Out.push_back(Text[p]);
        else if (!To.AppendChar(From.TextCode(u), Out))
            return false;
        p += u.Length;
    }
    return true;
}

} // namespace

std::int32_t TVanCustomEditor::ConvertEncoding(TTextEncoding To) {
    const TTextEncoding from = Encoding();
    if (To == from || GetReadOnly())
        return 0;
    // Every paragraph first, so that a refusal changes nothing.
    std::vector<std::pair<std::int32_t, std::string>> changed;
    std::int64_t bytes = ParaList->ByteCount;
    for (std::int32_t para = 1; para <= ParaList->ParaCount; ++para) {
        const TParaNode* node = ParaList->GetParaNode(para);
        const std::string_view text(node->GetText(), node->TextLen);
        std::string out;
        if (!Convert(text, from, To, out))
            return para;
        if (out == text)
            continue;
        bytes += static_cast<std::int64_t>(out.size()) - static_cast<std::int64_t>(text.size());
        if (out.size() > static_cast<std::size_t>(ParaList->ParaLengthLimit) ||
            bytes > ParaList->ByteLimit) {
            DoOnError(out.size() > static_cast<std::size_t>(ParaList->ParaLengthLimit) ? 268 : 267);
            return -1;
        }
        changed.emplace_back(para, std::move(out));
    }
    // The caret stays before the same character.
    const std::int32_t caretPara = FPos.CaretPara;
    std::int32_t before = 0;
    {
        const TParaNode* node = ParaList->GetParaNode(caretPara);
        const std::string_view text(node->GetText(), node->TextLen);
        const std::size_t end =
            std::min<std::size_t>(static_cast<std::size_t>(CaretPos() - 1), text.size());
        for (std::size_t p = 0; p < end; p = from.NextCluster(text, p))
            ++before;
    }
    {
        TUndoGroup group(*ParaList->UndoBuffer);
        for (const auto& [para, text] : changed) {
            const std::uint16_t old = ParaList->GetParaLength(para);
            const std::uint16_t code = ParaList->ReplaceChars(
                this, para, 1, old, text.data(), static_cast<std::uint16_t>(text.size()));
            if (code != 0) {
                DoOnError(code);
                break;
            }
        }
        ParaList->ChangeMeasure(To.IsUtf8() ? &Utf8Measure() : nullptr);
    }
    const TParaNode* node = ParaList->GetParaNode(caretPara);
    const std::string_view text(node->GetText(), node->TextLen);
    std::size_t at = 0;
    for (std::int32_t i = 0; i < before && at < text.size(); ++i)
        at = To.NextCluster(text, at);
    SetEncoding(To); // the views' repaint
    MoveCaretToPP(caretPara, static_cast<std::int16_t>(at + 1), false);
    UpdateVertScrollRange();
    InvalidateAll(false);
    return 0;
}

bool TVanCustomEditor::IsDelimiterAt(const char* S, std::size_t Len, std::size_t Offset) const {
    const auto b = static_cast<unsigned char>(S[Offset]);
    if (!Encoding().IsUtf8() ||
        (b < 0x80 && (Offset + 1 == Len || static_cast<unsigned char>(S[Offset + 1]) < 0x80)))
        return IsDelimiter(S[Offset]);
    const std::string_view text(S, Len);
    return !kUtf8.IsWordChar(kUtf8.Decode(text, kUtf8.ClusterStartAt(text, Offset)),
                             WordDelimiters());
}

std::int32_t TVanCustomEditor::CharColumn(std::int32_t Line, std::int16_t Col) {
    if (!Encoding().IsUtf8() || Col <= 1 || Line < 1 || Line > ParaList->LineCount)
        return Col;
    const char* s = nullptr;
    std::uint16_t len = 0;
    ParaList->GetLine(Line, s, len);
    const std::string_view text(s, len);
    const std::size_t end = std::min<std::size_t>(static_cast<std::size_t>(Col) - 1, len);
    std::int32_t n = 1;
    for (std::size_t p = 0; p < end; p = kUtf8.NextCluster(text, p))
        ++n;
    // Past the end each column is a blank.
    return n + (Col - 1 - static_cast<std::int32_t>(end));
}

std::int16_t TVanCustomEditor::CharStartColumn(std::int32_t Line, std::int16_t Col) {
    if (!Encoding().IsUtf8() || Col <= 1 || Line < 1 || Line > ParaList->LineCount)
        return Col;
    std::uint16_t start = 0;
    const std::int32_t para = ParaList->LineToPara(Line, start);
    const TParaNode* node = ParaList->GetParaNode(para);
    const std::size_t at = start + static_cast<std::size_t>(Col) - 1;
    if (node == nullptr || at >= node->TextLen)
        return Col;
    const std::string_view text(node->GetText(), node->TextLen);
    const std::size_t snapped = kUtf8.ClusterStartAt(text, at);
    return snapped < start ? Col : static_cast<std::int16_t>(snapped - start + 1);
}

// ---------------------------------------------------------------------------------------------
// Search and replace

struct TVanCustomEditor::TSearchRun {
    TSearchPattern Pattern;
    std::string Replacement;
    bool ReplaceAll = false;
    bool WholeWord = false;
    TParaPos RangeStart;
    TParaPos RangeEnd;
    std::int32_t CurPara = 1;
    std::int32_t CurPos = 1; // forwards: where the search goes on; backwards: the match found
    std::int32_t Limit = 0;  // backwards: a match must lie within the first Limit characters
    const char* Text = "";
    std::int32_t Len = 0;
    std::int32_t Count = 0;
    std::uint16_t Error = 0;
    bool Found = false;

    TSearchRun(std::string_view Find, bool MatchCase, TTextEncoding Encoding)
        : Pattern(Find, MatchCase, Encoding) {}
    int FindLen() const { return Pattern.Length(); }
    int ReplLen() const { return static_cast<int>(Replacement.size()); }

    void Load(TParaList& List) {
        const TParaNode* node = List.GetParaNode(CurPara);
        Text = node ? node->GetText() : "";
        Len = node ? node->TextLen : 0;
    }

    // The match of MatchLen bytes at CurPos lies entirely in [RangeStart, RangeEnd).
    bool InRange(int MatchLen) const {
        const std::int32_t e = CurPos + MatchLen - 1;
        if (RangeStart.Para < CurPara && CurPara < RangeEnd.Para)
            return true;
        if (RangeStart.Para == RangeEnd.Para)
            return CurPara == RangeStart.Para && CurPos >= RangeStart.Pos && e < RangeEnd.Pos;
        if (CurPara == RangeStart.Para)
            return CurPos >= RangeStart.Pos;
        if (CurPara == RangeEnd.Para)
            return e < RangeEnd.Pos;
        return false;
    }
};

bool TVanCustomEditor::Search(std::string_view FindText, std::uint8_t Options) {
    // A find has no replacement text: the replace bits are not its business.
    const auto findOnly = static_cast<std::uint8_t>(Options & ~(soReplaceOne | soReplaceAll));
    return DoSearch(FindText, std::nullopt, findOnly) == 0;
}

std::int32_t TVanCustomEditor::Replace(std::string_view FindText, std::string_view ReplaceText,
                                       std::uint8_t Options) {
    return DoSearch(FindText, ReplaceText, Options);
}

bool TVanCustomEditor::SelectionMatches(std::string_view S, bool MatchCase) {
    if (!HasSelection() || FPos.HB.Para != FPos.HE.Para || S.empty())
        return false;
    const TParaNode* node = ParaList->GetParaNode(FPos.HB.Para);
    if (node == nullptr || FPos.HE.Pos - 1 > node->TextLen)
        return false;
    // Folded as the matcher folds, so that a match the search highlighted is one the replace
    // request takes (in UTF-8 its bytes may differ in number from the search text's).
    return TextMatches(std::string_view(node->GetText() + FPos.HB.Pos - 1,
                                        static_cast<std::size_t>(FPos.HE.Pos - FPos.HB.Pos)),
                       S, MatchCase, Encoding());
}

std::int32_t TVanCustomEditor::DoSearch(std::optional<std::string_view> FindText,
                                        std::optional<std::string_view> ReplaceText,
                                        std::uint8_t Options) {
    // An empty search text finds nothing.
    if (!FindText || FindText->empty())
        return -1;
    bool replaceMode = (Options & (soReplaceOne | soReplaceAll)) != 0;
    // Without a replacement there is nothing to replace with.
    if (replaceMode && !ReplaceText)
        return -1;
    // A read-only text is searched but never changed.
    if (GetReadOnly())
        replaceMode = false;

    const bool backward = (Options & soBackward) != 0;
    const bool matchCase = (Options & soMatchCase) != 0;
    const bool inSelection = (Options & soInSelection) != 0;
    const bool entire = !inSelection && (Options & soEntire) != 0;

    TSearchRun run(*FindText, matchCase, Encoding());
    run.WholeWord = (Options & soWholeWord) != 0;
    run.ReplaceAll = replaceMode && (Options & soReplaceAll) != 0;
    if (replaceMode)
        run.Replacement.assign(ReplaceText->substr(
            0, std::min<std::size_t>(ReplaceText->size(), kMaxSearchTextLength)));

    TParaList& list = *ParaList;
    // Replace All is one user action: one undo takes back every replacement it made (the
    // highlighted match's included), one redo makes them again. One that the history cannot
    // hold asks first (no makes no change). Each replacement is a record of its own: a header
    // and both texts with their NULs; the matches are counted only when the text could hold
    // more of them than the history has room for.
    if (run.ReplaceAll && list.UndoBuffer->Size() != 0) {
        const std::int64_t PerMatch =
            14 + std::int64_t(run.Pattern.MaxMatchLength()) + run.ReplLen();
        std::int64_t Matches = list.ByteCount / std::max(1, run.Pattern.MinMatchLength()) + 1;
        if (Matches * PerMatch > std::int64_t(list.UndoBuffer->Size()))
            Matches = CountMatches(list, FindText->substr(0, std::size_t(run.FindLen())), matchCase,
                                   run.WholeWord, WordDelimiters(), Encoding());
        if (Matches > 0 && !MayChangeUnrecorded(Matches * PerMatch))
            return 0;
    }
    std::optional<TUndoGroup> allGroup;
    if (run.ReplaceAll)
        allGroup.emplace(*list.UndoBuffer);

    // The highlighted match is replaced first: the first Replace after a find replaces it.
    if (replaceMode && SelectionMatches(FindText->substr(0, run.FindLen()), matchCase)) {
        // Checked first, so that a refused replacement does not leave the match deleted.
        const int grow = run.ReplLen() - (FPos.HE.Pos - FPos.HB.Pos);
        std::uint16_t code =
            grow > 0 ? list.CheckLimits(FPos.HB.Para, 0, static_cast<std::uint16_t>(grow)) : 0;
        if (code == 0)
            code = InsertString(run.Replacement.c_str());
        if (code != 0) {
            DoOnError(code);
            return code;
        }
        run.Count = 1;
    }

    // Start and range, taken after that replacement.
    const TParaPos end{list.ParaCount + 1, 1};
    const TParaPos caret{FPos.CaretPara, CaretPos()};
    TParaPos start;
    if (inSelection) {
        start = backward ? FPos.HE : FPos.HB;
        run.RangeStart = FPos.HB;
        run.RangeEnd = FPos.HE;
    } else if (entire) {
        start = backward
                    ? TParaPos{list.ParaCount,
                               static_cast<std::int16_t>(list.GetParaLength(list.ParaCount) + 1)}
                    : TParaPos{1, 1};
        run.RangeStart = {1, 1};
        run.RangeEnd = end;
    } else {
        start = caret;
        run.RangeStart = backward ? TParaPos{1, 1} : caret;
        run.RangeEnd = backward ? caret : end;
    }
    run.CurPara = start.Para;
    run.CurPos = start.Pos;
    run.Load(list);

    {
        TBusyCursor busy(this);
        // A Replace All may make a replacement in every paragraph: the views keep their
        // paragraph positions up to date meanwhile and take their line numbers once, after.
        if (run.ReplaceAll)
            DeferRingLines(true);
        auto recalc = [&] {
            DeferRingLines(false);
            if (run.Count > 0) {
                TVanCustomEditor* v = this;
                do {
                    v->RecalcPositions();
                    v = v->NextView();
                } while (v != this);
            }
        };
        try {
            if (backward) {
                run.Limit = std::min<std::int32_t>(run.CurPos - 1, run.Len);
                SearchBackward(run);
            } else {
                SearchForward(run);
            }
        } catch (...) {
            if (run.ReplaceAll)
                recalc();
            throw;
        }
        if (run.ReplaceAll)
            recalc();
    }

    if (run.ReplaceAll && run.Count > 0) {
        if (inSelection) {
            // The range followed the replacements, so the same text stays highlighted and the
            // caret returns to the end it was at.
            SetSelectionPP(run.RangeStart.Para, run.RangeStart.Pos, run.RangeEnd.Para,
                           run.RangeEnd.Pos, FPos.ActiveEnd == FPos.HE);
        } else {
            // The caret followed the replacements by its paragraph position; its line and
            // column are taken again, since the replaced paragraphs may have wrapped anew.
            std::int16_t pos = CaretPos();
            if (list.WordWrap || !ScrollPastEnd())
                pos = std::min<std::int16_t>(
                    pos, static_cast<std::int16_t>(list.GetParaLength(FPos.CaretPara) + 1));
            FPos.CaretLine = list.ParaToLine(FPos.CaretPara, pos, FPos.CaretCol);
            std::uint16_t lineStart = 0;
            list.LineToPara(FPos.CaretLine, lineStart);
            FPos.CaretLineStart = static_cast<std::int16_t>(lineStart);
            CollapseSelection(false);
        }
        InvalidateAll(true);
    }

    if (run.Error != 0) {
        DoOnError(run.Error);
        return run.Error;
    }
    if (run.Count > 0)
        return run.Count;
    return run.Found ? 0 : -1;
}

// A match in a UTF-8 text begins and ends where characters do: "e" is not found in the e of an
// e with a combining accent, nor a byte inside a character.
bool TVanCustomEditor::OnCharacters(std::string_view Text, int Offset, int Len) const {
    const TTextEncoding enc = Encoding();
    if (!enc.IsUtf8())
        return true;
    const auto offset = static_cast<std::size_t>(Offset);
    return enc.IsClusterStart(Text, offset) &&
           enc.IsClusterStart(Text, offset + static_cast<std::size_t>(Len));
}

bool TVanCustomEditor::ReplaceHere(TSearchRun& Run, int MatchLen) {
    TParaList& list = *ParaList;
    const int findLen = MatchLen;
    const int replLen = Run.ReplLen();
    // The store's replacement does not check the limits itself.
    std::uint16_t code = 0;
    if (replLen > findLen)
        code = list.CheckLimits(Run.CurPara, 0, static_cast<std::uint16_t>(replLen - findLen));
    if (code == 0) {
        // A Replace (one) is an undo step of its own, also when it follows the previous one
        // directly (the undo buffer would merge such neighbours as overtyping); within Replace
        // All's group this one adds nothing.
        TUndoGroup group(*list.UndoBuffer);
        code = list.ReplaceChars(this, Run.CurPara, static_cast<std::int16_t>(Run.CurPos),
                                 static_cast<std::uint16_t>(findLen), Run.Replacement.data(),
                                 static_cast<std::uint16_t>(replLen));
    }
    if (code != 0) {
        Run.Error = code;
        return false;
    }
    Run.Load(list);
    ++Run.Count;
    // The ends of the range after the replaced text keep covering the same text.
    const std::int32_t after = Run.CurPos + findLen;
    const int delta = replLen - findLen;
    for (TParaPos* p : {&Run.RangeStart, &Run.RangeEnd})
        if (p->Para == Run.CurPara && p->Pos >= after)
            p->Pos = static_cast<std::int16_t>(p->Pos + delta);
    return true;
}

void TVanCustomEditor::SearchForward(TSearchRun& Run) {
    TParaList& list = *ParaList;
    while (!Run.Found && Run.Error == 0) {
        if (Run.CurPara > Run.RangeEnd.Para || Run.CurPara > list.ParaCount)
            return;
        const std::int32_t avail = Run.Len - Run.CurPos + 1;
        const int offset = avail >= Run.Pattern.MinMatchLength()
                               ? Run.Pattern.Find(Run.Text + Run.CurPos - 1, avail)
                               : -1;
        if (offset < 0) {
            ++Run.CurPara;
            if (Run.CurPara <= list.ParaCount) {
                Run.Load(list);
                Run.CurPos = 1;
            }
            continue;
        }
        Run.CurPos += offset;
        const int findLen =
            Run.Pattern.MatchLength(Run.Text + Run.CurPos - 1, Run.Len - Run.CurPos + 1);
        const std::string_view text(Run.Text, static_cast<std::size_t>(Run.Len));
        if ((Run.WholeWord &&
             !IsWholeWord(text, Run.CurPos - 1, findLen, WordDelimiters(), Encoding())) ||
            !OnCharacters(text, Run.CurPos - 1, findLen) || !Run.InRange(findLen)) {
            ++Run.CurPos;
        } else if (Run.ReplaceAll) {
            if (!ReplaceHere(Run, findLen))
                return;
            Run.CurPos += Run.ReplLen(); // a replacement is never searched again
        } else {
            Run.Found = true;
            SetSelectionPP(Run.CurPara, static_cast<std::int16_t>(Run.CurPos), Run.CurPara,
                           static_cast<std::int16_t>(Run.CurPos + findLen), true);
        }
    }
}

void TVanCustomEditor::SearchBackward(TSearchRun& Run) {
    TParaList& list = *ParaList;
    while (!Run.Found && Run.Error == 0) {
        if (Run.CurPara < Run.RangeStart.Para || Run.CurPara < 1)
            return;
        const int offset = Run.Limit >= Run.Pattern.MinMatchLength()
                               ? Run.Pattern.FindLast(Run.Text, Run.Limit)
                               : -1;
        if (offset < 0) {
            --Run.CurPara;
            if (Run.CurPara >= 1) {
                Run.Load(list);
                Run.Limit = Run.Len;
            }
            continue;
        }
        Run.CurPos = offset + 1;
        const int findLen = Run.Pattern.MatchLength(Run.Text + offset, Run.Limit - offset);
        const std::string_view text(Run.Text, static_cast<std::size_t>(Run.Len));
        if ((Run.WholeWord && !IsWholeWord(text, offset, findLen, WordDelimiters(), Encoding())) ||
            !OnCharacters(text, offset, findLen) || !Run.InRange(findLen)) {
            // Matches that start before this one may still overlap it.
            Run.Limit = offset + findLen - 1;
        } else if (Run.ReplaceAll) {
            if (!ReplaceHere(Run, findLen))
                return;
            Run.Limit = offset; // the text before the replacement
        } else {
            Run.Found = true;
            SetSelectionPP(Run.CurPara, static_cast<std::int16_t>(Run.CurPos), Run.CurPara,
                           static_cast<std::int16_t>(Run.CurPos + findLen), false);
        }
    }
}

} // namespace vantel
