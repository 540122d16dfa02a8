// Undo and redo through the paragraph list: how user actions become records, and what undoing
// and redoing them gives back.

#include "list_fixture.h"

#include "store/block_pool.h"
#include "store/van_exception.h"

using namespace vantel;
using namespace vantel::testing;

namespace {

using Texts = std::vector<std::string>;

struct TCaret {
    std::int32_t Para = 0;
    std::int16_t Pos = 0;
    bool operator==(const TCaret&) const = default;
};

TCaret Undo(TParaList& L) {
    TCaret C;
    L.Undo(nullptr, C.Para, C.Pos);
    return C;
}

TCaret Redo(TParaList& L) {
    TCaret C;
    L.Redo(nullptr, C.Para, C.Pos);
    return C;
}

std::string DataOf(const std::uint8_t* R) {
    return std::string(reinterpret_cast<const char*>(TUndoNode::GetData(R)), TUndoNode::GetLen(R));
}

void Type(TParaList& L, std::int32_t Para, std::int16_t Pos, const std::string& S) {
    for (char C : S)
        EXPECT_EQ(L.InsertChars(nullptr, Para, Pos++, &C, 1), 0);
}

} // namespace

TEST(ParaUndo, TypingRunIsOneRecordAndOneUndo) {
    TParaList L(nullptr, 8192, false);
    Fill(L, {"xy"});
    Type(L, 1, 3, "abc");
    ASSERT_EQ(L.UndoBuffer->UndoCount(), 1);
    const std::uint8_t* R = L.UndoBuffer->RecordAt(1);
    EXPECT_EQ(TUndoNode::GetKind(R), ukCharsInserted);
    EXPECT_EQ(DataOf(R), "abc");
    EXPECT_EQ(Undo(L), (TCaret{1, 3}));
    EXPECT_EQ(ParaTexts(L), Texts{"xy"});
    EXPECT_EQ(Redo(L), (TCaret{1, 6})); // the end of the redone typing
    EXPECT_EQ(ParaTexts(L), Texts{"xyabc"});
}

TEST(ParaUndo, BackspaceRunIsOneRecordAtTheFirstCharacter) {
    TParaList L(nullptr, 8192, false);
    Fill(L, {"xabc"});
    for (std::int16_t Pos = 4; Pos >= 2; --Pos)
        L.DeleteChars(nullptr, 1, Pos, 1);
    ASSERT_EQ(L.UndoBuffer->UndoCount(), 1);
    const std::uint8_t* R = L.UndoBuffer->RecordAt(1);
    EXPECT_EQ(TUndoNode::GetKind(R), ukCharsDeleted);
    EXPECT_EQ(TUndoNode::GetPos(R), 2);
    EXPECT_EQ(DataOf(R), "abc");
    Undo(L);
    EXPECT_EQ(ParaTexts(L), Texts{"xabc"});
}

TEST(ParaUndo, DeleteRunKeepsTheCharactersInOrder) {
    TParaList L(nullptr, 8192, false);
    Fill(L, {"xabcy"});
    for (int I = 0; I < 3; ++I)
        L.DeleteChars(nullptr, 1, 2, 1);
    ASSERT_EQ(L.UndoBuffer->UndoCount(), 1);
    EXPECT_EQ(DataOf(L.UndoBuffer->RecordAt(1)), "abc");
    Undo(L);
    EXPECT_EQ(ParaTexts(L), Texts{"xabcy"});
}

TEST(ParaUndo, TypingElsewhereIsAnotherAction) {
    TParaList L(nullptr, 8192, false);
    Fill(L, {"0123456789"});
    Type(L, 1, 2, "ab");
    Type(L, 1, 8, "cd");
    ASSERT_EQ(L.UndoBuffer->UndoCount(), 2);
    EXPECT_NE(TUndoNode::GetGroup(L.UndoBuffer->RecordAt(1)),
              TUndoNode::GetGroup(L.UndoBuffer->RecordAt(2)));
    Undo(L);
    EXPECT_EQ(ParaTexts(L), Texts{"0ab123456789"});
}

