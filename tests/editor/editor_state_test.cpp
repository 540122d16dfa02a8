// Editor state, settings, read operations, error reporting and the window set-up.

#include "editor_test_util.h"
#include "store/undo_buffer.h"

#include <cstring>

using namespace vantel;
using namespace vantel::test;

// Checks the editor's state, settings, error reporting, block and line queries, and its window
// set-up. The plain tests build a bare TTestEditor, which exposes the view position, viewport and
// paragraph store for direct reading, while the window tests connect it to a TFakeHost and read
// back what the host recorded. A window needs the host connected and a controller set or found
// before CreateWnd. Repaint tests first finish the last paint and clear the records, because a
// pending whole repaint keeps later requests from being recorded.
TEST(EditorState, NewEditorIsOneEmptyParagraphWithTheCaretAtItsStart) {
    TTestEditor E;
    EXPECT_EQ(E.LineCount(), 1);
    EXPECT_EQ(E.ParaCount(), 1);
    EXPECT_EQ(E.TextLength(), 0);
    EXPECT_FALSE(E.Modified());
    std::int16_t Col = 0;
    EXPECT_EQ(E.GetCaretPosition(Col), 1);
    EXPECT_EQ(Col, 1);
    std::int32_t BL = -1, EL = -1;
    std::int16_t BC = -1, EC = -1;
    EXPECT_FALSE(E.GetSelection(BL, BC, EL, EC));
    EXPECT_EQ(BL, -1); // outputs left alone
    EXPECT_EQ(E.TopLine, 1);
    EXPECT_EQ(E.VisibleLines, 0);
    EXPECT_EQ(E.CharWidth, 1);
    EXPECT_EQ(E.LineHeight, 1);
}

TEST(EditorState, SettingsDefaults) {
    TTestEditor E;
    EXPECT_FALSE(E.AutoIndent());
    EXPECT_EQ(E.BorderStyle(), bsSingle);
    EXPECT_EQ(E.ByteLimit(), 2147483647);
    EXPECT_TRUE(E.HideSelection());
    EXPECT_TRUE(E.InsertMode());
    EXPECT_EQ(E.LeftMargin(), 15);
    EXPECT_EQ(E.ParaLengthLimit(), 32767);
    EXPECT_EQ(E.ParaLimit(), 2147483647);
    EXPECT_FALSE(E.ReadOnly());
    EXPECT_EQ(E.RightMargin(), 5);
    EXPECT_EQ(E.ScrollBars(), ssBoth);
    EXPECT_FALSE(E.ScrollBarsAlways());
    EXPECT_FALSE(E.ScrollPastEnd());
    EXPECT_TRUE(E.ShowBookmarks());
    EXPECT_EQ(E.TabSize(), 8);
    EXPECT_EQ(E.TabType(), ttReal);
    EXPECT_TRUE(E.TrimWhiteSpace());
    EXPECT_EQ(E.UndoBufferSize(), 8192);
    EXPECT_TRUE(E.WantEnter());
    EXPECT_FALSE(E.WantTab());
    EXPECT_FALSE(E.WordWrap());
    EXPECT_TRUE(E.WrapAtLeft());
    EXPECT_EQ(E.WrapColumn(), 80);
    EXPECT_FALSE(E.WrapToWindow());
    const std::string Delims = E.WordDelimiters();
    // A wrong size ends the test here, so the loop below cannot index past the end of the string.
    ASSERT_EQ(Delims.size(), 35u);
    const int Codes[] = {9,   39, 13, 10, 32, 44,  46, 47, 63, 59, 58, 96, 34, 60, 62, 91,  93, 123,
                         125, 45, 61, 92, 43, 124, 40, 41, 37, 64, 38, 94, 36, 35, 33, 126, 42};
    // Compares position by position, so a change in the order of the delimiters fails as well as a
    // missing one.
    for (std::size_t I = 0; I < 35; ++I)
        EXPECT_EQ(Delims[I], char(Codes[I])) << I;
    EXPECT_TRUE(E.IsDelimiter(','));
    EXPECT_FALSE(E.IsDelimiter('a'));
    // The underscore (95) is not in the list, so it counts as part of a word.
    EXPECT_FALSE(E.IsDelimiter('_'));
}

