// Typing, deleting, new lines, tabs, the clipboard, undo and redo, and the loader operations.

#include "editor_test_util.h"
#include "store/undo_buffer.h"

using namespace vantel;
using namespace vantel::test;

namespace {

// Extends the shared editor fixture with a log of reported error codes and a typing helper. With
// the handler from SetUp in place, a refused edit becomes an entry the test can compare instead of
// an exception that ends it.
class EditingFixture : public EditorFixture {
protected:
    // Codes in the order the editor reported them. They pile up over a test, so comparing the
    // entire vector also proves that nothing else was reported; tests that go through several
    // cases clear it in between.
    std::vector<std::uint16_t> Errors;

    void SetUp() override {
        EditorFixture::SetUp();
        // The handler gets the code by reference but only reads it. It holds a pointer to the
        // fixture, and one test takes it off again to see the exception that is raised without it.
        Editor.OnError = [this](TVanCustomEditor&, std::uint16_t& Code) { Errors.push_back(Code); };
    }

    // Sends one InsertChar per character, as a keyboard would, so that the merging of typed
    // characters into one undo step is put to the test. The cast keeps bytes above 127 from
    // becoming negative where char is signed.
    void Type(const std::string& S) {
        for (char C : S)
            Editor.InsertChar(static_cast<std::uint8_t>(C));
    }
};

} // namespace

// Columns count from 1, so in "abc" column 3 is on the c and column 4 is just after it. The text
// grows by a character only in the latter case.
TEST_F(EditingFixture, OverwriteReplacesInsideTheParagraphAndAppendsAfterIt) {
    struct Case {
        std::int16_t Col;
        const char* After;
        std::int16_t CaretAfter;
    } Cases[] = {
        {1, "Xbc", 2},
        {3, "abX", 4},  // the last character is replaced
        {4, "abcX", 5}, // after it: appended
    };
    for (const Case& C : Cases) {
        Load({"abc"});
        Editor.SetInsertMode(false);
        Editor.MoveCaretTo(1, C.Col, false);
        Editor.InsertChar('X');
        EXPECT_EQ(Text(), C.After) << C.Col;
        EXPECT_EQ(Editor.CaretCol, C.CaretAfter);
    }
}

// Runs in both modes because overwrite mode has an extra trap: after "hello" is deleted, the J
// must be inserted and not also replace the blank that follows, which would give "Jworld".
TEST_F(EditingFixture, TypingOverABlockReplacesItAndOneUndoBringsItBack) {
    for (bool Insert : {true, false}) {
        Load({"hello world"});
        Editor.SetInsertMode(Insert);
        // The end column is exclusive: 1 to 6 covers the five letters of "hello" and leaves the
        // blank.
        Editor.SetSelection(1, 1, 1, 6, true);
        Editor.InsertChar('J');
        EXPECT_EQ(Text(), "J world") << Insert; // nothing further overwritten
        EXPECT_EQ(Caret(), std::make_pair(1, std::int16_t(2)));
        Editor.Undo();
        EXPECT_EQ(Text(), "hello world");
        // A single Undo has emptied the history, which proves that the deletion and the typed
        // character were recorded as one step.
        EXPECT_FALSE(Editor.CanUndo());
    }
}

TEST_F(EditingFixture, TypingShowsAtOnceAndRepaintsOnlyTheChangedLine) {
    Load({"one", "two", "three"});
    Editor.MoveCaretTo(2, 4, false);
    // Moving the caret may leave records of its own; they are dropped so that the counts below
    // belong to the typed character alone.
    Host.ClearRecords();
    Editor.InsertChar('s');
    EXPECT_EQ(Text(), "one\ntwos\nthree");
    ASSERT_EQ(Host.Invalidations.size(), 1u);
    // Lines are 16 pixels high here, so the second line covers 16 to 32. A taller rectangle would
    // mean that its neighbours were repainted too.
    EXPECT_EQ(Host.Invalidations[0].Rect.Top, 16);
    EXPECT_EQ(Host.Invalidations[0].Rect.Bottom, 32);
    // The paint has to happen inside InsertChar, since the test does nothing between the call and
    // this check that could trigger one.
    EXPECT_GE(Host.Paints, 1);
    EXPECT_FALSE(Host.ScrollBarsTouched());
}

