// Paragraph operations: each case runs one operation on a small text, checks the result, then
// checks that one undo gives back the text exactly (unmodified) and one redo the result again.

#include "list_fixture.h"

#include "store/block_pool.h"
#include "store/van_exception.h"

#include <functional>

using namespace vantel;
using namespace vantel::testing;

namespace {

using Texts = std::vector<std::string>;

// Code is the expected result of Op. A case whose After equals its Before covers a refusal or an
// operation with nothing to do, and for it the test stops before undo and redo.
struct OpCase {
    const char* Name;
    Texts Before;
    // Runs after the list has been filled, so a case can lower a limit here without the limit
    // getting in the way of its own starting text.
    std::function<std::uint16_t(TParaList&)> Op;
    Texts After;
    std::uint16_t Code = 0;
};

// Indent comes in by value but goes to SplitPara by reference, so after the call the local copy
// holds the indent really given to the new paragraph, counted in characters. Asking for 10 columns
// with tab size 8 under a line starting with blanks gives a tab and two blanks, hence 3.
std::uint16_t Split(TParaList& L, std::int32_t Para, std::int16_t Pos, std::int16_t Indent,
                    std::uint8_t TabSize, bool Trim, std::int16_t ExpectIndent) {
    const std::uint16_t Code = L.SplitPara(nullptr, Para, Pos, TabSize, Indent, Trim);
    EXPECT_EQ(Indent, ExpectIndent);
    return Code;
}

// Para and Pos are local copies that InsertText moves to the place just after the inserted text:
// "x\r\ny" put before the b of "ab" ends at paragraph 2, position 2. The cases also fix when
// blanks before a line break go: they are trimmed when text stands on both sides of the insertion
// point, and kept when it is the start or the end of the paragraph.
std::uint16_t Insert(TParaList& L, std::int32_t Para, std::int16_t Pos, const char* S,
                     std::int32_t ExpectPara, std::int16_t ExpectPos) {
    const std::uint16_t Code = L.InsertText(nullptr, Para, Pos, S);
    EXPECT_EQ(Para, ExpectPara);
    EXPECT_EQ(Pos, ExpectPos);
    return Code;
}

class ParaOp : public ::testing::TestWithParam<OpCase> {};

} // namespace

TEST_P(ParaOp, ResultThenOneUndoThenOneRedo) {
    const OpCase& C = GetParam();
    TParaList L(nullptr, 8192, false);
    Fill(L, C.Before);
    EXPECT_EQ(C.Op(L), C.Code);
    EXPECT_EQ(ParaTexts(L), C.After);
    EXPECT_TRUE(ListIsConsistent(L));
    // An operation made of several steps groups them for undo. A group left open would swallow
    // whatever is edited next.
    EXPECT_FALSE(L.UndoBuffer->InGroup());
    EXPECT_TRUE(L.NotifyViews);
    // With the text unchanged there is no action to take back, so the undo and redo checks would
    // have nothing to work on.
    if (C.Before == C.After)
        return;
    std::int32_t Para;
    std::int16_t Pos;
    L.Undo(nullptr, Para, Pos);
    EXPECT_EQ(ParaTexts(L), C.Before);
    // One undo must empty the buffer: a compound operation counts as one action, and filling the
    // list records none.
    EXPECT_EQ(L.UndoBuffer->UndoCount(), 0);
    // Undoing back to the starting text also takes back the modified mark, and the redo below sets
    // it again.
    EXPECT_FALSE(L.Modified);
    EXPECT_TRUE(ListIsConsistent(L));
    L.Redo(nullptr, Para, Pos);
    EXPECT_EQ(ParaTexts(L), C.After);
    EXPECT_EQ(L.UndoBuffer->RedoCount(), 0);
    EXPECT_TRUE(L.Modified);
    EXPECT_TRUE(ListIsConsistent(L));
}

