#include "store/undo_buffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace vantel;

namespace {

std::string DataOf(const std::uint8_t* R) {
    return std::string(reinterpret_cast<const char*>(TUndoNode::GetData(R)), TUndoNode::GetLen(R));
}

void PushText(TUndoBuffer& B, std::uint8_t Kind, std::int32_t Para, std::int16_t Pos,
              const std::string& S, bool Modified = false) {
    B.Push(Kind, Modified, Para, Pos, S.data(), static_cast<std::uint16_t>(S.size()));
}

// Walks the block and checks that the sizes chain up: PrevSize of each undo record is the size
// of the one before, FreeBytes is what the undo records leave, Top is the last one.
void ExpectConsistent(const TUndoBuffer& B) {
    std::uint32_t Off = 0, Prev = 0;
    for (std::uint32_t I = 1; I <= B.UndoCount(); ++I) {
        const std::uint8_t* R = B.Block() + Off;
        ASSERT_EQ(TUndoNode::GetPrevSize(R), Prev) << "record " << I;
        ASSERT_EQ(R, B.RecordAt(I));
        Prev = TUndoNode::RecordSize(R);
        Off += Prev;
    }
    EXPECT_EQ(Off, std::uint32_t(B.Size() - B.FreeBytes()));
    for (std::uint32_t I = 0; I < B.RedoCount(); ++I) {
        const std::uint8_t* R = B.Block() + Off;
        Off += TUndoNode::RecordSize(R);
    }
    EXPECT_LE(Off, B.Size());
}

} // namespace

TEST(UndoBuffer, RecordLayoutIsPackedLittleEndian) {
    TUndoBuffer B(256);
    PushText(B, ukCharsInserted, 0x01020304, 0x0506, "abc", true);
    PushText(B, ukCharsDeleted, 7, 2, "z");
    const std::uint8_t Expected[] = {0,    0,    0x81, 1, 0x04, 0x03, 0x02, 0x01,
                                     0x06, 0x05, 3,    0, 'a',  'b',  'c'};
    ASSERT_EQ(std::memcmp(B.Block(), Expected, sizeof Expected), 0);
    const std::uint8_t* Second = B.Block() + 15;
    EXPECT_EQ(TUndoNode::GetPrevSize(Second), 15);
    EXPECT_EQ(TUndoNode::GetKind(Second), ukCharsDeleted);
    EXPECT_FALSE(TUndoNode::GetModified(Second));
    EXPECT_EQ(TUndoNode::GetGroup(Second), 2);
    EXPECT_EQ(B.FreeBytes(), 256 - 15 - 13);
    ExpectConsistent(B);
}

TEST(UndoBuffer, ReplaceRecordHoldsOldNulNewNul) {
    TUndoBuffer B(256);
    B.PushReplace(false, 1, 2, "bcd", 3, "x", 1);
    EXPECT_EQ(TUndoNode::GetKind(B.RecordAt(1)), ukCharsReplaced);
    EXPECT_EQ(DataOf(B.RecordAt(1)), std::string("bcd\0x\0", 6));
}

// Overwriting runs grow one record: the next replacement starts right after the new text the
// record put in, which is where it lies in the text of now.
TEST(UndoBuffer, ReplacementsMergeAfterTheirNewText) {
    TUndoBuffer B(256);
    B.PushReplace(false, 1, 2, "b", 1, "x", 1);
    B.PushReplace(false, 1, 3, "c", 1, "y", 1);
    EXPECT_EQ(B.UndoCount(), 1);
    EXPECT_EQ(DataOf(B.RecordAt(1)), std::string("bc\0xy\0", 6));
    B.PushReplace(false, 1, 4, "de", 2, "", 0);
    B.PushReplace(false, 1, 4, "f", 1, "z", 1);
    EXPECT_EQ(B.UndoCount(), 1);
    EXPECT_EQ(DataOf(B.RecordAt(1)), std::string("bcdef\0xyz\0", 10));
    // Position 2 + length of the old text is not next to it any more.
    B.PushReplace(false, 1, 7, "g", 1, "w", 1);
    EXPECT_EQ(B.UndoCount(), 2);
    ExpectConsistent(B);
}

