#include "editor/charset.h"
#include "editor/search.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using namespace vantel;

namespace {

// The plain definition of a match, to hold the skip-table matcher against.
int NaiveFind(const std::string& text, int from, int n, const std::string& pat, bool matchCase) {
    const int L = static_cast<int>(pat.size());
    auto fold = [&](char c) {
        auto b = static_cast<std::uint8_t>(c);
        return matchCase ? b : UpperCase(b);
    };
    for (int i = 0; i + L <= n; ++i) {
        int k = 0;
        while (k < L && fold(text[from + i + k]) == fold(pat[k]))
            ++k;
        if (k == L)
            return i;
    }
    return -1;
}

int NaiveFindLast(const std::string& text, int n, const std::string& pat, bool matchCase) {
    int last = -1;
    for (int i = 0;; ++i) {
        int f = NaiveFind(text, i, n - i, pat, matchCase);
        if (f < 0)
            return last;
        last = i + f;
        i = last;
    }
}

} // namespace

TEST(SearchPattern, SkipTableFollowsTheLastOccurrenceBeforeTheFinalCharacter) {
    TSearchPattern p("abcab", true);
    EXPECT_EQ(p.SkipOf('a'), 1); // positions 0 and 3: the later one wins
    EXPECT_EQ(p.SkipOf('b'), 3); // position 1 only: the final b does not count
    EXPECT_EQ(p.SkipOf('c'), 2);
    EXPECT_EQ(p.SkipOf('z'), 5);
}

TEST(SearchPattern, IsCutAt255AndFoldedWhenCaseIsIgnored) {
    TSearchPattern longOne(std::string(300, 'x'), true);
    EXPECT_EQ(longOne.Length(), 255);
    TSearchPattern folded("caf\xE9!", false);
    EXPECT_EQ(folded.Text(), "CAF\xC9!");
    EXPECT_EQ(TSearchPattern("", true).Find("abc", 3), -1);
}

TEST(SearchPattern, Table) {
    struct Case {
        const char* text;
        const char* pat;
        bool matchCase;
        int first, last;
    } cases[] = {
        {"the other there", "the", true, 0, 10},
        {"The other", "the", true, 5, 5},
        {"The other", "the", false, 0, 5},
        {"aaaa", "aa", true, 0, 2}, // overlapping: the last match starts at 2
        {"abc", "abcd", true, -1, -1},
        {"", "a", true, -1, -1},
        {"xyz", "z", true, 2, 2},
        {"xyZ", "z", false, 2, 2},
        {"caf\xE9 CAF\xC9", "caf\xC9", false, 0, 5},
        {"caf\xE9 CAF\xC9", "caf\xC9", true, -1, -1},
        {"na\xEFve", "NA\xCF", false, 0, 0},
    };
    for (const auto& c : cases) {
        TSearchPattern p(c.pat, c.matchCase);
        const int n = static_cast<int>(std::string(c.text).size());
        EXPECT_EQ(p.Find(c.text, n), c.first) << c.text << " / " << c.pat;
        EXPECT_EQ(p.FindLast(c.text, n), c.last) << c.text << " / " << c.pat;
    }
}

TEST(SearchPattern, RegionBoundsAreRespected) {
    // A match that would run past the region's end is not a match, even though the bytes are
    // there in memory.
    const std::string text = "xxabxx";
    TSearchPattern p("ab", true);
    EXPECT_EQ(p.Find(text.data(), 3), -1);
    EXPECT_EQ(p.Find(text.data(), 4), 2);
    EXPECT_EQ(p.Find(text.data(), -5), -1);
    EXPECT_EQ(p.FindLast(text.data(), 3), -1);
}

TEST(SearchPattern, AgreesWithTheNaiveSearchOnRandomTexts) {
    std::mt19937 rng(20261222);
    // A small alphabet with letters of both cases and accented ones, so that matches, near
    // matches and folding all happen often.
    const std::string alphabet = "abAB \xE9\xC9\xFF\x9F";
    auto pick = [&](int len) {
        std::string s;
        for (int i = 0; i < len; ++i)
            s += alphabet[rng() % alphabet.size()];
        return s;
    };
    for (int round = 0; round < 4000; ++round) {
        const std::string text = pick(static_cast<int>(rng() % 100));
        const std::string pat = pick(1 + static_cast<int>(rng() % 5));
        const bool matchCase = rng() % 2;
        const int n = static_cast<int>(text.size());
        TSearchPattern p(pat, matchCase);
        ASSERT_EQ(p.Find(text.data(), n), NaiveFind(text, 0, n, pat, matchCase))
            << text << " / " << pat << " " << matchCase;
        ASSERT_EQ(p.FindLast(text.data(), n), NaiveFindLast(text, n, pat, matchCase))
            << text << " / " << pat << " " << matchCase;
    }
}