// The caret has to return to column 2, where typing began, and not to the end of the restored
// text. Undo must not leave the restored stretch selected either.
TEST_F(EditingFixture, ThreeTypedCharactersUndoInOneStepAndTheCaretReturns) {
    Load({"ab"});
    Editor.MoveCaretTo(1, 2, false);
    Type("xyz");
    EXPECT_EQ(Text(), "axyzb");
    Editor.Undo();
    EXPECT_EQ(Text(), "ab");
    EXPECT_EQ(Caret(), std::make_pair(1, std::int16_t(2)));
    EXPECT_FALSE(Editor.HasSelection());
    Editor.Redo();
    EXPECT_EQ(Text(), "axyzb");
    EXPECT_EQ(Host.Beeps, 0);
}

TEST_F(EditingFixture, UndoAndRedoWithNothingToDoOrReadOnlyBeep) {
    Load({"ab"});
    Editor.Undo();
    Editor.Redo();
    EXPECT_EQ(Host.Beeps, 2);
    Type("c");
    Editor.SetReadOnly(true);
    // The typed c is still recorded, but a read-only editor answers that nothing can be undone,
    // and Undo then beeps as it does with an empty history.
    EXPECT_FALSE(Editor.CanUndo());
    Editor.Undo();
    EXPECT_EQ(Host.Beeps, 3);
    EXPECT_EQ(Text(), "cab");
}

TEST_F(EditingFixture, UndoScrollsTheCaretBackIntoView) {
    std::vector<std::string> Lines(100, "text");
    Load(Lines);
    Editor.MoveCaretTo(3, 1, false);
    Type("Q");
    Editor.MoveCaretTo(90, 1, false);
    ASSERT_GT(Editor.TopLine, 3);
    Editor.Undo();
    EXPECT_EQ(Caret(), std::make_pair(3, std::int16_t(1)));
    std::int16_t DispCol = 0;
    EXPECT_TRUE(Editor.CaretInView(DispCol));
}

// Joining "abc" and "def" gives 6 characters. The first half has room for that; the second sets a
// limit of 5, so the join is refused with code 266 and both paragraphs stay.
TEST_F(EditingFixture, DeleteAtTheEndJoinsUnlessTheResultIsTooLong) {
    Load({"abc", "def"});
    Editor.MoveCaretTo(1, 4, false);
    Editor.DeleteAtCaret();
    EXPECT_EQ(Text(), "abcdef");
    EXPECT_EQ(Caret(), std::make_pair(1, std::int16_t(4)));

    Load({"abc", "def"});
    Editor.SetParaLengthLimit(5);
    Editor.MoveCaretTo(1, 4, false);
    Editor.DeleteAtCaret();
    EXPECT_EQ(Text(), "abc\ndef");
    EXPECT_EQ(Errors, std::vector<std::uint16_t>{266});

    // Without a handler the code is raised with its message.
    Editor.OnError = nullptr;
    // ADD_FAILURE is reached only if DeleteAtCaret returns normally, so a missing exception fails
    // the test as well as a wrong message.
    try {
        Editor.DeleteAtCaret();
        ADD_FAILURE();
    } catch (const EEditorError& X) {
        EXPECT_STREQ(X.what(),
                     "Cannot join paragraphs. New paragraph size exceeds maximum paragraph size");
    }
    EXPECT_EQ(Text(), "abc\ndef");
}

TEST_F(EditingFixture, BackspaceCases) {
    struct Case {
        std::vector<std::string> Paras;
        std::int32_t Line;
        std::int16_t Col;
        bool WrapAtLeft;
        const char* After;
        std::pair<std::int32_t, std::int16_t> CaretAfter;
    } Cases[] = {
        {{"abc", "def"}, 1, 1, true, "abc\ndef", {1, 1}},  // at the very start: nothing
        {{"abc", "def"}, 2, 1, true, "abcdef", {1, 4}},    // joins onto the previous paragraph
        {{"abc", "def"}, 2, 1, false, "abc\ndef", {2, 1}}, // WrapAtLeft off: nothing
        {{"abc", "def"}, 1, 3, true, "ac\ndef", {1, 2}},
    };
    for (const Case& C : Cases) {
        Load(C.Paras);
        Editor.SetWrapAtLeft(C.WrapAtLeft);
        Editor.MoveCaretTo(C.Line, C.Col, false);
        Editor.Backspace();
        EXPECT_EQ(Text(), C.After) << C.Line << "," << C.Col;
        EXPECT_EQ(Caret(), C.CaretAfter) << C.Line << "," << C.Col;
    }
}