struct MergeCase {
    const char* Name;
    std::uint8_t BaseKind; // of the newest record, at (3, 10) holding "abc"
    std::uint8_t Kind;
    std::int32_t Para;
    std::int16_t Pos;
    const char* S;
    bool Merges;
    std::int16_t PosAfter; // of the newest record
    const char* DataAfter; // of the newest record
};

class UndoMerge : public testing::TestWithParam<MergeCase> {};

TEST_P(UndoMerge, RunsGrowOneRecord) {
    const MergeCase& C = GetParam();
    TUndoBuffer B(512);
    PushText(B, C.BaseKind, 3, 10, C.BaseKind == ukCaretPos ? "" : "abc");
    PushText(B, C.Kind, C.Para, C.Pos, C.S);
    EXPECT_EQ(B.UndoCount(), C.Merges ? 1 : 2);
    const std::uint8_t* T = B.RecordAt(B.UndoCount());
    EXPECT_EQ(TUndoNode::GetPos(T), C.PosAfter);
    EXPECT_EQ(DataOf(T), C.DataAfter);
    ExpectConsistent(B);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UndoMerge,
    testing::Values(
        MergeCase{"TypingFollows", ukCharsInserted, ukCharsInserted, 3, 13, "de", true, 10,
                  "abcde"},
        MergeCase{"TypingElsewhere", ukCharsInserted, ukCharsInserted, 3, 12, "d", false, 12, "d"},
        MergeCase{"TypingOtherPara", ukCharsInserted, ukCharsInserted, 4, 13, "d", false, 13, "d"},
        MergeCase{"DeleteSamePlace", ukCharsDeleted, ukCharsDeleted, 3, 10, "de", true, 10,
                  "abcde"},
        MergeCase{"Backspace", ukCharsDeleted, ukCharsDeleted, 3, 8, "xy", true, 8, "xyabc"},
        MergeCase{"DeleteGap", ukCharsDeleted, ukCharsDeleted, 3, 7, "xy", false, 7, "xy"},
        MergeCase{"DeleteAfterTyping", ukCharsInserted, ukCharsDeleted, 3, 13, "d", false, 13, "d"},
        MergeCase{"TypingAfterDelete", ukCharsDeleted, ukCharsInserted, 3, 13, "d", false, 13, "d"},
        MergeCase{"PositionsNeverMerge", ukCaretPos, ukCaretPos, 3, 10, "", false, 10, ""}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST(UndoBuffer, RecordsInsideGroupsShareTheNumberAndNeverMerge) {
    TUndoBuffer B(512);
    PushText(B, ukCharsInserted, 1, 1, "a");
    bool Outer = true, Inner = true;
    B.BeginGroup(Outer);
    EXPECT_FALSE(Outer);
    PushText(B, ukCharsInserted, 1, 2, "b"); // would merge outside a group
    B.BeginGroup(Inner);
    EXPECT_TRUE(Inner);
    PushText(B, ukCharsInserted, 1, 3, "c");
    B.EndGroup(Inner);
    EXPECT_TRUE(B.InGroup());
    PushText(B, ukCharsInserted, 1, 4, "d");
    B.EndGroup(Outer);
    EXPECT_FALSE(B.InGroup());
    ASSERT_EQ(B.UndoCount(), 4);
    EXPECT_EQ(TUndoNode::GetGroup(B.RecordAt(1)), 1);
    for (std::uint16_t N = 2; N <= 4; ++N)
        EXPECT_EQ(TUndoNode::GetGroup(B.RecordAt(N)), 2);
    // After the group, typing on starts an action of its own... or merges with the group's last
    // record, which is typing at the same place.
    PushText(B, ukCharsInserted, 1, 5, "e");
    EXPECT_EQ(B.UndoCount(), 4);
}

TEST(UndoBuffer, PopUndoAndRedoMoveRecordsAcrossTop) {
    TUndoBuffer B(512);
    PushText(B, ukCharsInserted, 1, 1, "ab", false);
    PushText(B, ukCharsDeleted, 2, 4, "xyz", true);
    const auto Free = B.FreeBytes();
    TUndoEntry E;
    B.PopUndo(E);
    EXPECT_EQ(E.Kind, ukCharsDeleted);
    EXPECT_TRUE(E.Modified);
    EXPECT_EQ(E.Para, 2);
    EXPECT_EQ(E.Pos, 4);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(E.Data), E.Len), "xyz");
    EXPECT_EQ(B.FreeBytes(), Free + 15);
    B.PopUndo(E);
    EXPECT_EQ(B.UndoCount(), 0);
    EXPECT_EQ(B.RedoCount(), 2);
    EXPECT_EQ(B.NextRedoGroup(), 1);
    B.PopRedo(true, E);
    EXPECT_EQ(E.Kind, ukCharsInserted);
    EXPECT_FALSE(E.Modified); // the state recorded before: handed back, then replaced
    EXPECT_TRUE(TUndoNode::GetModified(B.RecordAt(1)));
    EXPECT_EQ(B.UndoCount(), 1);
    EXPECT_EQ(B.RedoCount(), 1);
    ExpectConsistent(B);
    // A new change discards what could be redone.
    PushText(B, ukCharsInserted, 5, 1, "q");
    EXPECT_EQ(B.RedoCount(), 0);
    EXPECT_EQ(B.UndoCount(), 2);
    ExpectConsistent(B);
}

