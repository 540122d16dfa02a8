// Bookmarks, the position rules, and the notifications the views receive.

#include "list_fixture.h"

#include <functional>

using namespace vantel;
using namespace vantel::testing;

namespace {

// One rule applied to one position. Paragraphs and positions count from 1, and {0, 0} stands for a
// cleared bookmark. Name becomes part of the test's name, so it must be unique and hold only
// letters, digits and underscores.
struct RuleCase {
    const char* Name;
    TParaPos Start;
    // Takes the list as well as the position because AdjustPosParaDeleted is called on a list,
    // while the other rules are static.
    std::function<void(TParaList&, TParaPos&)> Apply;
    TParaPos Expected;
};

class PositionRule : public ::testing::TestWithParam<RuleCase> {};

} // namespace

// The rules work on a bare TParaPos, so a failure here points at the arithmetic and not at the
// operation that calls it.
TEST_P(PositionRule, MovesThePosition) {
    const RuleCase& C = GetParam();
    TParaList L(nullptr, 0, false);
    Fill(L, {"a", "b", "c", "d"}); // ParaCount 4 for the clamping rule
    TParaPos P = C.Start;
    C.Apply(L, P);
    EXPECT_EQ(P, C.Expected);
}

// Wraps a rule call in a lambda whose parameters must stay named L and P, since the expressions
// use those names. The cast to void keeps the static rules, which do not use L, from warning about
// it.
#define RULE(Expr)                                                                                 \
    [](TParaList& L, TParaPos& P) {                                                                \
        (void)L;                                                                                   \
        Expr;                                                                                      \
    }

// Bookmarks inside deleted text are cleared, while a caret moves to where the deletion began:
// deleting 3 characters at 4 takes caret 5 to 4 and caret 9 to 6. A split at 4 with indent 2 takes
// {3, 5} to {4, 5 - 4 + 1 + 2} = {4, 4}; a join at 7 takes {4, 2} to {3, 7 + 2 - 1} = {3, 8}. Sums
// past 32767 stop there, as 32700 + 101 - 1 does. CaretLastParaDeleted sees the list after the
// deletion: paragraph 5 is beyond ParaCount 4, so the caret goes to 4.
INSTANTIATE_TEST_SUITE_P(
    Cases, PositionRule,
    ::testing::Values(
        RuleCase{
            "InsertAtMark", {3, 5}, RULE(TParaList::AdjustPosCharsInserted(P, 3, 5, 2)), {3, 7}},
        RuleCase{
            "InsertAfterMark", {3, 5}, RULE(TParaList::AdjustPosCharsInserted(P, 3, 6, 2)), {3, 5}},
        RuleCase{
            "InsertOtherPara", {3, 5}, RULE(TParaList::AdjustPosCharsInserted(P, 2, 1, 2)), {3, 5}},
        RuleCase{"InsertBeforeAFarMarkStopsAtTheLastPosition",
                 {3, 32760},
                 RULE(TParaList::AdjustPosCharsInserted(P, 3, 1, 10)),
                 {3, 32767}},
        RuleCase{
            "DeleteOverMark", {3, 5}, RULE(TParaList::ClearMarkCharsDeleted(P, 3, 4, 2)), {0, 0}},
        RuleCase{
            "DeleteBeforeMark", {3, 5}, RULE(TParaList::ClearMarkCharsDeleted(P, 3, 2, 2)), {3, 3}},
        RuleCase{
            "DeleteAfterMark", {3, 5}, RULE(TParaList::ClearMarkCharsDeleted(P, 3, 6, 2)), {3, 5}},
        RuleCase{"DeleteEndingAtMark",
                 {3, 5},
                 RULE(TParaList::ClearMarkCharsDeleted(P, 3, 3, 2)),
                 {3, 3}},
        RuleCase{
            "SplitBeforeMark", {3, 5}, RULE(TParaList::AdjustPosParaSplit(P, 3, 4, 2)), {4, 4}},
        RuleCase{"SplitAtMark", {3, 5}, RULE(TParaList::AdjustPosParaSplit(P, 3, 5, 0)), {4, 1}},
        RuleCase{"SplitAfterMark", {3, 5}, RULE(TParaList::AdjustPosParaSplit(P, 3, 6, 2)), {3, 5}},
        RuleCase{
            "SplitEarlierPara", {3, 5}, RULE(TParaList::AdjustPosParaSplit(P, 2, 1, 0)), {4, 5}},
        RuleCase{"JoinMovesUp", {4, 2}, RULE(TParaList::AdjustPosParasJoined(P, 3, 7)), {3, 8}},
        RuleCase{"JoinLaterPara", {6, 1}, RULE(TParaList::AdjustPosParasJoined(P, 3, 7)), {5, 1}},
        RuleCase{
            "JoinLeavesJoinedPara", {3, 2}, RULE(TParaList::AdjustPosParasJoined(P, 3, 7)), {3, 2}},
        RuleCase{"JoinOfAFarMarkStopsAtTheLastPosition",
                 {4, 32700},
                 RULE(TParaList::AdjustPosParasJoined(P, 3, 101)),
                 {3, 32767}},
        RuleCase{
            "ParaDeletedClearsMark", {3, 5}, RULE(TParaList::ClearMarkParaDeleted(P, 3)), {0, 0}},
        RuleCase{"EarlierParaDeleted", {3, 5}, RULE(TParaList::ClearMarkParaDeleted(P, 1)), {2, 5}},
        RuleCase{
            "ClearedStaysCleared", {0, 0}, RULE(TParaList::ClearMarkParaDeleted(P, 1)), {0, 0}},
        RuleCase{"CaretCollapsesOnDeletion",
                 {3, 5},
                 RULE(TParaList::AdjustPosCharsDeleted(P, 3, 4, 3)),
                 {3, 4}},
        RuleCase{"CaretAfterDeletion",
                 {3, 9},
                 RULE(TParaList::AdjustPosCharsDeleted(P, 3, 4, 3)),
                 {3, 6}},
        RuleCase{"CaretParaDeleted", {3, 5}, RULE(L.AdjustPosParaDeleted(P, 3)), {3, 1}},
        RuleCase{"CaretLastParaDeleted", {5, 5}, RULE(L.AdjustPosParaDeleted(P, 5)), {4, 1}},
        RuleCase{"CaretLaterParaDeleted", {3, 5}, RULE(L.AdjustPosParaDeleted(P, 2)), {2, 5}}),
    [](const auto& Info) { return std::string(Info.param.Name); });

