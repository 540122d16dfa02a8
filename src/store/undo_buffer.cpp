#include "store/undo_buffer.h"

#include "store/para_node.h"
#include "store/van_assert.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace vantel {

namespace {

std::uint16_t Get16(const std::uint8_t* P) {
    return static_cast<std::uint16_t>(P[0] | (P[1] << 8));
}

void Put16(std::uint8_t* P, std::uint16_t V) {
    P[0] = static_cast<std::uint8_t>(V);
    P[1] = static_cast<std::uint8_t>(V >> 8);
}

std::uint32_t Get32(const std::uint8_t* P) {
    return std::uint32_t(P[0]) | (std::uint32_t(P[1]) << 8) | (std::uint32_t(P[2]) << 16) |
           (std::uint32_t(P[3]) << 24);
}

void Put32(std::uint8_t* P, std::uint32_t V) {
    for (int I = 0; I < 4; ++I)
        P[I] = static_cast<std::uint8_t>(V >> (8 * I));
}

bool HoldsNode(std::uint8_t Kind) {
    return Kind == ukParaInsertedBefore || Kind == ukParaInsertedAfter || Kind == ukParaDeleted;
}

// Length of the old text of a kind 6 record: the data is old, NUL, new, NUL, and the text store
// never holds a NUL character.
std::uint16_t ReplaceOldLen(const std::uint8_t* R) {
    const std::uint16_t Len = TUndoNode::GetLen(R);
    const void* Nul = Len ? std::memchr(TUndoNode::GetData(R), 0, Len) : nullptr;
    if (!Nul)
        return Len;
    return static_cast<std::uint16_t>(static_cast<const std::uint8_t*>(Nul) -
                                      TUndoNode::GetData(R));
}

} // namespace

// ---- TUndoNode ----

void TUndoNode::SetModified(std::uint8_t* R, bool Value) {
    R[2] = static_cast<std::uint8_t>(Value ? (R[2] | 0x80) : (R[2] & 0x7F));
}

std::uint16_t TUndoNode::GetPrevSize(const std::uint8_t* R) {
    return Get16(R);
}
std::int32_t TUndoNode::GetPara(const std::uint8_t* R) {
    return static_cast<std::int32_t>(Get32(R + 4));
}
std::int16_t TUndoNode::GetPos(const std::uint8_t* R) {
    return static_cast<std::int16_t>(Get16(R + 8));
}
std::uint16_t TUndoNode::GetLen(const std::uint8_t* R) {
    return Get16(R + 10);
}

void TUndoNode::SetPrevSize(std::uint8_t* R, std::uint16_t Value) {
    Put16(R, Value);
}
void TUndoNode::SetPos(std::uint8_t* R, std::int16_t Value) {
    Put16(R + 8, static_cast<std::uint16_t>(Value));
}
void TUndoNode::SetLen(std::uint8_t* R, std::uint16_t Value) {
    Put16(R + 10, Value);
}

void TUndoNode::Init(std::uint8_t* R, std::uint8_t Kind, std::uint8_t Group, bool Modified,
                     std::uint16_t PrevSize, std::int32_t Para, std::int16_t Pos, const void* Data,
                     std::uint16_t Len) {
    Put16(R, PrevSize);
    R[2] = static_cast<std::uint8_t>((Kind & 0x7F) | (Modified ? 0x80 : 0));
    R[3] = Group;
    Put32(R + 4, static_cast<std::uint32_t>(Para));
    Put16(R + 8, static_cast<std::uint16_t>(Pos));
    Put16(R + 10, Len);
    if (Len)
        std::memcpy(R + HeaderSize, Data, Len);
}

void TUndoNode::InitReplace(std::uint8_t* R, std::uint8_t Group, bool Modified,
                            std::uint16_t PrevSize, std::int32_t Para, std::int16_t Pos,
                            const char* Old, std::uint16_t OldLen, const char* New,
                            std::uint16_t NewLen) {
    Init(R, ukCharsReplaced, Group, Modified, PrevSize, Para, Pos, nullptr, 0);
    std::uint8_t* D = R + HeaderSize;
    if (OldLen)
        std::memcpy(D, Old, OldLen);
    D[OldLen] = 0;
    if (NewLen)
        std::memcpy(D + OldLen + 1, New, NewLen);
    D[OldLen + 1 + NewLen] = 0;
    Put16(R + 10, static_cast<std::uint16_t>(OldLen + NewLen + 2));
}