// Paragraphs and positions count from 1, and position p lies before character p, so length + 1 is
// the end of a paragraph. A join beyond that end pads with blanks: "ab" joined at 5 gets two, for
// positions 3 and 4. A position of 0 is taken as 1. The limit cases are refused with 266 and must
// leave the text whole. Each Name becomes part of a test name, so it must be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParaOp,
    ::testing::Values(
        OpCase{"SplitTrims", {"abc def"}, [](TParaList& L) { return Split(L, 1, 5, 0, 8, true, 0); },
               {"abc", "def"}},
        OpCase{"SplitKeepsBlanks",
               {"abc def"},
               [](TParaList& L) { return Split(L, 1, 5, 0, 8, false, 0); },
               {"abc ", "def"}},
        OpCase{"SplitAtStartMovesAllDown",
               {"x", "abc"},
               [](TParaList& L) { return Split(L, 2, 1, 4, 8, true, 4); },
               {"x", "", "abc"}},
        OpCase{"SplitIndentOfBlanks",
               {"    abc"},
               [](TParaList& L) { return Split(L, 1, 8, 4, 8, true, 4); },
               {"    abc", "    "}},
        OpCase{"SplitIndentOfTabsAndBlanks",
               {"    abc"},
               [](TParaList& L) { return Split(L, 1, 8, 10, 8, true, 3); },
               {"    abc", "\t  "}},
        OpCase{"SplitIndentOfBlanksOnly",
               {"ab"},
               [](TParaList& L) { return Split(L, 1, 2, 10, 0, true, 10); },
               {"a", "          b"}},
        OpCase{"SplitAfterEndSplitsAtEnd",
               {"abc"},
               [](TParaList& L) { return Split(L, 1, 9, 0, 8, true, 0); },
               {"abc", ""}},
        OpCase{"SplitAtEndKeepsTrailingBlanks",
               {"abc   "},
               [](TParaList& L) { return Split(L, 1, 7, 0, 8, true, 0); },
               {"abc   ", ""}},
        OpCase{"JoinAtEnd", {"ab", "cd"}, [](TParaList& L) { return L.JoinParas(nullptr, 1, 3); },
               {"abcd"}},
        OpCase{"JoinPads", {"ab", "cd"}, [](TParaList& L) { return L.JoinParas(nullptr, 1, 5); },
               {"ab  cd"}},
        OpCase{"JoinEmptyAtStart",
               {"", "x", "y"},
               [](TParaList& L) { return L.JoinParas(nullptr, 1, 1); },
               {"x", "y"}},
        OpCase{"JoinWithEmptyNext",
               {"ab", "", "c"},
               [](TParaList& L) { return L.JoinParas(nullptr, 1, 3); },
               {"ab", "c"}},
        OpCase{"JoinBeforeTheFirstPositionJoinsAtIt",
               {"ab", "cd"},
               [](TParaList& L) { return L.JoinParas(nullptr, 1, 0); },
               {"cdab"}},
        OpCase{"DeleteRangeFromPositionZero",
               {"ab", "cd", "ef"},
               [](TParaList& L) { return L.DeleteRange(nullptr, 1, 0, 2, 0); },
               {"cd", "ef"}},
        OpCase{"JoinLastDoesNothing",
               {"ab", "cd"},
               [](TParaList& L) { return L.JoinParas(nullptr, 2, 3); },
               {"ab", "cd"}},
        OpCase{"JoinTooLong",
               {"abcdefg", "hijk"},
               [](TParaList& L) {
                   L.ParaLengthLimit = 10;
                   // Position 8 is the end of the first paragraph, so no padding is added: 7 + 4 =
                   // 11 characters, one over the limit.
                   return L.JoinParas(nullptr, 1, 8);
               },
               {"abcdefg", "hijk"},
               266},
        OpCase{"DeleteRangeAcross",
               {"abcd", "efg", "hij"},
               [](TParaList& L) { return L.DeleteRange(nullptr, 1, 3, 3, 2); },
               {"abij"}},
        OpCase{"DeleteRangeWholeParas",
               {"a", "b", "c", "d", "e"},
               [](TParaList& L) { return L.DeleteRange(nullptr, 2, 1, 4, 1); },
               {"a", "d", "e"}},
        OpCase{"DeleteRangeNeighbours",
               {"abc", "def"},
               [](TParaList& L) { return L.DeleteRange(nullptr, 1, 4, 2, 1); },
               {"abcdef"}},
        // What stays of the two paragraphs must fit in one, or the stretch stays whole: deleting
        // the characters and keeping the line break would be a change nobody asked for.
        OpCase{"DeleteRangeJoinsUpToTheLimit",
               {std::string(80, 'a'), std::string(80, 'b')},
               [](TParaList& L) {
                   L.ParaLengthLimit = 100;
                   // Positions 1 to 50 stay of the first paragraph and 31 to 80 of the second. 50
                   // + 50 = 100 meets the limit exactly, which is still allowed.
                   return L.DeleteRange(nullptr, 1, 51, 2, 31);
               },
               {std::string(50, 'a') + std::string(50, 'b')}},
        OpCase{"DeleteRangeTooLongForOneParagraphChangesNothing",
               {std::string(80, 'a'), "middle", std::string(80, 'b')},
               [](TParaList& L) {
                   L.ParaLengthLimit = 100;
                   // What stays is 60 characters of the first and 61 of the last (20 to 80), 121
                   // against 100. The paragraph between must survive the refusal too. The next
                   // case keeps 20000 + 20000, more than a 16-bit position can reach.
                   const std::uint16_t Code = L.DeleteRange(nullptr, 1, 61, 3, 20);
                   // Checked here because the shared test returns early when the text is
                   // unchanged, and a refusal must leave no undo action behind.
                   EXPECT_EQ(L.UndoBuffer->UndoCount(), 0);
                   return Code;
               },
               {std::string(80, 'a'), "middle", std::string(80, 'b')},
               266},
        OpCase{"DeleteRangeOfTwoLongLinesAtTheDefaultLimitChangesNothing",
               {std::string(30000, 'a'), std::string(30000, 'b')},
               [](TParaList& L) { return L.DeleteRange(nullptr, 1, 20001, 2, 10001); },
               {std::string(30000, 'a'), std::string(30000, 'b')},
               266},
        OpCase{"InsertTextSplitsInside",
               {"ab"},
               [](TParaList& L) { return Insert(L, 1, 2, "x\r\ny", 2, 2); },
               {"ax", "yb"}},
        OpCase{"InsertTextLineAtStart",
               {"z"},
               [](TParaList& L) { return Insert(L, 1, 1, "line1\r\n", 2, 1); },
               {"line1", "z"}},
        OpCase{"InsertTextTrimsInside",
               {"pz"},
               [](TParaList& L) { return Insert(L, 1, 2, "q  \r\nr", 2, 2); },
               {"pq", "rz"}},
        OpCase{"InsertTextKeepsAtEnd",
               {"p"},
               [](TParaList& L) { return Insert(L, 1, 2, "q  \r\nr", 2, 2); },
               {"pq  ", "r"}},
        OpCase{"InsertTextLoneLfAndEmptyLines",
               {"ab"},
               [](TParaList& L) { return Insert(L, 1, 2, "1\n\n2\n3", 4, 2); },
               {"a1", "", "2", "3b"}},
        OpCase{"InsertTextManyLinesAtStart",
               {"tail"},
               [](TParaList& L) { return Insert(L, 1, 1, "a \r\nb\r\n", 3, 1); },
               {"a ", "b", "tail"}},
        OpCase{"InsertParaBefore",
               {"a", "b"},
               [](TParaList& L) { return L.InsertParaBefore(nullptr, 2, "new", 3); },
               {"a", "new", "b"}},
        OpCase{"InsertParaAfterLast",
               {"a", "b"},
               [](TParaList& L) { return L.InsertParaAfter(nullptr, 2, "new", 3); },
               {"a", "b", "new"}},
        OpCase{"DeleteFirstPara",
               {"a", "b"},
               [](TParaList& L) {
                   L.DeletePara(nullptr, 1);
                   // The result is judged by the text alone. The zero gives the lambda the return
                   // type of Op and matches the default Code.
                   return std::uint16_t(0);
               },
               {"b"}},
        OpCase{"DeleteLastPara",
               {"a", "b", "c"},
               [](TParaList& L) {
                   L.DeletePara(nullptr, 3);
                   return std::uint16_t(0);
               },
               {"a", "b"}}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// A join adds no bytes (it drops a line end), so the text's byte limit never refuses one; only
// padding blanks beyond the end are new, and the joined paragraph is held to its own limit. The
// limits apply to the inserted blanks of a plain insertion after the end too.
TEST(ParaOps, LimitsCountWhatAJoinOrAPaddedInsertionReallyAdds) {
    TParaList L(nullptr, 8192, false);
    Fill(L, {"aaaa", "bbbb", "cccc"});
    L.SetByteLimit(18);
    // Twelve characters and two line ends of two bytes each. The last paragraph has no line end.
    EXPECT_EQ(L.ByteCount, 16);
    // If the four characters of the second paragraph counted as new, 16 + 4 would pass 18 and the
    // join would be refused. It really shrinks the text to 14.
    EXPECT_EQ(L.JoinParas(nullptr, 1, 5), 0);
    EXPECT_EQ(ParaTexts(L), (Texts{"aaaabbbb", "cccc"}));
    L.SetByteLimit(L.ByteCount); // lowered below the text: a join still makes it smaller
    // From the end of the first paragraph to the start of the second there is only the line break,
    // so this is a pure join through DeleteRange.
    EXPECT_EQ(L.DeleteRange(nullptr, 1, 9, 2, 1), 0);
    EXPECT_EQ(ParaTexts(L), Texts{"aaaabbbbcccc"});
    EXPECT_TRUE(ListIsConsistent(L));

    TParaList P(nullptr, 8192, false);
    Fill(P, {"ab", "cd"});
    P.SetByteLimit(P.ByteCount + 1);
    EXPECT_EQ(P.JoinParas(nullptr, 1, 7), 266) << "four blanks less the line end: two bytes more";
    // Three blanks less the two-byte line end make one byte more, 7 in all, exactly the limit.
    EXPECT_EQ(P.JoinParas(nullptr, 1, 6), 0);
    EXPECT_EQ(ParaTexts(P), Texts{"ab   cd"});
    // The byte limit is moved out of the way so that only the paragraph length decides below.
    P.SetByteLimit(2147483647);
    P.SetParaLengthLimit(10);
    EXPECT_EQ(P.InsertChars(nullptr, 1, 11, "x", 1), 268) << "three blanks and x make 11";
    // Two blanks and the x bring the 7 characters to 10, which just fits.
    EXPECT_EQ(P.InsertChars(nullptr, 1, 10, "x", 1), 0);
    EXPECT_EQ(ParaTexts(P), Texts{"ab   cd  x"});
    EXPECT_TRUE(ListIsConsistent(P));
}

TEST(ParaOps, InsertParaBeforeRefusedByLimits) {
    TParaList L(nullptr, 8192, false);
    Fill(L, {"a", "b", "c", "d", "e"});
    // The list already holds five paragraphs, so the limit leaves no room for another.
    L.SetParaLimit(5);
    EXPECT_EQ(L.InsertParaBefore(nullptr, 1, "x", 1), 265);
    L.SetParaLimit(100);
    // A new paragraph costs its characters plus a two-byte line end. The room of 2 refuses "x",
    // which needs 3, and takes an empty paragraph.
    L.SetByteLimit(L.ByteCount + 2);
    EXPECT_EQ(L.InsertParaBefore(nullptr, 1, "x", 1), 267);
    EXPECT_EQ(L.InsertParaBefore(nullptr, 1, "", 0), 0);
    EXPECT_EQ(L.InsertParaBefore(nullptr, 99, "", 0), 0); // no such paragraph: nothing
    EXPECT_EQ(L.ParaCount, 6);
    EXPECT_TRUE(ListIsConsistent(L));
}

TEST(ParaOps, OverlongLineIsRefusedNotStored) {
    TParaList L(nullptr, 8192, false);
    L.ParaLengthLimit = 5;
    std::int32_t Para = 1;
    std::int16_t Pos = 1;
    // "abc" and its line break are already in when the line of six characters meets the limit of
    // 5. The insertion stops there, so "z" is not reached and the finished part stays.
    EXPECT_EQ(L.InsertText(nullptr, Para, Pos, "abc\r\n123456\r\nz"), 268);
    EXPECT_EQ(ParaTexts(L), (Texts{"abc", ""}));
    EXPECT_FALSE(L.UndoBuffer->InGroup());
    L.Undo(nullptr, Para, Pos); // the lines before the refused one go in one step
    EXPECT_EQ(ParaTexts(L), (Texts{""}));
}

TEST(ParaOps, MultiLineInsertStopsAtTheParagraphLimit) {
    TParaList L(nullptr, 8192, false);
    Fill(L, {"ab", "cd"});
    L.SetParaLimit(2);
    std::int32_t Para = 1;
    std::int16_t Pos = 2;
    // The x needs no new paragraph and goes in. The line break would make a third one, so the
    // insertion stops before it and y is left out.
    EXPECT_EQ(L.InsertText(nullptr, Para, Pos, "x\r\ny"), 265);
    EXPECT_EQ(ParaTexts(L), (Texts{"axb", "cd"}));
    EXPECT_LE(L.ParaCount, 2);
}

TEST(ParaOps, IndentRefusedByTheParagraphIsNotReported) {
    TParaList L(nullptr, 8192, false);
    Fill(L, {"abcdefgh"});
    L.ParaLengthLimit = 8;
    TRecordingView V;
    std::int16_t Indent = 6; // "efgh" + 6 blanks would pass the limit
    // The split itself fits and succeeds with 0. Only the indent is dropped, since 4 + 6 = 10
    // characters would pass 8.
    EXPECT_EQ(L.SplitPara(&V, 1, 5, 0, Indent, true), 0);
    EXPECT_EQ(ParaTexts(L), (Texts{"abcd", "efgh"}));
    EXPECT_EQ(Indent, 0);
    ASSERT_EQ(V.Calls.size(), 1u);
    // The view gets the indent that was really applied, not the 6 asked for, or its picture of the
    // new paragraph would be wrong.
    EXPECT_EQ(V.Calls[0], (TRecordingView::TCall{"split", 1, 5, 0}));
}

// A compound operation interrupted by an exception (here raised by a view) leaves the undo
// grouping closed and the notifications on; what it did so far is undone in one step.
TEST(ParaOps, ExceptionInsideACompoundOperationLeavesGroupingAsItWas) {
    struct TThrowingView : TRecordingView {
        int SplitsLeft = 1;
        void ViewsParaSplit(std::int32_t, std::int16_t, std::int16_t) override {
            // The old value is compared: the first split sees 1 and passes, the second sees 0 and
            // throws.
            if (SplitsLeft-- == 0)
                throw EOutOfMemory();
        }
    } V;
    TParaList L(&V, 8192, false);
    Fill(L, {"tail"});
    std::int32_t Para = 1;
    std::int16_t Pos = 1;
    EXPECT_THROW(static_cast<void>(L.InsertText(&V, Para, Pos, "a\r\nb\r\nc\r\n")), EOutOfMemory);
    EXPECT_FALSE(L.UndoBuffer->InGroup());
    EXPECT_TRUE(L.NotifyViews);
    EXPECT_TRUE(ListIsConsistent(L));
    const Texts Partial = ParaTexts(L);
    // Two splits of "tail" make three paragraphs, so the second one was already in the list when
    // its notification threw.
    EXPECT_EQ(Partial.size(), 3u);
    // If the interrupted group were still open, this character would join it and the first undo
    // below would go back past Partial.
    EXPECT_EQ(L.InsertChars(&V, 3, 1, "!", 1), 0); // a new action of its own
    // Keeps the view from throwing during the undo steps.
    V.SplitsLeft = 1000;
    L.Undo(&V, Para, Pos);
    EXPECT_EQ(ParaTexts(L), Partial);
    L.Undo(&V, Para, Pos);
    EXPECT_EQ(ParaTexts(L), (Texts{"tail"}));
    EXPECT_EQ(L.UndoBuffer->UndoCount(), 0);
}

TEST(ParaOps, OperationsOnMissingParagraphsDoNothing) {
    TParaList L(nullptr, 8192, false);
    Fill(L, {"a", "b"});
    std::int16_t Indent = 2;
    EXPECT_EQ(L.SplitPara(nullptr, 3, 1, 8, Indent, true), 0);
    EXPECT_EQ(L.JoinParas(nullptr, 0, 1), 0);
    EXPECT_EQ(L.InsertParaAfter(nullptr, 3, "x", 1), 0);
    L.DeletePara(nullptr, 3);
    TParaList One(nullptr, 8192, false);
    One.DeletePara(nullptr, 1); // the only paragraph stays
    EXPECT_EQ(ParaTexts(L), (Texts{"a", "b"}));
    EXPECT_EQ(One.ParaCount, 1);
    // An operation that finds nothing to do must not leave an empty action, which would cost the
    // user an undo without effect.
    EXPECT_EQ(L.UndoBuffer->UndoCount(), 0);
    EXPECT_FALSE(L.Modified);
}

TEST(ParaOps, WrappedLinesAndCacheFollowStructureChanges) {
    TParaList L(nullptr, 8192, true);
    // A column of 8 breaks the longer paragraphs into several lines, so each change below also
    // alters line counts that ListIsConsistent can compare.
    L.SetWrapColumn(8);
    Fill(L, {"aaaa bbbb cccc dddd", "ee ff", "gggg hhhh iiii"});
    std::int16_t Indent = 0;
    // Position 11 is the first c, so the paragraph becomes "aaaa bbbb" and "cccc dddd". The
    // positions below build on this, hence the assertion that ends the test.
    ASSERT_EQ(L.SplitPara(nullptr, 1, 11, 8, Indent, true), 0);
    EXPECT_TRUE(ListIsConsistent(L));
    // Length + 1 joins without padding and brings the list back to three paragraphs, which the
    // range deletion next spans from first to last.
    ASSERT_EQ(L.JoinParas(nullptr, 2, static_cast<std::int16_t>(L.GetParaLength(2) + 1)), 0);
    EXPECT_TRUE(ListIsConsistent(L));
    EXPECT_EQ(L.DeleteRange(nullptr, 1, 3, 3, 4), 0);
    EXPECT_TRUE(ListIsConsistent(L));
    std::int32_t Para = 1;
    std::int16_t Pos = 2;
    ASSERT_EQ(L.InsertText(nullptr, Para, Pos, "xx yy zz ww\r\nvv uu tt ss\r\n"), 0);
    EXPECT_TRUE(ListIsConsistent(L));
    // Checking after every step catches an undo that restores the text but leaves the wrapped
    // lines stale, which a look at the final text alone would miss.
    while (L.UndoBuffer->UndoCount() > 0) {
        L.Undo(nullptr, Para, Pos);
        EXPECT_TRUE(ListIsConsistent(L));
    }
    EXPECT_EQ(ParaTexts(L), (Texts{"aaaa bbbb cccc dddd", "ee ff", "gggg hhhh iiii"}));
}

namespace {
// Allocation failures on demand, switched off again on every way out of the test.
struct TFailingAllocations {
    // The pool is shared, so a setting left on would reach later tests. The count is the number of
    // allocations that still succeed: 0 fails the next one, and -1 turns the failures off.
    explicit TFailingAllocations(long After) { TBlockPool::Store().FailAllocationsAfter(After); }
    ~TFailingAllocations() { TBlockPool::Store().FailAllocationsAfter(-1); }
};
} // namespace

TEST(ParaOps, OutOfMemoryInASplitLeavesGroupingAndNotificationsAsTheyWere) {
    TRecordingView V;
    TParaList L(&V, 8192, false);
    Fill(L, {"abc def"});
    std::int16_t Indent = 0;
    {
        TFailingAllocations Fail(0); // the new paragraph's node cannot be had
        EXPECT_THROW(static_cast<void>(L.SplitPara(&V, 1, 5, 8, Indent, true)), EOutOfMemory);
    }
    EXPECT_FALSE(L.UndoBuffer->InGroup());
    EXPECT_TRUE(L.NotifyViews);
    // The blank before the split point is still there although trimming was asked for, so a failed
    // split leaves no half-done change.
    EXPECT_EQ(ParaTexts(L), Texts{"abc def"});
    EXPECT_TRUE(ListIsConsistent(L));
    // A view told of a split that did not happen would show a paragraph the list does not have.
    EXPECT_TRUE(V.Calls.empty());
    // Recording goes on as before: the next split is one action of its own.
    ASSERT_EQ(L.SplitPara(&V, 1, 5, 8, Indent, true), 0);
    std::int32_t Para;
    std::int16_t Pos;
    L.Undo(&V, Para, Pos);
    EXPECT_EQ(ParaTexts(L), Texts{"abc def"});
}

TEST(ParaOps, OutOfMemoryInAMultiLineInsertKeepsTheLinesDoneInOneUndo) {
    TParaList L(nullptr, 8192, false);
    Fill(L, {"tail"});
    std::int32_t Para = 1;
    std::int16_t Pos = 1;
    {
        TFailingAllocations Fail(4); // a few lines' nodes and blocks, then no more
        EXPECT_THROW(
            static_cast<void>(L.InsertText(nullptr, Para, Pos, "l1\r\nl2\r\nl3\r\nl4\r\nl5\r\n")),
            EOutOfMemory);
    }
    EXPECT_FALSE(L.UndoBuffer->InGroup());
    EXPECT_TRUE(ListIsConsistent(L));
    const Texts Partial = ParaTexts(L);
    EXPECT_GT(Partial.size(), 1u);
    // The full insertion would give five lines and "tail", six paragraphs. Fewer than six shows
    // that the failure struck midway, and more than one that some lines had been stored.
    EXPECT_LT(Partial.size(), 6u);
    // Every finished line goes in above the old text, so "tail" stays last wherever the insertion
    // stops.
    EXPECT_EQ(Partial.back(), "tail");
    L.Undo(nullptr, Para, Pos);
    EXPECT_EQ(ParaTexts(L), Texts{"tail"});
}

TEST(ParaOps, JoinThatCannotGrowTheParagraphChangesNothing) {
    TRecordingView V;
    TParaList L(&V, 8192, false);
    // The second paragraph is long so that the first needs more memory to take it in.
    Fill(L, {"ab", std::string(100, 'c')});
    {
        TFailingAllocations Fail(0);
        // Unlike a split, a join reports the lack of memory by its result code instead of an
        // exception, and both paragraphs stay as they were.
        EXPECT_EQ(L.JoinParas(&V, 1, 3), 263);
    }
    EXPECT_EQ(ParaTexts(L), (Texts{"ab", std::string(100, 'c')}));
    EXPECT_TRUE(L.NotifyViews);
    EXPECT_FALSE(L.UndoBuffer->InGroup());
    EXPECT_TRUE(V.Calls.empty());
    EXPECT_TRUE(ListIsConsistent(L));
}
