/*
 * Table-driven checks of how a TTextEncoding value reads bytes, with kUtf8 and kWindows1252 as its
 * two settings. The tests go from finding where characters and clusters begin, through their width
 * in cells, to decoding, drawing, copying, typing, word membership and case folding. Two helpers
 * walk a text from either end and return the start offsets in ascending order, so one expected
 * list serves both directions. The tests share only the encoding constants and can run in any
 * order.
 */
#include "editor/text_encoding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vantel;

namespace {

// The positions where the characters (or clusters) of Text begin, found stepping forward.
std::vector<std::size_t> Steps(const TTextEncoding& E, std::string_view Text, bool Clusters) {
    // The end of the text is not listed, so an empty text gives an empty list. The loop relies on
    // each step moving forward: a length of zero, or a NextCluster that returned p itself, would
    // never finish.
    std::vector<std::size_t> out;
    for (std::size_t p = 0; p < Text.size();) {
        out.push_back(p);
        // CharLength gives a distance and has to be added to p, while NextCluster already gives
        // the next position.
        p = Clusters ? E.NextCluster(Text, p) : p + static_cast<std::size_t>(E.CharLength(Text, p));
    }
    return out;
}

// The same, stepping backward from the end.
std::vector<std::size_t> BackSteps(const TTextEncoding& E, std::string_view Text, bool Clusters) {
    // p begins one past the last byte, so the first step back yields the start of the last
    // character or cluster. Each result has to be smaller than p for the loop to end.
    std::vector<std::size_t> out;
    for (std::size_t p = Text.size(); p > 0;) {
        p = Clusters ? E.PrevCluster(Text, p) : E.PrevCharStart(Text, p);
        // Inserting at the front turns the descending walk into an ascending list, which can be
        // compared directly with what Steps returns.
        out.insert(out.begin(), p);
    }
    return out;
}

} // namespace

