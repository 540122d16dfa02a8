// Caret movement, scrolling, the highlighted block and the deferred status message.

#include "editor_test_util.h"

#include <stdexcept>

using namespace vantel;
using namespace vantel::test;

namespace {

std::vector<std::string> NumberedLines(int N) {
    std::vector<std::string> Lines;
    for (int I = 1; I <= N; ++I)
        Lines.push_back("line " + std::to_string(I));
    return Lines;
}

// Records two kinds of events that arrive differently: a status waits in the host's queue until
// DeliverPosted, a top line change is reported during the scrolling call itself.
class CaretMoveFixture : public EditorFixture {
protected:
    // The status events delivered so far, as (line, display column).
    std::vector<std::pair<std::int32_t, std::int16_t>> Statuses;
    // The top lines reported, in order. Tests read them without DeliverPosted, which also shows
    // that a change is reported once and with the line finally reached.
    std::vector<std::int32_t> TopLines;

    void SetUp() override {
        EditorFixture::SetUp();
        Editor.OnShowStatus = [this](TVanCustomEditor&, std::int32_t L, std::int16_t C) {
            Statuses.emplace_back(L, C);
        };
        Editor.OnTopLineChanged = [this](TVanCustomEditor&, std::int32_t L) {
            TopLines.push_back(L);
        };
    }

    // Loads the text and forgets the events the loading raised.
    void Load(const std::vector<std::string>& Paras) {
        EditorFixture::Load(Paras);
        // The tests compare whole lists, so one leftover entry from loading would make them fail.
        Statuses.clear();
        TopLines.clear();
    }
};

} // namespace

TEST_F(CaretMoveFixture, StatusArrivesAfterTheOperationOncePerPlacementInOrder) {
    Load({"abc", "defgh"});
    Editor.MoveCaretTo(1, 3, false);
    Editor.MoveCaretTo(2, 5, false);
    EXPECT_TRUE(Statuses.empty()); // not during the operation
    // One message per placement: two quick moves are not merged, and a listener sees the position
    // in between as well.
    EXPECT_EQ(Host.Posted.size(), 2u);
    EXPECT_EQ(Host.DeliverPosted(), 2);
    EXPECT_EQ(Statuses, (std::vector<std::pair<std::int32_t, std::int16_t>>{{1, 3}, {2, 5}}));
}

// Position 2 is the x behind the tab. The tab fills columns 1 to 8, so the status says 9 where
// CaretCol would say 2.
TEST_F(CaretMoveFixture, StatusReportsTheDisplayColumn) {
    Load({"\tx"});
    Editor.MoveCaretTo(1, 2, false);
    Host.DeliverPosted();
    ASSERT_EQ(Statuses.size(), 1u);
    EXPECT_EQ(Statuses[0], std::make_pair(1, std::int16_t(9)));
    // The caret cell: column 9 is 8 cells right of the margin; the thin caret stands one pixel
    // before it.
    ASSERT_FALSE(Host.CaretPositions.empty());
    // 15 pixels of margin plus 8 cells of 8 pixels is 79, less one pixel is 78. The first row has
    // y 0.
    EXPECT_EQ(Host.CaretPositions.back(), std::make_pair(15 + 8 * 8 - 1, 0));
}

// The queue belongs to the host and outlives the editor, so a queued status must not reach an
// editor that is gone.
TEST_F(CaretMoveFixture, StatusStillQueuedWhenTheEditorGoesIsDropped) {
    auto E = std::make_unique<TTestEditor>();
    Host.Connect(*E);
    E->MoveCaretTo(1, 1, false);
    // Without a message in the queue the test would pass while proving nothing.
    ASSERT_FALSE(Host.Posted.empty());
    bool Called = false;
    E->OnShowStatus = [&](TVanCustomEditor&, std::int32_t, std::int16_t) { Called = true; };
    E.reset();
    Host.DeliverPosted();
    EXPECT_FALSE(Called);
}

