#include "editor/caret_shapes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantel {
namespace {

// Records what the caret objects ask of the system caret.
class RecordingCaret : public TSystemCaret {
public:
    // Counts each creation, so a test can see a rebuild even when the size stays the same. Shown
    // is left alone: only Show sets it.
    void Create(int Width, int Height, bool Grey) override {
        ++Creates;
        W = Width;
        H = Height;
        Gray = Grey;
        Exists = true;
    }
    // Clears Shown too, so a caret that is destroyed and created again counts as visible only
    // after another Show.
    void Destroy() override {
        ++Destroys;
        Exists = false;
        Shown = false;
    }
    void Show() override { Shown = true; }
    void Hide() override { Shown = false; }
    void SetPosition(int X_, int Y_) override {
        X = X_;
        Y = Y_;
    }
    int BlinkTime() const override { return Blink; }
    void SetBlinkTime(int Ms) override { Blink = Ms; }

    int Creates = 0, Destroys = 0;
    int W = 0, H = 0, X = -1, Y = -1;
    bool Gray = false, Exists = false, Shown = false;
    // Stands for the user's own blink time, which has to be back after the caret is unlinked.
    int Blink = 530;
};

// The order of the members matters: pair is destroyed first, while the system caret and the flag
// its callback reads still exist.
struct CaretFixture : ::testing::Test {
    RecordingCaret sys;
    bool window = true;
    TVanCaretPair pair{[this]() -> TSystemCaret* { return window ? &sys : nullptr; }};

    // Leaves the pair linked and visible at (40, 32), so what a test changes afterwards has to
    // reach the system caret at once.
    void Link8x16() {
        pair.SetCellWidth(8);
        pair.SetCellHeight(16);
        pair.SetLinked(true);
        pair.SetVisible(true);
        pair.SetPosition(40, 32);
    }
};

TEST(CaretShape, ShapeSetsItsAlignmentAndSize) {
    TVanCaret c;
    EXPECT_EQ(c.Shape(), csVertLine);
    EXPECT_EQ(c.CaretWidth(), 2);
    EXPECT_EQ(c.CaretHeight(), 10);
    c.SetCaretWidth(5);
    c.SetShape(csHorzLine);
    EXPECT_EQ(c.Align(), caBottom);
    EXPECT_EQ(c.CaretHeight(), 2);
    c.SetShape(csVertLine);
    EXPECT_EQ(c.Align(), caLeft);
    EXPECT_EQ(c.CaretWidth(), 2) << "vertical line resets the width";
    c.SetCaretWidth(0);
    c.SetCaretHeight(-3);
    // Zero and negative sizes leave both values at 2.
    EXPECT_EQ(c.CaretWidth(), 2);
    EXPECT_EQ(c.CaretHeight(), 2);
    c.SetBitmap(nullptr); // ignored
    TVanBitmap bmp{5, 7, std::vector<std::uint32_t>(35)};
    c.SetBitmap(&bmp);
    c.SetShape(csBitmap);
    // The size comes from the picture: 5 by 7, which is why it holds 35 pixels.
    EXPECT_EQ(c.CaretWidth(), 5);
    EXPECT_EQ(c.CaretHeight(), 7);
}

// The four shapes in an 8 x 16 cell: size, offset in the cell, and where the system caret goes.
TEST_F(CaretFixture, GeometryOfTheFourShapesInAn8x16Cell) {
    struct Case {
        TVanCaretShape shape;
        int w, h, offX, offY;
    };
    // Offsets follow from the alignment: the half block starts at 16 - 8 = 8 and the horizontal
    // line at 16 - 2 = 14, so the line's system caret goes to y 32 + 14 = 46.
    const Case cases[] = {
        {csBlock, 8, 16, 0, 0},
        {csHalfBlock, 8, 8, 0, 8},
        {csVertLine, 2, 16, 0, 0},
        {csHorzLine, 8, 2, 0, 14},
    };
    Link8x16();
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.shape));
        pair.InsCaret()->SetShape(c.shape);
        EXPECT_EQ(pair.InsCaret()->CaretWidth(), c.w);
        EXPECT_EQ(pair.InsCaret()->CaretHeight(), c.h);
        EXPECT_EQ(pair.OffX(), c.offX);
        EXPECT_EQ(pair.OffY(), c.offY);
        EXPECT_EQ(sys.W, c.w);
        EXPECT_EQ(sys.H, c.h);
        EXPECT_EQ(sys.X, 40 + c.offX);
        EXPECT_EQ(sys.Y, 32 + c.offY);
        EXPECT_TRUE(sys.Exists);
        EXPECT_TRUE(sys.Shown);
    }
}