TEST(EditorState, SettersIgnoreOutOfRangeValues) {
    TTestEditor E;
    E.SetTabSize(0);
    EXPECT_EQ(E.TabSize(), 8);
    // Zero and a negative number are both refused, and the previous value stays; nothing is raised
    // or clamped to the nearest allowed value.
    for (const std::int16_t V : std::initializer_list<std::int16_t>{0, -3}) {
        E.SetWrapColumn(V);
        EXPECT_EQ(E.WrapColumn(), 80);
        E.SetParaLengthLimit(V);
        EXPECT_EQ(E.ParaLengthLimit(), 32767);
        E.SetParaLimit(V);
        EXPECT_EQ(E.ParaLimit(), 2147483647);
    }
    E.SetLeftMargin(-1);
    EXPECT_EQ(E.LeftMargin(), 15);
    E.SetRightMargin(-1);
    EXPECT_EQ(E.RightMargin(), 5);
    E.SetByteLimit(-1);
    EXPECT_EQ(E.ByteLimit(), 2147483647);

    // Values that pass go to the store and are read back from it.
    E.SetTabSize(4);
    E.SetWrapColumn(40);
    E.SetParaLimit(100);
    E.SetByteLimit(1000);
    E.SetParaLengthLimit(200);
    // Reads the store directly, because a value kept only in the editor would still satisfy the
    // editor's own getters.
    EXPECT_EQ(E.ParaList->TabSize, 4);
    EXPECT_EQ(E.ParaList->WrapColumn, 40);
    EXPECT_EQ(E.ParaList->ParaLimit, 100);
    EXPECT_EQ(E.ParaList->ByteLimit, 1000);
    EXPECT_EQ(E.ParaList->ParaLengthLimit, 200);
    EXPECT_EQ(E.ParaLengthLimit(), 200);
}

TEST(EditorState, UndoBufferSizeEmptiesTheHistoryEvenWhenUnchanged) {
    TTestEditor E;
    E.InsertChar('a');
    ASSERT_TRUE(E.CanUndo());
    // Setting even the current size drops the history. LoadParas relies on this to start a test
    // with nothing to undo.
    E.SetUndoBufferSize(E.UndoBufferSize());
    EXPECT_FALSE(E.CanUndo());
    E.SetUndoBufferSize(1024);
    EXPECT_EQ(E.UndoBufferSize(), 1024);
}

TEST(EditorState, WordWrapAndScrollPastEndExcludeEachOther) {
    TTestEditor E;
    // Both settings start opposite to what wrapping demands, so SetWordWrap has to change each of
    // them.
    E.SetScrollPastEnd(true);
    E.SetWrapAtLeft(false);
    EXPECT_FALSE(E.WrapAtLeft());
    E.SetWordWrap(true);
    EXPECT_TRUE(E.WordWrap());
    EXPECT_TRUE(E.WrapAtLeft());
    EXPECT_FALSE(E.ScrollPastEnd());
    E.SetWrapAtLeft(false);
    EXPECT_TRUE(E.WrapAtLeft()); // stays on while wrapping
    // The exclusion works in this direction too: scrolling past the end switches wrapping off, in
    // the store as well, and WrapAtLeft can then be cleared again.
    E.SetScrollPastEnd(true);
    EXPECT_FALSE(E.WordWrap());
    EXPECT_FALSE(E.ParaList->WordWrap);
    E.SetWrapAtLeft(false);
    EXPECT_FALSE(E.WrapAtLeft());
}

