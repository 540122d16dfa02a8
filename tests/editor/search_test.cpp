// Search and replace in the editor: the option byte, the range rules, whole words, the highlighted
// block, Replace and Replace All with their counts and refusals.

#include "editor/search.h"
#include "editor_test_util.h"

#include <optional>

using namespace vantel;
using namespace vantel::test;

namespace {

// Paragraph and position numbers both start at 1, and a block's end is the position just after its
// last character: "the" in "xx the" runs from {1, 4} to {1, 7}.
class SearchFixture : public EditorFixture {
protected:
    // Stays empty unless a test calls CatchErrors first. Until then a refused change leaves
    // Replace as an exception.
    std::vector<std::uint16_t> Errors;

    // With a handler set, a refusal no longer throws: Replace returns the error code in place of a
    // count. The handler gets the code by reference but only records it, so the returned code is
    // the recorded one.
    void CatchErrors() {
        Editor.OnError = [this](TVanCustomEditor&, std::uint16_t& Code) { Errors.push_back(Code); };
    }
    // The start comes first whichever end the caret stands at, so a test can compare blocks
    // without regard to the caret.
    std::pair<TParaPos, TParaPos> Block() const { return {Editor.HB, Editor.HE}; }
    // Under word wrap a paragraph spans several lines, so the column alone is not a position in
    // it; the start of the caret's line has to be added. The sum is an int, which the braces would
    // not narrow without the cast.
    TParaPos CaretPP() const {
        return {Editor.CaretPara,
                static_cast<std::int16_t>(Editor.CaretLineStart + Editor.CaretCol)};
    }
};

struct TSelect {
    TParaPos B, E;
    bool CaretAtEnd;
};

// One search with its starting state. An empty pair of braces in a row leaves Selection or Match
// unset: no block to begin with, or no match expected.
struct TSearchCase {
    const char* Name;
    std::vector<std::string> Paras;
    // A caret position lies between characters. In "the", {1, 1} is before the t and {1, 4} after
    // the e, which is why a backward search from {1, 4} finds the word and one from {1, 3} does
    // not.
    TParaPos Caret;
    // When set, the block also decides where the caret starts, and Caret no longer matters.
    std::optional<TSelect> Selection;
    const char* Find;
    std::uint8_t Options;
    // The highlighted match, or none (nothing found).
    std::optional<std::pair<TParaPos, TParaPos>> Match;
};

} // namespace