TParaNode* TUndoNode::GetNode(const std::uint8_t* R) {
    if (!HoldsNode(GetKind(R)) || GetLen(R) != sizeof(TParaNode*))
        return nullptr;
    TParaNode* Node = nullptr;
    std::memcpy(&Node, R + HeaderSize, sizeof Node);
    return Node;
}

TParaNode* TUndoNode::OwnedNode(const std::uint8_t* R, bool AmongRedo) {
    const std::uint8_t Kind = GetKind(R);
    const bool Owns = AmongRedo ? (Kind == ukParaInsertedBefore || Kind == ukParaInsertedAfter)
                                : Kind == ukParaDeleted;
    return Owns ? GetNode(R) : nullptr;
}

void TUndoNode::Release(std::uint8_t* R, bool AmongRedo) {
    if (TParaNode* Node = OwnedNode(R, AmongRedo))
        TParaNode::Destroy(Node);
}

// ---- TUndoBuffer ----

namespace {
// The block a buffer starts with; small budgets are allocated whole at once.
constexpr std::uint32_t kFirstBlock = 65536;
} // namespace

TUndoBuffer::TUndoBuffer(std::uint32_t Size) {
    std::uint32_t First = std::min(Size, kFirstBlock);
    while (First != 0) {
        FBuffer.reset(new (std::nothrow) std::uint8_t[First]);
        if (FBuffer)
            break;
        First = First > 12 ? First - First / 2 : 0;
    }
    FCapacity = First;
    // A first block smaller than asked for means memory is short: the budget is what was had.
    FSize = First == std::min(Size, kFirstBlock) ? Size : First;
    FFreeBytes = FSize;
}

// Makes the block reach at least End bytes, doubling it up to Size. When the larger block cannot
// be had, the budget becomes the block there is (FreeBytes shrinks with it) and the result is
// False: the caller then makes room within it.
bool TUndoBuffer::Reserve(std::uint32_t End) {
    if (End <= FCapacity)
        return true;
    const std::uint32_t Doubled =
        FCapacity > FSize / 2 ? FSize : std::max<std::uint32_t>(FCapacity * 2, kFirstBlock);
    const std::uint32_t NewCapacity = std::min(FSize, std::max(End, Doubled));
    std::unique_ptr<std::uint8_t[]> Bigger(new (std::nothrow) std::uint8_t[NewCapacity]);
    if (!Bigger) {
        FFreeBytes -= FSize - FCapacity;
        FSize = FCapacity;
        return false;
    }
    if (FCapacity)
        std::memcpy(Bigger.get(), FBuffer.get(), FCapacity);
    FBuffer = std::move(Bigger);
    FCapacity = NewCapacity;
    return true;
}

TUndoBuffer::~TUndoBuffer() {
    if (FSize != 0)
        ReleaseAll();
}

const std::uint8_t* TUndoBuffer::RecordAt(std::uint32_t N) const {
    std::uint32_t Off = 0;
    for (std::uint32_t I = 1; I < N; ++I)
        Off += TUndoNode::RecordSize(FBuffer.get() + Off);
    return FBuffer.get() + Off;
}

void TUndoBuffer::ReleaseAll() {
    std::uint32_t Off = 0;
    for (std::uint32_t I = 0; I < FUndoCount; ++I) {
        std::uint8_t* R = FBuffer.get() + Off;
        Off += TUndoNode::RecordSize(R);
        TUndoNode::Release(R, false);
    }
    FUndoCount = 0;
    DiscardRedo();
}

void TUndoBuffer::ResetFields() {
    FFreeBytes = FSize;
    FUndoCount = 0;
    FRedoCount = 0;
    FTop = 0;
    FGroupId = 0;
}

void TUndoBuffer::Clear() {
    if (FSize != 0)
        ReleaseAll();
    ResetFields();
}

// Redo records lie in the free space right after the undo records.
void TUndoBuffer::DiscardRedo() {
    ReleaseRedoFrom(UsedEnd());
}