TEST(EditorState, ScrollBarStyleRules) {
    TTestEditor E;
    E.SetScrollBarsAlways(true);
    EXPECT_TRUE(E.ScrollBarsAlways());
    E.SetScrollBars(ssNone);
    EXPECT_FALSE(E.ScrollBarsAlways());
    // With no scroll bars the flag cannot be switched on, so a bar style has to be chosen first,
    // as the next step does.
    E.SetScrollBarsAlways(true);
    EXPECT_FALSE(E.ScrollBarsAlways());
    E.SetScrollBars(ssVertical);
    E.SetScrollBarsAlways(true);
    EXPECT_TRUE(E.ScrollBarsAlways());
}

TEST(EditorState, WordDelimitersAreCutTo255Characters) {
    TTestEditor E;
    // The characters are all the same, so the 255 left show that repeats are counted and not
    // merged.
    E.SetWordDelimiters(std::string(300, '#'));
    EXPECT_EQ(E.WordDelimiters().size(), 255u);
}

TEST(EditorState, ErrorCodesReachTheHandlerOrRaiseWithTheirMessage) {
    TTestEditor E;
    struct Case {
        std::uint16_t Code;
        const char* Message;
    } Cases[] = {
        {263, "insufficient memory for requested operation"},
        {264, "Region is too large to copy to clipboard (> 64K)"},
        {265, "Current operation will exceed the maximum number of allowed paragraphs"},
        {266, "Cannot join paragraphs. New paragraph size exceeds maximum paragraph size"},
        {267, "Current operation will exceed the maximum editor text size"},
        {268, "Current operation will exceed the maximum paragraph size"},
        {300, "Unknown Error condition"},
        {1, "Unknown Error condition"},
    };
    for (const Case& C : Cases) {
        try {
            // With no handler assigned, a nonzero code must leave by exception; reaching the next
            // line is the failure. Codes without a text of their own, such as 300 and 1, share the
            // last message but keep their number in Code().
            E.DoOnError(C.Code);
            ADD_FAILURE() << "no exception for " << C.Code;
        } catch (const EEditorError& X) {
            EXPECT_STREQ(X.what(), C.Message);
            EXPECT_EQ(X.Code(), C.Code);
        }
    }
    // Zero means no error, so it raises nothing here and, further down, does not reach the handler
    // either.
    EXPECT_NO_THROW(E.DoOnError(0));

    std::vector<std::uint16_t> Seen;
    // Once a handler is assigned it receives the code in place of the exception. It takes the code
    // by reference, and this one leaves it unchanged.
    E.OnError = [&](TVanCustomEditor& Sender, std::uint16_t& Code) {
        EXPECT_EQ(&Sender, &E);
        Seen.push_back(Code);
    };
    EXPECT_NO_THROW(E.DoOnError(266));
    E.DoOnError(0);
    EXPECT_EQ(Seen, std::vector<std::uint16_t>{266});
}

TEST(EditorState, GetParaAndGetPrintableLineCheckTheirNumbers) {
    TTestEditor E;
    LoadParas(E, {"a\tb", "xyz"});
    std::int16_t Len = 0;
    EXPECT_THROW(E.GetPara(0, Len), EInvalidLineOrPara);
    EXPECT_THROW(E.GetPara(E.ParaCount() + 1, Len), EInvalidLineOrPara);
    const char* P2 = E.GetPara(2, Len);
    // The string is built from pointer and length, so the check does not depend on a terminator
    // after the paragraph.
    EXPECT_EQ(std::string(P2, Len), "xyz");
    try {
        E.GetPara(-1, Len);
    } catch (const EInvalidLineOrPara& X) {
        EXPECT_STREQ(X.what(), "Invalid line or paragraph index");
    }

    char Buf[32];
    // Tabs are expanded to blanks: with a tab size of 8 the 'a' fills column 1, the tab runs to
    // column 8 and 'b' lands in column 9, giving 9 characters. The limit of 31 leaves room for the
    // terminator in the 32-byte buffer.
    EXPECT_EQ(E.GetPrintableLine(1, Buf, 31), 9);
    EXPECT_STREQ(Buf, "a       b");
    EXPECT_EQ(E.GetPrintableLine(1, Buf, 4), 4); // cut at DestLen characters, terminated
    EXPECT_STREQ(Buf, "a   ");
    EXPECT_THROW(E.GetPrintableLine(0, Buf, 31), EInvalidLineOrPara);
    EXPECT_THROW(E.GetPrintableLine(3, Buf, 31), EInvalidLineOrPara);
}

