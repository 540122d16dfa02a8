/*
 * Checks the fixed-width font and the colour pair: which values they accept, what Assign copies
 * and when OnChange is called. The font tests replace the shared face list with two made-up names,
 * so the results do not depend on the fonts installed.
 */
#include "editor/fixed_font.h"

#include <gtest/gtest.h>

namespace vantel {
namespace {

// FixedFontList() hands out the shared list itself, so it is saved first and put back in TearDown,
// which runs even after a fatal failure.
struct FixedFontFixture : ::testing::Test {
    std::vector<std::string> saved;
    void SetUp() override {
        saved = FixedFontList();
        FixedFontList() = {"Mono One", "Mono Two"};
    }
    void TearDown() override { FixedFontList() = saved; }
};

TEST_F(FixedFontFixture, NewFontTakesTheFirstFixedFaceAndRefusesOthersSilently) {
    TVanFixedFont f;
    EXPECT_EQ(f.Name(), "Mono One");
    int changes = 0;
    // Attached after construction, so the face chosen by the constructor is not counted.
    f.OnChange = [&] { ++changes; };
    f.SetName("Proportional Sans");
    EXPECT_EQ(f.Name(), "Mono One");
    EXPECT_EQ(changes, 0);
    f.SetName("Mono Two");
    f.SetSize(14);
    f.SetStyle(fsBold);
    EXPECT_EQ(f.Name(), "Mono Two");
    EXPECT_EQ(changes, 3);
    EXPECT_TRUE(IsFixedFont("Mono Two"));
    EXPECT_FALSE(IsFixedFont("mono two")) << "case-sensitive";
}

TEST_F(FixedFontFixture, AssignChecksTheSourceAndLeavesTheFontOnError) {
    TVanFixedFont f;
    f.SetSize(12);
    int changes = 0;
    f.OnChange = [&] { ++changes; };

    TFont prop;
    prop.Name = "Proportional Sans";
    // Differs from the 12 set above, so a size copied before the face is checked would show.
    prop.Size = 20;
    try {
        f.Assign(&prop);
        FAIL();
    } catch (const EInvalidFixedFont& e) {
        EXPECT_STREQ(e.what(), "Invalid font assignment. Font must be a fixed font");
    }
    TVanColors notAFont(clHighlightText, clHighlight);
    try {
        f.Assign(&notAFont);
        FAIL();
    } catch (const EInvalidFontParam& e) {
        EXPECT_STREQ(e.what(), "Invalid font assignemnt. Font must be a TFont or TVanFixedFont");
    }
    EXPECT_THROW(f.Assign(nullptr), EFixedFontError);
    EXPECT_EQ(f.Size(), 12);
    EXPECT_EQ(changes, 0);

    TFont mono;
    mono.Name = "Mono Two";
    mono.Size = 9;
    f.Assign(&mono);
    EXPECT_EQ(f.Name(), "Mono Two");
    EXPECT_EQ(f.Size(), 9);
    // Face and size both changed, yet one Assign notifies once.
    EXPECT_EQ(changes, 1);

    // From another fixed font whose face has left the list: the face stays ours.
    TVanFixedFont other;
    // Built while "Mono One" is still listed, so it holds a face that the next line removes.
    other.SetSize(30);
    FixedFontList() = {"Mono Two"};
    f.Assign(&other);
    EXPECT_EQ(f.Name(), "Mono Two");
    EXPECT_EQ(f.Size(), 30);
}

TEST(Colors, DefaultsAndUseDefault) {
    TVanColors c(clHighlightText, clHighlight);
    EXPECT_TRUE(c.UseDefault());
    EXPECT_EQ(c.BackColor(), clHighlight);
    int changes = 0;
    c.OnChange = [&] { ++changes; };
    c.SetBackColor(clHighlight); // unchanged: nothing
    EXPECT_EQ(changes, 0);
    c.SetBackColor(0x123456);
    EXPECT_FALSE(c.UseDefault());
    EXPECT_EQ(changes, 1);
    // Going back to the defaults restores the colour and counts as one change.
    c.SetUseDefault(true);
    EXPECT_EQ(c.BackColor(), clHighlight);
    EXPECT_EQ(changes, 2);

    TVanColors d(clHighlightText, clHighlight);
    d.SetTextColor(0x00FF00);
    c.Assign(&d);
    EXPECT_EQ(c.TextColor(), 0x00FF00u);
    // Assign copies the use-default flag along with the colours.
    EXPECT_FALSE(c.UseDefault());
    TVanFixedFont f;
    EXPECT_THROW(c.Assign(&f), EVanException);
}

} // namespace
} // namespace vantel
