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

constexpr std::size_t HeaderBytes = sizeof(TParaNode);
static_assert(sizeof(std::uint16_t) * 2 == HeaderBytes, "the header is the two counts");

// Bytes of a table of Count entries: entry 1 is always 0 and not stored.
constexpr std::size_t TableBytes(std::uint32_t Count) {
    return Count > 1 ? 2 * (std::size_t(Count) - 1) : 0;
}

[[noreturn]] void RaiseOutOfMemory() {
    throw EOutOfMemory(MsgOutOfMemory);
}

} // namespace

std::size_t TParaNode::BlockBytes() const {
    return TBlockPool::StoreBlockSize(this);
}

const std::uint16_t* TParaNode::Table() const {
    const char* End = reinterpret_cast<const char*>(this) + BlockBytes();
    return reinterpret_cast<const std::uint16_t*>(End) - (LineCount - 1);
}

std::uint16_t TParaNode::LineCap() const {
    const std::size_t Room = BlockBytes() - HeaderBytes - std::size_t(TextLen);
    return static_cast<std::uint16_t>(std::min<std::size_t>(1 + Room / 2, 0xFFFF));
}

std::uint16_t TParaNode::TextCap() const {
    const std::size_t Room = BlockBytes() - HeaderBytes - TableBytes(std::uint32_t(LineCount));
    return static_cast<std::uint16_t>(std::min<std::size_t>(Room, 0xFFFF));
}

TParaNodePtr TParaNode::Create(const char* S, std::uint16_t Len, std::int16_t WrapCol,
                               std::uint8_t TabSize, TBlockPool& Pool,
                               const TTextMeasure* Measure) {
    TParaNode* N = CreateLine(S, Len, Pool);
    if (!N)
        RaiseOutOfMemory();
    if (WrapCol == 32767 || WrapCol <= 0 || Len == 0)
        return TParaNodePtr(N); // one line: nothing to wrap
    try {
        Wrap(N, WrapCol, TabSize, Measure);
    } catch (...) {
        Destroy(N);
        throw;
    }
    return TParaNodePtr(N);
}

TParaNodePtr TParaNode::Create(const char* S, std::uint16_t Len, std::int16_t WrapCol,
                               std::uint8_t TabSize) {
    return Create(S, Len, WrapCol, TabSize, TBlockPool::Store());
}

void TParaNode::Destroy(TParaNode* Node) noexcept {
    if (!Node)
        return;
    Node->~TParaNode();
    TBlockPool::StoreFree(Node);
}

bool TParaNode::Reallocate(TParaNode*& Node, std::uint32_t TextRoom, std::uint32_t TableCap) {
    const std::size_t Bytes = HeaderBytes + TextRoom + TableBytes(TableCap);
    if (Bytes > TBlockPool::MaxBlockSize)
        return false;
    void* Mem = TBlockPool::StoreAllocateBeside(Node, Bytes); // in the pool of the node

    if (!Mem)
        return false;
    auto* New = new (Mem) TParaNode;
    New->TextLen = Node->TextLen;
    const std::size_t N = std::min<std::size_t>(Node->TextLen, TextRoom);
    if (N >= 1024)
        FastMoveBytes(Node->GetText(), New->Text(), N);
    else
        MoveBytes(Node->GetText(), New->Text(), N);
    // The table, when the new block keeps one: it ends where the block ends.
    if (TableCap >= std::uint32_t(Node->LineCount) && Node->LineCount > 1) {
        New->LineCount = Node->LineCount;
        std::memcpy(New->Table(), Node->Table(), TableBytes(std::uint32_t(Node->LineCount)));
    } else {
        New->LineCount = 1;
    }
    Destroy(Node);
    Node = New;
    return true;
}