TEST(UndoBuffer, FullBlockDropsOldestWholeActionsAtLeastASixteenth) {
    TUndoBuffer B(8192);
    // Each action: two records of 13 bytes in one group.
    int Action = 0;
    auto PushAction = [&] {
        bool Saved;
        B.BeginGroup(Saved);
        PushText(B, ukCharsInserted, 1, 1, "x");
        PushText(B, ukCharsInserted, 1, 1, "y");
        B.EndGroup(Saved);
        ++Action;
    };
    while (B.FreeBytes() >= 26)
        PushAction();
    const int Before = B.UndoCount();
    ASSERT_EQ(Before % 2, 0);
    PushAction();
    const int Dropped = Before + 2 - B.UndoCount();
    EXPECT_GE(Dropped * 13, 8192 / 16);
    EXPECT_LT((Dropped - 2) * 13, 8192 / 16 + 26);
    EXPECT_EQ(Dropped % 2, 0) << "an action was split";
    // The oldest record left starts an action: its group differs from nothing before it and
    // the second record shares it.
    EXPECT_EQ(TUndoNode::GetGroup(B.RecordAt(1)), TUndoNode::GetGroup(B.RecordAt(2)));
    EXPECT_EQ(TUndoNode::GetPrevSize(B.RecordAt(1)), 0);
    ExpectConsistent(B);
}

TEST(UndoBuffer, RecordLargerThanTheBlockClearsHistory) {
    TUndoBuffer B(100);
    PushText(B, ukCharsInserted, 1, 1, "abc");
    EXPECT_FALSE(B.Push(ukCharsDeleted, false, 2, 1, std::string(89, 'x').data(), 89));
    EXPECT_EQ(B.UndoCount(), 0);
    EXPECT_EQ(B.FreeBytes(), 100);
    EXPECT_TRUE(B.Push(ukCharsDeleted, false, 2, 1, std::string(88, 'x').data(), 88));
    EXPECT_EQ(B.FreeBytes(), 0);
}

TEST(UndoBuffer, OverflowInsideAGroupStopsRecordingUntilItCloses) {
    TUndoBuffer B(64);
    bool Saved;
    B.BeginGroup(Saved);
    PushText(B, ukCharsInserted, 1, 1, "abc");
    EXPECT_FALSE(B.Push(ukCharsInserted, false, 1, 1, std::string(60, 'x').data(), 60));
    EXPECT_TRUE(B.Overflowed());
    EXPECT_EQ(B.UndoCount(), 0);
    PushText(B, ukCharsInserted, 1, 1, "d"); // would fit, but the group is lost already
    EXPECT_EQ(B.UndoCount(), 0);
    B.EndGroup(Saved);
    EXPECT_FALSE(B.Overflowed());
    PushText(B, ukCharsInserted, 1, 1, "d");
    EXPECT_EQ(B.UndoCount(), 1);
}

TEST(UndoBuffer, NoBlockRecordsNothing) {
    TUndoBuffer B(0);
    EXPECT_EQ(B.Size(), 0);
    EXPECT_FALSE(B.Push(ukCaretPos, false, 1, 1, nullptr, 0));
    bool Saved;
    B.BeginGroup(Saved);
    EXPECT_FALSE(B.Push(ukCaretPos, false, 1, 1, nullptr, 0));
    EXPECT_TRUE(B.Overflowed());
    B.EndGroup(Saved);
    EXPECT_EQ(B.UndoCount(), 0);
}

