// Command codes, the caret moves that exist only as commands, and the bookmarks.

#include "editor_test_util.h"
#include "keyboard/command_codes.h"

#include <set>

using namespace vantel;
using namespace vantel::test;

namespace {

// For N below 10 each line is 6 characters long, so column 7 is the place after its last
// character. The tests of Left and Right depend on that.
std::vector<std::string> NumberedLines(int N) {
    std::vector<std::string> Lines;
    for (int I = 1; I <= N; ++I)
        Lines.push_back("line " + std::to_string(I));
    return Lines;
}

// Sends command codes straight to ProcessCommand, with no key binding involved, and records what
// the editor reports through its two callbacks.
class CommandFixture : public EditorFixture {
protected:
    // The result says whether the code was taken, not whether anything changed: a typed character
    // on a read-only editor still gives true. Key matters to the commands that read it, such as
    // ccChar and the bookmark commands.
    bool Run(std::uint16_t Command, std::uint16_t Key = 0) {
        return Editor.ProcessCommand(Command, Key);
    }
    // Holds every reported top line in order. A test that checks it clears it just before the
    // command, so that scrolling done while preparing does not count.
    std::vector<std::int32_t> TopLines;
    std::vector<std::uint16_t> UserCommands;

    // The handlers are attached after the base SetUp, so nothing that happens during it is
    // recorded.
    void SetUp() override {
        EditorFixture::SetUp();
        Editor.OnTopLineChanged = [this](TVanCustomEditor&, std::int32_t L) {
            TopLines.push_back(L);
        };
        Editor.OnUserCommand = [this](TVanCustomEditor&, std::uint16_t C) {
            UserCommands.push_back(C);
        };
    }
};

} // namespace

TEST_F(CommandFixture, CodesOfOtherControlsAreNotTakenAndChangeNothing) {
    Load({"abc", "def"});
    Editor.MoveCaretTo(1, 2, false);
    // Codes that have a name but that this editor must refuse. The loop below also expects a
    // refusal for each code from ccLastNamed + 1 to 255, except ccChar.
    const std::set<std::uint16_t> notTaken = {
        ccNone, ccBotRightCell, ccCompleteDate, ccCompleteTime, ccDec,       ccDelBol,
        ccInc,  ccPageLeft,     ccPageRight,    ccRestore,      ccTableEdit, ccTopLeftCell};
    for (std::uint16_t code = 0; code < 256; ++code) {
        if (code <= ccLastNamed && !notTaken.count(code))
            continue;
        // ccChar would be taken and would insert the '1', which would break the text check after
        // the loop.
        if (code == ccChar)
            continue;
        EXPECT_FALSE(Run(code, '1')) << code;
    }
    EXPECT_EQ(Text(), "abc\ndef");
    EXPECT_EQ(Caret(), std::make_pair(1, std::int16_t(2)));
    EXPECT_TRUE(UserCommands.empty());
}

TEST_F(CommandFixture, UserCodesGoToOnUserCommandAndCtrlCharIsSwallowed) {
    // User codes start at 256 and run to the top of the 16-bit range, so both ends are tried. They
    // count as taken because the handler gets them.
    EXPECT_TRUE(Run(300));
    EXPECT_TRUE(Run(256));
    EXPECT_TRUE(Run(65535));
    EXPECT_EQ(UserCommands, (std::vector<std::uint16_t>{300, 256, 65535}));
    EXPECT_TRUE(Run(ccCtrlChar, 'X'));
    EXPECT_EQ(Text(), "");
}

TEST_F(CommandFixture, CharInsertsTheLowByteUnlessReadOnly) {
    EXPECT_TRUE(Run(ccChar, 0x1E9)); // only the low byte counts
    EXPECT_EQ(Text(), "\xE9");
    Editor.SetReadOnly(true);
    EXPECT_TRUE(Run(ccChar, 'x')); // taken, nothing inserted
    EXPECT_EQ(Text(), "\xE9");
}

