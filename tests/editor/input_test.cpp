// The input core with the recording host: the mouse position under a point, clicks and drags,
// double clicks, scroll bar requests and the keys with two-key sequences.

#include "editor_test_util.h"

#include "keyboard/command_processor.h"
#include "keyboard/virtual_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantel::test {
namespace {

// 80 x 20 cells of 8 x 16; the text starts at x 15.
class InputTest : public EditorFixture {
protected:
    static int X(int Col) { return 15 + (Col - 1) * 8; }
    static int Y(int Row) { return (Row - 1) * 16 + 8; }
    std::pair<std::int32_t, std::int16_t> At(int X_, int Y_) {
        std::int32_t L = 0;
        std::int16_t C = 0;
        Editor.MouseToLineCol(X_, Y_, L, C);
        return {L, C};
    }
    std::tuple<std::int32_t, std::int16_t, std::int32_t, std::int16_t> Block() {
        return {Editor.HBLine, Editor.HBCol, Editor.HELine, Editor.HECol};
    }
    void Press(int X_, int Y_, bool Shift = false) {
        Editor.CursorQuery(X_);
        Host.ButtonDown = true;
        Editor.MouseDown(X_, Y_, Shift);
    }
    void Release() {
        Host.ButtonDown = false;
        Editor.MouseUp();
    }
};

TEST_F(InputTest, MouseToLineCol) {
    std::vector<std::string> Lines(40, "0123456789");
    Lines[2] = "\tab";
    Load(Lines);
    struct Case {
        int X, Y;
        std::int32_t Line;
        std::int16_t Col;
    };
    const Case Cases[] = {
        {X(3) + 1, Y(1), 1, 3},  // left half of a character: before it
        {X(3) + 4, Y(1), 1, 4},  // right half: after it
        {X(1) - 10, Y(2), 2, 1}, // in the margin
        {X(40), Y(2), 2, 11},    // past the end of the line
        {X(5), Y(3), 3, 1},      // inside a tab
        {X(9), Y(3), 3, 2},      // after the tab
        {X(2), -5, 1, 2},        // above the window: TopLine - 1, limited to 1
        {X(2), 320, 21, 2},      // below the window: the line after the last shown
        {X(2), 319, 20, 2},      // the last pixel row
        {650, Y(4), 4, 11},      // right of the last whole column: VisibleCols + LeftCol,
                                 // cut to the line end
    };
    for (const Case& K : Cases)
        EXPECT_EQ(At(K.X, K.Y), std::make_pair(K.Line, K.Col)) << K.X << "," << K.Y;
    Host.Client = {660, 328}; // a partial row of 8 pixels
    Editor.MeasureWindow();
    EXPECT_EQ(At(X(1), 320).first, 21) << "its first pixel row belongs to the next line";
    EXPECT_EQ(At(X(1), 324).first, 20) << "below that, to the last whole row";
}

TEST_F(InputTest, ClickIntoAnEmptyDocumentOnlyFocuses) {
    Host.Focused = false;
    Press(X(3), Y(1));
    EXPECT_TRUE(Host.Focused);
    EXPECT_EQ(Host.Captures, 0);
    EXPECT_FALSE(Editor.IsMouseSelecting());
}

TEST_F(InputTest, MarginClicksAndDragsSelectWholeLines) {
    std::vector<std::string> Lines;
    for (int I = 1; I <= 8; ++I)
        Lines.push_back("line " + std::to_string(I));
    Load(Lines);
    Press(3, Y(5));
    EXPECT_EQ(Host.Captures, 1);
    EXPECT_EQ(Block(), std::make_tuple(5, std::int16_t(1), 6, std::int16_t(1)));
    Editor.MouseDrag(3, Y(3));
    EXPECT_EQ(Block(), std::make_tuple(3, std::int16_t(1), 5, std::int16_t(1)));
    EXPECT_EQ(Caret(), std::make_pair(3, std::int16_t(1)));
    Release();
    EXPECT_EQ(Host.Releases, 1);
    // The last line: up to its end. Shift extends from the block.
    Press(3, Y(8));
    Release();
    EXPECT_EQ(Block(), std::make_tuple(8, std::int16_t(1), 8, std::int16_t(7)));
    // Above the block the anchor is the block's end.
    Press(3, Y(6), true);
    Release();
    EXPECT_EQ(Block(), std::make_tuple(6, std::int16_t(1), 8, std::int16_t(7)));
}

TEST_F(InputTest, DragBelowTheWindowScrollsOneLinePerPassAndEndsWithTheButton) {
    Load(std::vector<std::string>(100, "some text"));
    Press(X(2), Y(1));
    for (int Pass = 1; Pass <= 5; ++Pass)
        Editor.MouseDrag(X(2), 400);
    EXPECT_EQ(Editor.TopLine, 6);
    EXPECT_EQ(Caret(), std::make_pair(25, std::int16_t(2)));
    EXPECT_EQ(Block(), std::make_tuple(1, std::int16_t(2), 25, std::int16_t(2)));
    Editor.MouseDrag(X(2), 400); // the same line: nothing
    Host.ButtonDown = false;     // released where we did not see it
    Editor.MouseDrag(X(2), 400);
    EXPECT_FALSE(Editor.IsMouseSelecting());
    EXPECT_EQ(Editor.TopLine, 7);
}

TEST_F(InputTest, DoubleClicks) {
    Load({"foo bar, baz", "second para here", "x"});
    struct Case {
        int Col;
        bool Shift;
        std::tuple<std::int32_t, std::int16_t, std::int32_t, std::int16_t> Want;
    };
    const Case Cases[] = {
        {6, false, {1, 5, 1, 8}}, // bar: the comma stops it, no blank follows
        {2, false, {1, 1, 1, 5}}, // foo and the blank after it
        {8, false, {1, 5, 1, 8}}, // on the comma: the word left of it
        {11, false, {1, 10, 1, 13}},
    };
    for (const Case& K : Cases) {
        Editor.CursorQuery(X(K.Col));
        Editor.DoubleClick(X(K.Col), Y(1), K.Shift);
        EXPECT_EQ(Block(), K.Want) << K.Col;
    }
    // Shift below the block extends to the end of the clicked word.
    Editor.DoubleClick(X(9), Y(2), true);
    EXPECT_EQ(Block(), std::make_tuple(1, std::int16_t(10), 2, std::int16_t(13)));
    // In the margin: the paragraph without its line end; Shift before the block from its start.
    Editor.CursorQuery(3);
    Editor.DoubleClick(3, Y(2), false);
    EXPECT_EQ(Block(), std::make_tuple(2, std::int16_t(1), 2, std::int16_t(17)));
    Editor.DoubleClick(3, Y(1), true);
    EXPECT_EQ(Block(), std::make_tuple(1, std::int16_t(1), 2, std::int16_t(17)));
}

TEST_F(InputTest, VerticalBarOf100000LinesIn20) {
    std::vector<std::string> Lines(100000, "x");
    Load(Lines);
    Editor.UpdateVertScrollRange();
    EXPECT_EQ(Editor.VScrollScale, 6);
    EXPECT_EQ(Host.VertBar.Max, 99981 / 6);
    Editor.VertScroll(TVanCustomEditor::srThumbTrack, Host.VertBar.Max);
    EXPECT_EQ(Editor.TopLine, 99981);
    Editor.VertScroll(TVanCustomEditor::srThumbPosition, 1000);
    EXPECT_EQ(Editor.TopLine, 6000);
    Editor.VertScroll(TVanCustomEditor::srThumbTrack, 1);
    EXPECT_EQ(Editor.TopLine, 1);
    Editor.VertScroll(TVanCustomEditor::srPageDown, 0);
    EXPECT_EQ(Editor.TopLine, 21);
    Editor.VertScroll(TVanCustomEditor::srLineUp, 0);
    EXPECT_EQ(Editor.TopLine, 20);
    Editor.VertScroll(TVanCustomEditor::srBottom, 0); // ignored
    EXPECT_EQ(Editor.TopLine, 20);
    Editor.HorzScroll(TVanCustomEditor::srPageDown, 0);
    EXPECT_EQ(Editor.LeftCol, 79);
    Editor.HorzScroll(TVanCustomEditor::srThumbTrack, 5);
    EXPECT_EQ(Editor.LeftCol, 5);
    EXPECT_EQ(Host.HorzBar.Pos, 5);
}

TEST_F(InputTest, KeysWithTwoKeySequences) {
    std::vector<std::unique_ptr<TVanCommandTable>> Tables;
    Tables.push_back(MakeBuiltinTable("WordStar", true));
    Tables.push_back(MakeBuiltinTable("Default", true));
    Controller.EntryCommands().ReplaceTables(std::move(Tables));
    Load({"abc"});
    Editor.MoveCaretTo(1, 4, false);
    // Each key: its key down, then its character (as the platform delivers them).
    const auto Key = [&](std::uint8_t Vk, std::uint8_t Shift, int Ch) {
        if (!Editor.KeyDown(Vk, Shift) && Ch >= 0)
            Editor.KeyChar(std::uint8_t(Ch));
    };
    Key(vkLetter('Q'), kmCtrl, 17);
    Key(vkLetter('S'), kmNone, 's');
    EXPECT_EQ(Caret(), std::make_pair(1, std::int16_t(1)));
    EXPECT_EQ(Text(), "abc");
    Key(vkLetter('S'), kmShift, 'S');
    EXPECT_EQ(Text(), "Sabc");
    // A first key whose character comes separately: the character is dropped.
    EXPECT_FALSE(Editor.KeyDown(vkLetter('K'), kmCtrl));
    EXPECT_FALSE(Editor.KeyChar('k'));
    Key(vkDigit(1), kmNone, '1'); // Ctrl+K 1 sets bookmark 1
    EXPECT_EQ(Text(), "Sabc");
    EXPECT_EQ(Editor.ParaList->Markers[1].Para, 1);
    // Enter with WantEnter splits; off, it is not the editor's.
    Key(vkReturn, kmNone, 13);
    EXPECT_EQ(Editor.ParaCount(), 2);
    Editor.SetWantEnter(false);
    EXPECT_FALSE(Editor.KeyDown(vkReturn, kmNone));
    EXPECT_EQ(Editor.ParaCount(), 2);
    EXPECT_FALSE(Editor.KeyChar(9)) << "control characters are not typed";

    // A pair no table binds (Ctrl+K B, Ctrl+Q F) or one naming a command the editor does not
    // carry out (Ctrl+Q L): the second key is swallowed with a beep, its letter not typed. With
    // the first key's Ctrl held the same; the next key is an ordinary one again.
    Host.Beeps = 0;
    const std::string Before = Text();
    for (char Second : {'B', 'F', 'L'})
        for (std::uint8_t Held : {kmNone, kmCtrl}) {
            Key(vkLetter(Second == 'B' ? 'K' : 'Q'), kmCtrl, Second == 'B' ? 11 : 17);
            Key(vkLetter(Second), Held, Held ? Second - 64 : Second + 32);
        }
    EXPECT_EQ(Text(), Before);
    EXPECT_EQ(Host.Beeps, 6);
    Key(vkLetter('B'), kmNone, 'b');
    EXPECT_EQ(Editor.ParaCount(), 2);
    EXPECT_EQ(Host.Beeps, 6);
}

} // namespace
} // namespace vantel::test