// Extending the newest record must never drop that record itself: when the extension cannot
// fit beside it, the change becomes a record of its own, or is not recorded at all.
TEST(UndoBuffer, ExtensionThatCannotFitStartsANewRecord) {
    TUndoBuffer B(100);
    PushText(B, ukCharsDeleted, 1, 1, "older");
    PushText(B, ukCharsInserted, 2, 1, std::string(60, 'a'));
    // 17 + 72 = 89 bytes used; 12 more need the older action dropped: fine, it goes.
    PushText(B, ukCharsInserted, 2, 61, std::string(12, 'b'));
    ASSERT_EQ(B.UndoCount(), 1);
    EXPECT_EQ(DataOf(B.RecordAt(1)), std::string(60, 'a') + std::string(12, 'b'));
    // 84 bytes in one record; 20 more cannot fit beside it even with everything else gone.
    PushText(B, ukCharsInserted, 2, 73, std::string(20, 'c'));
    ASSERT_EQ(B.UndoCount(), 1);
    EXPECT_EQ(TUndoNode::GetPos(B.RecordAt(1)), 73);
    EXPECT_EQ(DataOf(B.RecordAt(1)), std::string(20, 'c'));
    ExpectConsistent(B);
    // Making room frees a sixteenth of the block at a time, but never by dropping the record
    // that is being extended: 320 bytes, an older action of 13, the newest of 305 with 2 free.
    TUndoBuffer C(320);
    PushText(C, ukCharsDeleted, 9, 1, "o");
    PushText(C, ukCharsInserted, 1, 1, std::string(293, 'a'));
    ASSERT_EQ(C.FreeBytes(), 2);
    PushText(C, ukCharsInserted, 1, 294, std::string(10, 'b'));
    ASSERT_EQ(C.UndoCount(), 1);
    EXPECT_EQ(DataOf(C.RecordAt(1)), std::string(293, 'a') + std::string(10, 'b'));
    EXPECT_EQ(TUndoNode::GetPrevSize(C.RecordAt(1)), 0);
    ExpectConsistent(C);
    // Backspace run likewise, the prepend path.
    TUndoBuffer D(60);
    PushText(D, ukCharsDeleted, 1, 40, std::string(40, 'z'));
    PushText(D, ukCharsDeleted, 1, 30, std::string(10, 'y'));
    ASSERT_EQ(D.UndoCount(), 1);
    EXPECT_EQ(TUndoNode::GetPos(D.RecordAt(1)), 30);
    EXPECT_EQ(DataOf(D.RecordAt(1)), std::string(10, 'y'));
}

TEST(UndoBuffer, ANewActionNeverTakesTheNumberOfTheNewestRecord) {
    TUndoBuffer B(512);
    PushText(B, ukCharsInserted, 1, 1, "a");
    const std::uint8_t G = B.TopGroup();
    for (int I = 0; I < 255; ++I) { // empty groups use up numbers without records
        bool Saved;
        B.BeginGroup(Saved);
        B.EndGroup(Saved);
    }
    PushText(B, ukCharsDeleted, 1, 1, "b");
    EXPECT_NE(B.TopGroup(), G);
}

TEST(UndoBuffer, MarkAllModifiedReachesUndoAndRedoRecords) {
    TUndoBuffer B(512);
    PushText(B, ukCharsInserted, 1, 1, "a");
    PushText(B, ukCharsDeleted, 2, 1, "b");
    PushText(B, ukCharsInserted, 3, 1, "c");
    TUndoEntry E;
    B.PopUndo(E);
    B.MarkAllModified();
    for (std::uint16_t N = 1; N <= 3; ++N)
        EXPECT_TRUE(TUndoNode::GetModified(B.RecordAt(N)));
}

TEST(UndoBuffer, ClearEmptiesAndRestartsNumbering) {
    TUndoBuffer B(512);
    PushText(B, ukCharsInserted, 1, 1, "a");
    PushText(B, ukCharsDeleted, 2, 1, "b");
    B.Clear();
    EXPECT_EQ(B.UndoCount(), 0);
    EXPECT_EQ(B.RedoCount(), 0);
    EXPECT_EQ(B.FreeBytes(), 512);
    EXPECT_EQ(B.GroupId(), 0);
}