#undef RULE

TEST(Markers, SetMarkerIgnoresIndexAboveNine) {
    TParaList L(nullptr, 0, false);
    L.SetMarker(9, 1, 2);
    L.SetMarker(10, 3, 4);
    // Index 10 is refused by both setters; the checks below show that no slot from 0 to 9 was
    // written instead.
    L.SetMarkerAtLine(10, 1, 1);
    EXPECT_EQ(L.Markers[9], (TParaPos{1, 2}));
    for (int I = 0; I < 9; ++I)
        EXPECT_EQ(L.Markers[I], (TParaPos{0, 0}));
    // Setting {0, 0} is how a bookmark is removed.
    L.SetMarker(9, 0, 0);
    EXPECT_EQ(L.Markers[9], (TParaPos{0, 0}));
}

TEST(Markers, SetMarkerAtLineUsesTheWrappedLine) {
    TParaList L(nullptr, 0, true);
    L.SetWrapColumn(10);
    Fill(L, {"first", "aaaa bbbb cccc"}); // paragraph 2 wraps as "aaaa bbbb " + "cccc"
    L.SetMarkerAtLine(4, 3, 3);
    EXPECT_EQ(L.Markers[4], (TParaPos{2, 13}));
    // A column far past the line: the position stays in 16 bits.
    L.SetMarkerAtLine(5, 3, 32767);
    // 10 + 32767 would not fit in 16 bits, so the position stops at 32767.
    EXPECT_EQ(L.Markers[5], (TParaPos{2, 32767}));
}

