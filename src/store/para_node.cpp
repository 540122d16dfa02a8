#include "store/para_node.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "store/block_pool.h"
#include "store/store_result.h"
#include "store/text_routines.h"
#include "store/van_exception.h"

namespace vantel {

namespace {

// The most characters a paragraph can hold: every offset must fit a 16-bit signed position.
constexpr std::int32_t MaxParaChars = 32767;

constexpr std::uint32_t RoundUp(std::uint32_t N, std::uint32_t Step) {
    return (N + Step - 1) / Step * Step;
}

// Bytes of a block with Cap text bytes and its line table (none while LineCap is 1 or less).
constexpr std::size_t BlockBytes(std::uint16_t Cap, std::uint16_t LineCap) {
    return std::size_t(Cap) + (LineCap > 1 ? 2 * std::size_t(LineCap) : 0);
}

[[noreturn]] void RaiseOutOfMemory() {
    throw EOutOfMemory(MsgOutOfMemory);
}

} // namespace

TParaNodePtr TParaNode::Create(const char* S, std::uint16_t Len, std::int16_t WrapCol,
                               std::uint8_t TabSize) {
    void* Mem = TBlockPool::StoreAllocate(sizeof(TParaNode));
    if (!Mem)
        RaiseOutOfMemory();
    TParaNodePtr Node(new (Mem) TParaNode);
    Node->LineCap = EstimateLineCount(Len, WrapCol);
    if (Len > 0) {
        const auto Cap = static_cast<std::uint16_t>(RoundUp(std::uint32_t(Len) + 1, 8));
        const std::size_t Bytes = BlockBytes(Cap, Node->LineCap);
        auto* Block = static_cast<char*>(TBlockPool::StoreAllocate(Bytes));
        if (!Block)
            RaiseOutOfMemory();
        std::memcpy(Block, S, Len);
        Block[Len] = 0;
        if (Bytes > Cap)
            std::memset(Block + Cap, 0, Bytes - Cap); // an all-zero line table
        Node->Text = Block;
        Node->TextCap = Cap;
    }
    Node->TextLen = Len;
    if (Node->LineCap > 1) // with no wrapping the one line needs no work
        Node->Wrap(WrapCol, TabSize);
    return Node;
}

void TParaNode::Destroy(TParaNode* Node) noexcept {
    if (!Node)
        return;
    Node->ReleaseBlock();
    Node->~TParaNode();
    TBlockPool::StoreFree(Node, sizeof(TParaNode));
}

void TParaNode::ReleaseBlock() noexcept {
    if (Text)
        TBlockPool::StoreFree(Text, BlockBytes(TextCap, LineCap));
    Text = nullptr;
}

bool TParaNode::Reallocate(std::uint16_t NewCap, std::uint16_t NewLineCap) {
    const std::size_t Bytes = BlockBytes(NewCap, NewLineCap);
    auto* Block = static_cast<char*>(TBlockPool::StoreAllocate(Bytes));
    if (!Block)
        return false;
    std::size_t TableKept = 0; // bytes of the old line table carried over
    if (Text) {
        const std::size_t N = std::size_t(TextLen) + 1;
        if (N >= 1024)
            FastMoveBytes(Text, Block, N);
        else
            MoveBytes(Text, Block, N);
        if (LineCap > 1 && NewLineCap > 1) {
            TableKept = 2 * std::size_t(std::min(LineCap, NewLineCap));
            std::memcpy(Block + NewCap, Table(), TableKept);
        }
        ReleaseBlock();
    } else {
        Block[0] = 0;
    }
    if (Bytes > NewCap + TableKept)
        std::memset(Block + NewCap + TableKept, 0, Bytes - NewCap - TableKept);
    Text = Block;
    TextCap = NewCap;
    LineCap = NewLineCap;
    return true;
}

bool TParaNode::EnsureCapacity(std::uint16_t Needed) {
    if (TextCap >= Needed)
        return true;
    const std::uint32_t NewCap = RoundUp(Needed, 16);
    if (NewCap > 0xFFFF)
        return false;
    return Reallocate(static_cast<std::uint16_t>(NewCap), LineCap);
}

std::uint16_t TParaNode::InsertText(const char* S, std::uint16_t Count, std::int16_t Pos,
                                    std::int16_t WrapCol, std::uint8_t TabSize,
                                    std::int16_t& FirstLine, std::int16_t& LastLine) {
    const std::int32_t P0 = Pos - 1;
    const std::int32_t Needed = std::max<std::int32_t>(P0, TextLen) + Count + 1;
    if (Needed > MaxParaChars + 1)
        return rcParaTooLong;
    if (!EnsureCapacity(static_cast<std::uint16_t>(Needed)))
        return rcOutOfMemory;
    if (P0 > TextLen) {
        // Padded from TextLen, not from the first NUL: a line read from a binary file may hold
        // NULs, and they are text.
        std::memset(Text + TextLen, ' ', P0 - TextLen);
        Text[P0] = 0;
        TextLen = static_cast<std::uint16_t>(P0);
    }
    InsertBytes(Text, S, TextLen, Count, static_cast<std::uint16_t>(P0));
    TextLen = static_cast<std::uint16_t>(TextLen + Count);
    Rewrap(WrapCol, TabSize, static_cast<std::uint16_t>(P0), 0, static_cast<std::int16_t>(Count),
           FirstLine, LastLine);
    return rcDone;
}

void TParaNode::DeleteText(std::int16_t Pos, std::uint16_t Count, std::int16_t WrapCol,
                           std::uint8_t TabSize, std::int16_t& FirstLine, std::int16_t& LastLine) {
    if (!Text || Pos > TextLen) {
        std::int16_t Col;
        FirstLine = LastLine = PosToLine(
            std::min<std::int16_t>(std::max<std::int16_t>(Pos, 1), std::int16_t(TextLen + 1)), Col);
        return;
    }
    const std::int32_t P0 = Pos - 1;
    std::int32_t Removed = Count;
    if (P0 + Count >= TextLen) {
        Removed = TextLen - P0;
        TextLen = static_cast<std::uint16_t>(P0);
        Text[P0] = 0;
    } else {
        DeleteBytes(Text, TextLen, Count, static_cast<std::uint16_t>(P0));
        TextLen = static_cast<std::uint16_t>(TextLen - Count);
    }
    Rewrap(WrapCol, TabSize, static_cast<std::uint16_t>(P0), 0, static_cast<std::int16_t>(-Removed),
           FirstLine, LastLine);
}

std::uint16_t TParaNode::ReplaceText(std::int16_t Pos, std::uint16_t OldLen, std::int16_t WrapCol,
                                     std::uint8_t TabSize, const char* S, std::uint16_t NewLen,
                                     std::int16_t& FirstLine, std::int16_t& LastLine) {
    const std::int32_t P0 = Pos - 1;
    const std::int32_t Delta = std::int32_t(NewLen) - OldLen;
    if (TextLen + Delta > MaxParaChars)
        return rcParaTooLong;
    if (Delta > 0 && !EnsureCapacity(static_cast<std::uint16_t>(TextLen + Delta + 1)))
        return rcOutOfMemory;
    std::int16_t F1 = 32767, L1 = 0;
    const std::int16_t OldLines = LineCount;
    if (NewLen > 0 && OldLen > 0) {
        const std::uint16_t N = std::min(NewLen, OldLen);
        std::memmove(Text + P0, S, N);
        Rewrap(WrapCol, TabSize, static_cast<std::uint16_t>(P0), N, 0, F1, L1);
    }
    const std::int16_t MidLines = LineCount;
    if (Delta < 0)
        DeleteBytes(Text, TextLen, static_cast<std::uint16_t>(-Delta),
                    static_cast<std::uint16_t>(P0 + NewLen));
    else if (Delta > 0)
        InsertBytes(Text, S + OldLen, TextLen, static_cast<std::uint16_t>(Delta),
                    static_cast<std::uint16_t>(P0 + OldLen));
    if (Delta != 0) {
        // The table now describes the overwritten text; what follows is an insertion or a
        // removal at the end of the overwritten part, and that is where the re-wrap must look.
        TextLen = static_cast<std::uint16_t>(TextLen + Delta);
        const std::int32_t At = P0 + std::min(OldLen, NewLen);
        Rewrap(WrapCol, TabSize, static_cast<std::uint16_t>(At), 0,
               static_cast<std::int16_t>(Delta), FirstLine, LastLine);
    }
    if (Delta == 0 || F1 < FirstLine)
        FirstLine = F1;
    if (Delta == 0 || L1 > LastLine)
        LastLine = L1;
    // When the overwrite moved the lines after it up or down and the insertion or removal moved
    // them back, each step's range is right for its own step only: the lines between are
    // changed too, up to the end of the paragraph.
    if (Delta != 0 && MidLines != OldLines)
        LastLine = std::max(LastLine, LineCount);
    return rcDone;
}

std::uint16_t TParaNode::TrimTrailingBlanks() {
    if (!Text)
        return 0;
    std::uint16_t N = TextLen;
    while (N > 0 && IsWhiteSpace(Text[N - 1]))
        --N;
    const auto Removed = static_cast<std::uint16_t>(TextLen - N);
    TextLen = N;
    Text[N] = 0;
    return Removed;
}

std::uint16_t TParaNode::CountBlanksBefore(std::uint16_t Count) const {
    if (!Text)
        return 0;
    std::uint16_t N = 0;
    for (std::int32_t K = std::min(Count, TextLen) - 1; K >= 0 && IsWhiteSpace(Text[K]); --K)
        ++N;
    return N;
}

} // namespace vantel