void TUndoBuffer::ReleaseRedoFrom(std::uint32_t Off) {
    for (std::uint32_t I = 0; I < FRedoCount; ++I) {
        std::uint8_t* R = FBuffer.get() + Off;
        Off += TUndoNode::RecordSize(R);
        TUndoNode::Release(R, true);
    }
    FRedoCount = 0;
}

std::uint8_t TUndoBuffer::TopGroup() const {
    return FUndoCount ? TUndoNode::GetGroup(TopRecord()) : 0;
}

std::uint8_t TUndoBuffer::NextRedoGroup() const {
    return FRedoCount ? TUndoNode::GetGroup(FBuffer.get() + UsedEnd()) : 0;
}

// A new action never takes the number of the newest undo record: after a long run of undos the
// 8-bit counter may come round to it, and the two actions would then undo as one.
void TUndoBuffer::NewGroup() {
    ++FGroupId;
    if (FUndoCount && FGroupId == TopGroup())
        ++FGroupId;
}

// Offset of the first record of the newest action (the run of records at the end of the undo
// records that carry Top's group number).
std::uint32_t TUndoBuffer::NewestGroupStart() const {
    if (!FUndoCount)
        return 0;
    const std::uint8_t G = TopGroup();
    std::uint32_t Off = FTop;
    for (std::uint32_t I = 1; I < FUndoCount; ++I) {
        const std::uint16_t Prev = TUndoNode::GetPrevSize(FBuffer.get() + Off);
        if (TUndoNode::GetGroup(FBuffer.get() + Off - Prev) != G)
            break;
        Off -= Prev;
    }
    return Off;
}

// Inside a group the records the open group has made so far are never dropped to make room for
// the next one: the group is kept whole, or (when even an empty history would not hold it) not
// at all.
bool TUndoBuffer::MakeRoom(std::int32_t Needed) {
    if (!FOverflowed && std::int64_t(FFreeBytes) >= Needed)
        return true; // the common case: no walk for the group's start
    const bool OwnRecords = FInGroup && FUndoCount && TopGroup() == FGroupId;
    return MakeRoomBefore(Needed, OwnRecords ? NewestGroupStart() : UINT32_MAX);
}

// Drops whole groups from the oldest end, but none that starts at or after KeepFrom.
bool TUndoBuffer::MakeRoomBefore(std::int32_t Needed, std::uint32_t KeepFrom) {
    if (FOverflowed)
        return false;
    const std::int64_t Wanted = Needed;
    const std::int64_t Kept = KeepFrom < UsedEnd() ? std::int64_t(UsedEnd()) - KeepFrom : 0;
    if (Wanted + Kept > std::int64_t(FSize)) {
        Clear();
        FOverflowed = FInGroup;
        return false;
    }
    if (std::int64_t(FFreeBytes) >= Wanted)
        return true;
    const std::int64_t Target = std::max<std::int64_t>(Wanted, FSize / 16);
    const std::uint32_t OldEnd = UsedEnd();
    std::uint32_t Off = 0;
    std::uint32_t Dropped = 0;
    std::uint8_t* B = FBuffer.get();
    while (std::int64_t(FFreeBytes) < Target && Dropped < FUndoCount && Off < KeepFrom) {
        const std::uint8_t G = TUndoNode::GetGroup(B + Off);
        while (Dropped < FUndoCount && TUndoNode::GetGroup(B + Off) == G) {
            std::uint8_t* R = B + Off;
            const std::uint32_t RS = TUndoNode::RecordSize(R);
            TUndoNode::Release(R, false);
            FFreeBytes += RS;
            Off += RS;
            ++Dropped;
        }
    }
    if (Dropped == FUndoCount) {
        // Every older action is gone (and released); the redo records still sit at OldEnd. The
        // open group, if any, has no record yet (its own are never dropped), so it loses
        // nothing and keeps its number; the record fits the empty block.
        ReleaseRedoFrom(OldEnd);
        const std::uint8_t Group = FGroupId;
        ResetFields();
        if (FInGroup)
            FGroupId = Group;
        return true;
    }
    if (Dropped == 0)
        return std::int64_t(FFreeBytes) >= Wanted;
    ReleaseRedoFrom(OldEnd);
    std::memmove(B, B + Off, OldEnd - Off);
    TUndoNode::SetPrevSize(B, 0);
    FUndoCount -= Dropped;
    FTop -= Off;
    return std::int64_t(FFreeBytes) >= Wanted;
}