// Through the operations: bookmarks follow each change, the view hears of it once, and a split
// or join reaches bookmarks and views by its own rule only.
TEST(Markers, OperationsMoveBookmarksAndTellTheView) {
    TRecordingView V;
    TParaList L(&V, 8192, false);
    Fill(L, {"p1", "p2", "abcdefgh", "p4", "p5"});
    // Sets bookmarks from index 0 upwards and leaves the higher ones as they were.
    auto Marks = [&](std::initializer_list<TParaPos> M) {
        int I = 0;
        for (TParaPos P : M)
            L.SetMarker(static_cast<std::uint8_t>(I++), P.Para, P.Pos);
    };
    using Call = TRecordingView::TCall;

    // One bookmark behind the coming change, one before it in the same paragraph, and one in the
    // next paragraph.
    Marks({{3, 5}, {3, 2}, {4, 1}});
    EXPECT_EQ(L.InsertChars(&V, 3, 3, "xy", 2), 0);
    EXPECT_EQ(L.Markers[0], (TParaPos{3, 7}));
    EXPECT_EQ(L.Markers[1], (TParaPos{3, 2}));
    // The paragraph is now "abxycdefgh"; positions 6 to 8 go, and bookmark 0 at 7 is among them.
    L.DeleteChars(&V, 3, 6, 3); // over mark 0
    EXPECT_EQ(L.Markers[0], (TParaPos{0, 0}));
    EXPECT_EQ(V.Calls, (std::vector<Call>{{"inserted", 3, 3, 2}, {"deleted", 3, 6, 3}}));

    V.Calls.clear();
    Marks({{3, 5}, {3, 2}, {4, 1}});
    std::int16_t Indent = 2;
    // Splits "abxycgh" before its fourth character. Bookmark 0 goes to 5 - 4 + 1 + 2 = 4 in the
    // new paragraph, because the indent comes before its character.
    ASSERT_EQ(L.SplitPara(&V, 3, 4, 8, Indent, true), 0);
    EXPECT_EQ(V.Calls, (std::vector<Call>{{"split", 3, 4, 2}}));
    EXPECT_EQ(L.Markers[0], (TParaPos{4, 4}));
    EXPECT_EQ(L.Markers[1], (TParaPos{3, 2}));
    EXPECT_EQ(L.Markers[2], (TParaPos{5, 1}));

    V.Calls.clear();
    // The first part is 3 characters long, so the join is at position 4. Bookmark 0 ends at 7 and
    // not at its earlier 5, since the indent of 2 stays in the joined text.
    ASSERT_EQ(L.JoinParas(&V, 3, static_cast<std::int16_t>(L.GetParaLength(3) + 1)), 0);
    EXPECT_EQ(V.Calls, (std::vector<Call>{{"joined", 3, 4, 0}}));
    EXPECT_EQ(L.Markers[0], (TParaPos{3, 4 + 3}));
    EXPECT_EQ(L.Markers[2], (TParaPos{4, 1}));

    V.Calls.clear();
    L.DeletePara(&V, 4);
    EXPECT_EQ(V.Calls, (std::vector<Call>{{"paradeleted", 4, 0, 0}}));
    EXPECT_EQ(L.Markers[2], (TParaPos{0, 0}));

    // A whole paragraph in: a split at position 1 of the paragraph it goes before, or of the
    // one after the paragraph it follows.
    V.Calls.clear();
    EXPECT_EQ(L.InsertParaBefore(&V, 2, "n", 1), 0);
    EXPECT_EQ(L.InsertParaAfter(&V, 1, "m", 1), 0);
    EXPECT_EQ(V.Calls, (std::vector<Call>{{"split", 2, 1, 0}, {"split", 2, 1, 0}}));
    // Each of the two insertions moves the bookmark down one paragraph, from {3, 2} to {5, 2}.
    EXPECT_EQ(L.Markers[1], (TParaPos{5, 2}));
}