TEST(TextEncoding, CharactersAndClustersOfUtf8) {
    // Some literals below are split in two because a hex escape takes in every hex digit that
    // follows: "\x80b" would be one escape, not a byte and the letter b.
    struct Case {
        const char* name;
        std::string text;
        // A byte that belongs to no valid sequence is a character of length one. E6 9D before "a"
        // lacks its third byte, so the characters start at 0, 1 and 2.
        std::vector<std::size_t> chars;
        // Cluster starts are a subset of the character starts. Four regional indicators of 4 bytes
        // start at 0, 4, 8 and 12, and pairing them leaves 0 and 8. The joined emoji takes 4 + 3 +
        // 4 bytes, so "!" starts at 11. A mark does not attach to an invalid byte or to a tab, and
        // forms its own cluster there.
        std::vector<std::size_t> clusters;
    } cases[] = {
        {"ascii", "ab", {0, 1}, {0, 1}},
        {"2-3-4 byte", "\xC3\xA9\xE6\x9D\xB1\xF0\x9F\x98\x80", {0, 2, 5}, {0, 2, 5}},
        {"e + combining acute", "e\xCC\x81x", {0, 1, 3}, {0, 3}},
        {"two combining marks", "a\xCC\x81\xCC\xA3", {0, 1, 3}, {0}},
        {"lone continuation",
         "a\x80"
         "b",
         {0, 1, 2},
         {0, 1, 2}},
        {"truncated sequence",
         "\xE6\x9D"
         "a",
         {0, 1, 2},
         {0, 1, 2}},
        {"overlong and surrogate", "\xC0\xAF\xED\xA0\x80", {0, 1, 2, 3, 4}, {0, 1, 2, 3, 4}},
        {"invalid then mark", "\xFF\xCC\x81", {0, 1}, {0, 1}},
        {"flags pair up",
         "\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA",
         {0, 4, 8, 12},
         {0, 8}},
        {"emoji zwj sequence",
         "\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x92\xBB!",
         {0, 4, 7, 11},
         {0, 11}},
        {"tab and newline stand alone", "a\t\xCC\x81\n", {0, 1, 2, 4}, {0, 1, 2, 4}},
        {"hangul jamo", "\xE1\x84\x80\xE1\x85\xA1\xE1\x86\xA8", {0, 3, 6}, {0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Steps(kUtf8, c.text, false), c.chars);
        EXPECT_EQ(BackSteps(kUtf8, c.text, false), c.chars);
        EXPECT_EQ(Steps(kUtf8, c.text, true), c.clusters);
        // Stepping back is the harder direction: where a flag begins depends on how many regional
        // indicators stand before it, not just on the neighbouring character.
        EXPECT_EQ(BackSteps(kUtf8, c.text, true), c.clusters);
        // p runs up to and including the size, because the end of the text counts as a character
        // start and a cluster start although no byte is there.
        for (std::size_t p = 0; p <= c.text.size(); ++p) {
            const bool isChar =
                p == c.text.size() || std::find(c.chars.begin(), c.chars.end(), p) != c.chars.end();
            const bool isCluster =
                p == c.text.size() ||
                std::find(c.clusters.begin(), c.clusters.end(), p) != c.clusters.end();
            EXPECT_EQ(kUtf8.IsCharStart(c.text, p), isChar) << p;
            EXPECT_EQ(kUtf8.IsClusterStart(c.text, p), isCluster) << p;
            if (p < c.text.size()) {
                // The cluster that holds each byte is the last one that starts at or before it.
                std::size_t holder = 0;
                // The starts are ascending, so the last one not beyond p wins. In the flags row p
                // = 5 gives 0 and p = 9 gives 8.
                for (std::size_t q : c.clusters)
                    if (q <= p)
                        holder = q;
                EXPECT_EQ(kUtf8.ClusterStartAt(c.text, p), holder) << p;
            }
        }
    }
}

TEST(TextEncoding, Windows1252IsOneBytePerCharacterAndCell) {
    // The same bytes would form a marked letter and an ideograph in UTF-8. Here they must stay
    // eight separate characters, 81 and 9D included, although Windows-1252 assigns those two no
    // character.
    const std::string text = "e\xCC\x81\xE6\x9D\xB1\x80\t";
    std::vector<std::size_t> each(text.size());
    for (std::size_t i = 0; i < each.size(); ++i)
        each[i] = i;
    EXPECT_EQ(Steps(kWindows1252, text, false), each);
    EXPECT_EQ(Steps(kWindows1252, text, true), each);
    EXPECT_EQ(BackSteps(kWindows1252, text, true), each);
    for (std::size_t i = 0; i < text.size(); ++i)
        EXPECT_EQ(kWindows1252.ClusterCells(text, i, i + 1), 1);
    // A default-constructed encoding is Windows-1252, so code that wants UTF-8 has to ask for it.
    EXPECT_EQ(TTextEncoding(), kWindows1252);
}

TEST(TextEncoding, Cells) {
    struct Case {
        const char* name;
        // Each string is exactly one cluster, which the NextCluster check below depends on. The
        // selector EF B8 8F widens a heart from 1 cell to 2 only when it directly follows the
        // base: with a mark in between the width stays 1, and a plain letter is not widened at
        // all.
        std::string cluster;
        int cells;
    } cases[] = {
        {"ascii", "a", 1},
        {"latin", "\xC3\xA9", 1},
        {"letter with mark", "e\xCC\x81", 1},
        {"cjk ideograph", "\xE6\x9D\xB1", 2},
        {"fullwidth A", "\xEF\xBC\xA1", 2},
        {"wide emoji", "\xF0\x9F\x98\x80", 2},
        {"hangul syllable", "\xEA\xB0\x80", 2},
        {"lone combining mark", "\xCC\x81", 1},
        {"invalid byte", "\xE9", 1},
        {"control", "\x01", 1},
        {"heart as text", "\xE2\x9D\xA4", 1},
        {"heart as emoji", "\xE2\x9D\xA4\xEF\xB8\x8F", 2},
        {"smiley as emoji", "\xE2\x98\xBA\xEF\xB8\x8F", 2},
        {"keycap one", "1\xEF\xB8\x8F\xE2\x83\xA3", 2},
        {"keycap hash", "#\xEF\xB8\x8F\xE2\x83\xA3", 2},
        {"wide emoji with selector", "\xF0\x9F\x98\x80\xEF\xB8\x8F", 2},
        {"letter with selector", "a\xEF\xB8\x8F", 1},
        {"selector not right after the base", "\xE2\x9D\xA4\xCC\x81\xEF\xB8\x8F", 1},
        {"flag (two regional indicators)", "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA", 2},
        {"lone regional indicator", "\xF0\x9F\x87\xA9", 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(kUtf8.ClusterCells(c.cluster, 0, c.cluster.size()), c.cells) << c.name;
        // NextCluster reports the width through its third argument and must agree with
        // ClusterCells. Starting from 0 exposes a call that leaves it unset, since no expected
        // width is 0.
        int cells = 0;
        EXPECT_EQ(kUtf8.NextCluster(c.cluster, 0, cells), c.cluster.size()) << c.name;
        EXPECT_EQ(cells, c.cells) << c.name;
    }

    // A single code can have width 0, unlike a cluster: U+0301 counts 0 here, yet standing alone
    // as a cluster it takes 1 cell above. Windows-1252 answers 1 even for codes it cannot hold,
    // such as 0x6771.
    struct CodeCase {
        char32_t code;
        int cells;
    } codes[] = {{'a', 1}, {0xE9, 1}, {0x301, 0}, {0x200B, 0}, {0x6771, 2}, {0x1F600, 2}};
    for (auto c : codes) {
        EXPECT_EQ(kUtf8.CodeCells(c.code), c.cells) << std::hex << static_cast<unsigned>(c.code);
        EXPECT_EQ(kWindows1252.CodeCells(c.code), 1);
    }
}

TEST(TextEncoding, WhatIsDrawnAndCopied) {
    struct Case {
        TTextEncoding enc;
        std::string bytes;
        // A control character is drawn as its visible picture, 0x2400 + 0x01 = 0x2401, but copied
        // as itself. An invalid UTF-8 byte is drawn as U+FFFD and copied as 0xDC00 plus the byte,
        // so E9 becomes 0xDCE9. Valid UTF-8 never decodes to that range, so the raw byte can be
        // recovered from it.
        char32_t display;
        char32_t text;
    } cases[] = {
        {kUtf8, "\xC3\xA9", 0xE9, 0xE9},        {kUtf8, "\xF0\x9F\x98\x80", 0x1F600, 0x1F600},
        {kUtf8, "\x01", 0x2401, 0x01},          {kUtf8, "\x7F", 0x2421, 0x7F},
        {kUtf8, "\xE9", 0xFFFD, 0xDCE9},        {kWindows1252, "\xE9", 0xE9, 0xE9},
        {kWindows1252, "\x80", 0x20AC, 0x20AC}, {kWindows1252, "\x01", 0x2401, 0x01},
    };
    for (const auto& c : cases) {
        const TCharUnit u = c.enc.Decode(c.bytes, 0);
        EXPECT_EQ(u.Length, c.bytes.size());
        EXPECT_EQ(c.enc.DisplayCode(u), c.display)
            << c.enc.Name() << " " << std::hex << static_cast<unsigned>(u.Code);
        EXPECT_EQ(c.enc.TextCode(u), c.text);
        // Whatever is copied comes back as the same bytes.
        std::string back;
        // AppendText has to take 0xDCE9 back as the byte E9, whereas AppendChar refuses the same
        // code in the next test.
        EXPECT_TRUE(c.enc.AppendText(c.enc.TextCode(u), back));
        EXPECT_EQ(back, c.bytes);
    }
}

TEST(TextEncoding, BytesForTypedCharacters) {
    struct Case {
        TTextEncoding enc;
        char32_t code;
        bool accepted;
        std::string bytes;
    } cases[] = {
        {kUtf8, 'a', true, "a"},
        {kUtf8, 0xE9, true, "\xC3\xA9"},
        {kUtf8, 0x20AC, true, "\xE2\x82\xAC"},
        {kUtf8, 0x1F600, true, "\xF0\x9F\x98\x80"},
        {kUtf8, 0xD800, false, ""},
        {kUtf8, 0xDCE9, false, ""}, // only text from the clipboard carries raw bytes
        {kUtf8, 0x110000, false, ""},
        {kWindows1252, 0xE9, true, "\xE9"},
        {kWindows1252, 0x20AC, true, "\x80"},
        {kWindows1252, 0x6771, false, ""},
        {kWindows1252, 0x1F600, false, ""},
    };
    for (const auto& c : cases) {
        // A fresh string for each row shows that a refused code appends nothing. Refused are
        // surrogates, codes above 0x10FFFF and, in Windows-1252, characters without a byte of
        // their own.
        std::string out;
        EXPECT_EQ(c.enc.AppendChar(c.code, out), c.accepted)
            << c.enc.Name() << " " << std::hex << static_cast<unsigned>(c.code);
        EXPECT_EQ(out, c.bytes);
    }
}

TEST(TextEncoding, WordCharacters) {
    // The delimiters are all ASCII. The em dash, the no-break space and the guillemet are not
    // among them and still end a word in UTF-8, so the kind of character counts there as well as
    // this list.
    const std::string_view delims = " \t.,;'()";
    struct Case {
        TTextEncoding enc;
        std::string bytes;
        bool word;
    } cases[] = {
        {kUtf8, "a", true},
        {kUtf8, "_", true},
        {kUtf8, ".", false},
        {kUtf8, "\xC3\xA9", true},      // é
        {kUtf8, "\xD0\x96", true},      // Cyrillic Zhe
        {kUtf8, "\xE6\x9D\xB1", true},  // CJK
        {kUtf8, "\xD9\xA3", true},      // Arabic-Indic digit three
        {kUtf8, "\xCC\x81", true},      // combining mark
        {kUtf8, "\xE2\x80\x94", false}, // em dash
        {kUtf8, "\xC2\xA0", false},     // no-break space
        {kUtf8, "\xE3\x80\x82", false}, // ideographic full stop
        {kUtf8, "\xC2\xAB", false},     // guillemet
        {kWindows1252, "\xE9", true},
        {kWindows1252, "\x97", true}, // 1252 decides by the delimiter bytes alone
        {kWindows1252, ".", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.enc.IsWordChar(c.enc.Decode(c.bytes, 0), delims), c.word)
            << c.enc.Name() << " " << c.bytes;
}

TEST(TextEncoding, CaseFolding) {
    struct Case {
        TTextEncoding enc;
        // Only equality of the two folded values is checked, not which case folding picks. For
        // Windows-1252 the codes are byte values: 0x9F is the capital of 0xFF there, though its
        // Unicode code is U+0178. The long s matches "s" although they take 2 bytes and 1 in
        // UTF-8, so equal text can differ in length.
        char32_t a, b;
        bool same;
    } cases[] = {
        {kUtf8, 'A', 'a', true},          {kUtf8, 0xC9, 0xE9, true}, // É é
        {kUtf8, 0x394, 0x3B4, true},                                 // Δ δ
        {kUtf8, 0x3A3, 0x3C2, true},                                 // Σ ς
        {kUtf8, 0x416, 0x436, true},                                 // Ж ж
        {kUtf8, 0x17F, 's', true},                                   // long s
        {kUtf8, 0xE9, 'e', false},        {kUtf8, 0x6771, 0x6771, true},
        {kWindows1252, 0xE9, 0xC9, true}, {kWindows1252, 0xFF, 0x9F, true},
        {kWindows1252, 'a', 'A', true},   {kWindows1252, 0xE9, 'e', false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.enc.FoldCase(c.a) == c.enc.FoldCase(c.b), c.same)
            << c.enc.Name() << " " << std::hex << static_cast<unsigned>(c.a) << " "
            << static_cast<unsigned>(c.b);
}