TEST_F(CommandFixture, BackOnAReadOnlyEditorMovesLeftOnly) {
    Load({"abc"});
    Editor.MoveCaretTo(1, 3, false);
    Editor.SetReadOnly(true);
    EXPECT_TRUE(Run(ccBack));
    EXPECT_EQ(Text(), "abc");
    EXPECT_EQ(Caret(), std::make_pair(1, std::int16_t(2)));
    Editor.SetReadOnly(false);
    // The caret now stands between a and b, so the a is removed. This shows that the first press
    // moved the caret without deleting.
    EXPECT_TRUE(Run(ccBack));
    EXPECT_EQ(Text(), "bc");
}

// One chain of edits: each step starts from the text and the caret that the step before it left,
// so the order can't be changed.
TEST_F(CommandFixture, EditingCommandsReachTheirOperations) {
    Load({"alpha beta", "gamma"});
    Editor.MoveCaretTo(1, 1, false);
    // Takes the rest of the word and the blank after it, which leaves "beta" at the caret.
    Run(ccDelWord);
    EXPECT_EQ(Text(), "beta\ngamma");
    Run(ccDel);
    EXPECT_EQ(Text(), "eta\ngamma");
    // Only the text up to the line end goes; the empty paragraph stays until ccDelLine removes it
    // together with its line end.
    Run(ccDelEol);
    EXPECT_EQ(Text(), "\ngamma");
    Run(ccDelLine);
    EXPECT_EQ(Text(), "gamma");
    Run(ccNewLine);
    EXPECT_EQ(Text(), "\ngamma");
    Run(ccUndo);
    EXPECT_EQ(Text(), "gamma");
    Run(ccRedo);
    EXPECT_EQ(Text(), "\ngamma");
    // Overwrite mode: the new-line command moves without splitting.
    Run(ccIns);
    EXPECT_FALSE(Editor.InsertMode());
    // The caret is placed explicitly because the undo and redo above have moved the editing place
    // around.
    Editor.MoveCaretTo(1, 1, false);
    Run(ccNewLine);
    EXPECT_EQ(Text(), "\ngamma");
    EXPECT_EQ(Caret(), std::make_pair(2, std::int16_t(1)));
    Run(ccIns);
    EXPECT_TRUE(Editor.InsertMode());
}

TEST_F(CommandFixture, ClipboardCommands) {
    Load({"abc"});
    Run(ccCopy); // nothing highlighted: the clipboard is left alone
    EXPECT_EQ(Host.ClipboardWrites, 0);
    Run(ccExtendRight);
    Run(ccExtendRight);
    Run(ccCopy);
    EXPECT_EQ(Host.ClipboardText, std::optional<std::string>("ab"));
    Run(ccCut);
    EXPECT_EQ(Text(), "c");
    Run(ccPaste);
    // The second paste adds to the first instead of replacing it: "c" becomes "abc", then "ababc".
    Run(ccPaste);
    EXPECT_EQ(Text(), "ababc");
}

TEST_F(CommandFixture, LeftAndRightAtParagraphEnds) {
    Load(NumberedLines(5));
    // Right at the end of a paragraph goes to the start of the next line.
    Editor.MoveCaretTo(2, 7, false);
    Run(ccRight);
    EXPECT_EQ(Caret(), std::make_pair(3, std::int16_t(1)));
    // Left at column 1 goes to the end of the line above while WrapAtLeft is on.
    Editor.MoveCaretTo(5, 1, false);
    Run(ccLeft);
    EXPECT_EQ(Caret(), std::make_pair(4, std::int16_t(7)));
    Editor.SetWrapAtLeft(false);
    Editor.MoveCaretTo(5, 1, false);
    Run(ccLeft);
    EXPECT_EQ(Caret(), std::make_pair(5, std::int16_t(1)));
    // At the end of the text Right does nothing.
    Editor.MoveCaretTo(5, 7, false);
    Run(ccRight);
    EXPECT_EQ(Caret(), std::make_pair(5, std::int16_t(7)));
    // At line 1, column 1 Left does nothing.
    Editor.SetWrapAtLeft(true);
    Editor.MoveCaretTo(1, 1, false);
    Run(ccLeft);
    EXPECT_EQ(Caret(), std::make_pair(1, std::int16_t(1)));
}

TEST_F(CommandFixture, RightPastTheEndWithScrollPastEnd) {
    Load({"ab", "cd"});
    Editor.SetScrollPastEnd(true);
    Editor.MoveCaretTo(1, 3, false);
    Run(ccRight);
    EXPECT_EQ(Caret(), std::make_pair(1, std::int16_t(4)));
}