TEST_F(EditingFixture, BackspaceAtTheStartOfAWrappedLineDeletesTheLastCharacterAbove) {
    Load({"abcdefghijklmnop"});
    Editor.SetWrapColumn(5);
    Editor.SetWordWrap(true);
    ASSERT_EQ(Editor.LineCount(), 4);
    Editor.MoveCaretTo(2, 1, false); // before the f
    Editor.Backspace();
    EXPECT_EQ(Text(), "abcdfghijklmnop");
    // Line start plus column is the position in the paragraph, counted from 1. Checking the sum
    // accepts either line for the caret, as long as it stands where the e was.
    EXPECT_EQ(Editor.CaretLineStart + Editor.CaretCol, 5);
}

// From column 6 two calls only step back, to 5 and then to 4, right after the c. The third call is
// the first with a character before the caret and deletes it.
TEST_F(EditingFixture, BackspaceInTheBlankSpaceAfterTheEndOnlyMovesTheCaret) {
    Load({"abc", "def"});
    Editor.SetScrollPastEnd(true);
    Editor.MoveCaretTo(1, 6, false);
    Editor.Backspace();
    EXPECT_EQ(Caret(), std::make_pair(1, std::int16_t(5)));
    Editor.Backspace();
    EXPECT_EQ(Caret(), std::make_pair(1, std::int16_t(4)));
    EXPECT_EQ(Text(), "abc\ndef");
    Editor.Backspace();
    EXPECT_EQ(Text(), "ab\ndef");
}

// The caret starts in column 2 and must end in column 1 of the line that moved up, or of the
// emptied last line.
TEST_F(EditingFixture, DeleteLineCases) {
    struct Case {
        std::vector<std::string> Paras;
        std::int32_t Line;
        const char* After;
        std::int32_t CaretLine;
    } Cases[] = {
        {{"one", "two", "three"}, 2, "one\nthree", 2},
        {{"one", "two", "three"}, 3, "one\ntwo\n", 3}, // last line: its text, not the line
        {{"one", "two", ""}, 3, "one\ntwo\n", 3},      // an empty last line stays
        {{"one", "two", "three"}, 1, "two\nthree", 1},
    };
    for (const Case& C : Cases) {
        Load(C.Paras);
        Editor.MoveCaretTo(C.Line, 2, false);
        Editor.DeleteLine();
        EXPECT_EQ(Text(), C.After) << C.Line;
        EXPECT_EQ(Caret(), std::make_pair(C.CaretLine, std::int16_t(1))) << C.Line;
    }
    // One undo step.
    Load({"one", "two", "three"});
    Editor.MoveCaretTo(2, 1, false);
    Editor.DeleteLine();
    Editor.Undo();
    EXPECT_EQ(Text(), "one\ntwo\nthree");
}

// From column 2 of "alpha  beta" the call removes "lpha" and both blanks, which leaves "abeta". A
// tab counts as a blank here. The caret column does not change, because everything removed lies
// after it.
TEST_F(EditingFixture, DeleteWordTakesTheRestOfTheWordAndTheBlanksAfterIt) {
    struct Case {
        const char* Para;
        std::int16_t Col;
        const char* After;
    } Cases[] = {
        {"alpha  beta", 2, "abeta"},
        {"alpha, beta", 6, "alpha beta"}, // on a delimiter: only that character
        {"alpha\tbeta", 1, "beta"},
        {"ab", 3, "ab"}, // at the end of the last paragraph: nothing to join
    };
    for (const Case& C : Cases) {
        Load({C.Para});
        Editor.MoveCaretTo(1, C.Col, false);
        Editor.DeleteWord();
        EXPECT_EQ(Text(), C.After) << C.Para;
        EXPECT_EQ(Editor.CaretCol, C.Col);
    }
    // At the end of a paragraph that has a successor the call joins the two, unlike the "ab" case
    // above, where no paragraph follows.
    Load({"ab", "cd"});
    Editor.MoveCaretTo(1, 3, false);
    Editor.DeleteWord();
    EXPECT_EQ(Text(), "abcd");
}

