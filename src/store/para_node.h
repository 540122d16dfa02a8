#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include "store/block_pool.h"

namespace vantel {

class TTextMeasure;

class TParaNode;

// Destroys a node through its one owner-side path, TParaNode::Destroy.
struct TParaNodeDeleter {
    void operator()(TParaNode* Node) const noexcept;
};
using TParaNodePtr = std::unique_ptr<TParaNode, TParaNodeDeleter>;

// One paragraph: a 4-byte header and its characters in the same block, and, while it is wrapped
// into more than one display line, the table of where those lines begin at the block's end.
//
// Memory. A document of two million short lines is mostly nodes, so a node costs its text,
// 4 bytes and the block pool's rounding to 2 bytes (no terminator: every reader of the text
// goes by TextLen); the list names it by a 32-bit
// reference (para_list.h). The block's size is the pool's to know, so the node stores neither
// its capacity nor the table's place: the table ends where the block ends, holds the starts of
// lines 2 to LineCount (line 1 always starts at 0), and so takes nothing while the paragraph is
// one line. The room between the text and the table is either's to grow into.
//
// A change that needs more room moves the node to a larger block: the changing operations take
// the node by reference and leave it pointing at the node's new place. Nodes are made only by
// Create and destroyed only by Destroy (or a TParaNodePtr). A node in a list belongs to the
// list; a node taken out of it belongs to the undo record that remembers it, which destroys it
// with Destroy.
class TParaNode {
public:
    std::uint16_t TextLen = 0;  // characters
    std::int16_t LineCount = 1; // display lines, at least 1

    // A node holding the first Len characters of S, wrapped at WrapCol, in Pool (its list's;
    // when it grows it stays in that pool). Raises EOutOfMemory ("insufficient memory for
    // requested operation") when its block cannot be had.
    static TParaNodePtr Create(const char* S, std::uint16_t Len, std::int16_t WrapCol,
                               std::uint8_t TabSize, TBlockPool& Pool,
                               const TTextMeasure* Measure = nullptr);
    // The same in the store's shared pool, for a node of no list.
    static TParaNodePtr Create(const char* S, std::uint16_t Len, std::int16_t WrapCol,
                               std::uint8_t TabSize);
    // Loading's quick form of Create for a node that is one line (no wrapping, or no text):
    // the same node, made inline; null when its block cannot be had.
    static TParaNode* CreateLine(const char* S, std::uint16_t Len, TBlockPool& Pool) noexcept {
        void* Mem = TBlockPool::StoreAllocate(Pool, sizeof(TParaNode) + ((Len + 1u) & ~1u));
        if (!Mem)
            return nullptr;
        auto* Node = new (Mem) TParaNode;
        if (Len > 0)
            std::memcpy(Node->Text(), S, Len);
        Node->TextLen = Len;
        return Node;
    }
    // Releases the node's block. Null is allowed.
    static void Destroy(TParaNode* Node) noexcept;

    TParaNode(const TParaNode&) = delete;
    TParaNode& operator=(const TParaNode&) = delete;

    // The text: TextLen characters, and no terminator after them (characters of a binary file
    // may be NULs too).
    const char* GetText() const { return reinterpret_cast<const char*>(this + 1); }
    char* Text() { return reinterpret_cast<char*>(this + 1); }

    // Bytes the text may take before the node must move.
    std::uint16_t TextCap() const;
    // Entries the line table could hold in the block as it is (the text's room permitting).
    std::uint16_t LineCap() const;

    // True when the node holds at least Needed text bytes, moving it to a larger block (text
    // room rounded up to 16) if it must; False, with nothing changed, when that cannot be had.
    static bool EnsureCapacity(TParaNode*& Node, std::uint16_t Needed);