TEST_F(CommandFixture, ExtendingCommandsMoveTheBlockEnd) {
    Load({"abc def", "ghi"});
    Run(ccExtendRight);
    // From position 2 the next word start is the d at position 5; the other end of the block stays
    // at 1.
    Run(ccExtWordRight);
    EXPECT_TRUE(Editor.HasSelection());
    EXPECT_EQ(Editor.HB, (TParaPos{1, 1}));
    EXPECT_EQ(Editor.HE, (TParaPos{1, 5}));
    Run(ccExtendEnd);
    EXPECT_EQ(Editor.HE, (TParaPos{1, 8}));
    Run(ccExtLastPage);
    EXPECT_EQ(Editor.HE, (TParaPos{2, 4}));
    // The moving end comes back to the fixed end at (1, 1), so the block is empty again.
    Run(ccExtFirstPage);
    EXPECT_FALSE(Editor.HasSelection());
    Run(ccExtendDown);
    EXPECT_EQ(Editor.HE, (TParaPos{2, 1}));
    Run(ccUp); // a plain move collapses
    EXPECT_FALSE(Editor.HasSelection());
}

// In "alpha, beta" the comma is column 6, the blank 7 and the b 8, and the end is column 12. The
// end of a line is a stop of its own in both directions.
TEST_F(CommandFixture, WordMovesSkipPunctuationAndBlanksTogether) {
    Load({"alpha, beta", "gamma"});
    Run(ccWordRight);
    EXPECT_EQ(Caret(), std::make_pair(1, std::int16_t(8))); // the b of beta
    Run(ccWordRight);
    EXPECT_EQ(Caret(), std::make_pair(1, std::int16_t(12))); // no word follows: the end
    Run(ccWordRight);
    EXPECT_EQ(Caret(), std::make_pair(2, std::int16_t(1)));
    Run(ccWordLeft);
    EXPECT_EQ(Caret(), std::make_pair(1, std::int16_t(12))); // the end of the line above
    Run(ccWordLeft);
    EXPECT_EQ(Caret(), std::make_pair(1, std::int16_t(8)));
    Run(ccWordLeft);
    EXPECT_EQ(Caret(), std::make_pair(1, std::int16_t(1)));
    Run(ccWordLeft); // paragraph 1: nothing
    EXPECT_EQ(Caret(), std::make_pair(1, std::int16_t(1)));
}

TEST_F(CommandFixture, WordLeftFromBeyondTheEndStartsAtTheEnd) {
    Load({"one two"});
    Editor.SetScrollPastEnd(true);
    Editor.MoveCaretTo(1, 20, false);
    // The caret is first brought back from column 20 to the end at column 8, then moves to the
    // start of "two" at column 5.
    Run(ccWordLeft);
    EXPECT_EQ(Caret(), std::make_pair(1, std::int16_t(5)));
}

TEST_F(CommandFixture, EndOnAWrappedLineStaysBeforeTheWrap) {
    Load({"aaaa bbbb cccc"});
    Editor.SetWrapColumn(6);
    Editor.SetWordWrap(true);
    // The lines are "aaaa ", "bbbb " and "cccc"; the columns checked below hold only for this
    // wrapping.
    ASSERT_EQ(Editor.LineCount(), 3);
    Editor.MoveCaretTo(1, 1, false);
    Run(ccEnd);
    // Line 1 is "aaaa " wrapped: the caret stands before its last character.
    EXPECT_EQ(Caret(), std::make_pair(1, std::int16_t(5)));
    Editor.MoveCaretTo(3, 1, false);
    Run(ccEnd);
    EXPECT_EQ(Caret(), std::make_pair(3, std::int16_t(5)));
    Run(ccHome);
    EXPECT_EQ(Caret(), std::make_pair(3, std::int16_t(1)));
    // Left at the start of a continuation line goes to the last character of the line above.
    Run(ccLeft);
    EXPECT_EQ(Caret(), std::make_pair(2, std::int16_t(5)));
}

