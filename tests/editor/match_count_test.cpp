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