// The block is dropped and the caret stays at column 4, the end it was on. Nothing moves, yet the
// caret is placed again, which gives one status.
TEST_F(CaretMoveFixture, UpOnTheFirstLineCollapsesAndPlacesTheCaretAgain) {
    Load({"hello", "world"});
    Editor.SetSelection(1, 1, 1, 4, true);
    Host.DeliverPosted();
    Statuses.clear();
    Editor.MoveCaretBy(0, -1, false, false);
    EXPECT_FALSE(Editor.HasSelection());
    EXPECT_EQ(Caret(), std::make_pair(1, std::int16_t(4)));
    Host.DeliverPosted();
    EXPECT_EQ(Statuses.size(), 1u);
}

// Unlike Up on the first line, Down here keeps the block and places no caret, so no status is
// queued either.
TEST_F(CaretMoveFixture, DownOnTheLastLineDoesNothingAtAll) {
    Load({"hello", "world"});
    Editor.SetSelection(2, 1, 2, 3, true);
    Host.DeliverPosted();
    Host.ClearRecords();
    Statuses.clear();
    // A step of 5 overshoots the end and must be refused just like a step of 1.
    for (std::int32_t Delta : {1, 5})
        Editor.MoveCaretBy(0, Delta, false, false);
    EXPECT_TRUE(Editor.HasSelection());
    EXPECT_TRUE(Host.Posted.empty());
    EXPECT_TRUE(Host.Invalidations.empty());
    EXPECT_TRUE(Host.CaretPositions.empty());
}

TEST_F(CaretMoveFixture, AMoveInsideTheWindowTouchesNeitherTheViewNorTheScrollBars) {
    Load(NumberedLines(50));
    Editor.MoveCaretTo(5, 3, false);
    Editor.MoveCaretBy(0, 1, false, false);
    Editor.MoveCaretTo(20, 1, false);
    EXPECT_TRUE(Host.Scrolls.empty());
    EXPECT_FALSE(Host.ScrollBarsTouched());
    EXPECT_TRUE(Host.Invalidations.empty()); // no block: no line changes its highlighting
    EXPECT_EQ(Host.CaretPositions.size(), 3u);
    EXPECT_EQ(Host.Posted.size(), 3u);
    EXPECT_EQ(Editor.TopLine, 1);

    // Extending repaints only the lines whose highlighting changed.
    Editor.MoveCaretBy(0, -2, false, true);
    ASSERT_EQ(Host.Invalidations.size(), 1u);
    EXPECT_EQ(Host.Invalidations[0].Rect.Top, 17 * 16);
    EXPECT_EQ(Host.Invalidations[0].Rect.Bottom, 20 * 16);
    EXPECT_TRUE(Host.Scrolls.empty());
}

TEST_F(CaretMoveFixture, MovingPastTheWindowScrollsByPixelsOrRepaints) {
    Load(NumberedLines(100));
    // One line below the window: the pixels move up one line, the margin strip with them.
    Editor.MoveCaretTo(21, 1, false);
    EXPECT_EQ(Editor.TopLine, 2);
    // The text area and the margin are scrolled separately, each with its own clip. Bookmark
    // glyphs stand in the margin and have to travel with their lines.
    ASSERT_EQ(Host.Scrolls.size(), 2u);
    EXPECT_EQ(Host.Scrolls[0].Dx, 0);
    EXPECT_EQ(Host.Scrolls[0].Dy, -16);
    EXPECT_EQ(Host.Scrolls[0].Clip, (TRect{15, 0, 15 + 640, 320}));
    EXPECT_EQ(Host.Scrolls[1].Clip, (TRect{0, 0, 15, 320}));
    EXPECT_EQ(TopLines, std::vector<std::int32_t>{2});
    EXPECT_EQ(Editor.TopPara, 2);
    EXPECT_EQ(Host.VertBar.Pos, 2);

    // A jump of a window or more repaints the whole view.
    Host.ClearRecords();
    Editor.MoveCaretTo(80, 1, false);
    EXPECT_EQ(Editor.TopLine, 61);
    EXPECT_TRUE(Host.Scrolls.empty());
    EXPECT_FALSE(Host.Invalidations.empty());
    EXPECT_EQ(Host.Invalidations[0].Rect, (TRect{0, 0, 660, 320}));

    // Without bookmarks the margin strip is not moved.
    Editor.SetShowBookmarks(false);
    Host.ClearRecords();
    Editor.MoveCaretTo(81, 1, false);
    EXPECT_EQ(Host.Scrolls.size(), 1u);
}