TEST(EditorState, GetSelectionGivesTheBlockAsLinesAndColumns) {
    TTestEditor E;
    LoadParas(E, {"hello", "world"});
    // Lines and columns count from 1, and the end column is the position after the last selected
    // character: the block holds "ello" and "wo".
    E.SetSelection(1, 2, 2, 3, true);
    std::int32_t BL = 0, EL = 0;
    std::int16_t BC = 0, EC = 0;
    ASSERT_TRUE(E.GetSelection(BL, BC, EL, EC));
    EXPECT_EQ(BL, 1);
    EXPECT_EQ(BC, 2);
    EXPECT_EQ(EL, 2);
    EXPECT_EQ(EC, 3);
}

TEST(EditorState, ModifiedSetterRepaintsAndMarksTheUndoHistory) {
    TFakeHost Host;
    TVanController Ctl;
    TTestEditor E;
    Host.Connect(E);
    E.SetController(&Ctl);
    E.CreateWnd();
    E.InsertChar('x');
    EXPECT_TRUE(E.Modified());
    Host.Invalidations.clear();
    // Ends any repaint still pending from the typing; otherwise the one SetModified asks for would
    // not be recorded.
    E.PaintFinished();
    E.SetModified(false);
    EXPECT_FALSE(E.Modified());
    EXPECT_EQ(Host.Invalidations.size(), 1u); // the whole view
    EXPECT_TRUE(E.PaintPending);
    // Undoing the change made before the "save" marks the text modified again.
    E.Undo();
    EXPECT_TRUE(E.Modified());
    Host.Invalidations.clear();
    E.SetModified(true); // unchanged: nothing
    EXPECT_TRUE(Host.Invalidations.empty());
}

TEST(EditorState, ModifiedRepaintsEveryViewOfTheText) {
    TFakeHost HostA, HostB;
    TVanController Ctl;
    TTestEditor A, B;
    for (auto [H, E] : {std::pair{&HostA, &A}, std::pair{&HostB, &B}}) {
        H->Connect(*E);
        E->SetController(&Ctl);
        E->CreateWnd();
    }
    // From here B shows A's text, so both editors share one modified state while each keeps its
    // own window.
    B.Attach(&A);
    A.InsertChar('x');
    A.PaintFinished();
    B.PaintFinished();
    HostA.Invalidations.clear();
    HostB.Invalidations.clear();
    // The change is made through B, yet A must report it and each host must record exactly one
    // repaint.
    B.SetModified(false);
    EXPECT_FALSE(A.Modified());
    EXPECT_EQ(HostA.Invalidations.size(), 1u);
    EXPECT_EQ(HostB.Invalidations.size(), 1u);
}

TEST(EditorState, LongRewrapsShowTheBusyCursorThroughTheWindow) {
    TFakeHost Host;
    TTestEditor E;
    Host.Connect(E);
    // One paragraph of 20000 characters stays under the default limit of 32767, yet breaks into at
    // least 250 lines at wrap column 80.
    LoadParas(E, {std::string(20000, 'a')});
    E.SetWordWrap(true);
    EXPECT_EQ(Host.BusyBegun, 1);
    // Each begin needs its end, or the busy cursor would stay on after the rewrap.
    EXPECT_EQ(Host.BusyEnded, 1);
}

