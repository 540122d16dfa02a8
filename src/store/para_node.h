#pragma once

#include <cstdint>
#include <memory>

namespace vantel {

class TParaNode;

// Destroys a node through its one owner-side path, TParaNode::Destroy.
struct TParaNodeDeleter {
    void operator()(TParaNode* Node) const noexcept;
};
using TParaNodePtr = std::unique_ptr<TParaNode, TParaNodeDeleter>;

// One paragraph: its characters in a NUL-terminated block of its own, and the table of where its
// wrapped display lines begin.
//
// Memory. A document of two million short lines is mostly nodes and small blocks, so both come
// from the store's block pool (block_pool.h) and the node is kept to 32 bytes. The line table is
// kept in the text block, after its TextCap bytes, so it needs no pointer of its own; while
// LineCap is 1 (no wrapping) it takes no memory at all, since its one entry is always 0. Neither
// changes what the fields say: TextCap is still the size of the text and follows the rounding
// rules, LineCap the entries the table can hold.
//
// Nodes are made only by Create and destroyed only by Destroy (or a TParaNodePtr). A node in a
// list belongs to the list; a node taken out of it belongs to the undo record that remembers it,
// which destroys it with Destroy.
class TParaNode {
public:
    TParaNode* Next = nullptr;
    TParaNode* Prev = nullptr;
    char* Text = nullptr;       // TextLen characters and a NUL, or none
    std::uint16_t TextCap = 0;  // size of the text block; 0 when there is none
    std::uint16_t TextLen = 0;  // characters, terminator not counted
    std::uint16_t LineCap = 0;  // entries the line table can hold
    std::int16_t LineCount = 1; // display lines, at least 1

    // A node holding the first Len characters of S, wrapped at WrapCol. Raises EOutOfMemory
    // ("insufficient memory for requested operation") when its blocks cannot be had.
    static TParaNodePtr Create(const char* S, std::uint16_t Len, std::int16_t WrapCol,
                               std::uint8_t TabSize);
    // Releases the text block, the line table and the node. Null is allowed.
    static void Destroy(TParaNode* Node) noexcept;

    TParaNode(const TParaNode&) = delete;
    TParaNode& operator=(const TParaNode&) = delete;

    // The text, or an empty string when the node has no block.
    const char* GetText() const { return Text ? Text : ""; }

    // True when the block holds at least Needed bytes, growing it (to a multiple of 16) if it
    // must; False, with nothing changed, when the larger block cannot be had.
    bool EnsureCapacity(std::uint16_t Needed);

    // Character changes of the node; each re-wraps and reports the range of its display lines
    // (from 1) whose content changed. InsertText and ReplaceText answer 0, 263 when the block
    // cannot grow, or 268 when the paragraph would pass 32767 characters (the most a 16-bit
    // offset can address); nothing changes unless they answer 0.
    [[nodiscard]] std::uint16_t InsertText(const char* S, std::uint16_t Count, std::int16_t Pos,
                                           std::int16_t WrapCol, std::uint8_t TabSize,
                                           std::int16_t& FirstLine, std::int16_t& LastLine);
    void DeleteText(std::int16_t Pos, std::uint16_t Count, std::int16_t WrapCol,
                    std::uint8_t TabSize, std::int16_t& FirstLine, std::int16_t& LastLine);
    [[nodiscard]] std::uint16_t ReplaceText(std::int16_t Pos, std::uint16_t OldLen,
                                            std::int16_t WrapCol, std::uint8_t TabSize,
                                            const char* S, std::uint16_t NewLen,
                                            std::int16_t& FirstLine, std::int16_t& LastLine);

    // Removes the blanks and tabs at the end of the text; the number removed. The line table
    // stays valid, since no line starts inside a run of blanks.
    std::uint16_t TrimTrailingBlanks();
    // Blanks and tabs directly before character index Count (offsets Count - 1, Count - 2, ...).
    std::uint16_t CountBlanksBefore(std::uint16_t Count) const;

    // ---- The line table ----

    // Table size to allocate for a text of Len characters wrapped at WrapCol.
    static std::uint16_t EstimateLineCount(std::uint16_t Len, std::int16_t WrapCol);
    // The table holds at least Needed entries afterwards (in steps of 8). Raises EOutOfMemory.
    void GrowLineTable(std::uint16_t Needed);
    // Recomputes the whole table and LineCount.
    void Wrap(std::int16_t WrapCol, std::uint8_t TabSize);
    // Brings the table up to date after the text changed at offset P0 while the table still
    // describes the old text: Delta characters inserted there (negative: removed), or Span
    // characters overwritten in place. Re-wraps from the line before the edit until the old
    // breaks are met again.
    void Rewrap(std::int16_t WrapCol, std::uint8_t TabSize, std::uint16_t P0, std::uint16_t Span,
                std::int16_t Delta, std::int16_t& FirstLine, std::int16_t& LastLine);
    // The characters of display line Line (a pointer into the text) and their number; an empty
    // string and 0 for a line outside 1..LineCount.
    const char* GetLine(std::int16_t Line, std::uint16_t& Len) const;
    // The line that holds position Pos, and Pos counted from that line's start (from 1).
    std::int16_t PosToLine(std::int16_t Pos, std::int16_t& Col) const;

    // Entry Line (1..LineCap) of LineStarts: the offset of the first character of display line
    // Line. Entry 1 is always 0; entries after LineCount are not part of the layout.
    std::uint16_t LineStarts(int Line) const {
        return (LineCap > 1 && Text) ? Table()[Line - 1] : 0;
    }

private:
    TParaNode() = default;
    ~TParaNode() = default;

    // Storage of the line table: LineCap entries after the text block's TextCap bytes, present
    // while the node has a block and LineCap > 1.
    std::uint16_t* Table() const { return reinterpret_cast<std::uint16_t*>(Text + TextCap); }
    void SetLineStart(int Line, std::uint16_t Value) { Table()[Line - 1] = Value; }
    // Replaces the block by one of NewCap text bytes and NewLineCap table entries, copying the
    // text and the table. False when it cannot be had.
    bool Reallocate(std::uint16_t NewCap, std::uint16_t NewLineCap);
    void ReleaseBlock() noexcept;
    std::int16_t WrapStart(std::int16_t WrapCol, std::uint8_t TabSize, std::uint16_t Start,
                           bool Tabs, std::uint16_t Remaining) const;
};

inline void TParaNodeDeleter::operator()(TParaNode* Node) const noexcept {
    TParaNode::Destroy(Node);
}

} // namespace vantel
