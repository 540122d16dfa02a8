/*
 * Checks the table between bytes and Unicode in both directions, and upper case on bytes. A
 * character without a byte gives -1.
 */
#include "editor/charset.h"

#include <gtest/gtest.h>

using namespace vantel;

TEST(Charset, EveryByteRoundTripsThroughItsGlyphAndItsText) {
    for (int b = 0; b < 256; ++b) {
        auto byte = static_cast<std::uint8_t>(b);
        EXPECT_EQ(UnicodeToByte(ByteToUnicode(byte)), b);
        EXPECT_EQ(UnicodeToByte(ByteToUnicodeText(byte)), b);
        EXPECT_NE(ByteToUnicode(byte), 0u) << b;
    }
}

TEST(Charset, CharactersOutsideTheSetHaveNoByte) {
    EXPECT_EQ(UnicodeToByte(0x4E2D), -1);   // a CJK ideograph
    EXPECT_EQ(UnicodeToByte(0x1F600), -1);  // an emoji
    EXPECT_EQ(UnicodeToByte(0x20AC), 0x80); // the euro sign
}

// Most pairs here differ by 0x20 or 0x10, but 0xFF goes to 0x9F. The division sign 0xF7 and
// letters without a capital in the set stay as they are.
TEST(Charset, UpperCase) {
    struct Case {
        int in, out;
    } cases[] = {
        {'a', 'A'},   {'z', 'Z'},   {'A', 'A'},   {'1', '1'},   {0xE9, 0xC9}, {0xFF, 0x9F},
        {0x9A, 0x8A}, {0x9C, 0x8C}, {0x9E, 0x8E}, {0xF7, 0xF7}, {0xDF, 0xDF}, {0xB5, 0xB5},
    };
    for (auto c : cases)
        EXPECT_EQ(UpperCase(static_cast<std::uint8_t>(c.in)), c.out) << c.in;
}