TEST_F(EditingFixture, DeleteToEndOfLine) {
    Load({"hello world", "next"});
    Editor.MoveCaretTo(1, 6, false);
    Editor.DeleteToEndOfLine();
    EXPECT_EQ(Text(), "hello\nnext");
    Editor.DeleteToEndOfLine(); // at the end: nothing joins
    EXPECT_EQ(Text(), "hello\nnext");
    // With word wrap only the display line's rest goes.
    Load({"aaaa bbbb cccc"});
    Editor.SetWrapColumn(5);
    Editor.SetWordWrap(true);
    // The first display line is "aaaa " with its blank. From column 3 "aa " goes, so the remaining
    // "aa" runs straight into "bbbb".
    Editor.MoveCaretTo(1, 3, false);
    Editor.DeleteToEndOfLine();
    EXPECT_EQ(Text(), "aabbbb cccc");
}

// The new paragraph takes over the indent to the left of the caret, and the caret lands after it.
// With ttReal an indent of 10 columns is written as one tab for 8 and two blanks, so the caret
// comes to column 4, after three characters. With ttFixed it is ten blanks and column 11.
TEST_F(EditingFixture, NewLineWithAutoIndent) {
    struct Case {
        TTabType Tabs;
        std::string Para;
        std::int16_t Col;
        std::string After;
        std::int16_t CaretCol;
    } Cases[] = {
        {ttFixed, "    text", 9, "    text\n    ", 5},
        {ttFixed, "    text", 1, "\n    text", 1},
        {ttFixed, "    text", 3, "\n    text", 3}, // first part empty, 2 + 2 blanks below
        {ttReal, "          x", 12, "          x\n\t  ", 4},
        {ttFixed, "          x", 12, "          x\n          ", 11},
    };
    for (const Case& C : Cases) {
        Load({C.Para});
        Editor.SetAutoIndent(true);
        Editor.SetTabType(C.Tabs);
        Editor.MoveCaretTo(1, C.Col, false);
        Editor.NewLine(true, true);
        EXPECT_EQ(Text(), C.After) << C.Para << " at " << C.Col;
        EXPECT_EQ(Caret(), std::make_pair(2, C.CaretCol)) << C.Para << " at " << C.Col;
        // The split and the indent must form one undo step, also in the case where the blanks
        // before the caret were dropped from the first part.
        Editor.Undo();
        EXPECT_EQ(Text(), C.Para);
    }
}

TEST_F(EditingFixture, NewLineInOverwriteModeOnlyMoves) {
    Load({"abc", "defg"});
    Editor.MoveCaretTo(1, 2, false);
    Editor.NewLine(false, true);
    EXPECT_EQ(Caret(), std::make_pair(2, std::int16_t(1)));
    Editor.NewLine(false, true); // the last paragraph: to the end of the text
    EXPECT_EQ(Caret(), std::make_pair(2, std::int16_t(5)));
    EXPECT_EQ(Text(), "abc\ndefg");
    EXPECT_FALSE(Editor.Modified());
}

// The text already has as many paragraphs as the limit allows, so a split would make a third. The
// refusal reports 265 and must leave the caret where it was, too.
TEST_F(EditingFixture, NewLineRefusedByTheParagraphLimit) {
    Load({"abc", "def"});
    Editor.SetParaLimit(2);
    Editor.MoveCaretTo(1, 2, false);
    Editor.NewLine(true, true);
    EXPECT_EQ(Errors, std::vector<std::uint16_t>{265});
    EXPECT_EQ(Text(), "abc\ndef");
    EXPECT_EQ(Caret(), std::make_pair(1, std::int16_t(2)));
}

// With a tab size of 8 the stops are columns 1, 9, 17 and so on. From column 5 four blanks are
// inserted and the length goes from 20 to 24; from column 9, already on a stop, a full 8 are
// inserted.
TEST_F(EditingFixture, FixedTabsGoToTheNextMultipleOfTheTabSize) {
    struct Case {
        std::int16_t From, To;
    } Cases[] = {{1, 9}, {5, 9}, {8, 9}, {9, 17}};
    for (const Case& C : Cases) {
        Load({std::string(20, 'x')});
        Editor.SetTabType(ttFixed);
        Editor.MoveCaretTo(1, C.From, false);
        Editor.InsertTab();
        EXPECT_EQ(Editor.CaretCol, C.To) << C.From;
        EXPECT_EQ(Editor.TextLength(), 20 + C.To - C.From);
    }
    // In overwrite mode the blanks replace what was under them, as one undo step.
    Load({"abcdefghijkl"});
    Editor.SetTabType(ttFixed);
    Editor.SetInsertMode(false);
    Editor.MoveCaretTo(1, 3, false);
    // From column 3 to the stop at 9 are six columns, so six blanks take the place of "cdefgh" and
    // the length stays 12.
    Editor.InsertTab();
    EXPECT_EQ(Text(), "ab      ijkl");
    Editor.Undo();
    EXPECT_EQ(Text(), "abcdefghijkl");
}

