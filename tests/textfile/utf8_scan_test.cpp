#include "textfile/utf8_scan.h"

#include <gtest/gtest.h>

#include <string>

using namespace vantel;

TEST(Utf8Scan, ValidityWholeAndInEveryPairOfPieces) {
    struct Case {
        std::string bytes;
        bool valid;
    } cases[] = {
        {"", true},
        {"plain ascii text, long enough for the eight-byte steps", true},
        {"caf\xC3\xA9 \xE2\x80\x93 \xE6\x9D\xB1\xE4\xBA\xAC \xF0\x9F\x98\x80", true},
        {"\xEF\xBB\xBF"
         "bom",
         true},
        {"caf\xE9", false}, // Latin-1
        {"\xC3", false},    // cut short at the end
        {"\xE6\x9D", false},
        {"\xC0\xAF", false},         // overlong
        {"\xE0\x80\xAF", false},     // overlong
        {"\xED\xA0\x80", false},     // surrogate
        {"\xF4\x90\x80\x80", false}, // beyond U+10FFFF
        {"\xF5\x80\x80\x80", false},
        {"a\x80", false}, // lone continuation
        {"\xF0\x9F\x98\x80\xF0\x9F\x98", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsValidUtf8(c.bytes), c.valid) << c.bytes;
        for (std::size_t cut = 0; cut <= c.bytes.size(); ++cut) {
            for (std::size_t cut2 = cut; cut2 <= c.bytes.size(); ++cut2) {
                TUtf8Validator v;
                v.Feed(c.bytes.data(), cut);
                v.Feed(c.bytes.data() + cut, cut2 - cut);
                v.Feed(c.bytes.data() + cut2, c.bytes.size() - cut2);
                EXPECT_EQ(v.Finish(), c.valid) << c.bytes << " cut at " << cut << "," << cut2;
            }
        }
    }
}

TEST(Utf8Scan, DecodeAndEncodeRoundTrip) {
    for (char32_t code : {char32_t{0}, char32_t{0x7F}, char32_t{0x80}, char32_t{0x7FF},
                          char32_t{0x800}, char32_t{0xD7FF}, char32_t{0xE000}, char32_t{0xFFFF},
                          char32_t{0x10000}, char32_t{0x10FFFF}}) {
        std::string s;
        ASSERT_TRUE(AppendUtf8(code, s));
        char32_t back = 0;
        EXPECT_EQ(DecodeUtf8(reinterpret_cast<const unsigned char*>(s.data()), s.size(), back),
                  static_cast<int>(s.size()));
        EXPECT_EQ(back, code);
    }
    std::string s;
    EXPECT_FALSE(AppendUtf8(0xDC00, s));
    EXPECT_FALSE(AppendUtf8(0x110000, s));
    EXPECT_TRUE(s.empty());
}