// A pixel scroll runs along one axis. With 3 columns and 2 lines at once the view is repainted,
// while both positions and the scroll bar still move.
TEST_F(CaretMoveFixture, DiagonalScrollRepaintsTheWholeView) {
    Load(NumberedLines(100));
    Editor.ScrollView(3, 2);
    EXPECT_TRUE(Host.Scrolls.empty());
    EXPECT_EQ(Editor.LeftCol, 3);
    EXPECT_EQ(Editor.TopLine, 3);
    EXPECT_EQ(Host.HorzBar.Pos, 3);
}

// With 100 lines and 20 visible, the top line runs from 1 to 100 - 20 + 1 = 81. A request beyond
// either end stops there and does not throw.
TEST_F(CaretMoveFixture, ScrollViewLimitsTheTopLineAndTheLeftColumn) {
    Load(NumberedLines(100));
    Editor.ScrollView(-5, -10);
    EXPECT_EQ(Editor.LeftCol, 0);
    EXPECT_EQ(Editor.TopLine, 1);
    EXPECT_TRUE(Host.Scrolls.empty());
    EXPECT_EQ(Host.Posted.size(), 1u); // nothing moved: the caret is placed again
    Editor.ScrollView(0, 1000);
    EXPECT_EQ(Editor.TopLine, 81);
    Editor.ScrollView(0, -2147483647);
    EXPECT_EQ(Editor.TopLine, 1);
    Editor.ScrollView(0, 2147483647);
    EXPECT_EQ(Editor.TopLine, 81);
}

// While a repaint is pending the pixels on the screen are out of date, so moving them would be
// wasted. The pending repaint already covers the view, and one update call is enough to ask for
// it.
TEST_F(CaretMoveFixture, APendingRepaintIsOnlyUpdated) {
    Load(NumberedLines(100));
    Host.OnPaint = nullptr; // the paint does not happen: the repaint stays pending
    Editor.InvalidateAll(false);
    Host.ClearRecords();
    Editor.ScrollView(0, 1);
    EXPECT_TRUE(Host.Scrolls.empty());
    EXPECT_TRUE(Host.Invalidations.empty());
    EXPECT_EQ(Host.UpdateCalls, 1);
}

// The new top line is stored and reported although the screen call throws, and the exception still
// reaches the caller. A listener therefore stays in step with TopLine.
TEST_F(CaretMoveFixture, TopLineChangeIsReportedEvenWhenTheScreenUpdateFails) {
    Load(NumberedLines(100));
    Host.FailScreen = true;
    EXPECT_THROW(Editor.ScrollView(0, 1), std::runtime_error);
    EXPECT_EQ(TopLines, std::vector<std::int32_t>{2});
    EXPECT_EQ(Editor.TopLine, 2);
}

TEST_F(CaretMoveFixture, SetTopLineShowsTheLastPageAndReportsTheLineReached) {
    Load(NumberedLines(100));
    Editor.SetTopLine(100);
    EXPECT_EQ(Editor.TopLine, 81);
    EXPECT_EQ(TopLines, std::vector<std::int32_t>{81});
    EXPECT_EQ(Caret(), std::make_pair(1, std::int16_t(1))); // the caret does not move
    EXPECT_THROW(Editor.SetTopLine(0), EInvalidLineOrPara);
    EXPECT_THROW(Editor.SetTopLine(101), EInvalidLineOrPara);
    EXPECT_EQ(Editor.TopLine, 81);
}

