// The count of matches shown after a search: the same matches a search finds, one after the
// other through the text.

#include "editor/match_count.h"
#include "editor/search.h"
#include "editor_test_util.h"
#include "store/para_list.h"

using namespace vantel;
using namespace vantel::test;

TEST_F(EditorFixture, CountMatchesTakesWhatTheSearchWouldFind) {
    struct Case {
        std::vector<std::string> Paras;
        const char* Find;
        bool MatchCase, WholeWord;
        std::int32_t Want;
    };
    const Case cases[] = {
        {{"one two one", "", "one"}, "one", true, false, 3},
        {{"One ONE one"}, "one", false, false, 3},
        {{"One ONE one"}, "one", true, false, 1},
        {{"aaaa"}, "aa", true, false, 2}, // no overlapping matches
        {{"cat concat cat,cat"}, "cat", true, true, 3},
        {{"cat concat"}, "cat", true, false, 2},
        {{"a line", "no break across", "paragraphs"}, "linen", true, false, 0},
        {{"text"}, "", true, false, 0},
        {{""}, "x", true, false, 0},
    };
    for (const Case& c : cases) {
        Load(c.Paras);
        EXPECT_EQ(
            CountMatches(Editor.Paras(), c.Find, c.MatchCase, c.WholeWord, Editor.WordDelimiters()),
            c.Want)
            << c.Paras.front() << " / " << c.Find;
    }
    // Each match counted is one Search, started from the top, steps to.
    Load({"ab ab", "xab", "ab"});
    std::int32_t steps = 0;
    Editor.SetCaretPosition(1, 1);
    while (Editor.Search("ab", soMatchCase) && steps < 10)
        ++steps;
    EXPECT_EQ(steps, CountMatches(Editor.Paras(), "ab", true, false, Editor.WordDelimiters()));
}

// In a UTF-8 text the count folds and bounds words by characters, as the search does, and
// takes no match that begins or ends inside a character.
TEST_F(EditorFixture, CountMatchesInUtf8FoldsCharacters) {
    struct Case {
        const char* Para;
        const char* Find;
        bool MatchCase, WholeWord;
        std::int32_t Want;
    };
    const Case cases[] = {
        {"\xC3\x89T\xC3\x89 \xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9", false, false, 2}, // ÉTÉ été
        {"\xC3\x89T\xC3\x89 \xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9", true, false, 1},
        {"\xC3\xA9t\xC3\xA9s \xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9", false, true, 1}, // étés été
        {"\xC3\xA9t\xC3\xA9\xC3\xA9 \xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9", false, true, 1},
        {"e\xCC\x81 e", "e", true, false, 1},       // not the e of an e with a combining accent
        {"\xE2\x84\xAA k K", "k", false, false, 3}, // the Kelvin sign is a k of three bytes
        {"\xE2\x84\xAA k K", "\xE2\x84\xAA", false, false, 3},
        {"Me\xC5\xBF\xC5\xBF"
         "e messe",
         "MESSE", false, true, 2}, // long s
    };
    for (const Case& c : cases) {
        Load({c.Para});
        Editor.SetEncoding(kUtf8);
        EXPECT_EQ(CountMatches(Editor.Paras(), c.Find, c.MatchCase, c.WholeWord,
                               Editor.WordDelimiters(), Editor.Encoding()),
                  c.Want)
            << c.Para << " / " << c.Find;
        const std::uint8_t options = static_cast<std::uint8_t>((c.MatchCase ? soMatchCase : 0) |
                                                               (c.WholeWord ? soWholeWord : 0));
        std::int32_t steps = 0;
        Editor.SetCaretPosition(1, 1);
        while (Editor.Search(c.Find, options) && steps < 10)
            ++steps;
        EXPECT_EQ(steps, c.Want) << "search: " << c.Para << " / " << c.Find;
    }
}