    // Character changes of the node; each re-wraps and reports the range of its display lines
    // (from 1) whose content changed. InsertText and ReplaceText answer 0, 263 when the block
    // cannot grow, or 268 when the paragraph would pass 32767 characters (the most a 16-bit
    // offset can address); nothing changes unless they answer 0.
    [[nodiscard]] static std::uint16_t InsertText(TParaNode*& Node, const char* S,
                                                  std::uint16_t Count, std::int16_t Pos,
                                                  std::int16_t WrapCol, std::uint8_t TabSize,
                                                  std::int16_t& FirstLine, std::int16_t& LastLine,
                                                  const TTextMeasure* Measure = nullptr);
    static void DeleteText(TParaNode*& Node, std::int16_t Pos, std::uint16_t Count,
                           std::int16_t WrapCol, std::uint8_t TabSize, std::int16_t& FirstLine,
                           std::int16_t& LastLine, const TTextMeasure* Measure = nullptr);
    [[nodiscard]] static std::uint16_t
    ReplaceText(TParaNode*& Node, std::int16_t Pos, std::uint16_t OldLen, std::int16_t WrapCol,
                std::uint8_t TabSize, const char* S, std::uint16_t NewLen, std::int16_t& FirstLine,
                std::int16_t& LastLine, const TTextMeasure* Measure = nullptr);

    // Removes the blanks and tabs at the end of the text; the number removed. The line table
    // stays valid, since no line starts inside a run of blanks.
    std::uint16_t TrimTrailingBlanks();
    // Blanks and tabs directly before character index Count (offsets Count - 1, Count - 2, ...).
    std::uint16_t CountBlanksBefore(std::uint16_t Count) const;

    // ---- The line table ----

    // Recomputes the whole table and LineCount. Raises EOutOfMemory when the table cannot be
    // had; the node is then one unwrapped line.
    // Measure: how the text takes cells (null: a byte is a cell).
    static void Wrap(TParaNode*& Node, std::int16_t WrapCol, std::uint8_t TabSize,
                     const TTextMeasure* Measure = nullptr);
    // Brings the table up to date after the text changed at offset P0 while the table still
    // describes the old text: Delta characters inserted there (negative: removed), or Span
    // characters overwritten in place. Re-wraps from the line before the edit until the old
    // breaks are met again.
    static void Rewrap(TParaNode*& Node, std::int16_t WrapCol, std::uint8_t TabSize,
                       std::uint16_t P0, std::uint16_t Span, std::int16_t Delta,
                       std::int16_t& FirstLine, std::int16_t& LastLine,
                       const TTextMeasure* Measure = nullptr);
    // The characters of display line Line (a pointer into the text) and their number; an empty
    // string and 0 for a line outside 1..LineCount.
    const char* GetLine(std::int16_t Line, std::uint16_t& Len) const;
    // The line that holds position Pos, and Pos counted from that line's start (from 1).
    std::int16_t PosToLine(std::int16_t Pos, std::int16_t& Col) const;

    // Entry Line (1..LineCount) of LineStarts: the offset of the first character of display line
    // Line. Entry 1 is always 0.
    std::uint16_t LineStarts(int Line) const {
        return Line > 1 && LineCount > 1 ? Table()[Line - 2] : 0;
    }

private:
    TParaNode() = default;
    ~TParaNode() = default;

    std::size_t BlockBytes() const;
    // Storage of the line table, present while LineCount > 1: entries 2 to LineCount, ending
    // with the block.
    const std::uint16_t* Table() const;
    std::uint16_t* Table() { return const_cast<std::uint16_t*>(std::as_const(*this).Table()); }
    // Moves Node to a block with TextRoom text bytes and a table of TableCap entries (none when
    // TableCap <= 1), copying the text and as much of the table as LineCount needs. False when
    // the block cannot be had.
    static bool Reallocate(TParaNode*& Node, std::uint32_t TextRoom, std::uint32_t TableCap);
    // Makes Starts[0..Count) the table (Count 1: none), moving the node when it needs room.
    static void InstallTable(TParaNode*& Node, const std::uint16_t* Starts, std::int32_t Count);
    // The re-wrap works on a copy of the table, so that a change in two steps (a replacement:
    // an overwrite, then an insertion or removal) needs no room for the table in between:
    // LoadTable copies it out (its count), RewrapStarts brings the copy up to date with the
    // text, InstallLoaded puts it back.
    std::int32_t LoadTable() const;
    static void RewrapStarts(const char* Text, std::uint16_t TextLen, std::int32_t& LineCount,
                             std::int16_t WrapCol, std::uint8_t TabSize, std::uint16_t P0,
                             std::uint16_t Span, std::int16_t Delta, std::int16_t& FirstLine,
                             std::int16_t& LastLine, const TTextMeasure* Measure);
    static void InstallLoaded(TParaNode*& Node, std::int32_t Count);
};

inline void TParaNodeDeleter::operator()(TParaNode* Node) const noexcept {
    TParaNode::Destroy(Node);
}

} // namespace vantel