// UTF-8 ignoring case: the plain definition over folded characters, whatever their bytes.
TEST(SearchPattern, Utf8AgreesWithTheNaiveSearchByCharacters) {
    std::mt19937 rng(20261224);
    // Case pairs of one length and of different lengths (k and the Kelvin sign, s and the long
    // s, i and the capital I with dot and the dotless i, omega and the ohm sign), and others.
    const std::vector<std::string> alphabet = {
        "k",        "K", "\xE2\x84\xAA", "s",           "S",        "\xC5\xBF", "i",
        "I",        "m", "\xC4\xB0",     "\xC4\xB1",    "\xCF\x89", "\xCE\xA9", "\xE2\x84\xA6",
        "\xC3\xA9", " ", "\xC3\x89",     "\xE6\x9D\xB1"};
    const auto pick = [&](int Len, std::vector<std::size_t>* Starts) {
        std::string s;
        for (int i = 0; i < Len; ++i) {
            if (Starts)
                Starts->push_back(s.size());
            s += alphabet[rng() % alphabet.size()];
        }
        return s;
    };
    const auto folded = [](std::string_view S, std::size_t At) {
        return kUtf8.FoldCase(kUtf8.Decode(S, At).Code);
    };
    for (int round = 0; round < 4000; ++round) {
        std::vector<std::size_t> starts;
        const std::string text = pick(static_cast<int>(rng() % 40), &starts);
        const std::string pat = pick(1 + static_cast<int>(rng() % 4), nullptr);
        std::vector<char32_t> want;
        for (std::size_t p = 0; p < pat.size(); p += kUtf8.Decode(pat, p).Length)
            want.push_back(folded(pat, p));
        // Every match, with its length, left to right.
        std::vector<std::pair<int, int>> matches;
        for (std::size_t i = 0; i < starts.size(); ++i) {
            std::size_t k = 0, p = starts[i];
            while (k < want.size() && p < text.size() && folded(text, p) == want[k]) {
                p += kUtf8.Decode(text, p).Length;
                ++k;
            }
            if (k == want.size())
                matches.emplace_back(static_cast<int>(starts[i]), static_cast<int>(p - starts[i]));
        }
        const TSearchPattern p(pat, false, kUtf8);
        const int n = static_cast<int>(text.size());
        const int first = p.Find(text.data(), n);
        ASSERT_EQ(first, matches.empty() ? -1 : matches.front().first) << text << " / " << pat;
        ASSERT_EQ(p.FindLast(text.data(), n), matches.empty() ? -1 : matches.back().first)
            << text << " / " << pat;
        if (first >= 0) {
            ASSERT_EQ(p.MatchLength(text.data() + first, n - first), matches.front().second)
                << text << " / " << pat;
        }
        for (const auto& m : matches)
            ASSERT_LE(p.MinMatchLength(), m.second);
    }
}

// Beyond the first two planes no character has case, as the search's table of case classes
// takes for granted.
TEST(SearchPattern, NoCaseBeyondTheFirstTwoPlanes) {
    for (char32_t c = kCasedPlanesEnd; c < 0x110000; ++c)
        ASSERT_EQ(kUtf8.FoldCase(c), c) << std::hex << unsigned(c);
}

// Every character beyond ASCII that folds onto an ASCII letter is found by that letter.
TEST(SearchPattern, Utf8AsciiLettersFindTheirLongerForms) {
    for (char32_t c = 0x80; c < 0x110000; ++c) {
        if ((c >= 0xD800 && c < 0xE000) || kUtf8.FoldCase(c) >= 0x80)
            continue;
        std::string text = "x";
        ASSERT_TRUE(kUtf8.AppendChar(c, text));
        const TSearchPattern p(std::string(1, static_cast<char>(kUtf8.FoldCase(c))), false, kUtf8);
        EXPECT_EQ(p.Find(text.data(), static_cast<int>(text.size())), 1) << std::hex << unsigned(c);
    }
}

TEST(WholeWord, DelimitersOrParagraphEndsOnBothSides) {
    const std::string_view delims = " ,.\t";
    struct Case {
        const char* text;
        int offset, len;
        bool whole;
    } cases[] = {
        {"the", 0, 3, true},      {"other", 2, 3, false}, {"there", 0, 3, false},
        {"bathe", 2, 3, false},   {"the,", 0, 3, true},   {"a the", 2, 3, true},
        {"a\tthe.b", 2, 3, true}, {"xthe ", 1, 3, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsWholeWord(c.text, c.offset, c.len, delims), c.whole) << c.text;
}

TEST(TextMatches, FoldsTheWholeCharacterSetWithoutMatchCase) {
    EXPECT_TRUE(TextMatches("The", "tHE", false));
    EXPECT_FALSE(TextMatches("The", "tHE", true));
    EXPECT_TRUE(TextMatches("\xE9t\xE9", "\xC9T\xC9", false));
    EXPECT_FALSE(TextMatches("ab", "abc", false));
    EXPECT_FALSE(TextMatches("a-b", "a_b", false));
}