bool TUndoBuffer::CanMerge(std::uint8_t Kind, std::int32_t Para, std::int16_t Pos,
                           std::uint16_t Len) const {
    if (!FUndoCount)
        return false;
    const std::uint8_t* T = TopRecord();
    if (TUndoNode::GetKind(T) != Kind || TUndoNode::GetPara(T) != Para)
        return false;
    const std::int32_t TPos = TUndoNode::GetPos(T);
    switch (Kind) {
    case ukCharsInserted:
        return Pos == TPos + TUndoNode::GetLen(T);
    case ukCharsDeleted:
        return Pos == TPos || Pos + Len == TPos;
    case ukCharsReplaced:
        // The next replacement must start right after the text the record put in. (In overwrite
        // typing old and new are equally long; a replacement that changed the length would
        // otherwise be joined to a place that is not next to it in the old text.)
        return Pos == TPos + (TUndoNode::GetLen(T) - ReplaceOldLen(T) - 2);
    default:
        return false;
    }
}

// Makes room for Added more bytes in the newest record without dropping the action it belongs
// to. False when even dropping every older action would not give that room.
bool TUndoBuffer::RoomForExtension(std::uint32_t Added) {
    // The grown record's size must still fit the 16-bit PrevSize of a record after it.
    if (TUndoNode::RecordSize(TopRecord()) + Added > 0xFFFF)
        return false;
    for (int Attempt = 0; Attempt < 2; ++Attempt) {
        if (FFreeBytes < Added) {
            const std::uint32_t Keep = NewestGroupStart();
            if (FSize - (UsedEnd() - Keep) < Added)
                return false;
            if (!MakeRoomBefore(static_cast<std::int32_t>(Added), Keep))
                return false;
        }
        DiscardRedo();
        if (Reserve(UsedEnd() + Added))
            return true;
    }
    return false;
}

// Room and place for a new record of Len data bytes after the undo records. On success FTop
// names that place (its header still to be written), PrevSize is the size of the record before
// it, and the counts include the new record.
bool TUndoBuffer::StartRecord(std::uint32_t Len, std::uint16_t& PrevSize) {
    const std::uint32_t Needed = Len + TUndoNode::HeaderSize;
    // A second pass when the block could not grow: the budget has shrunk to it.
    bool Reserved = false;
    for (int Attempt = 0; Attempt < 2 && !Reserved; ++Attempt) {
        if (!MakeRoom(static_cast<std::int32_t>(Needed)))
            return false;
        DiscardRedo();
        Reserved = Reserve(UsedEnd() + Needed);
    }
    if (!Reserved)
        return false;
    PrevSize = FUndoCount ? static_cast<std::uint16_t>(TUndoNode::RecordSize(TopRecord())) : 0;
    FTop = UsedEnd();
    ++FUndoCount;
    FFreeBytes -= Needed;
    return true;
}

bool TUndoBuffer::Push(std::uint8_t Kind, bool Modified, std::int32_t Para, std::int16_t Pos,
                       const void* Data, std::uint16_t Len) {
    if (!FInGroup) {
        if (CanMerge(Kind, Para, Pos, Len) && RoomForExtension(Len)) {
            std::uint8_t* T = TopRecord();
            const std::uint16_t TLen = TUndoNode::GetLen(T);
            std::uint8_t* D = T + TUndoNode::HeaderSize;
            if (Kind == ukCharsDeleted && Pos != TUndoNode::GetPos(T)) {
                // Backspace: the characters lie just before the recorded ones.
                std::memmove(D + Len, D, TLen);
                if (Len)
                    std::memcpy(D, Data, Len);
                TUndoNode::SetPos(T, Pos);
            } else if (Len) {
                std::memcpy(D + TLen, Data, Len);
            }
            TUndoNode::SetLen(T, static_cast<std::uint16_t>(TLen + Len));
            FFreeBytes -= Len;
            return true;
        }
        NewGroup();
    }
    std::uint16_t PrevSize = 0;
    if (!StartRecord(Len, PrevSize))
        return false;
    TUndoNode::Init(TopRecord(), Kind, FGroupId, Modified, PrevSize, Para, Pos, Data, Len);
    return true;
}

