// Command codes executed by the editor, the caret moves that exist only as commands, and the
// bookmark operations.

#include "editor/custom_editor.h"
#include "keyboard/command_codes.h"
#include "store/narrow.h"
#include "store/para_list.h"

#include <algorithm>

namespace vantel {

namespace {

// A caret position or column: at least 1.
std::int16_t ClampPos(std::int32_t Pos) {
    // The lower bound is applied while the value is still 32 bits wide, so 0 or a negative
    // position becomes 1 before it is narrowed.
    return Clamp16(std::max(Pos, 1));
}

// The bookmark number a command takes from its key: the digit keys 0..9 (virtual keys 48..57)
// give 0..9, every other key a number above 9, for which the command does nothing.
std::uint8_t MarkerFromKey(std::uint16_t KeyCode) {
    // The cast wraps a negative difference: key 47 gives 255 and key 58 gives 10, and both fail
    // the Index > 9 test in GotoMarker and SetMarker.
    return static_cast<std::uint8_t>(KeyCode - 48);
}

} // namespace

std::int32_t TVanCustomEditor::PageSize() const {
    // One line less than the window shows, but at least 1, so the page commands still move when
    // one line or none is visible: 20 visible lines give 19.
    return FViewport.VisibleLines > 1 ? FViewport.VisibleLines - 1 : 1;
}

// The result tells whether the code belongs to the editor, not whether anything changed: a
// character refused in read-only text still returns true.
bool TVanCustomEditor::ProcessCommand(std::uint16_t Command, std::uint16_t KeyCode) {
    const bool caretInWindow = FPos.TopLine <= FPos.CaretLine &&
                               FPos.CaretLine <= FPos.TopLine + FViewport.VisibleLines - 1;
    switch (Command) {
    case ccChar:
        if (!GetReadOnly())
            InsertChar(static_cast<std::uint8_t>(KeyCode & 0xFF));
        return true;
    case ccBack:
        // In read-only text the key acts as a plain move to the left, without extending the
        // selection.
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

    // From here on a plain move and its extending twin share a case; comparing Command with the
    // extending code yields the Extend argument.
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
        // Unlike the plain command, this one does nothing when the caret is outside the window.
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

    // Reported as handled although nothing is done, so it doesn't reach the false at the end.
    case ccCtrlChar:
        return true;

    default:
        break;
    }
    // The code only selects the operation; the bookmark number comes from KeyCode. The range test
    // relies on the ten codes being consecutive.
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
    // Positions count within the paragraph, so this branch also steps back over a wrap inside it.
    // Only at position 1 does the move go to the end of the line above, and then only if
    // WrapAtLeft() allows it.
    if (pos >= 2) {
        MoveCaretToPP(FPos.CaretPara, PrevCharPos(FPos.CaretPara, pos), Extend);
    } else if (FPos.CaretLine > 1 && WrapAtLeft()) {
        MoveCaretTo(FPos.CaretLine - 1, ClampPos(LineLength(FPos.CaretLine - 1) + 1), Extend);
    }
}

void TVanCustomEditor::MoveRight(bool Extend) {
    const std::int16_t pos = CaretPos();
    const std::int32_t len = ParaList->GetParaLength(FPos.CaretPara);
    // In a paragraph of length 5 the caret steps from 5 to the end position 6. From there it goes
    // to the next line, unless ScrollPastEnd() lets it carry on to the right.
    if (pos <= len || ScrollPastEnd())
        MoveCaretToPP(FPos.CaretPara, NextCharPos(FPos.CaretPara, pos), Extend);
    else
        MoveCaretTo(FPos.CaretLine + 1, 1, Extend);
}

void TVanCustomEditor::MoveToLineEnd(bool Extend) {
    // In a paragraph of length 30, a line with CaretLineStart 0 and length 20 gives 20 < 30 and
    // column 20; the last line, with start 20 and length 10, gives column 11.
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
        // The caret may stand beyond the text; the limit keeps the index i - 1 below inside the
        // paragraph.
        pos = std::min<std::int32_t>(pos, len + 1);
        std::int32_t i = pos - 1;
        const auto n = static_cast<std::size_t>(len);
        // Here i is the number of characters left of the caret. Delimiters are skipped first, then
        // the word: in "one two", with the space as delimiter, position 8 leads to 5 and position
        // 5 to 1.
        while (i > 0 && IsDelimiterAt(s, n, static_cast<std::size_t>(i - 1)))
            --i;
        while (i > 0 && !IsDelimiterAt(s, n, static_cast<std::size_t>(i - 1)))
            --i;
        MoveCaretToPP(FPos.CaretPara, ClampPos(i + 1), Extend);
    } else if (FPos.CaretPara > 1) {
        // At position 1 the line above is the last line of the previous paragraph. WrapAtLeft()
        // isn't asked here, unlike in MoveLeft.
        MoveCaretTo(FPos.CaretLine - 1, ClampPos(LineLength(FPos.CaretLine - 1) + 1), Extend);
    }
}

void TVanCustomEditor::WordRight(bool Extend) {
    std::int16_t len = 0;
    const char* s = GetPara(FPos.CaretPara, len);
    std::int32_t i = CaretPos();
    // Past the last character, or in an empty paragraph, the move goes to the start of the next
    // line.
    if (i > len) {
        MoveCaretTo(FPos.CaretLine + 1, 1, Extend);
        return;
    }
    const auto n = static_cast<std::size_t>(len);
    // Here i is a 1-based position, so i - 1 is the index. The rest of the word goes first, then
    // the delimiters: in "one two" position 1 leads to 5. Without a further word the caret stops
    // at len + 1, and the next call leaves the line.
    while (i <= len && !IsDelimiterAt(s, n, static_cast<std::size_t>(i - 1)))
        ++i;
    while (i <= len && IsDelimiterAt(s, n, static_cast<std::size_t>(i - 1)))
        ++i;
    MoveCaretToPP(FPos.CaretPara, ClampPos(i), Extend);
}

namespace {

// A bookmark belongs to the text: every view of it shows the glyph.
void RepaintRing(TVanCustomEditor& Editor) {
    // The loop ends only on coming back to Editor, so the views must form a closed ring; a single
    // view has to be its own NextView().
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
    // A zero paragraph or position marks an unset bookmark, which is what ClearMarker stores; the
    // caret then stays where it is.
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
    // The index is tested first, so a number above 9 returns quietly even when the line or column
    // is invalid, while a bad line or column throws before anything is stored.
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

} // namespace vantel