TEST(ParaUndo, SplitWithIndentUndoesInOneStepToTheSplitPoint) {
    TParaList L(nullptr, 8192, false);
    Fill(L, {"    abc def"});
    std::int16_t Indent = 4;
    ASSERT_EQ(L.SplitPara(nullptr, 1, 9, 8, Indent, true), 0);
    EXPECT_EQ(ParaTexts(L), (Texts{"    abc", "    def"}));
    EXPECT_EQ(Undo(L), (TCaret{1, 9}));
    EXPECT_EQ(ParaTexts(L), Texts{"    abc def"});
    EXPECT_EQ(L.UndoBuffer->UndoCount(), 0);
    EXPECT_EQ(Redo(L), (TCaret{2, 5})); // after the indent of the new paragraph
    EXPECT_EQ(ParaTexts(L), (Texts{"    abc", "    def"}));
}

TEST(ParaUndo, NewChangeAfterUndoDiscardsRedo) {
    TParaList L(nullptr, 8192, false);
    Fill(L, {"ab", "cd"});
    EXPECT_EQ(L.JoinParas(nullptr, 1, 3), 0);
    Undo(L);
    EXPECT_EQ(L.UndoBuffer->RedoCount(), 3); // the insertion, the node deleted, the position
    EXPECT_EQ(L.InsertChars(nullptr, 2, 1, "z", 1), 0);
    EXPECT_EQ(L.UndoBuffer->RedoCount(), 0);
    EXPECT_EQ(ParaTexts(L), (Texts{"ab", "zcd"}));
}

TEST(ParaUndo, DeletionLargerThanTheBlockClearsHistoryAndIsNotRecorded) {
    TParaList L(nullptr, 64, false);
    Fill(L, {std::string(60, 'x')});
    Type(L, 1, 1, "ab");
    ASSERT_EQ(L.UndoBuffer->UndoCount(), 1);
    L.DeleteChars(nullptr, 1, 1, 53); // 53 + 12 > 64
    EXPECT_EQ(L.UndoBuffer->UndoCount(), 0);
    EXPECT_EQ(L.GetParaLength(1), 9);
}

TEST(ParaUndo, ModifiedFollowsSavesThroughUndo) {
    TParaList L(nullptr, 8192, false);
    Fill(L, {"text"});
    Type(L, 1, 1, "a");
    EXPECT_EQ(L.InsertChars(nullptr, 1, 5, "b", 1), 0);
    L.Modified = false; // saved
    L.MarkAllModified();
    Undo(L);
    EXPECT_TRUE(L.Modified);
    Undo(L);
    EXPECT_TRUE(L.Modified); // the saved text had this change
    Redo(L);
    Redo(L);
    EXPECT_TRUE(L.Modified);

    TParaList Unsaved(nullptr, 8192, false);
    Fill(Unsaved, {"text"});
    Type(Unsaved, 1, 1, "a");
    EXPECT_EQ(Unsaved.InsertChars(nullptr, 1, 5, "b", 1), 0);
    Undo(Unsaved);
    EXPECT_TRUE(Unsaved.Modified);
    Undo(Unsaved);
    EXPECT_FALSE(Unsaved.Modified);
}

// A deleted paragraph is held by its record, not copied: undo puts the very node back, redo
// takes it out again. Discarding the history destroys the node only when it is out of the list
// (AddressSanitizer checks both ways).
TEST(ParaUndo, DeletedParagraphComesBackAsTheSameNode) {
    TParaList L(nullptr, 8192, false);
    Fill(L, {"a", "bb", "c"});
    TParaNode* Node = L.GetParaNode(2);
    L.DeletePara(nullptr, 2);
    EXPECT_EQ(Undo(L), (TCaret{2, 1}));
    EXPECT_EQ(L.GetParaNode(2), Node);
    Redo(L);
    EXPECT_EQ(ParaTexts(L), (Texts{"a", "c"}));
    Undo(L);
    EXPECT_EQ(L.GetParaNode(2), Node);
    L.SetUndoBufferSize(8192); // node in the list: the history lets it be
    EXPECT_EQ(std::string(L.GetParaNode(2)->GetText(), L.GetParaNode(2)->TextLen), "bb");

    L.DeletePara(nullptr, 2);
    L.SetUndoBufferSize(8192); // node out of the list: its record destroys it
    EXPECT_EQ(ParaTexts(L), (Texts{"a", "c"}));
    EXPECT_TRUE(ListIsConsistent(L));
}