bool TParaNode::EnsureCapacity(TParaNode*& Node, std::uint16_t Needed) {
    if (Node->TextCap() >= Needed)
        return true;
    const std::uint32_t Exact = RoundUp(Needed, 16);
    if (Exact > 0xFFFF)
        return false;
    // A paragraph that grows by typing grows again soon: room for an eighth more keeps a long
    // one from being copied whole at every 16 bytes typed into it.
    const std::uint32_t NewCap =
        std::max(Exact, std::min<std::uint32_t>(RoundUp(Needed + Needed / 8u, 16), 0xFFF0));
    return Reallocate(Node, NewCap, std::uint32_t(Node->LineCount));
}

std::uint16_t TParaNode::InsertText(TParaNode*& Node, const char* S, std::uint16_t Count,
                                    std::int16_t Pos, std::int16_t WrapCol, std::uint8_t TabSize,
                                    std::int16_t& FirstLine, std::int16_t& LastLine,
                                    const TTextMeasure* Measure) {
    const std::int32_t P0 = Pos - 1;
    const std::int32_t Needed = std::max<std::int32_t>(P0, Node->TextLen) + Count;
    if (Needed > MaxParaChars)
        return rcParaTooLong;
    if (!EnsureCapacity(Node, static_cast<std::uint16_t>(Needed)))
        return rcOutOfMemory;
    char* Text = Node->Text();
    if (P0 > Node->TextLen) {
        // Padded from TextLen, not from the first NUL: a line read from a binary file may hold
        // NULs, and they are text.
        std::memset(Text + Node->TextLen, ' ', std::size_t(P0 - Node->TextLen));
        Node->TextLen = static_cast<std::uint16_t>(P0);
    }
    InsertBytes(Text, S, Node->TextLen, Count, static_cast<std::uint16_t>(P0));
    Node->TextLen = static_cast<std::uint16_t>(Node->TextLen + Count);
    Rewrap(Node, WrapCol, TabSize, static_cast<std::uint16_t>(P0), 0,
           static_cast<std::int16_t>(Count), FirstLine, LastLine, Measure);
    return rcDone;
}

void TParaNode::DeleteText(TParaNode*& Node, std::int16_t Pos, std::uint16_t Count,
                           std::int16_t WrapCol, std::uint8_t TabSize, std::int16_t& FirstLine,
                           std::int16_t& LastLine, const TTextMeasure* Measure) {
    if (Node->TextLen == 0 || Pos > Node->TextLen) {
        std::int16_t Col;
        FirstLine = LastLine = Node->PosToLine(
            std::min<std::int16_t>(std::max<std::int16_t>(Pos, 1), std::int16_t(Node->TextLen + 1)),
            Col);
        return;
    }
    char* Text = Node->Text();
    const std::int32_t P0 = Pos - 1;
    std::int32_t Removed = Count;
    if (P0 + Count >= Node->TextLen) {
        Removed = Node->TextLen - P0;
        Node->TextLen = static_cast<std::uint16_t>(P0);
    } else {
        DeleteBytes(Text, Node->TextLen, Count, static_cast<std::uint16_t>(P0));
        Node->TextLen = static_cast<std::uint16_t>(Node->TextLen - Count);
    }
    Rewrap(Node, WrapCol, TabSize, static_cast<std::uint16_t>(P0), 0,
           static_cast<std::int16_t>(-Removed), FirstLine, LastLine, Measure);
}

