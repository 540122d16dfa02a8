#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace vantel {

class TParaNode;

// Record kinds. A record's kind says what its undo and redo steps replay.
enum TUndoKind : std::uint8_t {
    ukCaretPos = 0,           // no data: a caret position only (split, join)
    ukCharsInserted = 1,      // the inserted characters
    ukParaInsertedBefore = 2, // a reference to the inserted node
    ukParaInsertedAfter = 3,  // a reference to the inserted node
    ukCharsDeleted = 4,       // the deleted characters
    ukParaDeleted = 5,        // a reference to the removed node
    ukCharsReplaced = 6,      // old text, NUL, new text, NUL
    ukMeasureChanged = 7,     // the text measures before and after (two pointers): an encoding
};

// Stateless accessor of one record inside the undo block. A record is a packed little-endian
// 12-byte header followed by Len data bytes:
//   0 PrevSize (2)  2 Flags (1: kind in bits 0-6, Modified-before in bit 7)  3 Group (1)
//   4 Para (4)      8 Pos (2)   10 Len (2)   12 Data (Len)
struct TUndoNode {
    static constexpr std::uint32_t HeaderSize = 12;

    static std::uint8_t GetKind(const std::uint8_t* R) { return R[2] & 0x7F; }
    static bool GetModified(const std::uint8_t* R) { return (R[2] & 0x80) != 0; }
    static void SetModified(std::uint8_t* R, bool Value);
    static std::uint8_t GetGroup(const std::uint8_t* R) { return R[3]; }
    static std::uint16_t GetPrevSize(const std::uint8_t* R);
    static std::int32_t GetPara(const std::uint8_t* R);
    static std::int16_t GetPos(const std::uint8_t* R);
    static std::uint16_t GetLen(const std::uint8_t* R);
    static std::uint32_t RecordSize(const std::uint8_t* R) { return GetLen(R) + HeaderSize; }
    static const std::uint8_t* GetData(const std::uint8_t* R) { return R + HeaderSize; }

    static void SetPrevSize(std::uint8_t* R, std::uint16_t Value);
    static void SetPos(std::uint8_t* R, std::int16_t Value);
    static void SetLen(std::uint8_t* R, std::uint16_t Value);

    static void Init(std::uint8_t* R, std::uint8_t Kind, std::uint8_t Group, bool Modified,
                     std::uint16_t PrevSize, std::int32_t Para, std::int16_t Pos, const void* Data,
                     std::uint16_t Len);
    static void InitReplace(std::uint8_t* R, std::uint8_t Group, bool Modified,
                            std::uint16_t PrevSize, std::int32_t Para, std::int16_t Pos,
                            const char* Old, std::uint16_t OldLen, const char* New,
                            std::uint16_t NewLen);

    // The node a kind 2, 3 or 5 record refers to; null for the other kinds.
    static TParaNode* GetNode(const std::uint8_t* R);
    // The node the record owns: a kind 5 record among the undo records (the node is out of the
    // list), a kind 2 or 3 record among the redo records (its insertion was undone). Null when
    // the node is in the list, or the record holds no node.
    static TParaNode* OwnedNode(const std::uint8_t* R, bool AmongRedo);
    // Destroys the node the record owns, if any.
    static void Release(std::uint8_t* R, bool AmongRedo);
};

// What PopUndo and PopRedo hand back. Data points into the block and stays valid until the next
// record is pushed.
struct TUndoEntry {
    std::uint8_t Kind = 0;
    std::uint8_t Group = 0;
    bool Modified = false;
    std::int32_t Para = 0;
    std::int16_t Pos = 0;
    const std::uint8_t* Data = nullptr;
    std::uint16_t Len = 0;
};

