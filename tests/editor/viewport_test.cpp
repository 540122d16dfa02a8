// The viewport on its own, over a recording host: what is invalidated, what the scroll bars are
// told, and how measuring settles while a scroll bar comes and goes.

#include "editor/van_base.h"
#include "editor/viewport.h"
#include "fake_host.h"
#include "store/para_list.h"

#include <gtest/gtest.h>

namespace vantel::test {
namespace {

class ViewportTest : public ::testing::Test {
protected:
    void SetUp() override {
        Window.SetHost(&Host);
        View.CharWidth = 8;
        View.LineHeight = 16;
        View.VisibleCols = 80;
        View.VisibleLines = 20;
        View.HasHorzScrollBar = View.HasVertScrollBar = true;
    }

    TFakeHost Host;
    TVanBase Window;
    TViewport View{Window};
};

// Rows of the lines in the window, nothing for lines outside it, and nothing at all while the
// whole window waits for its paint.
TEST_F(ViewportTest, InvalidateLinesTakesTheRowsInTheWindow) {
    struct TCase {
        std::int32_t L1, L2;
        int Top, Bottom; // -1: nothing invalidated
    };
    const TCase Cases[] = {
        {12, 12, 32, 48},   // the third row
        {14, 11, 16, 80},   // either order
        {1, 9, -1, -1},     // all above the window
        {5, 11, 0, 32},     // from above into the second row
        {29, 40, 304, 320}, // the last row reaches the client's bottom
        {30, 99, -1, -1},   // all below
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(testing::Message() << C.L1 << ".." << C.L2);
        Host.Invalidations.clear();
        View.InvalidateLines(C.L1, C.L2, 10);
        if (C.Top < 0) {
            EXPECT_TRUE(Host.Invalidations.empty());
            continue;
        }
        ASSERT_EQ(Host.Invalidations.size(), 1u);
        EXPECT_EQ(Host.Invalidations[0].Rect.Top, C.Top);
        EXPECT_EQ(Host.Invalidations[0].Rect.Bottom, C.Bottom);
    }

    Host.Invalidations.clear();
    View.InvalidateAll(false);
    View.InvalidateAll(false);
    View.InvalidateLines(12, 12, 10);
    EXPECT_EQ(Host.Invalidations.size(), 1u) << "one whole-window invalidation, no rows after it";
    EXPECT_TRUE(View.PaintPending);
}

TEST_F(ViewportTest, TheVerticalBarScalesPastSixteenBitsAndDirtyBarsWaitForThePaint) {
    View.UpdateVertScrollRange(100019, false);
    EXPECT_EQ(View.VScrollScale, 6); // 100000 positions in steps that fit the bar
    EXPECT_EQ(View.VScrollMax, 100000 / 6);
    EXPECT_EQ(Host.VertBar.Max, 100000 / 6);

    TViewPosition Pos;
    Pos.TopLine = 600;
    Pos.LeftCol = 7;
    View.MarkScrollBarsDirty();
    View.PaintFinished(100019, false, Pos);
    EXPECT_FALSE(View.VScrollRangeDirty || View.VScrollPosDirty || View.HScrollPosDirty);
    EXPECT_EQ(Host.VertBar.Pos, 100);
    EXPECT_EQ(Host.HorzBar.Pos, 7);

    // A short text: no range to scroll, unless the bars are always shown.
    View.UpdateVertScrollRange(5, false);
    EXPECT_EQ(Host.VertBar.Max, 1);
    View.UpdateVertScrollRange(5, true);
    EXPECT_EQ(View.VScrollMax, 2);
}

// A platform whose horizontal bar, once it has a range, takes a row from the client area.
class TBarHost : public TFakeHost {
public:
    void SetScrollRange(TScrollBarKind Bar, int Min, int Max, bool Redraw) override {
        TFakeHost::SetScrollRange(Bar, Min, Max, Redraw);
        if (Bar == TScrollBarKind::Horizontal)
            Client.Height = Max > 0 ? 16 * 9 : 16 * 10;
    }
};

// Measuring runs again until the numbers hold; a text with nothing to scroll sideways brings
// the left column back.
TEST(ViewportMeasure, SettlesWhenABarTakesRoom) {
    TBarHost Host;
    TVanBase Window;
    Window.SetHost(&Host);
    TViewport View{Window};
    View.HasHorzScrollBar = View.HasVertScrollBar = true;
    TParaList Text(nullptr, 1024, false);
    Text.SetParaLengthLimit(100);
    Host.Client = {15 + 5 + 8 * 50, 16 * 10};
    TViewPosition Pos;
    Pos.LeftCol = 3;
    const TTextMetrics Metrics{8, 15, 0};
    View.Measure(Metrics, 15, 5, false, Text, Pos);
    EXPECT_EQ(View.VisibleCols, 50);
    EXPECT_EQ(View.VisibleLines, 9) << "the bar's row is taken off";
    EXPECT_EQ(View.HScrollRange, 100);
    EXPECT_EQ(Pos.LeftCol, 3) << "a range to scroll keeps the column";
    EXPECT_TRUE(View.PaintPending);

    Text.SetParaLengthLimit(0);
    View.VisibleCols = 0;
    View.Measure(Metrics, 15, 5, false, Text, Pos);
    EXPECT_EQ(View.VisibleLines, 10) << "the bar went, its row came back";
    EXPECT_EQ(Pos.LeftCol, 0);
}

} // namespace
} // namespace vantel::test