// A bookmark cleared by a deletion stays cleared when the deletion is undone; undo moves the
// others through the operations it replays.
TEST(Markers, UndoMovesBookmarksLikeAnyChange) {
    TRecordingView V;
    TParaList L(&V, 8192, false);
    Fill(L, {"abcdef", "x"});
    L.SetMarker(0, 1, 3);
    L.SetMarker(1, 2, 1);
    // Removes "bcd", with bookmark 0 on the 'c'.
    L.DeleteChars(&V, 1, 2, 3);
    EXPECT_EQ(L.Markers[0], (TParaPos{0, 0}));
    std::int16_t Indent = 0;
    EXPECT_EQ(L.SplitPara(&V, 1, 2, 8, Indent, false), 0);
    EXPECT_EQ(L.Markers[1], (TParaPos{3, 1}));
    std::int32_t Para;
    std::int16_t Pos;
    // Undo runs backwards: the first call joins the split, which brings bookmark 1 from paragraph
    // 3 back to 2, and the second puts "bcd" back.
    L.Undo(&V, Para, Pos);
    L.Undo(&V, Para, Pos);
    EXPECT_EQ(ParaTexts(L), (std::vector<std::string>{"abcdef", "x"}));
    EXPECT_EQ(L.Markers[0], (TParaPos{0, 0}));
    EXPECT_EQ(L.Markers[1], (TParaPos{2, 1}));
}

TEST(Markers, NothingMovesWhileNotificationsAreOff) {
    TRecordingView V;
    TParaList L(&V, 8192, false);
    Fill(L, {"abc", "def"});
    L.SetMarker(0, 1, 3);
    L.NotifyViews = false;
    // With notifications on, this insertion would move the bookmark from 3 to 4.
    EXPECT_EQ(L.InsertChars(&V, 1, 1, "z", 1), 0);
    L.DeletePara(&V, 2);
    // Switching back on does not make up for the changes in between: the bookmark and the view's
    // log stay as they were.
    L.NotifyViews = true;
    EXPECT_EQ(L.Markers[0], (TParaPos{1, 3}));
    EXPECT_TRUE(V.Calls.empty());
}

// Compound operations: a bookmark on a character stays on it, and the view hears of the inner
// character changes and of the split or join itself, never of a split's or join's inner steps.
TEST(Markers, CompoundOperationsKeepBookmarksOnTheirCharacters) {
    using Call = TRecordingView::TCall;
    {
        TRecordingView V;
        TParaList L(&V, 8192, false);
        Fill(L, {"ab"});
        L.SetMarker(0, 1, 2); // on 'b'
        std::int32_t Para = 1;
        std::int16_t Pos = 2;
        // Leaves "ax" and "yb". The bookmark goes from 2 to 3 with the "x", to {2, 1} with the
        // split, and to {2, 2} with the "y".
        ASSERT_EQ(L.InsertText(&V, Para, Pos, "x\r\ny"), 0);
        EXPECT_EQ(L.Markers[0], (TParaPos{2, 2}));
        EXPECT_EQ(V.Calls, (std::vector<Call>{
                               {"inserted", 1, 2, 1}, {"split", 1, 3, 0}, {"inserted", 2, 1, 1}}));
    }
    {
        TRecordingView V;
        TParaList L(&V, 8192, false);
        Fill(L, {"abcd", "efg", "hij"});
        L.SetMarker(0, 3, 2); // on 'i'
        L.SetMarker(1, 2, 1); // on 'e', which goes
        // The end position is exclusive, so the 'i' at {3, 2} stays. Its bookmark goes to {3, 1}
        // when "h" is deleted, to {2, 1} when paragraph 2 goes, and to {1, 3} with the join.
        EXPECT_EQ(L.DeleteRange(&V, 1, 3, 3, 2), 0);
        EXPECT_EQ(ParaTexts(L), (std::vector<std::string>{"abij"}));
        EXPECT_EQ(L.Markers[0], (TParaPos{1, 3}));
        EXPECT_EQ(L.Markers[1], (TParaPos{0, 0}));
        // The order matters to the numbers: the last paragraph is trimmed while it is still number
        // 3, and the join comes after the paragraph between is gone.
        EXPECT_EQ(V.Calls, (std::vector<Call>{{"deleted", 1, 3, 2},
                                              {"deleted", 3, 1, 1},
                                              {"paradeleted", 2, 0, 0},
                                              {"joined", 1, 3, 0}}));
    }
}