TEST(ParaUndo, UndoneInsertionOwnsItsNodeUntilRedone) {
    TParaList L(nullptr, 8192, false);
    Fill(L, {"a", "b"});
    EXPECT_EQ(L.InsertParaAfter(nullptr, 1, "new", 3), 0);
    TParaNode* Node = L.GetParaNode(2);
    Undo(L);
    EXPECT_EQ(ParaTexts(L), (Texts{"a", "b"}));
    EXPECT_EQ(Redo(L), (TCaret{2, 1}));
    EXPECT_EQ(L.GetParaNode(2), Node);
    Undo(L);
    EXPECT_EQ(L.InsertChars(nullptr, 1, 1, "z", 1),
              0); // drops the redo record, and the node with it
    EXPECT_EQ(ParaTexts(L), (Texts{"za", "b"}));
}

TEST(ParaUndo, WithoutABufferNothingIsRecordedAndNothingLeaks) {
    TParaList L(nullptr, 0, false);
    Fill(L, {"a", "b", "c", "d"});
    L.DeletePara(nullptr, 2);
    EXPECT_EQ(L.DeleteRange(nullptr, 1, 1, 3, 1), 0);
    std::int16_t Indent = 0;
    EXPECT_EQ(L.SplitPara(nullptr, 1, 1, 8, Indent, true), 0);
    EXPECT_EQ(ParaTexts(L), (Texts{"", "d"}));
    EXPECT_EQ(L.UndoBuffer->UndoCount(), 0);
    EXPECT_FALSE(L.UndoBuffer->Overflowed());
}

TEST(ParaUndo, RestoresTextThatALimitLoweredSinceWouldRefuse) {
    TParaList L(nullptr, 8192, false);
    Fill(L, {"abcdefgh"});
    L.DeleteChars(nullptr, 1, 2, 5);
    L.SetByteLimit(4);
    L.ParaLengthLimit = 4;
    Undo(L);
    EXPECT_EQ(ParaTexts(L), Texts{"abcdefgh"});
    EXPECT_EQ(L.ByteLimit, 4);
    EXPECT_EQ(L.ParaLengthLimit, 4);
    EXPECT_FALSE(L.UndoSuspended);
}

TEST(ParaUndo, WordWrapChangedBetweenDeleteAndUndoRewrapsTheNode) {
    TParaList L(nullptr, 8192, false);
    Fill(L, {"a", "aaaa bbbb cccc dddd", "z"});
    L.DeletePara(nullptr, 2);
    L.SetWrapColumn(5);
    L.SetWordWrap(true);
    Undo(L);
    EXPECT_EQ(L.GetParaNode(2)->LineCount, 4);
    EXPECT_TRUE(ListIsConsistent(L));
}

namespace {
struct TFailingAllocations {
    explicit TFailingAllocations(long After) { TBlockPool::Store().FailAllocationsAfter(After); }
    ~TFailingAllocations() { TBlockPool::Store().FailAllocationsAfter(-1); }
};
} // namespace