TEST_F(CommandFixture, PageMovesKeepTheRowAndStopAtTheEnd) {
    Load(NumberedLines(30));
    ASSERT_EQ(Editor.VisibleLines, 20);
    EXPECT_EQ(Editor.PageSize(), 19);
    Editor.MoveCaretTo(3, 1, false);
    // The caret goes from 3 to 3 + 19 = 22. The top line would go to 20, but 30 lines with 20
    // visible allow no more than 30 - 20 + 1 = 11.
    Run(ccNextPage);
    EXPECT_EQ(Editor.CaretLine, 22);
    EXPECT_EQ(Editor.TopLine, 11); // the view stops with the last line at the bottom
    Run(ccNextPage);
    EXPECT_EQ(Editor.CaretLine, 30);
    EXPECT_EQ(Editor.TopLine, 11);
    // 30 - 19 = 11 for the caret; the top line would fall below 1 and stops there.
    Run(ccPrevPage);
    EXPECT_EQ(Editor.CaretLine, 11);
    EXPECT_EQ(Editor.TopLine, 1);
    Run(ccExtendPgDn);
    EXPECT_EQ(Editor.HE, (TParaPos{30, 1}));
}

TEST_F(CommandFixture, TopAndBottomOfThePage) {
    Load(NumberedLines(120));
    Editor.SetTopLine(50);
    Editor.MoveCaretTo(55, 3, false);
    Run(ccTopOfPage);
    EXPECT_EQ(Caret(), std::make_pair(50, std::int16_t(3)));
    Run(ccExtBotOfPage);
    EXPECT_EQ(Editor.CaretLine, 69);
    EXPECT_EQ(Editor.HB, (TParaPos{50, 3}));
    Run(ccBotOfPage);
    EXPECT_EQ(Editor.CaretLine, 69);
    EXPECT_FALSE(Editor.HasSelection());

    // The caret off screen: the view moves, the caret stays.
    Editor.MoveCaretTo(3, 1, false);
    Editor.SetTopLine(50);
    TopLines.clear();
    Run(ccBotOfPage);
    EXPECT_EQ(Editor.TopLine, 1);
    EXPECT_EQ(Caret(), std::make_pair(3, std::int16_t(1)));
    EXPECT_EQ(TopLines, (std::vector<std::int32_t>{1}));

    Editor.MoveCaretTo(100, 1, false);
    Editor.SetTopLine(1);
    Run(ccBotOfPage);
    EXPECT_EQ(Editor.TopLine, 81);
    EXPECT_EQ(Caret(), std::make_pair(100, std::int16_t(1)));

    Editor.SetTopLine(1);
    Run(ccTopOfPage);
    EXPECT_EQ(Editor.TopLine, 100);
    EXPECT_EQ(Caret(), std::make_pair(100, std::int16_t(1)));

    // Off screen the extending forms do nothing.
    Editor.SetTopLine(1);
    Run(ccExtTopOfPage);
    Run(ccExtBotOfPage);
    EXPECT_EQ(Editor.TopLine, 1);
    EXPECT_FALSE(Editor.HasSelection());
}

TEST_F(CommandFixture, ScrollingLeavesTheCaretWhereItIs) {
    Load(NumberedLines(40));
    Editor.MoveCaretTo(2, 1, false);
    Run(ccScrollDown);
    Run(ccScrollDown);
    EXPECT_EQ(Editor.TopLine, 3);
    EXPECT_EQ(Caret(), std::make_pair(2, std::int16_t(1)));
    Run(ccScrollUp);
    Run(ccScrollUp);
    Run(ccScrollUp);
    EXPECT_EQ(Editor.TopLine, 1);
}

TEST_F(CommandFixture, FirstAndLastPage) {
    Load({"ab", "cde"});
    Run(ccLastPage);
    EXPECT_EQ(Caret(), std::make_pair(2, std::int16_t(4)));
    Run(ccFirstPage);
    EXPECT_EQ(Caret(), std::make_pair(1, std::int16_t(1)));
    Run(ccUp);
    EXPECT_EQ(Caret(), std::make_pair(1, std::int16_t(1)));
}