bool TUndoBuffer::PushReplace(bool Modified, std::int32_t Para, std::int16_t Pos, const char* Old,
                              std::uint16_t OldLen, const char* New, std::uint16_t NewLen) {
    const std::uint32_t DataLen = std::uint32_t(OldLen) + NewLen + 2;
    if (!FInGroup) {
        const std::uint32_t Added = std::uint32_t(OldLen) + NewLen;
        if (CanMerge(ukCharsReplaced, Para, Pos, OldLen) && RoomForExtension(Added)) {
            std::uint8_t* T = TopRecord();
            std::uint8_t* D = T + TUndoNode::HeaderSize;
            const std::uint16_t TLen = TUndoNode::GetLen(T);
            const std::uint16_t TOld = ReplaceOldLen(T);
            // Old text grows at its end (before its NUL), the new text moves up behind it.
            std::memmove(D + TOld + OldLen, D + TOld, TLen - TOld);
            if (OldLen)
                std::memcpy(D + TOld, Old, OldLen);
            const std::uint32_t NewEnd = std::uint32_t(TLen) + OldLen - 1; // the final NUL
            if (NewLen)
                std::memcpy(D + NewEnd, New, NewLen);
            D[NewEnd + NewLen] = 0;
            TUndoNode::SetLen(T, static_cast<std::uint16_t>(TLen + Added));
            FFreeBytes -= Added;
            return true;
        }
        NewGroup();
    }
    if (DataLen > 0xFFFF - TUndoNode::HeaderSize) {
        MakeRoom(static_cast<std::int32_t>(DataLen + TUndoNode::HeaderSize));
        return false;
    }
    std::uint16_t PrevSize = 0;
    if (!StartRecord(DataLen, PrevSize))
        return false;
    TUndoNode::InitReplace(TopRecord(), FGroupId, Modified, PrevSize, Para, Pos, Old, OldLen, New,
                           NewLen);
    return true;
}

void TUndoBuffer::BeginGroup(bool& Saved) {
    Saved = FInGroup;
    if (!FInGroup) {
        FInGroup = true;
        NewGroup();
    }
}

void TUndoBuffer::EndGroup(bool Saved) {
    FInGroup = Saved;
    if (!Saved)
        FOverflowed = false;
}

namespace {
void ReadEntry(const std::uint8_t* R, TUndoEntry& E) {
    E.Kind = TUndoNode::GetKind(R);
    E.Group = TUndoNode::GetGroup(R);
    E.Modified = TUndoNode::GetModified(R);
    E.Para = TUndoNode::GetPara(R);
    E.Pos = TUndoNode::GetPos(R);
    E.Data = TUndoNode::GetData(R);
    E.Len = TUndoNode::GetLen(R);
}
} // namespace

void TUndoBuffer::PopUndo(TUndoEntry& Entry) {
    VANTEL_ASSERT(FUndoCount > 0);
    const std::uint8_t* R = TopRecord();
    ReadEntry(R, Entry);
    --FUndoCount;
    ++FRedoCount;
    FFreeBytes += TUndoNode::RecordSize(R);
    FTop -= TUndoNode::GetPrevSize(R);
}

void TUndoBuffer::PopRedo(bool ModifiedNow, TUndoEntry& Entry) {
    VANTEL_ASSERT(FRedoCount > 0);
    std::uint8_t* R = FBuffer.get() + UsedEnd();
    ReadEntry(R, Entry);
    TUndoNode::SetModified(R, ModifiedNow);
    --FRedoCount;
    ++FUndoCount;
    FFreeBytes -= TUndoNode::RecordSize(R);
    FTop = static_cast<std::uint32_t>(R - FBuffer.get());
}

void TUndoBuffer::MarkAllModified() {
    std::uint32_t Off = 0;
    const std::uint32_t Count = std::uint32_t(FUndoCount) + FRedoCount;
    for (std::uint32_t I = 0; I < Count; ++I) {
        std::uint8_t* R = FBuffer.get() + Off;
        TUndoNode::SetModified(R, true);
        Off += TUndoNode::RecordSize(R);
    }
}

} // namespace vantel