// A replay that cannot be carried out leaves a text the remaining records do not fit: the
// history goes, the failure is raised, the list is whole, and the node that could not be put
// back is destroyed with it (AddressSanitizer checks that nothing leaks or is freed twice).
TEST(ParaUndo, ReplayThatRunsOutOfMemoryDropsTheHistory) {
    for (bool ByUndo : {false, true}) {
        SCOPED_TRACE(ByUndo ? "undo of a deletion" : "redo of an insertion");
        TParaList L(nullptr, 8192, false);
        Fill(L, {"x", "y"});
        std::int32_t Para;
        std::int16_t Pos;
        if (ByUndo) {
            EXPECT_EQ(L.InsertParaAfter(nullptr, 1, "aa aa aa aa aa aa aa", 20), 0);
            L.DeletePara(nullptr, 2); // the node is its record's now
        } else {
            EXPECT_EQ(L.InsertParaAfter(nullptr, 1, "aa aa aa aa aa aa aa", 20), 0);
            L.Undo(nullptr, Para, Pos); // the node is the redo record's
        }
        L.SetWrapColumn(3);
        L.SetWordWrap(true); // coming back, the node needs a larger line table
        {
            TFailingAllocations Fail(0);
            if (ByUndo)
                EXPECT_THROW(L.Undo(nullptr, Para, Pos), EOutOfMemory);
            else
                EXPECT_THROW(L.Redo(nullptr, Para, Pos), EOutOfMemory);
        }
        EXPECT_EQ(ParaTexts(L), (Texts{"x", "y"}));
        EXPECT_EQ(L.UndoBuffer->UndoCount(), 0);
        EXPECT_EQ(L.UndoBuffer->RedoCount(), 0);
        EXPECT_FALSE(L.UndoSuspended);
        EXPECT_TRUE(ListIsConsistent(L));
    }
}

// A deletion across more paragraphs than a 16-bit count holds is one action with one record per
// paragraph: it undoes and redoes whole, and the block grows only as far as the records need.
// Its cost as estimated beforehand is what the records really took.
TEST(ParaUndo, DeletingTheWholeOfALargeTextIsOneActionThatUndoesWhole) {
    TParaList L(nullptr, 64u << 20, false);
    Texts Paras;
    for (int I = 0; I < 70000; ++I)
        Paras.push_back("line " + std::to_string(I));
    Paras.push_back("");
    Fill(L, Paras);
    EXPECT_LE(L.UndoBuffer->Capacity(), 65536u) << "nothing allocated before it is needed";
    Type(L, 1, 1, "x");
    const std::int64_t Cost = L.DeleteRangeUndoCost(1, 2, L.ParaCount, 1);
    const std::uint32_t UsedBefore = L.UndoBuffer->Size() - L.UndoBuffer->FreeBytes();
    ASSERT_EQ(L.DeleteRange(nullptr, 1, 2, L.ParaCount, 1), 0);
    ASSERT_EQ(ParaTexts(L), Texts{"x"});
    EXPECT_GT(L.UndoBuffer->UndoCount(), 70000u);
    EXPECT_EQ(L.UndoBuffer->Size() - L.UndoBuffer->FreeBytes() - UsedBefore, Cost);
    EXPECT_LT(L.UndoBuffer->Capacity(), 8u << 20);

    Paras.front() = "x" + Paras.front();
    EXPECT_EQ(Undo(L), (TCaret{1, 2}));
    EXPECT_EQ(ParaTexts(L), Paras);
    EXPECT_TRUE(ListIsConsistent(L));
    Redo(L);
    EXPECT_EQ(ParaTexts(L), Texts{"x"});
    Undo(L);
    Undo(L); // the typed x, an action of its own before the deletion
    Paras.front().erase(0, 1);
    EXPECT_EQ(ParaTexts(L), Paras);
    EXPECT_EQ(L.UndoBuffer->UndoCount(), 0u);
}

// A group that outgrows what older actions leave is kept whole by dropping them, never by
// dropping its own first records, even when the sixteenth of the block that room is made in
// would reach into it.
TEST(ParaUndo, AGroupNeverLosesItsOwnFirstRecordsToMakeRoom) {
    TParaList L(nullptr, 1600, false);
    Texts Paras(60, "abcdefgh");
    Fill(L, Paras);
    Type(L, 1, 1, "old");
    // 59 node records of 20 bytes, a head, a join: about 1300 bytes, all in one group.
    ASSERT_EQ(L.DeleteRange(nullptr, 1, 5, 60, 3), 0);
    ASSERT_EQ(ParaTexts(L), Texts{"oldacdefgh"});
    Undo(L);
    EXPECT_EQ(L.GetParaLength(60), 8);
    EXPECT_EQ(L.ParaCount, 60);
    EXPECT_EQ(std::string(L.GetParaNode(1)->GetText(), L.GetParaNode(1)->TextLen), "oldabcdefgh");
}