// The target is the next word start after the caret in the neighbouring line. In "if  (x)" that is
// column 5; from there no further word starts, so the caret goes to 8, one past its seven
// characters.
TEST_F(EditingFixture, SmartTabsLineUpWithTheNeighbouringLine) {
    struct Case {
        std::vector<std::string> Paras;
        std::int32_t Line;
        std::int16_t From, To;
    } Cases[] = {
        {{"if  (x)", ""}, 2, 1, 5},      // under the parenthesis
        {{"if  (x)", "    "}, 2, 5, 8},  // to the end of that line + 1
        {{"", "", "abc def"}, 2, 1, 5},  // an empty previous line: the next one instead
        {{"if  (x)"}, 1, 1, 9},          // paragraph 1: the fixed tab
        {{"ab", "zzzzzzzzzz"}, 2, 4, 9}, // beyond the line above: the fixed tab
    };
    for (const Case& C : Cases) {
        Load(C.Paras);
        Editor.SetTabType(ttSmart);
        Editor.MoveCaretTo(C.Line, C.From, false);
        Editor.InsertTab();
        EXPECT_EQ(Editor.CaretCol, C.To) << C.Paras[0] << " from " << C.From;
    }
}

// Typing a character over a block is one undo step, but a tab is two: the first Undo takes away
// the tab and gives "adef", the second brings back "bc".
TEST_F(EditingFixture, RealTabInsertsATabAndReplacesABlockInTwoUndoSteps) {
    Load({"abcdef"});
    Editor.SetSelection(1, 2, 1, 4, true);
    Editor.InsertTab();
    EXPECT_EQ(Text(), "a\tdef");
    Editor.Undo();
    EXPECT_EQ(Text(), "adef");
    Editor.Undo();
    EXPECT_EQ(Text(), "abcdef");
}

TEST_F(EditingFixture, CopyPutsCrLfBetweenParagraphsAndStopsAt65520Bytes) {
    Load({"first", "second", "third"});
    Editor.SetSelection(1, 3, 3, 3, true);
    Editor.CopyToClipboard();
    EXPECT_EQ(Host.ClipboardText, std::string("rst\r\nsecond\r\nth"));

    // 65520 bytes exactly: two paragraphs and one line end.
    Load({std::string(32767, 'a'), std::string(32751, 'b')});
    Editor.SelectAll(false);
    Editor.CopyToClipboard();
    ASSERT_TRUE(Host.ClipboardText.has_value());
    EXPECT_EQ(Host.ClipboardText->size(), 65520u);
    EXPECT_TRUE(Errors.empty());

    // One more byte: refused, the clipboard untouched.
    Host.ClipboardText = "kept";
    Load({std::string(32767, 'a'), std::string(32751, 'b') + "c"});
    Editor.SelectAll(false);
    Editor.CopyToClipboard();
    EXPECT_EQ(Errors, std::vector<std::uint16_t>{264});
    EXPECT_EQ(Host.ClipboardText, std::string("kept"));

    // Cutting it leaves the text as it was.
    Editor.CutToClipboard();
    // The length counts the line end as two bytes: 32767 + 2 + 32752 = 65521, the full text.
    EXPECT_EQ(Editor.TextLength(), 65521);
    EXPECT_EQ(Host.ClipboardText, std::string("kept"));
}

// The text may only be deleted once the clipboard has accepted it, or a refusal would lose it. The
// second cut selects nothing anew, so it also shows that the block outlives the refused one.
TEST_F(EditingFixture, CutDeletesOnlyWhatTheClipboardTook) {
    Load({"hello world"});
    Editor.SetSelection(1, 1, 1, 7, true);
    Host.ClipboardRefuses = true;
    Editor.CutToClipboard();
    EXPECT_EQ(Text(), "hello world");
    EXPECT_EQ(Errors, std::vector<std::uint16_t>{263});
    Host.ClipboardRefuses = false;
    Editor.CutToClipboard();
    EXPECT_EQ(Text(), "world");
    EXPECT_EQ(Host.ClipboardText, std::string("hello "));
}