TEST_F(CaretFixture, AlignmentOffsets) {
    Link8x16();
    TVanCaret& c = *pair.InsCaret();
    // A custom shape keeps the size set by hand, which the alignments below need.
    c.SetShape(csCustom);
    c.SetCaretWidth(4);
    c.SetCaretHeight(6);
    struct Case {
        TVanCaretAlign a;
        int offX, offY;
    };
    // The caret of 4 by 6 leaves 4 pixels of width and 10 of height. Centring takes half, 2 and 5,
    // and the right and bottom edges take all, 4 and 10.
    for (const Case& k : {Case{caLeft, 0, 5}, Case{caTop, 2, 0}, Case{caRight, 4, 5},
                          Case{caBottom, 2, 10}, Case{caCenter, 2, 5}}) {
        c.SetAlign(k.a);
        EXPECT_EQ(pair.OffX(), k.offX) << int(k.a);
        EXPECT_EQ(pair.OffY(), k.offY) << int(k.a);
    }
    // A picture's hot spot is put on the aligned point.
    TVanBitmap bmp{4, 6, std::vector<std::uint32_t>(24)};
    c.SetBitmap(&bmp);
    c.SetShape(csBitmap);
    c.SetAlign(caLeft);
    c.SetBitmapHotSpotX(1);
    c.SetBitmapHotSpotY(2);
    // The left alignment gives (0, 5). Less the hot spot (1, 2) that is (-1, 3), so an offset may
    // be negative.
    EXPECT_EQ(pair.OffX(), -1);
    EXPECT_EQ(pair.OffY(), 3);
}

TEST_F(CaretFixture, InsertModeSwitchesShapeAtOnceAndRebuildsTheSystemCaret) {
    Link8x16();
    EXPECT_EQ(sys.W, 2);
    const int creates = sys.Creates;
    pair.SetInsertMode(false);
    EXPECT_EQ(pair.Caret(), pair.OvrCaret());
    EXPECT_EQ(sys.W, 8);
    EXPECT_EQ(sys.H, 16);
    // The size is given at creation, so another shape needs a new system caret. How many creations
    // it takes is left open.
    EXPECT_GT(sys.Creates, creates);
    EXPECT_TRUE(sys.Shown);
    pair.SetInsertMode(true);
    EXPECT_EQ(sys.W, 2);
}

// A line stored with width 10 takes the width of the cell it is shown in, first 8 and then 10. Its
// height stays 2, so its offset is 16 - 2 = 14 and then 20 - 2 = 18.
TEST_F(CaretFixture, StoredHorizontalLineFollowsTheCell) {
    auto under = std::make_shared<TVanCaret>();
    under->SetShape(csHorzLine);
    under->SetAlign(caBottom);
    under->SetCaretHeight(2);
    under->SetCaretWidth(10);
    pair.SetInsCaret(under);
    Link8x16();
    EXPECT_EQ(sys.W, 8);
    EXPECT_EQ(pair.OffY(), 14);
    pair.SetCellWidth(10); // font change
    pair.SetCellHeight(20);
    EXPECT_EQ(under->CaretWidth(), 10);
    EXPECT_EQ(sys.W, 10);
    EXPECT_EQ(sys.H, 2);
    EXPECT_EQ(pair.OffY(), 18);
    // A cell of height 1 leaves a half block at its previous height.
    under->SetShape(csHalfBlock);
    // Half of 1 rounds down to 0, which is no height, so the 10 from the cell of 20 remains.
    pair.SetCellHeight(1);
    EXPECT_EQ(under->CaretHeight(), 10);
}

// The blink time belongs to the whole system, so the shape's 300 applies from linking until
// unlinking, and then the earlier 530 returns.
TEST_F(CaretFixture, BlinkTimeOnlyWhileLinked) {
    pair.InsCaret()->SetBlinkTime(300);
    Link8x16();
    EXPECT_EQ(sys.Blink, 300);
    pair.SetLinked(false);
    EXPECT_EQ(sys.Blink, 530);
    EXPECT_FALSE(sys.Exists);
}

TEST_F(CaretFixture, OffScreenAndNoWindow) {
    Link8x16();
    pair.SetPosition(-1, 10);
    // A negative x becomes the fixed off-screen value, while y passes through unchanged.
    EXPECT_EQ(pair.PosX(), kCaretOffScreen);
    EXPECT_EQ(sys.X, kCaretOffScreen);
    EXPECT_EQ(sys.Y, 10);
    // Unlinked first, so that linking again has to ask the callback, which now returns null.
    pair.SetLinked(false);
    window = false;
    pair.SetLinked(true);
    EXPECT_FALSE(pair.Linked()) << "no window, no system caret";
}

TEST(CaretSharing, SharedShapeOutlivesItsCaretsAndKeepsNotifyingTheLiveOne) {
    RecordingCaret sys;
    auto shape = std::make_shared<TVanCaret>();
    {
        TVanCaretPair first([&]() -> TSystemCaret* { return &sys; });
        first.SetInsCaret(shape);
        EXPECT_EQ(shape.use_count(), 3); // us, the pair, the shown caret
    }
    // The pair has given up both of its references, and the shape lives on with the test alone.
    EXPECT_EQ(shape.use_count(), 1);
    shape->SetShape(csBlock); // must not reach the destroyed pair
    TVanCaretPair second([&]() -> TSystemCaret* { return &sys; });
    second.SetInsCaret(shape);
    second.SetLinked(true);
    const int creates = sys.Creates;
    // Grey is an argument of Create, so the change shows only after a rebuild.
    shape->SetIsGray(true);
    EXPECT_GT(sys.Creates, creates);
    EXPECT_TRUE(sys.Gray);
}

} // namespace
} // namespace vantel