// A wrong line or a column below 1 throws, but a column too far right is limited to the place
// after the last character: "short" has 5, so column 6.
TEST_F(CaretMoveFixture, SetCaretPositionChecksTheLineAndLimitsTheColumn) {
    Load({"short", "line two"});
    EXPECT_THROW(Editor.SetCaretPosition(0, 1), EInvalidLineOrPara);
    EXPECT_THROW(Editor.SetCaretPosition(3, 1), EInvalidLineOrPara);
    EXPECT_THROW(Editor.SetCaretPosition(1, 0), EInvalidLineOrPara);
    Editor.SetCaretPosition(1, 500);
    EXPECT_EQ(Caret(), std::make_pair(1, std::int16_t(6)));
}

// The target column is taken from where the caret shows now. From column 20 a line of five letters
// gives column 6, and the long line after it gives 6 again, not 20. The column is measured in
// screen cells, so a tab changes the character position.
TEST_F(CaretMoveFixture, VerticalMovesKeepTheScreenColumnNotAnEarlierOne) {
    struct Case {
        std::vector<std::string> Lines;
        std::int16_t StartCol;
        // One entry for each Down, so its length also sets the number of steps.
        std::vector<std::int16_t> ColsAfterEachDown;
    } Cases[] = {
        {{std::string(40, 'a'), "bbbbb", std::string(40, 'c')}, 20, {6, 6}},
        {{"plain text", "\tx"}, 5, {1}}, // display column 5 lies in the tab: before it
        {{"plain text", "\tx"}, 9, {2}}, // display column 9 is the x
        {{"\tx", "0123456789"}, 2, {9}}, // and back: the x shows at column 9
    };
    for (const Case& C : Cases) {
        Load(C.Lines);
        Editor.MoveCaretTo(1, C.StartCol, false);
        for (std::size_t I = 0; I < C.ColsAfterEachDown.size(); ++I) {
            Editor.MoveCaretBy(0, 1, false, false);
            EXPECT_EQ(Editor.CaretLine, std::int32_t(I + 2));
            EXPECT_EQ(Editor.CaretCol, C.ColsAfterEachDown[I]) << C.Lines[0] << " step " << I;
        }
    }
}

// "abc" ends at position 4. The caret may stand at column 8, but block ends must lie in the text,
// so the block starts at 4.
TEST_F(CaretMoveFixture, ScrollPastEndLetsTheCaretGoButNotTheBlock) {
    Load({"abc", "defghijkl"});
    Editor.SetScrollPastEnd(true);
    Editor.MoveCaretTo(1, 8, false);
    EXPECT_EQ(Editor.CaretCol, 8);
    EXPECT_EQ(Editor.HB, (TParaPos{1, 4}));
    EXPECT_EQ(Editor.HBCol, 4); // reduced by the excess
    Editor.MoveCaretBy(0, 1, false, true);
    EXPECT_EQ(Editor.HB, (TParaPos{1, 4}));
    EXPECT_EQ(Editor.HE, (TParaPos{2, 8}));
    Editor.MoveCaretBy(0, -1, false, true);
    EXPECT_FALSE(Editor.HasSelection());
    // Without ScrollPastEnd the caret stops after the last character.
    Editor.SetScrollPastEnd(false);
    Editor.MoveCaretTo(1, 8, false);
    EXPECT_EQ(Editor.CaretCol, 4);
}