std::uint16_t TParaNode::ReplaceText(TParaNode*& Node, std::int16_t Pos, std::uint16_t OldLen,
                                     std::int16_t WrapCol, std::uint8_t TabSize, const char* S,
                                     std::uint16_t NewLen, std::int16_t& FirstLine,
                                     std::int16_t& LastLine, const TTextMeasure* Measure) {
    const std::int32_t P0 = Pos - 1;
    const std::int32_t Delta = std::int32_t(NewLen) - OldLen;
    if (Node->TextLen + Delta > MaxParaChars)
        return rcParaTooLong;
    if (Delta > 0 && !EnsureCapacity(Node, static_cast<std::uint16_t>(Node->TextLen + Delta)))
        return rcOutOfMemory;
    std::int16_t F1 = 32767, L1 = 0;
    std::int32_t Lines;
    std::int32_t MidLines;
    const std::int32_t OldLines = Node->LineCount;
    try {
        Lines = Node->LoadTable();
        if (Measure) {
            // Where characters take several bytes the text between the two steps below may cut
            // them, and its lines break where neither the old nor the new text's do: the new
            // text is wrapped in one step from the old layout.
            const std::uint16_t N = std::min(NewLen, OldLen);
            std::memmove(Node->Text() + P0, S, N);
            if (Delta < 0)
                DeleteBytes(Node->Text(), Node->TextLen, static_cast<std::uint16_t>(-Delta),
                            static_cast<std::uint16_t>(P0 + NewLen));
            else if (Delta > 0)
                InsertBytes(Node->Text(), S + OldLen, Node->TextLen,
                            static_cast<std::uint16_t>(Delta),
                            static_cast<std::uint16_t>(P0 + OldLen));
            Node->TextLen = static_cast<std::uint16_t>(Node->TextLen + Delta);
            RewrapStarts(Node->GetText(), Node->TextLen, Lines, WrapCol, TabSize,
                         static_cast<std::uint16_t>(P0), N, static_cast<std::int16_t>(Delta),
                         FirstLine, LastLine, Measure);
            InstallLoaded(Node, Lines);
            return rcDone;
        }
        if (NewLen > 0 && OldLen > 0) {
            const std::uint16_t N = std::min(NewLen, OldLen);
            std::memmove(Node->Text() + P0, S, N);
            RewrapStarts(Node->GetText(), Node->TextLen, Lines, WrapCol, TabSize,
                         static_cast<std::uint16_t>(P0), N, 0, F1, L1, Measure);
        }
        MidLines = Lines;
        if (Delta < 0)
            DeleteBytes(Node->Text(), Node->TextLen, static_cast<std::uint16_t>(-Delta),
                        static_cast<std::uint16_t>(P0 + NewLen));
        else if (Delta > 0)
            InsertBytes(Node->Text(), S + OldLen, Node->TextLen, static_cast<std::uint16_t>(Delta),
                        static_cast<std::uint16_t>(P0 + OldLen));
        if (Delta != 0) {
            // The table now describes the overwritten text; what follows is an insertion or a
            // removal at the end of the overwritten part, and that is where the re-wrap must
            // look.
            Node->TextLen = static_cast<std::uint16_t>(Node->TextLen + Delta);
            const std::int32_t At = P0 + std::min(OldLen, NewLen);
            RewrapStarts(Node->GetText(), Node->TextLen, Lines, WrapCol, TabSize,
                         static_cast<std::uint16_t>(At), 0, static_cast<std::int16_t>(Delta),
                         FirstLine, LastLine, Measure);
        }
    } catch (const std::bad_alloc&) {
        Node->LineCount = 1; // one unwrapped line is a layout that is always true
        throw EOutOfMemory(MsgOutOfMemory);
    }
    InstallLoaded(Node, Lines);
    if (Delta == 0 || F1 < FirstLine)
        FirstLine = F1;
    if (Delta == 0 || L1 > LastLine)
        LastLine = L1;
    // When the overwrite moved the lines after it up or down and the insertion or removal moved
    // them back, each step's range is right for its own step only: the lines between are
    // changed too, up to the end of the paragraph.
    if (Delta != 0 && MidLines != OldLines)
        LastLine = std::max(LastLine, Node->LineCount);
    return rcDone;
}

std::uint16_t TParaNode::TrimTrailingBlanks() {
    std::uint16_t N = TextLen;
    char* S = Text();
    while (N > 0 && IsWhiteSpace(S[N - 1]))
        --N;
    const auto Removed = static_cast<std::uint16_t>(TextLen - N);
    TextLen = N;
    return Removed;
}

std::uint16_t TParaNode::CountBlanksBefore(std::uint16_t Count) const {
    const char* S = GetText();
    std::uint16_t N = 0;
    for (std::int32_t K = std::min(Count, TextLen) - 1; K >= 0 && IsWhiteSpace(S[K]); --K)
        ++N;
    return N;
}

} // namespace vantel
