#include "editor/charset.h"
#include "editor/search.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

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