// The block has a fixed end at 4 and an active end that follows the caret: 5, 6, then 5 again. HB
// stays before HE, so when the caret passes the fixed end, the active end changes from HE to HB.
TEST_F(CaretMoveFixture, ExtendingFollowsTheCaretAndTurnsAround) {
    Load({"abcdefgh"});
    Editor.MoveCaretTo(1, 4, false);
    Editor.MoveCaretBy(1, 0, false, true);
    Editor.MoveCaretBy(1, 0, false, true);
    Editor.MoveCaretBy(-1, 0, false, true);
    EXPECT_EQ(Editor.HB, (TParaPos{1, 4}));
    EXPECT_EQ(Editor.HE, (TParaPos{1, 5}));
    EXPECT_EQ(Editor.ActiveEnd, Editor.HE);
    // From 5 the caret goes to 2. The fixed end at 4 is now the block's end.
    Editor.MoveCaretBy(-3, 0, false, true); // past the starting point
    EXPECT_EQ(Editor.HB, (TParaPos{1, 2}));
    EXPECT_EQ(Editor.HE, (TParaPos{1, 4}));
    EXPECT_EQ(Editor.ActiveEnd, Editor.HB);
    EXPECT_EQ(Editor.HBCol, 2);
    EXPECT_EQ(Editor.HECol, 4);
}

// The last argument picks the end that gets the caret: false the beginning, true the end. That end
// is also the active one, from which a later extension goes on.
TEST_F(CaretMoveFixture, SetSelectionPutsTheCaretAtTheChosenEnd) {
    Load({"first line", "second line"});
    Editor.SetSelection(1, 3, 2, 4, false);
    EXPECT_EQ(Caret(), std::make_pair(1, std::int16_t(3)));
    EXPECT_EQ(Editor.HB, (TParaPos{1, 3}));
    EXPECT_EQ(Editor.HE, (TParaPos{2, 4}));
    Editor.SetSelection(1, 3, 2, 4, true);
    EXPECT_EQ(Caret(), std::make_pair(2, std::int16_t(4)));
    EXPECT_EQ(Editor.ActiveEnd, Editor.HE);
    // Ends outside the text are limited to it.
    Editor.SelectAll(false);
    EXPECT_EQ(Caret(), std::make_pair(1, std::int16_t(1)));
    // "second line" has 11 characters, so the end of the text is position 12.
    EXPECT_EQ(Editor.HE, (TParaPos{2, 12}));
    Editor.SetSelectionPP(2, 1, 2, 7, true);
    EXPECT_EQ(Editor.HB, (TParaPos{2, 1}));
    EXPECT_EQ(Caret(), std::make_pair(2, std::int16_t(7)));
    // An empty text: nothing happens.
    Load({});
    Editor.SetSelection(1, 1, 1, 5, true);
    EXPECT_FALSE(Editor.HasSelection());
}

// Showing column 150 in 80 columns scrolls the view right. Column 3 of the short line would be
// reached by a smaller scroll, but the view goes all the way back to 0.
TEST_F(CaretMoveFixture, MovingDownIntoALineLeftOfTheWindowReturnsToTheLeftEdge) {
    Load({std::string(200, 'a'), "bb"});
    Editor.MoveCaretTo(1, 150, false);
    ASSERT_GT(Editor.LeftCol, 0);
    Editor.MoveCaretBy(0, 1, false, false);
    EXPECT_EQ(Editor.LeftCol, 0);
    EXPECT_EQ(Caret(), std::make_pair(2, std::int16_t(3)));
}

TEST_F(CaretMoveFixture, AnAbsoluteMoveDownFarRightKeepsTheCaretInView) {
    // The view goes back to the left edge only when the caret shows there.
    Load({"x", std::string(200, 'b')});
    Editor.MoveCaretTo(2, 150, false);
    std::int16_t DispCol = 0;
    EXPECT_TRUE(Editor.CaretInView(DispCol));
    // Columns 71 to 150 are visible, with the caret in the last of them. Going back to 0 here
    // would hide it.
    EXPECT_EQ(Editor.LeftCol, 150 - 80);
}