// The undo and redo history of one paragraph list: one block in which variable-length records
// lie oldest first, undo records up to Top and the undone (redo) records after it. Records of
// one user action share a group number; when the block is full the oldest actions are dropped
// whole.
//
// Size is the most the block may take. The block is allocated as the history grows (doubling,
// up to Size), so that a generous budget costs nothing until a large change uses it; should a
// larger block not be had, the budget shrinks to the block there is and the oldest actions make
// room as for a full block.
class TUndoBuffer {
public:
    // Allocates the first part of the block; when that fails, tries with half as much until a
    // block is had or the size reaches 0 (then nothing is ever recorded).
    explicit TUndoBuffer(std::uint32_t Size);
    ~TUndoBuffer();
    TUndoBuffer(const TUndoBuffer&) = delete;
    TUndoBuffer& operator=(const TUndoBuffer&) = delete;

    std::uint32_t Size() const { return FSize; }
    std::uint32_t FreeBytes() const { return FFreeBytes; }
    std::uint32_t UndoCount() const { return FUndoCount; }
    std::uint32_t RedoCount() const { return FRedoCount; }
    // Bytes allocated so far (at most Size).
    std::uint32_t Capacity() const { return FCapacity; }
    std::uint8_t GroupId() const { return FGroupId; }
    bool InGroup() const { return FInGroup; }
    bool Overflowed() const { return FOverflowed; }

    // Discards every record (destroying the nodes they own).
    void Clear();

    // Records a change. The result is True when the change is in the history (as a new record
    // or merged into the newest one), False when it was not recorded: a record that owns a node
    // relies on this to know whether the node is now the record's.
    bool Push(std::uint8_t Kind, bool Modified, std::int32_t Para, std::int16_t Pos,
              const void* Data, std::uint16_t Len);
    bool PushReplace(bool Modified, std::int32_t Para, std::int16_t Pos, const char* Old,
                     std::uint16_t OldLen, const char* New, std::uint16_t NewLen);

    // Groups nest; only the outermost BeginGroup starts a new group number.
    void BeginGroup(bool& Saved);
    void EndGroup(bool Saved);

    // The newest undo record becomes the first redo record. Requires UndoCount() > 0.
    void PopUndo(TUndoEntry& Entry);
    // The first redo record becomes the newest undo record; its Modified bit takes ModifiedNow
    // (the state before the redo). Requires RedoCount() > 0.
    void PopRedo(bool ModifiedNow, TUndoEntry& Entry);

    // Group of the newest undo record / of the first redo record (0 when there is none).
    std::uint8_t TopGroup() const;
    std::uint8_t NextRedoGroup() const;

    // Sets the Modified bit in every undo and redo record.
    void MarkAllModified();

    // Frees room for a record of Needed bytes by dropping the oldest whole groups (at least a
    // sixteenth of the block at a time). False when the record cannot be stored.
    bool MakeRoom(std::int32_t Needed);

    // Read access to the block for checks: undo record N (from 1), or the start for N = 0.
    const std::uint8_t* RecordAt(std::uint32_t N) const;
    const std::uint8_t* Block() const { return FBuffer.get(); }

private:
    std::uint32_t UsedEnd() const { return std::uint32_t(FSize) - FFreeBytes; }
    std::uint8_t* TopRecord() const { return FBuffer.get() + FTop; }
    void NewGroup();
    void DiscardRedo();
    void ReleaseRedoFrom(std::uint32_t Off);
    void ReleaseAll();
    void ResetFields();
    std::uint32_t NewestGroupStart() const;
    bool MakeRoomBefore(std::int32_t Needed, std::uint32_t KeepFrom);
    bool CanMerge(std::uint8_t Kind, std::int32_t Para, std::int16_t Pos, std::uint16_t Len) const;
    bool RoomForExtension(std::uint32_t Added);
    bool StartRecord(std::uint32_t Len, std::uint16_t& PrevSize);
    bool Reserve(std::uint32_t End);

    std::unique_ptr<std::uint8_t[]> FBuffer;
    std::uint32_t FSize = 0;
    std::uint32_t FCapacity = 0;
    std::uint32_t FFreeBytes = 0;
    std::uint32_t FTop = 0; // offset of the newest undo record (0 when there is none)
    std::uint32_t FUndoCount = 0;
    std::uint32_t FRedoCount = 0;
    std::uint8_t FGroupId = 0;
    bool FInGroup = false;
    bool FOverflowed = false;
};

} // namespace vantel
