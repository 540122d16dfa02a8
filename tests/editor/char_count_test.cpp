/*
 * Checks the count of characters in UTF-8 text, first for single strings and then for a list that
 * grows while it loads. Surplus is bytes minus characters, and a byte that forms no valid
 * character counts as one by itself.
 */
#include "editor/char_count.h"

#include "store/para_list.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

using namespace vantel;

TEST(CharCount, SurplusIsTheBytesBeyondEachCharactersFirst) {
    struct Case {
        const char* name;
        std::string text;
        std::int32_t surplus;
    } cases[] = {
        {"ascii", "plain text, longer than eight bytes", 0},
        {"two-byte letter", "caf\xC3\xA9", 1},
        {"ideograph", "\xE6\x9D\xB1\xE4\xBA\xAC", 4},
        {"emoji", "\xF0\x9F\x98\x80!", 3},
        {"letter and combining mark", "e\xCC\x81", 1},
        {"invalid byte", "\xE9t\xE9", 0},
        {"cut sequence", "\xE2\x84 x", 0},
        {"lone continuation", "\x80\xBF", 0},
        {"overlong", "\xC0\x80", 0},
        {"surrogate", "\xED\xA0\x80", 0},
        {"after eight ascii bytes", "abcdefgh\xC3\xA9", 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Utf8Surplus(c.text.data(), c.text.size()), c.surplus) << c.name;
}

// A background load adds paragraphs before the last one; the count takes each once, and after
// the load goes on from there.
TEST(CharCount, FollowsABackgroundLoad) {
    auto List = std::make_shared<TParaList>(nullptr, 0, false);
    TCharCount Count;
    // A failed ASSERT leaves the lambda but not the test, which then goes on to the counts.
    const auto Add = [&](const char* S) {
        ASSERT_EQ(List->AppendPara(S, static_cast<std::uint16_t>(std::strlen(S)), false), 0);
    };
    List->SetLoading(true);
    Add("\xC3\xA9t\xC3\xA9");
    // Three characters in five bytes, plus two for the line break before the last, empty
    // paragraph.
    EXPECT_EQ(Count.Count(List, 1), 3 + 2);
    Add("\xE6\x9D\xB1");
    Add("x");
    // Each further paragraph adds one character and its break: 5 + 3 + 3 = 11.
    EXPECT_EQ(Count.Count(List, 1), 3 + 2 + 1 + 2 + 1 + 2);
    List->SetLoading(false);
    EXPECT_EQ(Count.Count(List, 2), 3 + 2 + 1 + 2 + 1 + 2);
    // Another text in its place is counted afresh.
    auto Other = std::make_shared<TParaList>(nullptr, 0, false);
    EXPECT_EQ(Count.Count(Other, 1), 0);
}