TEST_F(CaretMoveFixture, PageMovesKeepTheCaretRow) {
    Load(NumberedLines(100));
    Editor.MoveCaretTo(5, 1, false);
    Editor.MoveCaretBy(0, 19, true, false);
    EXPECT_EQ(Editor.CaretLine, 24);
    EXPECT_EQ(Editor.TopLine, 20);
    Editor.MoveCaretBy(0, 1000, true, false);
    EXPECT_EQ(Editor.CaretLine, 100);
    EXPECT_EQ(Editor.TopLine, 81);
}

// Wrapping changes lines and columns but not the character under the caret. CaretLineStart counts
// from 0 and CaretCol from 1, so their sum is the position in the paragraph, here 70.
TEST_F(CaretMoveFixture, WordWrapKeepsTheCaretOnTheSameCharacter) {
    std::string Para;
    for (int I = 0; I < 20; ++I)
        Para += "word ";
    Load({Para});
    Editor.MoveCaretTo(1, 70, false);
    const char Under = Para[69];
    Editor.SetWrapColumn(30);
    Editor.SetWordWrap(true);
    EXPECT_EQ(Editor.CaretPara, 1);
    EXPECT_EQ(Editor.CaretLineStart + Editor.CaretCol, 70);
    EXPECT_GT(Editor.CaretLine, 1);
    std::int16_t Len = 0;
    // One less than the position, because the paragraph's bytes are indexed from 0.
    EXPECT_EQ(Editor.GetPara(1, Len)[Editor.CaretLineStart + Editor.CaretCol - 1], Under);
    Editor.SetWrapColumn(75);
    EXPECT_EQ(Caret(), std::make_pair(1, std::int16_t(70)));
    Editor.SetWordWrap(false);
    EXPECT_EQ(Caret(), std::make_pair(1, std::int16_t(70)));
}

// Before measuring, no number of visible lines is known. A caret move then cannot tell what is in
// view and leaves the top line alone, and the last top line is 100 instead of 81.
TEST_F(CaretMoveFixture, BeforeTheWindowIsMeasuredMovesOnlyPlaceTheCaret) {
    TFakeHost H2;
    TTestEditor E;
    H2.Connect(E);
    LoadParas(E, NumberedLines(100));
    E.MoveCaretTo(90, 1, false);
    EXPECT_EQ(E.TopLine, 1);
    EXPECT_TRUE(H2.Scrolls.empty());
    E.ScrollView(0, 1000); // the top line still stays inside the text
    EXPECT_EQ(E.TopLine, 100);
}

// Column 250 put the left column at 250 - 80 = 170. Wrapped at 100, the text is no wider than 100,
// so 170 must come down to the new range. The caret keeps its character: two lines of 100 and then
// column 50.
TEST_F(CaretMoveFixture, ReWrappingLimitsTheLeftColumnToTheNewRange) {
    Load({std::string(300, 'a')});
    Editor.MoveCaretTo(1, 250, false);
    ASSERT_EQ(Editor.LeftCol, 170);
    Editor.SetWrapColumn(100);
    Editor.SetWordWrap(true);
    EXPECT_EQ(Editor.HScrollRange, 100);
    EXPECT_EQ(Editor.LeftCol, 100);
    EXPECT_EQ(Editor.CaretLine, 3);
    EXPECT_EQ(Editor.CaretCol, 50);
}

// Changing the scroll bars or the border creates the window again, so setting the value it already
// has must do nothing. A bar that is switched off gets the empty range 0 to 0.
TEST_F(CaretMoveFixture, ScrollBarStylesRecreateTheWindow) {
    Load(NumberedLines(100));
    Editor.SetScrollBars(ssHorizontal);
    EXPECT_EQ(Host.Recreated, 1);
    EXPECT_EQ(Host.VertBar.Min, 0);
    EXPECT_EQ(Host.VertBar.Max, 0);
    EXPECT_EQ(Host.HorzBar.Max, 512);
    Editor.SetScrollBars(ssHorizontal); // unchanged: nothing
    EXPECT_EQ(Host.Recreated, 1);
    Editor.SetBorderStyle(bsNone);
    EXPECT_EQ(Host.Recreated, 2);
}