TEST(EditorState, WindowNeedsAController) {
    TFakeHost Host;
    TTestEditor E;
    Host.Connect(E);
    try {
        E.CreateWnd();
        ADD_FAILURE() << "created without a controller";
    } catch (const ENoControllerAssigned& X) {
        EXPECT_STREQ(X.what(), "No Controller assigned");
    }
    TVanController Ctl;
    int Lookups = 0;
    E.ControllerLookup = [&] {
        ++Lookups;
        return &Ctl;
    };
    // The failed attempt leaves the editor usable: the same object gets its window once the lookup
    // supplies a controller.
    EXPECT_NO_THROW(E.CreateWnd());
    EXPECT_EQ(E.Controller(), &Ctl);
    E.CreateWnd();
    EXPECT_EQ(Lookups, 1); // kept once found
    // Ctl is declared after E and so is destroyed first; by then the editor no longer points to
    // it.
    E.ControllerRemoved(&Ctl);
    EXPECT_EQ(E.Controller(), nullptr);
}

TEST_F(EditorFixture, WindowCreationMeasuresAndSetsTheScrollBars) {
    EXPECT_EQ(Editor.CharWidth, 8);
    EXPECT_EQ(Editor.LineHeight, 16);
    // 660 pixels less the margins of 15 and 5 leave 640, or 80 cells of 8; 320 pixels of height
    // give 20 lines of 16.
    EXPECT_EQ(Editor.VisibleCols, 80);
    EXPECT_EQ(Editor.VisibleLines, 20);
    EXPECT_EQ(Host.HorzBar.Max, 512); // the longest line the text may hold, at most 512
    EXPECT_EQ(Host.VertBar.Max, 1);   // a short text hides the bar

    // A margin change re-measures.
    Editor.SetLeftMargin(23);
    // (660 - 23 - 5) / 8 = 79 whole columns.
    EXPECT_EQ(Editor.VisibleCols, 79);
    Editor.SetLeftMargin(-2);
    EXPECT_EQ(Editor.LeftMargin(), 23);

    // A window narrower than a cell and lower than a line still has one of each.
    Host.Client = {3, 3};
    Editor.MeasureWindow();
    EXPECT_EQ(Editor.VisibleCols, 1);
    EXPECT_EQ(Editor.VisibleLines, 1);
}

TEST_F(EditorFixture, VerticalScrollRangeScalesLongTexts) {
    struct Case {
        std::int32_t Lines;
        bool Always;
        int Min, Max;
        std::int32_t Scale;
    } Cases[] = {
        {5, false, 1, 1, 1},    // shorter than the window: bar hidden
        {5, true, 1, 2, 1},     // always shown: at least 1 .. 2
        {100, false, 1, 81, 1}, // 100 - 19
        {100000, false, 1, 16663, 6},
    };
    for (const Case& C : Cases) {
        Editor.ResetText(false);
        Editor.SetScrollBarsAlways(C.Always);
        std::string Line = "x";
        // Starts at 1 because ResetText leaves one empty line: 4 appends make the 5 lines of the
        // first case.
        for (std::int32_t I = 1; I < C.Lines; ++I)
            EXPECT_EQ(Editor.AppendText(Line.c_str()), 0);
        Editor.UpdateVertScrollRange();
        EXPECT_EQ(Editor.LineCount(), C.Lines);
        EXPECT_EQ(Host.VertBar.Min, C.Min) << C.Lines;
        EXPECT_EQ(Host.VertBar.Max, C.Max) << C.Lines;
        // For 100000 lines the last top line is 100000 - 19 = 99981, and 99981 / 6 gives 16663 in
        // whole numbers. One step of the bar then stands for 6 lines.
        EXPECT_EQ(Editor.VScrollScale, C.Scale) << C.Lines;
    }
}

