// The editor as a window: scroll bar requests, the mouse (placing the caret, dragging a block,
// line selection in the left margin, double clicks), the focus and the keys.

#include "editor/custom_editor.h"
#include "keyboard/command_codes.h"
#include "keyboard/controller.h"
#include "keyboard/virtual_keys.h"
#include "store/narrow.h"
#include "store/para_list.h"
#include "store/text_routines.h"

#include <algorithm>
#include <optional>

namespace vantel {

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
    // A copy would switch redrawing on again while the first object still needs it off.
    TRedrawOff(const TRedrawOff&) = delete;
    TRedrawOff& operator=(const TRedrawOff&) = delete;

private:
    TWindowHost* FHost;
};

} // namespace

// ---------------------------------------------------------------------------------------------
// Scroll bars

void TVanCustomEditor::HorzScroll(TScrollRequest Request, int Position) {
    switch (Request) {
    case srLineUp:
        ScrollView(-1, 0);
        break;
    case srLineDown:
        ScrollView(1, 0);
        break;
    case srPageUp:
        // A page is one column less than the view, so one column stays visible for orientation: 80
        // visible columns move by 79.
        ScrollView(Clamp16(-(FViewport.VisibleCols - 1)), 0);
        break;
    case srPageDown:
        ScrollView(Clamp16(FViewport.VisibleCols - 1), 0);
        break;
    case srThumbPosition:
    case srThumbTrack:
        // Thumb tracking can repeat the same position; skipping it saves a full repaint.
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
        // The clamp needs LineCount to be at least 1.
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
    // A point above the window yields the line before the top one, and a point below it the line
    // after the last full one, so a drag outside the window can move past what is shown. The
    // result is then held within the text.
    const TSize Client = Host() ? Host()->ClientSize() : TSize{};
    std::int64_t L;
    if (Y < 0)
        L = std::int64_t(FPos.TopLine) - 1;
    else if (Y >= Client.Height)
        L = std::int64_t(FPos.TopLine) + FViewport.VisibleLines;
    else {
        L = Y / FViewport.LineHeight + std::int64_t(FPos.TopLine);
        // A partly shown line at the bottom counts as the last full one: with 10 lines of 16
        // pixels, Y = 165 gives 10, reduced to 9 lines below the top.
        if (Y > FViewport.VisibleLines * FViewport.LineHeight)
            --L;
    }
    Line = static_cast<std::int32_t>(std::clamp<std::int64_t>(L, 1, LineCount()));

    // Half a cell is added so that a click goes to the nearer side of a character. With cells of 8
    // pixels and LeftCol 0, 3 pixels into the text gives column 1 and 5 pixels gives column 2.
    const int D =
        (X - TextLeft() + FViewport.CharWidth / 2) / FViewport.CharWidth + 1 + FPos.LeftCol;
    Col = D < 1 ? std::int16_t(1) : ColumnPosition(Line, Clamp16(D));
    const std::int16_t Len = LineLength(Line);
    if (!FScrollPastEnd && Col > Len + 1)
        Col = Clamp16(Len + 1);
    // At the right edge the rounding would give a column outside the view. With 80 columns of 8
    // pixels and the text at 10, X = 646 would give 81 and is held at 80 plus LeftCol.
    if (FViewport.VisibleCols * FViewport.CharWidth + TextLeft() - FViewport.CharWidth / 2 <= X &&
        X < Client.Width)
        Col = Clamp16(FViewport.VisibleCols + FPos.LeftCol);
}

bool TVanCustomEditor::CursorQuery(int X) {
    // MouseDown, DragPass and DoubleClick read this flag instead of testing their own X, so this
    // query has to run before them.
    InLeftMargin = X <= TextLeft();
    return InLeftMargin;
}

void TVanCustomEditor::MouseActivate() {
    if (HandleAllocated() && !Host()->HasFocus())
        Host()->SetFocus();
}

void TVanCustomEditor::MouseDown(int X, int Y, bool Shift) {
    if (HandleAllocated() && !Host()->HasFocus() && Host()->CanFocus())
        Host()->SetFocus();
    // An empty text still takes the focus, but no drag begins.
    if (TextLength() == 0 || !HandleAllocated())
        return;
    Host()->CaptureMouse();
    MouseSelecting = true;
    FDragExtend = Shift;
    if (InLeftMargin) {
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
    // No clamped line is -1, so the first DragPass is not skipped as a repeat.
    FLastLine = -1;
    FLastCol = -1;
    DragPass(X, Y);
    // Every later pass extends the block from where the caret was first put.
    FDragExtend = true;
}

void TVanCustomEditor::MouseDrag(int X, int Y) {
    if (!MouseSelecting)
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
    // In the margin whole lines are selected, so a change of column alone means no work.
    if (Line == FLastLine && (InLeftMargin || Col == FLastCol))
        return;
    if (InLeftMargin) {
        const bool OffScreen =
            Line < FPos.TopLine || Line > FPos.TopLine + FViewport.VisibleLines - 1;
        {
            // Redrawing is off only when the selection reaches outside the view. The inner block
            // ends its lifetime before the InvalidateAll below, which needs redrawing on again.
            std::optional<TRedrawOff> Off;
            if (OffScreen)
                Off.emplace(Host());
            // The last argument is false where the moving end comes first and true where it comes
            // second. Downwards the block ends at column 1 of the following line, which takes in
            // the whole line; the last line has no successor and ends after its last character.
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

// A second call does nothing, so the release may arrive after MouseDrag has already ended the
// drag.
void TVanCustomEditor::MouseUp() {
    if (!MouseSelecting)
        return;
    if (Host())
        Host()->ReleaseMouse();
    MouseSelecting = false;
}

void TVanCustomEditor::DoubleClick(int X, int Y, bool Shift) {
    if (!HandleAllocated())
        return;
    std::int32_t Line;
    std::int16_t Col;
    MouseToLineCol(X, Y, Line, Col);
    if (InLeftMargin)
        ParaSelect(Line, Shift);
    else
        WordSelect(Line, Col, Shift);
}

void TVanCustomEditor::ParaSelect(std::int32_t Line, bool Extend) {
    std::uint16_t Start = 0;
    const std::int32_t Para = ParaList->LineToPara(Line, Start);
    const std::int16_t End = Clamp16(ParaList->GetParaLength(Para) + 1);
    // A block that lies wholly in this paragraph is replaced even when extending. Otherwise the
    // far end stays: for a block over paragraphs 2 to 4, paragraph 6 extends from the block's
    // start and paragraph 1 from its end.
    if (!Extend || (FPos.HB.Para == Para && FPos.HE.Para == Para))
        SetSelectionPP(Para, 1, Para, End, true);
    else if (Para > FPos.HB.Para)
        SetSelectionPP(FPos.HB.Para, FPos.HB.Pos, Para, End, true);
    else
        SetSelectionPP(Para, 1, FPos.HE.Para, FPos.HE.Pos, false);
}

// The search runs on the whole paragraph, with S as the line's offset in it, so a word split by
// wrapping is found complete.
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
    // An empty line gives Col 0, which is raised to the line's first position.
    int Pos = std::max<int>(S + Col, S + 1);
    if (Pos > 1 && PLen > 0) {
        Pos = std::min<int>(Pos, PLen);
        // Goes back over delimiters first, then over the word, and one forward to its first
        // character. In "foo bar" a double click on the space at 4 goes back to 0 and starts at 1;
        // the end runs to 4 and over the space to 5, selecting "foo ".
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

    // When extending, a word after the block's start keeps that start, and any other keeps the
    // block's end.
    if (!Extend)
        SetSelection(Line, StartCol, Line, EndCol, true);
    else if (Line > FPos.HBLine || (Line == FPos.HBLine && StartCol > FPos.HBCol))
        SetSelection(FPos.HBLine, FPos.HBCol, Line, EndCol, true);
    else
        SetSelection(Line, StartCol, FPos.HELine, FPos.HECol, false);
}

void TVanCustomEditor::MouseWheel(std::int32_t Lines, std::int16_t Cols) {
    // ScrollView takes columns first, the reverse of this method's order.
    if (Lines != 0 || Cols != 0)
        ScrollView(Cols, Lines);
}

// ---------------------------------------------------------------------------------------------
// Focus and size

void TVanCustomEditor::FocusIn() {
    // The insert mode travels between editors through the controller: FocusOut hands it over and
    // the editor gaining the focus picks it up here.
    if (Controller())
        SetInsertMode(Controller()->InsertMode());
    FCaret->SetLinked(true);
    ApplyCaretMetrics();
    PlaceCaret(0);
    FCaret->SetVisible(true);
    // A selection hidden without the focus has to be drawn again, and FocusOut repaints for the
    // opposite reason.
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
    // Showing or hiding a scroll bar while measuring resizes the window again; the measuring
    // loop under way reads the new size itself.
    if (FMeasuring)
        return;
    FMeasuring = true;
    // The destructor clears the flag even if measuring throws; left set, it would make each later
    // resize return at once.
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
    TCommandCode Cmd = ccUnbound;
    bool Second = false;
    if (Controller()) {
        TVanCommandProcessor& Commands = Controller()->EntryCommands();
        // The state is read before Translate, which consumes the key and may end the wait for a
        // second one.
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
        SkipNextChar = true;
        return true;
    }
    bool Handled = false;
    // Enter and Tab act as typing only when no command took them and the editor wants them;
    // otherwise false leaves them to the caller.
    if (Key == vkReturn && FWantEnter) {
        NewLine(FInsertMode && !GetReadOnly(), true);
        Handled = true;
    } else if (Key == vkTab && FWantTab) {
        InsertTab();
        Handled = true;
    }
    // The character of the first key of a two-key sequence is not typed; the second key is a
    // command and leaves the flag set, so its character is dropped too.
    SkipNextChar = Cmd == ccAwaitSecondKey;
    return Handled;
}

// Translates like KeyDown, but types nothing and leaves SkipNextChar alone. An unmatched second
// key only beeps.
void TVanCustomEditor::SysKeyDown(std::uint16_t Key, std::uint8_t Shift) {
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
    // Control characters are refused here because Enter and Tab are dealt with in KeyDown.
    if (SkipNextChar || Ch < 32)
        return false;
    ProcessCommand(ccChar, Ch);
    return true;
}

// A single byte takes the command path through KeyChar, while a longer sequence is inserted whole
// so that its bytes are not split. In read-only text it is still reported as handled.
bool TVanCustomEditor::KeyText(std::string_view Bytes) {
    if (Bytes.size() == 1)
        return KeyChar(static_cast<std::uint8_t>(Bytes[0]));
    if (SkipNextChar || Bytes.empty())
        return false;
    if (!GetReadOnly())
        InsertTyped(Bytes);
    return true;
}

} // namespace vantel