TEST_F(SearchFixture, Table) {
    // These have to be constants: B | W is an int, and only a constant expression may narrow to
    // the one-byte Options inside the braces of a row.
    const std::uint8_t B = soBackward, C = soMatchCase, W = soWholeWord, S = soInSelection,
                       A = soEntire;
    // Two rows need tracing. In "a a ab" the nearest "a a" behind the caret starts at 3 but runs
    // into the b, so the whole-word search must step back to the overlapping one at 1. In "the
    // the" the block from 2 to 7 cuts the first match at its start and the second, which ends at
    // 8, at its end, so neither counts.
    const TSearchCase cases[] = {
        {"forward finds a match that starts at the caret",
         {"xx the"},
         {1, 4},
         {},
         "the",
         0,
         {{{1, 4}, {1, 7}}}},
        {"forward does not look behind the caret", {"the x"}, {1, 2}, {}, "the", 0, {}},
        {"backward skips a match that ends after the caret", {"the"}, {1, 3}, {}, "the", B, {}},
        {"backward finds a match that ends at the caret",
         {"the"},
         {1, 4},
         {},
         "the",
         B,
         {{{1, 1}, {1, 4}}}},
        {"backward takes the nearest match",
         {"the the x"},
         {1, 9},
         {},
         "the",
         B,
         {{{1, 5}, {1, 8}}}},
        {"backward crosses paragraphs",
         {"the a", "b", "c"},
         {3, 2},
         {},
         "the",
         B,
         {{{1, 1}, {1, 4}}}},
        {"forward crosses paragraphs",
         {"a", "", "b the"},
         {1, 1},
         {},
         "the",
         0,
         {{{3, 3}, {3, 6}}}},
        {"case is ignored", {"x The"}, {1, 1}, {}, "tHE", 0, {{{1, 3}, {1, 6}}}},
        {"match case", {"The THE the"}, {1, 1}, {}, "the", C, {{{1, 9}, {1, 12}}}},
        {"accented letters fold", {"caf\xE9"}, {1, 1}, {}, "CAF\xC9", 0, {{{1, 1}, {1, 5}}}},
        {"accented letters with match case", {"caf\xE9"}, {1, 1}, {}, "CAF\xC9", C, {}},
        {"whole word skips other, there and bathe",
         {"other there bathe the"},
         {1, 1},
         {},
         "the",
         W,
         {{{1, 19}, {1, 22}}}},
        {"whole word before a comma", {"bathe the, x"}, {1, 1}, {}, "the", W, {{{1, 7}, {1, 10}}}},
        {"whole word at the end of a paragraph",
         {"bathe", "xthe the"},
         {1, 1},
         {},
         "the",
         W,
         {{{2, 6}, {2, 9}}}},
        {"whole word backward", {"the bathe"}, {1, 10}, {}, "the", B | W, {{{1, 1}, {1, 4}}}},
        {"backward whole word sees an overlapping match",
         {"a a ab"},
         {1, 7},
         {},
         "a a",
         B | W,
         {{{1, 1}, {1, 4}}}},
        {"entire starts at the start", {"the", "x"}, {2, 2}, {}, "the", A, {{{1, 1}, {1, 4}}}},
        {"entire backward starts at the end",
         {"the", "the x"},
         {1, 1},
         {},
         "the",
         A | B,
         {{{2, 1}, {2, 4}}}},
        {"no match across a line end", {"th", "e"}, {1, 1}, {}, "the", A, {}},
        {"in selection forward",
         {"the the the"},
         {1, 1},
         {{{1, 5}, {1, 12}, true}},
         "the",
         S,
         {{{1, 5}, {1, 8}}}},
        {"in selection backward",
         {"the the the"},
         {1, 1},
         {{{1, 5}, {1, 12}, true}},
         "the",
         S | B,
         {{{1, 9}, {1, 12}}}},
        {"a match running out of the block is not found",
         {"the the"},
         {1, 1},
         {{{1, 2}, {1, 7}, false}},
         "the",
         S,
         {}},
        {"the block takes precedence over entire",
         {"the xx the"},
         {1, 1},
         {{{1, 2}, {1, 11}, true}},
         "the",
         S | A,
         {{{1, 8}, {1, 11}}}},
        {"in selection across paragraphs",
         {"the a", "b the", "the"},
         {1, 1},
         {{{1, 2}, {2, 6}, true}},
         "the",
         S,
         {{{2, 3}, {2, 6}}}},
        {"in selection with no block finds nothing", {"the"}, {1, 1}, {}, "the", S, {}},
        {"a longer text than any paragraph", {"ab", "abc"}, {1, 1}, {}, "abcd", A, {}},
        {"an empty document", {}, {1, 1}, {}, "x", A, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // A lambda because each row runs twice, once through Search and once through DoSearch, and
        // both must begin from the same text, caret and block.
        auto setUp = [&] {
            Load(c.Paras);
            Editor.MoveCaretToPP(c.Caret.Para, c.Caret.Pos, false);
            // The block is set after the caret move, so that the caret ends up at the end of the
            // block the row asks for.
            if (c.Selection)
                Editor.SetSelectionPP(c.Selection->B.Para, c.Selection->B.Pos, c.Selection->E.Para,
                                      c.Selection->E.Pos, c.Selection->CaretAtEnd);
        };
        setUp();
        EXPECT_EQ(Editor.Search(c.Find, c.Options), c.Match.has_value());
        // A successful Search moves the caret past its match. Without a fresh start DoSearch would
        // go on from there and find the next match or none.
        setUp();
        // Taken after the second setUp, so it is the state DoSearch starts from and must leave
        // alone when it finds nothing.
        const auto before = Block();
        // With no replacement text and no replace option DoSearch is a plain find: 0 means found,
        // since nothing was replaced, and -1 means not found.
        EXPECT_EQ(Editor.DoSearch(c.Find, std::nullopt, c.Options), c.Match ? 0 : -1);
        if (c.Match) {
            EXPECT_EQ(Block(), *c.Match);
            // Forwards the caret ends after the match, backwards before it.
            EXPECT_EQ(CaretPP(), (c.Options & soBackward) ? c.Match->first : c.Match->second);
        } else {
            EXPECT_EQ(Block(), before); // nothing found: nothing moves
        }
    }
}

// Each find starts where the last one left the caret. Forwards the caret goes to {1, 4}, {1, 8}
// and {2, 4}; the fourth search fails and leaves it there, which is where the backward walk
// begins.
TEST_F(SearchFixture, SuccessiveFindsWalkThroughTheMatchesAndNeverWrap) {
    Load({"the the", "the"});
    std::vector<TParaPos> forward;
    // The loop has no step limit: it ends only because a search stops at the end of the text
    // instead of starting over.
    while (Editor.Search("the", 0))
        forward.push_back(Editor.HB);
    EXPECT_EQ(forward, (std::vector<TParaPos>{{1, 1}, {1, 5}, {2, 1}}));
    std::vector<TParaPos> backward;
    while (Editor.Search("the", soBackward))
        backward.push_back(Editor.HB);
    // The first backward search finds the match the caret stands after.
    EXPECT_EQ(backward, (std::vector<TParaPos>{{2, 1}, {1, 5}, {1, 1}}));
}

TEST_F(SearchFixture, EmptySearchTextFindsNothingAndChangesNothing) {
    Load({"abc"});
    EXPECT_FALSE(Editor.Search("", soEntire));
    // The result is -1, as for a text that is not there, and not a count of 0.
    EXPECT_EQ(Editor.Replace("", "x", soReplaceAll | soEntire), -1);
    EXPECT_EQ(Editor.DoSearch(std::nullopt, std::nullopt, 0), -1);
    // Replace mode without a replacement text does nothing.
    EXPECT_EQ(Editor.DoSearch("a", std::nullopt, soReplaceAll | soEntire), -1);
    EXPECT_EQ(Text(), "abc");
    // A find never replaces, whatever bits it is given.
    EXPECT_TRUE(Editor.Search("b", soReplaceAll | soEntire));
    EXPECT_EQ(Text(), "abc");
}

TEST_F(SearchFixture, SearchTextIsCutAt255Characters) {
    // The paragraph goes on with x where the search text goes on with y, so a match is possible
    // only if the search text is cut after the 255 w's.
    const std::string word(255, 'w');
    Load({word + "x"});
    EXPECT_TRUE(Editor.Search(word + "yyy", soEntire)); // the tail past 255 is not looked at
    EXPECT_EQ(Block(), (std::pair<TParaPos, TParaPos>{{1, 1}, {1, 256}}));
}

// The text holds "the" at {1, 1}, {1, 9}, {2, 3} inside "bathe", and {2, 7}. The replacement
// matches the search text when case is ignored, so a run that looked again at what it had put in
// would count too many.
TEST_F(SearchFixture, ReplaceAllCountsEveryReplacement) {
    struct Case {
        const char* name;
        std::uint8_t options;
        // 0 stands for nothing found, which Replace itself reports as -1.
        std::int32_t count;
        const char* text;
    } cases[] = {
        {"all", soEntire, 4, "THE cat THE\nbaTHE THE"},
        {"whole words", soEntire | soWholeWord, 3, "THE cat THE\nbathe THE"},
        {"backward", soEntire | soBackward, 4, "THE cat THE\nbaTHE THE"},
        {"from the caret", 0, 2, "the cat the\nbaTHE THE"},
        {"backward from the caret", soBackward, 2, "THE cat THE\nbathe the"},
        {"match case", soEntire | soMatchCase, 0, "the cat the\nbathe the"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Load({"the cat the", "bathe the"});
        // The caret splits the matches two and two: forwards the run takes those of paragraph 2,
        // backwards those of paragraph 1. Rows with soEntire do not depend on it.
        Editor.MoveCaretToPP(2, 1, false);
        // The text is all lower case, so the match case row looks for capitals and must find none.
        const std::string find = (c.options & soMatchCase) ? "THE" : "the";
        EXPECT_EQ(Editor.Replace(find, "THE", c.options | soReplaceAll),
                  c.count == 0 ? -1 : c.count);
        EXPECT_EQ(Text(), c.text);
        EXPECT_FALSE(Editor.HasSelection());
    }
}

TEST_F(SearchFixture, ReplaceAllWithShorterLongerAndEmptyTexts) {
    Load({"aaaa", "aaa"});
    // The replacement contains the search text, so the run has to go on behind what it inserted: 4
    // and 3 matches give 8 and 6 letters, and the run ends.
    EXPECT_EQ(Editor.Replace("a", "aa", soReplaceAll | soEntire), 7);
    EXPECT_EQ(Text(), "aaaaaaaa\naaaaaa");
    Load({"aaaa", "aaa"});
    EXPECT_EQ(Editor.Replace("a", "", soReplaceAll | soEntire), 7);
    // Both paragraphs are now empty but still there; replacing never removes the break between
    // them.
    EXPECT_EQ(Text(), "\n");
    Load({"aaaa", "aaaaa"});
    EXPECT_EQ(Editor.Replace("aa", "b", soReplaceAll | soEntire), 4);
    // Forwards the five letters pair up from the left, at 1 and 3, and the last a is left over.
    EXPECT_EQ(Text(), "bb\nbba");
    Load({"aaaa", "aaaaa"});
    EXPECT_EQ(Editor.Replace("aa", "b", soReplaceAll | soEntire | soBackward), 4);
    // Backwards they pair up from the right, at 4 and 2, so the first a is left over. The count is
    // the same.
    EXPECT_EQ(Text(), "bb\nabb");
}

// The result counts replacements, not finds: 0 when a match was only highlighted, 1 when one was
// replaced whether or not another follows, -1 when there was nothing to do.
TEST_F(SearchFixture, ReplaceTakesTheHighlightedMatchThenHighlightsTheNext) {
    Load({"one two one two one"});
    // The first request finds.
    EXPECT_EQ(Editor.Replace("one", "1", soReplaceOne), 0);
    EXPECT_EQ(Block(), (std::pair<TParaPos, TParaPos>{{1, 1}, {1, 4}}));
    // The next ones replace the highlighted match and find the following one.
    EXPECT_EQ(Editor.Replace("one", "1", soReplaceOne), 1);
    EXPECT_EQ(Text(), "1 two one two one");
    // "1 two " takes six characters, so the next match starts at 7, two positions earlier than
    // before the replacement.
    EXPECT_EQ(Block(), (std::pair<TParaPos, TParaPos>{{1, 7}, {1, 10}}));
    EXPECT_EQ(Editor.Replace("one", "1", soReplaceOne), 1);
    EXPECT_EQ(Editor.Replace("one", "1", soReplaceOne), 1); // nothing follows: still 1
    EXPECT_EQ(Text(), "1 two 1 two 1");
    EXPECT_FALSE(Editor.HasSelection());
    EXPECT_EQ(CaretPP(), (TParaPos{1, 14})); // after the last replacement
    EXPECT_EQ(Editor.Replace("one", "1", soReplaceOne), -1);
}

TEST_F(SearchFixture, ReplaceAllCountsTheHighlightedMatch) {
    Load({"ab ab", "ab"});
    // The caret stands behind the highlighted "ab", so a search from there reaches only two
    // matches. The third in the count is the highlighted one, which is taken first.
    Editor.SetSelectionPP(1, 1, 1, 3, true);
    EXPECT_EQ(Editor.Replace("AB", "x", soReplaceAll), 3);
    EXPECT_EQ(Text(), "x x\nx");
}

TEST_F(SearchFixture, AHighlightedTextThatIsNotTheSearchTextIsLeftAlone) {
    Load({"abc abd"});
    Editor.SetSelectionPP(1, 1, 1, 4, true); // "abc"
    // The block differs from the search text in its last letter, so the call only searches on from
    // the caret and returns 0.
    EXPECT_EQ(Editor.Replace("abd", "X", soReplaceOne), 0);
    EXPECT_EQ(Text(), "abc abd");
    EXPECT_EQ(Block(), (std::pair<TParaPos, TParaPos>{{1, 5}, {1, 8}}));
}

TEST_F(SearchFixture, AnAccentedMatchFoundIgnoringCaseIsReplaced) {
    // The highlighted text is compared as the matcher compares it, so a Replace takes the
    // match its own search highlighted.
    Load({"caf\xE9 CAF\xC9"});
    EXPECT_EQ(Editor.Replace("CAF\xC9", "bar", soReplaceOne), 0);
    EXPECT_EQ(Editor.Replace("CAF\xC9", "bar", soReplaceOne), 1);
    EXPECT_EQ(Text(), "bar CAF\xC9");
    EXPECT_EQ(Block(), (std::pair<TParaPos, TParaPos>{{1, 5}, {1, 9}}));
}

TEST_F(SearchFixture, ReplaceAllInsideTheBlockKeepsTheShortenedBlock) {
    // The block must come out the same for both caret ends, and the caret must stay at the end it
    // was on.
    for (bool caretAtEnd : {true, false}) {
        SCOPED_TRACE(caretAtEnd);
        Load({"ab xab", "ab ab", "ab"});
        // From the second ab of paragraph 1 to just after the first ab of paragraph 2.
        Editor.SetSelectionPP(1, 5, 2, 3, caretAtEnd);
        EXPECT_EQ(Editor.Replace("ab", "x", soReplaceAll | soInSelection), 2);
        EXPECT_EQ(Text(), "ab xx\nx ab\nab");
        // Only a replacement in the block's last paragraph moves its end: the one in paragraph 2
        // takes it from 3 to 2, while the one in paragraph 1 shortens text before the break.
        EXPECT_EQ(Block(), (std::pair<TParaPos, TParaPos>{{1, 5}, {2, 2}}));
        EXPECT_EQ(CaretPP(), (caretAtEnd ? TParaPos{2, 2} : TParaPos{1, 5}));
    }
    // A block in one paragraph that ends right after an ab.
    Load({"zabab abz"});
    Editor.SetSelectionPP(1, 2, 1, 9, true);
    EXPECT_EQ(Editor.Replace("ab", "x", soReplaceAll | soInSelection), 3);
    EXPECT_EQ(Text(), "zxx xz");
    // All three replacements lie before the end in the same paragraph and each drops one
    // character, so the end goes from 9 to 6.
    EXPECT_EQ(Block(), (std::pair<TParaPos, TParaPos>{{1, 2}, {1, 6}}));
    EXPECT_EQ(CaretPP(), (TParaPos{1, 6}));
}

TEST_F(SearchFixture, ARefusedReplacementStopsAndIsReported) {
    // Needed before the Replace, which would otherwise throw instead of returning 268.
    CatchErrors();
    Load({"aaaa", "a"});
    Editor.SetParaLengthLimit(10);
    // Each replacement adds two characters: 6, 8, 10, then 12 is refused.
    EXPECT_EQ(Editor.Replace("a", "bbb", soReplaceAll | soEntire), 268);
    EXPECT_EQ(Errors, (std::vector<std::uint16_t>{268}));
    // The three replacements made before the refusal stay in the text, and the run ends there:
    // paragraph 2 is not reached, though its own a would have fitted.
    EXPECT_EQ(Text(), "bbbbbbbbba\na");
    EXPECT_EQ(Editor.ParaList->GetParaLength(1), 10);
    // The replacements made before the refusal are one action: one undo takes them all back.
    Editor.Undo();
    EXPECT_EQ(Text(), "aaaa\na");
    EXPECT_FALSE(Editor.CanUndo());
    // The busy state is ended on the refused path too.
    EXPECT_EQ(Host.BusyBegun, Host.BusyEnded);
}

TEST_F(SearchFixture, ARefusedReplacementRaisesWithoutAHandler) {
    Load({"ab"});
    // "ab" would become "xyzb", four characters against a limit of three.
    Editor.SetByteLimit(3);
    try {
        static_cast<void>(Editor.Replace("a", "xyz", soReplaceAll | soEntire));
        // FAIL returns from the test rather than throwing an EEditorError, so the handler below
        // cannot swallow it.
        FAIL() << "no error raised";
    } catch (const EEditorError& e) {
        EXPECT_EQ(e.Code(), 267);
        EXPECT_STREQ(e.what(), "Current operation will exceed the maximum editor text size");
    }
    EXPECT_EQ(Text(), "ab");
    // The exception passes through Replace, and the busy state still has to be ended on the way
    // out, exactly once.
    EXPECT_EQ(Host.BusyBegun, 1);
    EXPECT_EQ(Host.BusyEnded, 1);
}

TEST_F(SearchFixture, ARefusedReplacementOfTheHighlightedMatchIsReported) {
    CatchErrors();
    Load({"abc"});
    // "abc" would grow to "xyzbc", five characters against a limit of four.
    Editor.SetParaLengthLimit(4);
    Editor.SetSelectionPP(1, 1, 1, 2, true);
    EXPECT_EQ(Editor.Replace("a", "xyz", soReplaceOne), 268);
    EXPECT_EQ(Errors, (std::vector<std::uint16_t>{268}));
    // Refused before anything changed: the highlighted match is still there.
    EXPECT_EQ(Text(), "abc");
    EXPECT_TRUE(Editor.HasSelection());
}

// A search that finds nothing counts as well, and a Replace All begins and ends the busy state
// once for the whole run.
TEST_F(SearchFixture, TheHourglassShowsForEverySearch) {
    Load({"abc"});
    Editor.Search("b", 0);
    Editor.Search("zz", 0);
    EXPECT_EQ(Editor.Replace("c", "d", soReplaceAll | soEntire), 1);
    EXPECT_EQ(Host.BusyBegun, 3);
    EXPECT_EQ(Host.BusyEnded, 3);
}

TEST_F(SearchFixture, AReadOnlyTextIsSearchedButNotChanged) {
    Load({"one one"});
    Editor.SetReadOnly(true);
    // On a read-only text a replace request falls back to a find: this call stops at the first
    // match and returns 0, so the next one goes on to the second, at 5.
    EXPECT_EQ(Editor.Replace("one", "two", soReplaceAll | soEntire), 0);
    EXPECT_EQ(Text(), "one one");
    EXPECT_EQ(Editor.Replace("one", "two", soReplaceOne), 0);
    EXPECT_EQ(Text(), "one one");
    EXPECT_EQ(Block(), (std::pair<TParaPos, TParaPos>{{1, 5}, {1, 8}}));
}

// The caret is in the paragraph below the replaced text. As paragraph 1 wraps into more lines, the
// caret's line number has to grow while its paragraph position stays.
TEST_F(SearchFixture, ReplaceAllWithWordWrapKeepsTheCaretOnItsLine) {
    Load({"aa aa aa aa aa aa", "x"});
    Editor.SetWrapColumn(6);
    Editor.SetWordWrap(true);
    Editor.MoveCaretToPP(2, 2, false);
    const std::int32_t before = Editor.LineCount();
    EXPECT_EQ(Editor.Replace("aa", "bbbbb", soReplaceAll | soEntire), 6);
    EXPECT_GT(Editor.LineCount(), before);
    // The caret keeps its paragraph position, on the line that now holds it.
    EXPECT_EQ(CaretPP(), (TParaPos{2, 2}));
    // Paragraph 2 holds a single letter and so takes one line, the last of the text.
    EXPECT_EQ(Editor.CaretLine, Editor.LineCount());
    std::uint16_t start = 0;
    // LineToPara returns the paragraph of a line and sets start to where that line begins in it;
    // both must agree with what the editor keeps for its caret.
    EXPECT_EQ(Editor.ParaList->LineToPara(Editor.CaretLine, start), 2);
    EXPECT_EQ(start, Editor.CaretLineStart);
}

TEST_F(SearchFixture, ReplaceAllIsSeenByAnotherView) {
    Load({"xx the the", "the"});
    TTestEditor other;
    TFakeHost otherHost;
    otherHost.Connect(other);
    other.SetController(&Controller);
    other.CreateWnd();
    other.Attach(&Editor);
    // The two ends test different cases: the start is at the beginning of a match, the end inside
    // one.
    other.SetSelectionPP(1, 8, 2, 2, true); // from the second "the" into the last one
    EXPECT_EQ(Editor.Replace("the", "a", soReplaceAll | soEntire), 3);
    EXPECT_EQ(TextOf(other), "xx a a\na");
    // The first "the" on the line lost two characters, which moves the start from 8 to 6, still at
    // the beginning of its own replaced word.
    EXPECT_EQ(other.HB, (TParaPos{1, 6}));
    // The end was inside the replaced word and now stands just after the "a".
    EXPECT_EQ(other.HE, (TParaPos{2, 2}));
    EXPECT_EQ(other.CaretPara, 2);
    // The other view is local to this test while Editor belongs to the fixture, so the tie is
    // undone before the local goes.
    other.Detach();
}

TEST_F(SearchFixture, ReplaceAllUnderWordWrapLeavesTheOtherViewOnItsText) {
    Load({"aa bb aa bb aa bb", "cc aa dd", "aa"});
    Editor.SetWrapColumn(6);
    Editor.SetWordWrap(true);
    TTestEditor other;
    TFakeHost otherHost;
    otherHost.Connect(other);
    other.SetController(&Controller);
    other.CreateWnd();
    other.Attach(&Editor);
    // Both ends stand exactly at the start of a match, so the longer replacements must not push
    // them along: {2, 4} and {3, 1} are expected again below.
    other.SetSelectionPP(2, 4, 3, 1, false); // "aa dd" and the line end, caret at its start
    other.SetTopLine(3);
    EXPECT_EQ(Editor.Replace("aa", "xxxxxx", soReplaceAll | soEntire), 5);
    EXPECT_EQ(TextOf(other), "xxxxxx bb xxxxxx bb xxxxxx bb\ncc xxxxxx dd\nxxxxxx");
    EXPECT_EQ(other.HB, (TParaPos{2, 4}));
    EXPECT_EQ(other.HE, (TParaPos{3, 1}));
    // The caret was put at the start of the block, and the active end has to stay on that side.
    EXPECT_EQ(other.ActiveEnd, other.HB);
    // Line numbers taken again from the paragraph positions, on both views.
    for (TTestEditor* e : {&Editor, &other}) {
        // Receives the line start from each LineToPara call below and is overwritten by the next,
        // so it is checked directly after each.
        std::uint16_t start = 0;
        EXPECT_EQ(e->ParaList->LineToPara(e->CaretLine, start), e->CaretPara);
        EXPECT_EQ(start, e->CaretLineStart);
        EXPECT_EQ(e->ParaList->LineToPara(e->TopLine, start), e->TopPara);
        EXPECT_EQ(start, e->TopLineStart);
        std::int16_t col = 0;
        // The opposite way: from a paragraph position to its line, with the column set in col.
        // This catches a block whose positions are right but whose stored lines date from the old
        // wrapping.
        EXPECT_EQ(e->ParaList->ParaToLine(e->HB.Para, e->HB.Pos, col), e->HBLine);
        EXPECT_EQ(col, e->HBCol);
        EXPECT_EQ(e->ParaList->ParaToLine(e->HE.Para, e->HE.Pos, col), e->HELine);
    }
    EXPECT_EQ(other.CaretLine, other.HBLine);
    other.Detach();
}