TEST_F(EditorFixture, InvalidateLinesCoversTheRowsOfTheLinesInTheWindow) {
    std::vector<std::string> Paras(50, "line");
    Load(Paras);
    Editor.SetTopLine(11); // rows show lines 11 .. 30
    Editor.PaintFinished();
    Host.ClearRecords();
    struct Case {
        std::int32_t L1, L2;
        bool Any;
        int Top, Bottom;
    } Cases[] = {
        {12, 13, true, 16, 48},
        {13, 12, true, 16, 48},           // either order
        {1, 11, true, 0, 16},             // clipped to the first row
        {29, 2147483647, true, 288, 320}, // the last row reaches the client bottom
        {31, 40, false, 0, 0},
        {1, 10, false, 0, 0},
    };
    for (const Case& C : Cases) {
        Host.Invalidations.clear();
        Editor.InvalidateLines(C.L1, C.L2);
        ASSERT_EQ(Host.Invalidations.size(), C.Any ? 1u : 0u) << C.L1;
        // A range wholly outside the window records nothing, so there is no rectangle to look at.
        if (!C.Any)
            continue;
        const TRect R = Host.Invalidations[0].Rect;
        EXPECT_EQ(R.Top, C.Top) << C.L1;
        EXPECT_EQ(R.Bottom, C.Bottom) << C.L1;
        EXPECT_EQ(R.Left, 0);
        EXPECT_EQ(R.Right, 660);
        EXPECT_FALSE(Host.Invalidations[0].Erase);
    }
    // While a whole repaint is pending nothing more is asked for.
    Editor.InvalidateAll(false);
    // Drops the record of the first whole repaint, so that the two calls below must add nothing
    // themselves.
    Host.Invalidations.clear();
    Editor.InvalidateLines(12, 13);
    Editor.InvalidateAll(false);
    EXPECT_TRUE(Host.Invalidations.empty());
    Editor.InvalidateAll(true);
    // The fixture's paint callback runs PaintFinished when the host still has something to paint.
    // Clearing Invalidations alone, unlike ClearRecords, keeps that mark.
    EXPECT_FALSE(Editor.PaintPending);
}

TEST_F(EditorFixture, WrapToWindowTakesTheWindowWidth) {
    Editor.SetWordWrap(true);
    Editor.SetWrapToWindow(true);
    // The wrap column is two less than the visible columns: 80 gives 78, and the 40 columns below
    // give 38.
    EXPECT_EQ(Editor.WrapColumn(), 78);
    Host.Client = {15 + 5 + 40 * 8, 320};
    // Measuring comes first, since the wrap column is derived from the measured column count.
    Editor.MeasureWindow();
    Editor.ApplyWrapToWindow();
    EXPECT_EQ(Editor.WrapColumn(), 38);
}

TEST_F(EditorFixture, ReadOnlyBlocksEveryChangeButNotCopying) {
    Load({"abc", "def"});
    // Set only after loading, because LoadParas inserts its text through InsertString, which a
    // read-only editor refuses.
    Editor.SetReadOnly(true);
    Editor.SelectAll(false);
    Editor.CopyToClipboard();
    // The clipboard separates paragraphs with CR LF, whereas Text() joins them with a single LF.
    EXPECT_EQ(Host.ClipboardText, std::string("abc\r\ndef"));
    Editor.DeleteAtCaret();
    Editor.Backspace();
    Editor.DeleteWord();
    Editor.DeleteLine();
    Editor.DeleteToEndOfLine();
    Editor.InsertTab();
    Editor.CutToClipboard();
    Editor.PasteFromClipboard();
    // The refusal is not reported as an error: the result is 0, the same as for a successful
    // insert.
    EXPECT_EQ(Editor.InsertString("zz"), 0);
    EXPECT_EQ(Text(), "abc\ndef");
    // Pasting the copied text over the full selection would leave the text the same, so the
    // modified flag is needed to catch it.
    EXPECT_FALSE(Editor.Modified());
}
