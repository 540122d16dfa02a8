// Undo and redo of whole user actions, by replaying each record's inverse (or the record itself)
// through the list's own operations with recording suspended.

#include "store/para_list.h"

#include "store/undo_buffer.h"
#include "store/van_exception.h"

#include <cstring>
#include <memory>

namespace vantel {

namespace {

// Puts recording and the size limits back on every way out of a replay. The limits are lifted
// while replaying: undo and redo only bring back texts that existed, and a limit lowered since
// must not leave an action half undone.
class TReplayScope {
public:
    explicit TReplayScope(TParaList& List)
        : FList(List), FParaLimit(List.ParaLimit), FByteLimit(List.ByteLimit),
          FParaLengthLimit(List.ParaLengthLimit) {
        FList.UndoSuspended = true;
        FList.ParaLimit = 2147483647;
        FList.ByteLimit = 2147483647;
        FList.ParaLengthLimit = 32767;
    }
    ~TReplayScope() {
        FList.UndoSuspended = false;
        FList.ParaLimit = FParaLimit;
        FList.ByteLimit = FByteLimit;
        FList.ParaLengthLimit = FParaLengthLimit;
    }
    TReplayScope(const TReplayScope&) = delete;
    TReplayScope& operator=(const TReplayScope&) = delete;

private:
    TParaList& FList;
    std::int32_t FParaLimit;
    std::int32_t FByteLimit;
    std::int16_t FParaLengthLimit;
};

const char* Chars(const TUndoEntry& E) {
    return reinterpret_cast<const char*>(E.Data);
}

// The two texts of a kind 6 record: old, NUL, new, NUL.
void SplitReplace(const TUndoEntry& E, const char*& Old, std::uint16_t& OldLen, const char*& New,
                  std::uint16_t& NewLen) {
    Old = Chars(E);
    const void* Nul = E.Len ? std::memchr(Old, 0, E.Len) : nullptr;
    OldLen = Nul ? static_cast<std::uint16_t>(static_cast<const char*>(Nul) - Old) : E.Len;
    New = Old + OldLen + 1;
    NewLen = E.Len >= OldLen + 2 ? static_cast<std::uint16_t>(E.Len - OldLen - 2) : 0;
}

// Measure I (0: before, 1: after) of a kind 7 record.
const TTextMeasure* MeasureOf(const TUndoEntry& E, int I) {
    const TTextMeasure* Both[2] = {nullptr, nullptr};
    if (E.Len == sizeof Both)
        std::memcpy(Both, E.Data, sizeof Both);
    return Both[I];
}

TParaNode* NodeOf(const TUndoEntry& E) {
    TParaNode* Node = nullptr;
    if (E.Len == sizeof Node)
        std::memcpy(&Node, E.Data, sizeof Node);
    return Node;
}

// A node moves when it grows, so the node a record names may have moved while it was in the
// list: a replayed record that takes a node out of the list, or puts one in, names it where it
// is now. Nothing is pushed during a replay, so the record stays where E.Data points.
void SetNodeOf(const TUndoEntry& E, TParaNode* Node) {
    if (E.Len == sizeof Node)
        std::memcpy(const_cast<std::uint8_t*>(E.Data), &Node, sizeof Node);
}

} // namespace

// A replayed step that fails (a text block that cannot grow, a node that cannot be re-wrapped, a
// view that throws) leaves the text where the remaining records no longer fit it: the history is
// dropped. A node being put back that did not make it into the list is no record's any more at
// that point, so it goes too.
void TParaList::DropHistoryAfterFailedReplay(TParaNode* Node) noexcept {
    if (Node && !Contains(Node))
        TParaNode::Destroy(Node);
    UndoBuffer->Clear();
}

void TParaList::Undo(TParaView* Originator, std::int32_t& Para, std::int16_t& Pos) {
    if (UndoBuffer->UndoCount() == 0)
        return;
    bool LastModified = Modified;
    {
        TReplayScope Scope(*this);
        const std::uint8_t G = UndoBuffer->TopGroup();
        do {
            TUndoEntry E;
            UndoBuffer->PopUndo(E);
            Para = E.Para;
            Pos = E.Pos;
            LastModified = E.Modified;
            std::uint16_t Code = rcDone;
            TParaNode* Node = nullptr;
            try {
                switch (E.Kind) {
                case ukCharsInserted:
                    DeleteChars(Originator, E.Para, E.Pos, E.Len);
                    break;
                case ukParaInsertedBefore:
                case ukParaInsertedAfter: {
                    const std::int32_t P = E.Kind == ukParaInsertedBefore ? E.Para : E.Para + 1;
                    if (TParaNode* Removed = GetParaNode(P); Removed && ParaCount > 1) {
                        DeletePara(Originator, P);
                        SetNodeOf(E, Removed);
                    }
                    break;
                }
                case ukCharsDeleted:
                    Code = InsertChars(Originator, E.Para, E.Pos, Chars(E), E.Len);
                    break;
                case ukParaDeleted:
                    Node = NodeOf(E);
                    if (Node) {
                        InsertNodeAt(Originator, E.Para, Node);
                        SetNodeOf(E, Node);
                    }
                    break;
                case ukCharsReplaced: {
                    const char *Old, *New;
                    std::uint16_t OldLen, NewLen;
                    SplitReplace(E, Old, OldLen, New, NewLen);
                    Code = ReplaceChars(Originator, E.Para, E.Pos, NewLen, Old, OldLen);
                    break;
                }
                case ukMeasureChanged:
                    SetMeasure(MeasureOf(E, 0));
                    break;
                default: // a caret position only
                    break;
                }
            } catch (...) {
                DropHistoryAfterFailedReplay(Node);
                throw;
            }
            if (Code != rcDone) {
                DropHistoryAfterFailedReplay(nullptr);
                throw EOutOfMemory(MsgOutOfMemory);
            }
        } while (UndoBuffer->UndoCount() > 0 && UndoBuffer->TopGroup() == G);
    }
    Modified = LastModified;
}

void TParaList::Redo(TParaView* Originator, std::int32_t& Para, std::int16_t& Pos) {
    if (UndoBuffer->RedoCount() == 0)
        return;
    TReplayScope Scope(*this);
    const std::uint8_t G = UndoBuffer->NextRedoGroup();
    do {
        TUndoEntry E;
        UndoBuffer->PopRedo(Modified, E);
        Para = E.Para;
        Pos = E.Pos;
        std::uint16_t Code = rcDone;
        TParaNode* Node = nullptr;
        try {
            switch (E.Kind) {
            case ukCharsInserted:
                Code = InsertChars(Originator, E.Para, E.Pos, Chars(E), E.Len);
                Pos = static_cast<std::int16_t>(E.Pos + E.Len);
                break;
            case ukParaInsertedBefore:
            case ukParaInsertedAfter:
                Node = NodeOf(E);
                if (Node && E.Kind == ukParaInsertedBefore)
                    InsertNodeAt(Originator, E.Para, Node);
                else if (Node)
                    InsertNodeAfter(Originator, E.Para, Node);
                if (Node)
                    SetNodeOf(E, Node);
                Para = E.Para + 1;
                Pos = 1;
                break;
            case ukCharsDeleted:
                DeleteChars(Originator, E.Para, E.Pos, E.Len);
                break;
            case ukParaDeleted:
                if (TParaNode* Removed = GetParaNode(E.Para); Removed && ParaCount > 1) {
                    DeletePara(Originator, E.Para);
                    SetNodeOf(E, Removed);
                }
                break;
            case ukCharsReplaced: {
                const char *Old, *New;
                std::uint16_t OldLen, NewLen;
                SplitReplace(E, Old, OldLen, New, NewLen);
                Code = ReplaceChars(Originator, E.Para, E.Pos, OldLen, New, NewLen);
                Pos = static_cast<std::int16_t>(E.Pos + NewLen);
                break;
            }
            case ukMeasureChanged:
                SetMeasure(MeasureOf(E, 1));
                break;
            default:
                break;
            }
        } catch (...) {
            DropHistoryAfterFailedReplay(Node);
            throw;
        }
        if (Code != rcDone) {
            DropHistoryAfterFailedReplay(nullptr);
            throw EOutOfMemory(MsgOutOfMemory);
        }
    } while (UndoBuffer->RedoCount() > 0 && UndoBuffer->NextRedoGroup() == G);
}

void TParaList::SetUndoBufferSize(std::uint32_t Size) {
    UndoBuffer.reset(); // the old history goes first, with the nodes it owns
    UndoBuffer = std::make_unique<TUndoBuffer>(Size);
}

void TParaList::MarkAllModified() {
    UndoBuffer->MarkAllModified();
}

} // namespace vantel