// The first piece joins what stands before the caret and the last piece takes what stands after
// it: "a" + "12", then "34", then "56" + "b". The caret ends between the 6 and the b, and one Undo
// removes all three pieces.
TEST_F(EditingFixture, PasteSplitsAtCrLfAndLeavesTheCaretAfterTheText) {
    Load({"ab"});
    Editor.MoveCaretTo(1, 2, false);
    Host.ClipboardText = "12\r\n34\r\n56";
    Editor.PasteFromClipboard();
    EXPECT_EQ(Text(), "a12\n34\n56b");
    EXPECT_EQ(Caret(), std::make_pair(3, std::int16_t(3)));
    Editor.Undo();
    EXPECT_EQ(Text(), "ab");
}

// A paste splits lines at CR LF, LF and CR alike, as loading a file does, so that the text saves
// and reloads as it shows; a Ctrl-Z is text; NULs are left out, the rest is pasted and the user
// told.
TEST_F(EditingFixture, PasteSplitsLikeLoadingAndLeavesOutNuls) {
    struct Case {
        std::string clip, text;
        std::vector<std::uint16_t> errors;
    };
    for (const Case& c : {
             Case{"1\r2\n3\r\n4", "a1\n2\n3\n4b", {}},
             Case{"\r\r\n", "a\n\nb", {}},
             Case{std::string("x\x1ay"), "ax\x1ayb", {}},
             Case{std::string("p\0q\0\nr", 6), "apq\nrb", {rcPasteNulsLeftOut}},
         }) {
        SCOPED_TRACE(c.clip);
        Load({"ab"});
        Errors.clear();
        Editor.MoveCaretTo(1, 2, false);
        Host.ClipboardText = c.clip;
        Editor.PasteFromClipboard();
        EXPECT_EQ(Text(), c.text);
        EXPECT_EQ(Errors, c.errors);
    }
    EXPECT_NE(std::string(EditorErrorMessage(rcPasteNulsLeftOut)).find("NUL"), std::string::npos);
}

// 3 + 3 characters exceed the limit of 5. The paste is refused whole, not cut to the two
// characters that would fit, and unlike InsertString it reports the code itself.
TEST_F(EditingFixture, PasteReportsARefusedInsertion) {
    Load({"abc"});
    Editor.SetParaLengthLimit(5);
    Editor.MoveCaretTo(1, 4, false);
    Host.ClipboardText = "xyz";
    Editor.PasteFromClipboard();
    EXPECT_EQ(Errors, std::vector<std::uint16_t>{268});
    EXPECT_EQ(Text(), "abc");
    // Nothing on the clipboard: nothing happens.
    Host.ClipboardText.reset();
    Errors.clear();
    Editor.PasteFromClipboard();
    EXPECT_TRUE(Errors.empty());
}

// The caller gets the code and decides what to do with it, so the handler must stay silent. With a
// limit of 4, "xy" would make 5 characters and is refused, while "x" fits exactly.
TEST_F(EditingFixture, InsertStringReturnsItsCodeWithoutReporting) {
    Load({"abc"});
    Editor.SetParaLengthLimit(4);
    Editor.MoveCaretTo(1, 4, false);
    EXPECT_EQ(Editor.InsertString("xy"), 268);
    EXPECT_TRUE(Errors.empty());
    EXPECT_EQ(Editor.InsertString(""), 0);
    EXPECT_EQ(Editor.InsertString("x"), 0);
    EXPECT_EQ(Text(), "abcx");
}

