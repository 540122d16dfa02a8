/*
 * Checks UTF-8 validation against fixed cases and against a reference built from the
 * single-sequence decoder. The fixed cases go through the one-call check and through the
 * incremental validator, which takes pieces by Feed and gives its verdict at Finish. The encoder
 * and decoder are tested against each other at the length boundaries, and the random test then
 * relies on both: one builds the texts, the other decides what answer is expected.
 */
#include "textfile/utf8_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <random>
#include <string>

using namespace vantel;

TEST(Utf8Scan, ValidityWholeAndInEveryPairOfPieces) {
    // The byte-order-mark literal is split after \xBF because a hex escape takes every hex digit
    // that follows, and the b of "bom" is one.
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
            // Starting cut2 at cut includes empty pieces in each position. For the one-byte text
            // \xC3 the splits are (0,0), (0,1) and (1,1), and each must end invalid because the
            // sequence is never completed.
            for (std::size_t cut2 = cut; cut2 <= c.bytes.size(); ++cut2) {
                // A fresh validator for each split, since one carries state from piece to piece.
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
    // The values sit on both sides of each change in encoded length, and 0xD7FF and 0xE000 enclose
    // the surrogates.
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
    // A refused code point must leave the output untouched, so one string serves both calls.
    std::string s;
    EXPECT_FALSE(AppendUtf8(0xDC00, s));
    EXPECT_FALSE(AppendUtf8(0x110000, s));
    EXPECT_TRUE(s.empty());
}

namespace {

// The plain definition: well-formed when the text is a row of sequences that DecodeUtf8 takes.
bool DecodesWhole(const std::string& S) {
    const auto* p = reinterpret_cast<const unsigned char*>(S.data());
    std::size_t i = 0;
    while (i < S.size()) {
        char32_t code;
        const int len = DecodeUtf8(p + i, S.size() - i, code);
        // Zero means no well-formed sequence starts here; going on would add nothing to i and loop
        // forever.
        if (len == 0)
            return false;
        i += static_cast<std::size_t>(len);
    }
    return true;
}

} // namespace

// Texts of every length around the vector blocks, mostly well-formed with a fault or none put
// anywhere: each way of checking, whole and fed in random pieces, agrees with the definition.
TEST(Utf8Scan, EveryPathAgreesWithTheDecoderOnRandomTexts) {
    std::mt19937 rng(20261224);
    // Yields 0 to n - 1. n must not be 0, because n - 1 would wrap to the largest 32-bit value.
    auto pick = [&rng](std::uint32_t n) {
        return std::uniform_int_distribution<std::uint32_t>(0, n - 1)(rng);
    };
    // Code points near the edges of each length and of the ranges that are ruled out.
    const char32_t edges[] = {0x7F,   0x80,    0x7FF,   0x800,   0xFFF,   0x1000,   0xD7FF,  0xE000,
                              0xFFFF, 0x10000, 0x3FFFF, 0x40000, 0xFFFFF, 0x100000, 0x10FFFF};
    // Bytes that make or break a sequence.
    const unsigned char faults[] = {0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC1, 0xC2, 0xDF,
                                    0xE0, 0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xFF, 0x00, 'a'};
    // About a third of the 4000 rounds draw no mutation, so roughly 1333 texts are valid from that
    // alone, above the floor tested at the end.
    int valid = 0;
    int invalid = 0;
    for (int round = 0; round < 4000; ++round) {
        std::string s;
        const std::uint32_t chars = pick(round % 4 == 0 ? 400 : 120);
        // From 0 to 9: at 0 this branch never picks ASCII, at 9 it does so nine times in ten.
        const std::uint32_t asciiShare = pick(10);
        for (std::uint32_t k = 0; k < chars; ++k) {
            char32_t code;
            if (pick(10) < asciiShare)
                code = 0x20 + pick(0x5F);
            else if (pick(4) == 0)
                code = edges[pick(std::size(edges))];
            else
                code = pick(0x110000);
            // The full-range draw can land on a surrogate, which the encoder refuses; the
            // substitute keeps the text well-formed until the mutations.
            if (!AppendUtf8(code, s))
                s += "?";
        }
        const std::uint32_t mutations = pick(3);
        // Truncating at 0 empties the text, and a second mutation would then call pick(0).
        for (std::uint32_t m = 0; m < mutations && !s.empty(); ++m) {
            const std::size_t at = pick(static_cast<std::uint32_t>(s.size()));
            switch (pick(3)) {
            case 0:
                s[at] = static_cast<char>(faults[pick(std::size(faults))]);
                break;
            case 1:
                s.insert(at, 1, static_cast<char>(faults[pick(std::size(faults))]));
                break;
            default:
                s.resize(at);
                break;
            }
        }
        // Decided after the mutations, as a changed byte may still leave the text well-formed.
        const bool expected = DecodesWhole(s);
        (expected ? valid : invalid)++;
        for (TUtf8Kernel kernel :
             {TUtf8Kernel::Best, TUtf8Kernel::Portable, TUtf8Kernel::Sse2, TUtf8Kernel::Avx2})
            ASSERT_EQ(IsValidUtf8(s, kernel), expected)
                << "kernel " << int(kernel) << " round " << round;
        TUtf8Validator v;
        for (std::size_t at = 0; at < s.size();) {
            // Odd rounds feed 1 to 8 bytes at a time, which often splits sequences; even rounds
            // feed up to 200. The minimum keeps the last piece inside the text.
            const std::size_t n =
                std::min<std::size_t>(s.size() - at, 1 + pick(round % 2 ? 8 : 200));
            v.Feed(s.data() + at, n);
            at += n;
        }
        ASSERT_EQ(v.Finish(), expected) << "pieces, round " << round;
    }
    // Both outcomes were met often enough to mean something.
    EXPECT_GT(valid, 1000);
    EXPECT_GT(invalid, 1000);
}