TEST_F(CommandFixture, BookmarkNumberComesFromTheKey) {
    Load({"first", "second line"});
    Editor.MoveCaretTo(2, 4, false);
    Editor.PaintPending = false; // as after a paint: the glyph must ask for one of its own
    Host.ClearRecords();
    EXPECT_TRUE(Run(ccSetMarker3, '3'));
    EXPECT_EQ(Editor.ParaList->Markers[3], (TParaPos{2, 4}));
    EXPECT_FALSE(Host.Invalidations.empty()); // the glyph is painted
    // Bound to the letter A: 65 - 48 = 17, no bookmark.
    Editor.MoveCaretTo(1, 2, false);
    EXPECT_TRUE(Run(ccSetMarker3, 'A'));
    EXPECT_EQ(Editor.ParaList->Markers[3], (TParaPos{2, 4}));
    // The command's own digit does not matter either: ccSetMarker0 with the key 5.
    EXPECT_TRUE(Run(ccSetMarker0, '5'));
    EXPECT_EQ(Editor.ParaList->Markers[5], (TParaPos{1, 2}));
    // (0, 0) marks an unset bookmark; real positions count from 1.
    EXPECT_EQ(Editor.ParaList->Markers[0], (TParaPos{0, 0}));

    EXPECT_TRUE(Run(ccGotoMarker9, '3'));
    EXPECT_EQ(Caret(), std::make_pair(2, std::int16_t(4)));
    EXPECT_TRUE(Run(ccGotoMarker1, '7')); // unset: nothing
    EXPECT_EQ(Caret(), std::make_pair(2, std::int16_t(4)));
    // '/' is 47, one below '0', so the unsigned subtraction wraps round.
    EXPECT_TRUE(Run(ccGotoMarker1, '/')); // key below '0': a number far above 9
    EXPECT_EQ(Caret(), std::make_pair(2, std::int16_t(4)));
}

TEST_F(CommandFixture, BookmarkOfDeletedTextIsGone) {
    Load({"first", "second"});
    Editor.MoveCaretTo(2, 3, false);
    // The bookmark is placed inside the text that the next command deletes, not at its edge.
    Run(ccSetMarker1, '1');
    Run(ccDelLine);
    EXPECT_EQ(Editor.ParaList->Markers[1], (TParaPos{0, 0}));
    // The caret starts on another line, so a jump to the old place would show.
    Editor.MoveCaretTo(1, 1, false);
    Run(ccGotoMarker1, '1');
    EXPECT_EQ(Caret(), std::make_pair(1, std::int16_t(1)));
}

TEST_F(CommandFixture, SetMarkerAtChecksLineAndColumn) {
    Load({"abc", "defgh"});
    Editor.SetMarkerAt(2, 2, 4);
    EXPECT_EQ(Editor.ParaList->Markers[2], (TParaPos{2, 4}));
    struct Bad {
        std::int32_t line;
        std::int16_t col;
    } bad[] = {{0, 1}, {3, 1}, {1, 0}, {-5, 1}, {1, -1}};
    for (auto b : bad) {
        EXPECT_THROW(Editor.SetMarkerAt(4, b.line, b.col), EInvalidLineOrCol) << b.line;
        EXPECT_EQ(Editor.ParaList->Markers[4], (TParaPos{0, 0}));
    }
    // The loop has already shown that these arguments throw; this part checks only the message.
    try {
        Editor.SetMarkerAt(4, 0, 1);
    } catch (const EInvalidLineOrCol& e) {
        EXPECT_STREQ(e.what(), "Invalid line or column");
    }
    // A number above 9 does nothing, whatever the line.
    EXPECT_NO_THROW(Editor.SetMarkerAt(10, 99, 0));
    // The loop at the end expects all bookmarks unset, so the one set above has to go first.
    Editor.ClearMarker(2);
    EXPECT_EQ(Editor.ParaList->Markers[2], (TParaPos{0, 0}));
    EXPECT_NO_THROW(Editor.ClearMarker(10));
    Editor.SetMarker(10);
    for (const TParaPos& m : Editor.ParaList->Markers)
        EXPECT_EQ(m, (TParaPos{0, 0}));
}

TEST_F(CommandFixture, SetMarkerAtOnAWrappedLineStoresTheParagraphPosition) {
    Load({"aaaa bbbb cccc"});
    Editor.SetWrapColumn(6);
    Editor.SetWordWrap(true);
    Editor.SetMarkerAt(7, 2, 3);
    EXPECT_EQ(Editor.ParaList->Markers[7], (TParaPos{1, 8}));
}