// The text, the modified flag, the undo history, the caret and the scroll position start afresh,
// while the limits and the layout settings must carry over to the paragraph list in use after the
// reset.
TEST_F(EditingFixture, ResetTextGivesAnEmptyTextWithTheOldSettings) {
    Load({"some", "text"});
    Editor.SetParaLimit(50);
    Editor.SetByteLimit(5000);
    Editor.SetParaLengthLimit(100);
    Editor.SetWrapColumn(40);
    Editor.SetTabSize(4);
    Editor.SetWordWrap(true);
    Editor.MoveCaretTo(2, 3, false);
    Editor.ResetText(true);
    EXPECT_EQ(Editor.ParaCount(), 1);
    EXPECT_EQ(Editor.TextLength(), 0);
    EXPECT_FALSE(Editor.Modified());
    EXPECT_FALSE(Editor.CanUndo());
    EXPECT_EQ(Caret(), std::make_pair(1, std::int16_t(1)));
    EXPECT_EQ(Editor.TopLine, 1);
    EXPECT_EQ(Editor.ParaList->ParaLimit, 50);
    EXPECT_EQ(Editor.ParaList->ByteLimit, 5000);
    EXPECT_EQ(Editor.ParaList->ParaLengthLimit, 100);
    EXPECT_EQ(Editor.ParaList->WrapColumn, 40);
    EXPECT_EQ(Editor.ParaList->TabSize, 4);
    EXPECT_TRUE(Editor.ParaList->WordWrap);
    EXPECT_EQ(Editor.ParaList->UndoBuffer->Size(), 8192);
}

TEST_F(EditingFixture, AppendTextSplitsOverlongLinesAndPaintsOnceWhenTheWindowFills) {
    Editor.ResetText(false);
    Editor.SetParaLengthLimit(10);
    // The first ten characters are "aaaa bbbb " and end after a blank, so the cut falls there and
    // no word is broken. Loaded text counts neither as a modification nor as something to undo.
    EXPECT_EQ(Editor.AppendText("aaaa bbbb cccc dd"), 0);
    // Pieces end after a blank (trimmed here); the last paragraph stays empty.
    EXPECT_EQ(Text(), "aaaa bbbb\ncccc dd\n");
    EXPECT_FALSE(Editor.Modified());
    EXPECT_FALSE(Editor.CanUndo());

    Editor.ResetText(false);
    Editor.SetParaLengthLimit(32767);
    Host.ClearRecords();
    // Stays -1 if the line count never equals 21, so that the check below fails instead of passing
    // by accident.
    int PaintsWhenFilled = -1;
    for (int I = 1; I <= 40; ++I) {
        ASSERT_EQ(Editor.AppendText("line  "), 0);
        // Twenty appended lines plus the empty last paragraph make 21. The one paint has to have
        // happened by then, and the other twenty appends must not add another.
        if (Editor.LineCount() == 21)
            PaintsWhenFilled = Host.Paints;
    }
    EXPECT_EQ(PaintsWhenFilled, 1);
    EXPECT_EQ(Host.Paints, 1);
    std::int16_t Len = 0;
    Editor.GetPara(1, Len);
    EXPECT_EQ(Len, 4); // trailing blanks trimmed

    // A line the store refuses returns its code; what was appended stays.
    Editor.SetParaLimit(40);
    EXPECT_EQ(Editor.AppendText("more"), 265);
    EXPECT_EQ(Editor.ParaCount(), 41);
}

TEST_F(EditingFixture, AfterUndoAndRedoTheCaretStaysWithinItsLine) {
    // A change made in the blank space after the end (ScrollPastEnd) is redone after the
    // setting was turned off: the caret comes back no further than the end of its line.
    Load({"ab", ""});
    Editor.SetScrollPastEnd(true);
    Editor.MoveCaretTo(1, 6, false);
    Editor.DeleteAtCaret();
    Editor.SetScrollPastEnd(false);
    EXPECT_LE(Editor.CaretCol, Editor.LineLength(1) + 1);
    // Two rounds, because each Undo and Redo puts back a remembered caret position, and column 6
    // lies beyond the line "ab" once the setting is off.
    for (int I = 0; I < 2; ++I) {
        Editor.Undo();
        EXPECT_LE(Editor.CaretCol, Editor.LineLength(Editor.CaretLine) + 1);
        Editor.Redo();
        EXPECT_LE(Editor.CaretCol, Editor.LineLength(Editor.CaretLine) + 1);
    }
}

// The block may go only if what is left on both sides fits in one paragraph. Here 20000 + 20000 =
// 40000 exceeds 32767, so the check has to come before any deletion: the text, the empty history
// and the block all stay as they were.
TEST_F(EditingFixture, DeletingABlockWhoseEndsWouldNotFitInOneParagraphChangesNothing) {
    const std::string A(30000, 'a'), B(30000, 'b');
    Load({A, B});
    Editor.SetSelection(1, 20001, 2, 10001, true); // 20000 + 20000 characters stay
    Editor.DeleteAtCaret();
    EXPECT_EQ(Errors, std::vector<std::uint16_t>{266});
    EXPECT_EQ(Text(), A + "\n" + B);
    EXPECT_FALSE(Editor.CanUndo());
    EXPECT_TRUE(Editor.HasSelection());
    // Typing, Enter, a tab or a paste over that block would replace it: refused as a whole.
    Editor.InsertChar('x');
    Editor.NewLine(true, true);
    Editor.InsertTab();
    // The refusal to delete the block goes to the handler, while the returned code stays 0. With
    // the first attempt, the character, Enter and the tab, this makes the five entries of 266.
    EXPECT_EQ(Editor.InsertString("pasted"), 0);
    EXPECT_EQ(Errors, std::vector<std::uint16_t>(5, 266));
    EXPECT_EQ(Text(), A + "\n" + B);
    EXPECT_FALSE(Editor.CanUndo());
}

// Joined directly, "abc" and "defgh" would make 8 characters and just fit. From column 7 the gap
// counts as well, 6 + 5 = 11, so the join is refused. The end position must then be column 4,
// after the c, and not out in the blank space.
TEST_F(EditingFixture, DeleteWordAfterTheEndLeavesTheBlockInsideTheText) {
    Load({"abc", "defgh"});
    Editor.SetParaLengthLimit(8);
    Editor.SetScrollPastEnd(true);
    Editor.MoveCaretTo(1, 7, false);
    Editor.DeleteWord(); // would join at position 7: too long
    EXPECT_EQ(Errors, std::vector<std::uint16_t>{266});
    EXPECT_EQ(Text(), "abc\ndefgh");
    EXPECT_FALSE(Editor.HasSelection());
    EXPECT_EQ(Editor.HB, (TParaPos{1, 4}));
}

TEST_F(EditingFixture, PositionsStayWithinSixteenBitsAtTheLengthLimit) {
    Load({std::string(32766, 'a')});
    Editor.SetWordWrap(true); // 80 columns: the last line starts at 32720
    const std::int32_t Last = Editor.LineCount();
    Editor.MoveCaretTo(Last, 200, false);
    // The last line holds 32766 - 32720 = 46 characters, so column 200 is cut back to 47. The sum
    // 32767 is the largest value a signed 16-bit position can have.
    EXPECT_EQ(Editor.CaretLineStart + Editor.CaretCol, 32767);
    Editor.InsertChar('b');
    EXPECT_TRUE(Errors.empty());
    EXPECT_EQ(Editor.TextLength(), 32767);
    // After the last character of a full paragraph there is no 16-bit position: the caret
    // stops before it.
    Editor.MoveCaretTo(Last, 200, false);
    EXPECT_EQ(Editor.CaretLineStart + Editor.CaretCol, 32767);
    // The paragraph already holds 32767 characters, so even one more is refused, although the
    // caret stands before the last of them.
    Editor.InsertChar('c');
    EXPECT_EQ(Errors, std::vector<std::uint16_t>{268});
}

TEST_F(EditingFixture, ARefusedOverwriteTabLeavesTheCaretOnAnExistingLine) {
    Load({"abcdefghijklmnopqrstuv"});
    Editor.SetParaLengthLimit(22);
    Editor.SetWrapColumn(10);
    Editor.SetWordWrap(true);
    ASSERT_EQ(Editor.LineCount(), 3);
    Editor.SetTabType(ttFixed);
    Editor.SetInsertMode(false);
    Editor.MoveCaretTo(3, 1, false);
    Editor.InsertTab(); // "uv" goes, the 8 blanks do not fit
    EXPECT_EQ(Errors, std::vector<std::uint16_t>{268});
    EXPECT_EQ(Text(), "abcdefghijklmnopqrst");
    EXPECT_EQ(Editor.LineCount(), 2);
    EXPECT_EQ(Caret(), std::make_pair(2, std::int16_t(11)));
    // The removal of "uv" was recorded although the blanks were refused, so Undo can bring the two
    // characters back.
    Editor.Undo();
    EXPECT_EQ(Text(), "abcdefghijklmnopqrstuv");
}
