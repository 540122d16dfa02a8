/*
 * Keeps a document's paragraphs as node references in a sequence of chunks, and finds, edits,
 * inserts and removes them there. Lookups share one mutable cache of the current paragraph: the
 * seek functions place its chunk, by short steps or through a Fenwick index, and SetCurrent
 * completes it, so even a const lookup moves state. An edit first brings the cache onto its
 * paragraph, changes the node under a guard that corrects slot and line totals, and hands the undo
 * buffer its record before Modified is set. Loading skips records and views: paragraphs go in
 * before the last one, singly, in batches or spliced over from another list. Splitting or merging
 * chunks drops the index until a distant lookup rebuilds it.
 */
#include "store/para_list.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>

#include "store/text_routines.h"
#include "store/undo_buffer.h"
#include "store/van_assert.h"
#include "store/van_exception.h"

namespace vantel {

// Starts with one empty paragraph in one chunk, since lookups and loading rely on a first and a
// last paragraph being there. LineCount is already 1 and ByteCount 0 from their initializers,
// which fits a single empty paragraph.
TParaList::TParaList(TParaView* View, std::uint32_t UndoSize, bool Wrap)
    : Editor(View), WordWrap(Wrap), UndoBuffer(std::make_unique<TUndoBuffer>(UndoSize)) {
    TParaNodePtr First = TParaNode::Create(nullptr, 0, 0, TabSize, *FPool);
    FChunks.emplace_back();
    FChunks.back().Nodes.push_back(ToRef(First.release()));
    FChunks.back().Lines = 1;
    ParaCount = 1;
    ResetCurrent();
}

TParaList::~TParaList() {
    // The undo records may own nodes that live in FPool, so they have to go while the pool still
    // stands.
    UndoBuffer.reset();
    // The nodes go with their pool, all at once, where there is one.
    if constexpr (VANTEL_POOL_BYPASS) {
        for (TParaChunk& C : FChunks)
            for (TNodeRef R : C.Nodes)
                TParaNode::Destroy(ToNode(R));
    }
    // Pools taken in by AdoptPool go after this, with the vector that holds them.
    FPool.reset();
}

// ---- The cache ----

void TParaList::SetCurrent(std::size_t Chunk, std::size_t Slot, std::int32_t ChunkPara,
                           std::int32_t ChunkLine, std::int32_t Line,
                           std::int16_t LineInPara) const {
    // Stores what the caller worked out and checks nothing: ChunkPara, ChunkLine and Line must
    // already fit Chunk and Slot. The paragraph number alone is derived here: slot 3 of a chunk
    // whose first paragraph is 1025 is paragraph 1028.
    FCurChunk = Chunk;
    FCurSlot = Slot;
    FCurChunkPara = ChunkPara;
    FCurChunkLine = ChunkLine;
    CurNode = ToNode(FChunks[Chunk].Nodes[Slot]);
    CurPara = ChunkPara + static_cast<std::int32_t>(Slot);
    CurLine = Line;
    CurLineInPara = LineInPara;
}

void TParaList::ResetCurrent() {
    SetCurrent(0, 0, 1, 1, 1, 1);
}

// How many chunks a seek steps over before it asks the index instead.
constexpr int NearChunks = 8;

// Sets the chunk and its first paragraph and line, but leaves FCurSlot, CurNode, CurPara and
// CurLine at the old place. The caller must finish with SetCurrent; GetParaNode uses the old
// values before it does so.
void TParaList::SeekChunkOfPara(std::int32_t Para) const {
    // The ends are found at once: a load appends before the last paragraph.
    if (const auto Last = std::int32_t(FChunks.back().Nodes.size()); Para > ParaCount - Last) {
        FCurChunk = FChunks.size() - 1;
        // With 2500 paragraphs, 452 of them in the last chunk, that chunk starts at 2500 - 452 + 1
        // = 2049.
        FCurChunkPara = ParaCount - Last + 1;
        FCurChunkLine = LineCount - FChunks.back().Lines + 1;
        return;
    }
    if (Para <= std::int32_t(FChunks.front().Nodes.size())) {
        FCurChunk = 0, FCurChunkPara = 1, FCurChunkLine = 1;
        return;
    }
    // At most nine rounds, each moving one chunk or returning. The steps cannot run off either
    // end, because targets in the first and last chunk were answered above.
    for (int Steps = 0; Steps <= NearChunks; ++Steps) {
        const auto Size = std::int32_t(FChunks[FCurChunk].Nodes.size());
        if (Para < FCurChunkPara) {
            // Going back, the index moves first, since the counts to subtract are those of the
            // chunk being entered; going forward, the counts of the chunk being left are added
            // before the index moves.
            --FCurChunk;
            FCurChunkPara -= std::int32_t(FChunks[FCurChunk].Nodes.size());
            FCurChunkLine -= FChunks[FCurChunk].Lines;
        } else if (Para >= FCurChunkPara + Size) {
            FCurChunkPara += Size;
            FCurChunkLine += FChunks[FCurChunk].Lines;
            ++FCurChunk;
        } else {
            return;
        }
    }
    // The index computes the place from nothing, so where the steps above gave up does not matter.
    SeekByIndex(false, Para);
}

// The same search as SeekChunkOfPara, keyed by display lines. Paragraph and line starts move
// together, so that the chunk's first paragraph is right too when the target was a line.
void TParaList::SeekChunkOfLine(std::int32_t Line) const {
    if (Line > LineCount - FChunks.back().Lines) {
        FCurChunk = FChunks.size() - 1;
        FCurChunkPara = ParaCount - std::int32_t(FChunks.back().Nodes.size()) + 1;
        FCurChunkLine = LineCount - FChunks.back().Lines + 1;
        return;
    }
    if (Line <= FChunks.front().Lines) {
        FCurChunk = 0, FCurChunkPara = 1, FCurChunkLine = 1;
        return;
    }
    for (int Steps = 0; Steps <= NearChunks; ++Steps) {
        if (Line < FCurChunkLine) {
            --FCurChunk;
            FCurChunkPara -= std::int32_t(FChunks[FCurChunk].Nodes.size());
            FCurChunkLine -= FChunks[FCurChunk].Lines;
        } else if (Line >= FCurChunkLine + FChunks[FCurChunk].Lines) {
            FCurChunkPara += std::int32_t(FChunks[FCurChunk].Nodes.size());
            FCurChunkLine += FChunks[FCurChunk].Lines;
            ++FCurChunk;
        } else {
            return;
        }
    }
    SeekByIndex(true, Line);
}

// Builds both trees in one pass: each entry adds its own chunk's count to what its children
// already passed up, then passes its sum to its parent. Chunks of 10, 20, 30 and 40 paragraphs
// give the entries 10, 30, 30 and 100.
void TParaList::RebuildIndex() const {
    const std::size_t N = FChunks.size();
    FIndexParas.assign(N, 0);
    FIndexLines.assign(N, 0);
    for (std::size_t I = 1; I <= N; ++I) {
        FIndexParas[I - 1] += std::int32_t(FChunks[I - 1].Nodes.size());
        FIndexLines[I - 1] += FChunks[I - 1].Lines;
        // I & (~I + 1) is the lowest set bit of I, and adding it gives the parent: from 6 (binary
        // 110) the step is 2, so entry 6 feeds entry 8. The numbering counts from 1, hence the - 1
        // at each access.
        const std::size_t Up = I + (I & (~I + 1));
        if (Up <= N) {
            FIndexParas[Up - 1] += FIndexParas[I - 1];
            FIndexLines[Up - 1] += FIndexLines[I - 1];
        }
    }
    // Set last: when one of the assigns above runs out of memory, the half-made index stays marked
    // unusable.
    FIndexValid = true;
}

// Finds the chunk holding paragraph or line Target without using the cache's old place. Target
// must lie within the totals, or the walks and the descent below would leave the chunks.
void TParaList::SeekByIndex(bool ByLine, std::int32_t Target) const {
    if (!FIndexValid) {
        try {
            RebuildIndex();
        } catch (const std::bad_alloc&) {
            // No room for the index: step there from the nearer end, as slowly as that is.
            FIndexValid = false;
            // Compares how many paragraphs or lines lie before and after Target: for 900 of 1000
            // that is 899 against 100, so the walk starts at the last chunk.
            if (ByLine ? Target - 1 < LineCount - Target : Target - 1 < ParaCount - Target) {
                FCurChunk = 0, FCurChunkPara = 1, FCurChunkLine = 1;
                while (ByLine ? Target >= FCurChunkLine + FChunks[FCurChunk].Lines
                              : Target >=
                                    FCurChunkPara + std::int32_t(FChunks[FCurChunk].Nodes.size())) {
                    FCurChunkPara += std::int32_t(FChunks[FCurChunk].Nodes.size());
                    FCurChunkLine += FChunks[FCurChunk].Lines;
                    ++FCurChunk;
                }
            } else {
                FCurChunk = FChunks.size() - 1;
                FCurChunkPara = ParaCount - std::int32_t(FChunks[FCurChunk].Nodes.size()) + 1;
                FCurChunkLine = LineCount - FChunks[FCurChunk].Lines + 1;
                while (ByLine ? Target < FCurChunkLine : Target < FCurChunkPara) {
                    --FCurChunk;
                    FCurChunkPara -= std::int32_t(FChunks[FCurChunk].Nodes.size());
                    FCurChunkLine -= FChunks[FCurChunk].Lines;
                }
            }
            return;
        }
    }
    // The chunk is the first one whose running total passes Target - 1: descend the tree,
    // taking every whole subtree that stays at or below it.
    const std::vector<std::int32_t>& Key = ByLine ? FIndexLines : FIndexParas;
    const std::size_t N = FChunks.size();
    std::size_t Pos = 0;
    std::int32_t Paras = 0, Lines = 0;
    std::size_t Step = 1;
    // The descent starts with the largest power of two that does not exceed the number of chunks.
    while (Step * 2 <= N)
        Step *= 2;
    // With chunks of 10, 20, 30 and 40 paragraphs and Target 35, Below is 34: the step of 4 is
    // refused (100), the step of 2 taken (30), the step of 1 refused (60). Pos is then 2, and that
    // chunk starts at paragraph 31. Taking one off keeps a target that ends a chunk inside it: 30
    // stays in the second chunk.
    const std::int32_t Below = Target - 1;
    for (; Step > 0; Step /= 2) {
        const std::size_t Next = Pos + Step;
        // Next may pass the last entry when the number of chunks is no power of two; such a step
        // is skipped and a smaller one tried.
        if (Next <= N && (ByLine ? Lines : Paras) + Key[Next - 1] <= Below) {
            Pos = Next;
            // Both sums are carried along whichever one is searched by, since the cache needs the
            // chunk's first paragraph and first line alike.
            Paras += FIndexParas[Next - 1];
            Lines += FIndexLines[Next - 1];
        }
    }
    FCurChunk = Pos; // chunks 0..Pos-1 lie before the target
    FCurChunkPara = Paras + 1;
    FCurChunkLine = Lines + 1;
}

// Works on the slot the cache names, so the cache must still be on the changed node. OldLines is
// the line count from before the change: a paragraph going from 2 to 5 lines adds 3 to its chunk,
// to the index and to LineCount.
void TParaList::UpdateCurrent(TParaNode* Node, std::int32_t OldLines) {
    FChunks[FCurChunk].Nodes[FCurSlot] = ToRef(Node);
    CurNode = Node;
    if (Node->LineCount != OldLines)
        LogShape(TShapeKind::Lines, FCurChunk, FCurSlot, Node->LineCount - OldLines);
    FChunks[FCurChunk].Lines += Node->LineCount - OldLines;
    IndexAdd(FCurChunk, 0, Node->LineCount - OldLines);
    LineCount += Node->LineCount - OldLines;
}

// ---- Slots ----

void TParaList::InsertSlot(std::int32_t Para, TParaNode* Node) {
    // A chunk that cannot grow raises std::bad_alloc with the list as it was; the node is
    // still the caller's then.
    if (Para > ParaCount) {
        // Para is one past the end here: the node goes behind the last chunk's nodes, and Slot
        // comes out as that chunk's size.
        FCurChunk = FChunks.size() - 1;
        FCurChunkPara = ParaCount - std::int32_t(FChunks[FCurChunk].Nodes.size()) + 1;
        FCurChunkLine = LineCount - FChunks[FCurChunk].Lines + 1;
    } else {
        SeekChunkOfPara(Para);
    }
    auto Slot = static_cast<std::size_t>(Para - FCurChunkPara);
    if (FChunks[FCurChunk].Nodes.size() >= ChunkSize) {
        // A full chunk is cut in two halves; at its end (a text read or typed from the top
        // down) only what follows the new node moves, so that the chunks left behind stay full.
        TParaChunk& Full = FChunks[FCurChunk];
        TParaChunk Back;
        const std::size_t Size = Full.Nodes.size();
        // In a chunk of 1024, slot 1023 cuts off just the last node, and the new one fills the
        // front chunk up again. Slot 1024 cuts off nothing, and the new node opens the next chunk.
        // Any lower slot cuts at 512.
        const std::size_t Half = Slot + 1 >= Size ? std::min(Slot, Size) : Size / 2;
        Back.Nodes.assign(Full.Nodes.begin() + std::ptrdiff_t(Half), Full.Nodes.end());
        for (TNodeRef R : Back.Nodes)
            Back.Lines += ToNode(R)->LineCount;
        // The copy and this insert are the allocations of the split, and both come before the old
        // chunk is cut. The insert may move the chunks in memory, so Full must not be used after
        // it; Front is looked up anew.
        FChunks.insert(FChunks.begin() + std::ptrdiff_t(FCurChunk) + 1, std::move(Back));
        FIndexValid = false;
        TParaChunk& Front = FChunks[FCurChunk];
        Front.Nodes.resize(Half);
        Front.Lines -= FChunks[FCurChunk + 1].Lines;
        LogShape(TShapeKind::Split, FCurChunk, Half, Front.Lines);
        // Slot 600 with a cut at 512 becomes slot 88 of the back chunk. Slot 512 itself goes to
        // the end of the front chunk. Half == Size is the append, whose back chunk is still empty.
        if (Slot > Half || Half == Size) {
            FCurChunkPara += std::int32_t(Half);
            FCurChunkLine += Front.Lines;
            ++FCurChunk;
            Slot -= Half;
        }
    }
    TParaChunk& C = FChunks[FCurChunk];
    C.Nodes.insert(C.Nodes.begin() + std::ptrdiff_t(Slot), ToRef(Node));
    C.Lines += Node->LineCount;
    IndexAdd(FCurChunk, 1, Node->LineCount);
    LogShape(TShapeKind::Insert, FCurChunk, Slot, Node->LineCount);
    ++ParaCount;
    // The node's first display line. Where every node has one line the slot gives it directly;
    // otherwise the lines are summed from the nearer end of the chunk.
    std::int32_t Line = FCurChunkLine + std::int32_t(Slot);
    const bool Unwrapped = std::size_t(C.Lines) == C.Nodes.size(); // every node one line
    if (!Unwrapped && Slot <= C.Nodes.size() / 2) {
        Line = FCurChunkLine;
        for (std::size_t I = 0; I < Slot; ++I)
            Line += ToNode(C.Nodes[I])->LineCount;
    } else if (!Unwrapped) {
        // C.Lines already includes the new node, so the loop counting back from the chunk's end
        // takes off the new node's own lines as well.
        Line = FCurChunkLine + C.Lines;
        for (std::size_t I = C.Nodes.size(); I > Slot; --I)
            Line -= ToNode(C.Nodes[I - 1])->LineCount;
    }
    SetCurrent(FCurChunk, Slot, FCurChunkPara, FCurChunkLine, Line, 1);
}

// Unlinks the cached node and hands it to the caller, who owns it from then on; LineCount and
// ByteCount are left to the caller. Another paragraph must remain, because the cache needs a chunk
// to go to.
TParaNode* TParaList::RemoveSlot() {
    TParaChunk& C = FChunks[FCurChunk];
    TParaNode* Node = CurNode;
    C.Nodes.erase(C.Nodes.begin() + std::ptrdiff_t(FCurSlot));
    C.Lines -= Node->LineCount;
    IndexAdd(FCurChunk, -1, -Node->LineCount);
    LogShape(TShapeKind::Remove, FCurChunk, FCurSlot, Node->LineCount);
    --ParaCount;
    if (C.Nodes.empty()) {
        // C is gone after this. The next chunk slides into the same index, and since nothing
        // before it changed, FCurChunkPara and FCurChunkLine are right for it as they stand.
        FChunks.erase(FChunks.begin() + std::ptrdiff_t(FCurChunk));
        FIndexValid = false;
        LogShape(TShapeKind::EraseChunk, FCurChunk, 0, 0);
        // The emptied chunk was the last one, so nothing slid into its place and the cache steps
        // back to the chunk before.
        if (FCurChunk == FChunks.size()) {
            --FCurChunk;
            FCurChunkPara -= std::int32_t(FChunks[FCurChunk].Nodes.size());
            FCurChunkLine -= FChunks[FCurChunk].Lines;
        }
    } else if (FCurChunk + 1 < FChunks.size() &&
               C.Nodes.size() + FChunks[FCurChunk + 1].Nodes.size() <= ChunkSize / 2) {
        // Two small neighbours become one, so that chunks stay well filled; when the room for
        // that cannot be had, they stay two.
        TParaChunk& Next = FChunks[FCurChunk + 1];
        bool Room = true;
        try {
            // Room is made before either chunk changes, so giving up the merge leaves both as they
            // were.
            C.Nodes.reserve(C.Nodes.size() + Next.Nodes.size());
        } catch (const std::bad_alloc&) {
            Room = false;
        }
        if (Room) {
            // Logged before the nodes move: the record needs the size and lines this chunk had on
            // its own, so that places in the next chunk can be shifted by them.
            LogShape(TShapeKind::Merge, FCurChunk, C.Nodes.size(), C.Lines);
            C.Nodes.insert(C.Nodes.end(), Next.Nodes.begin(), Next.Nodes.end());
            C.Lines += Next.Lines;
            FChunks.erase(FChunks.begin() + std::ptrdiff_t(FCurChunk) + 1);
            FIndexValid = false;
        }
    }
    // Slot 0 is chosen because its line is known without summing: it is the chunk's first.
    SetCurrent(FCurChunk, 0, FCurChunkPara, FCurChunkLine, FCurChunkLine, 1);
    return Node;
}

// ---- Lookup ----

const TParaNode* TParaList::NodeAt(std::int32_t Para) const {
    // Sequential readers ask for the paragraph after the one before: start where that was,
    // unless paragraphs came or went since (the chunk's first paragraph would be another).
    thread_local const TParaList* Last = nullptr;
    // One remembered place per thread, shared by all lists: threads do not disturb each other, but
    // a thread that alternates between two lists starts over on each switch.
    thread_local std::uint64_t Changes = 0;
    thread_local std::size_t Chunk = 0;
    thread_local std::int32_t First = 1;
    // A paragraph before the remembered chunk also starts over from the front, so reading
    // backwards over a chunk border costs a walk through all chunks before it.
    if (Last != this || Changes != FShapeChanges || Chunk >= FChunks.size() || Para < First) {
        Last = this;
        Changes = FShapeChanges;
        Chunk = 0;
        First = 1;
    }
    while (Para >= First + std::int32_t(FChunks[Chunk].Nodes.size())) {
        First += std::int32_t(FChunks[Chunk].Nodes.size());
        ++Chunk;
    }
    return ToNode(FChunks[Chunk].Nodes[std::size_t(Para - First)]);
}

// Compares addresses and never reads through Node, so the pointer may name a node that no longer
// exists.
bool TParaList::Contains(const TParaNode* Node) const {
    for (const TParaChunk& C : FChunks)
        for (TNodeRef R : C.Nodes)
            if (ToNode(R) == Node)
                return true;
    return false;
}

bool TParaList::ChunksAreConsistent() const {
    std::int32_t Para = 1, Line = 1;
    for (std::size_t I = 0; I < FChunks.size(); ++I) {
        const TParaChunk& C = FChunks[I];
        if (C.Nodes.empty() || C.Nodes.size() > ChunkSize)
            return false;
        std::int32_t Lines = 0;
        for (TNodeRef R : C.Nodes)
            Lines += ToNode(R)->LineCount;
        if (Lines != C.Lines)
            return false;
        // The cache is checked when the walk reaches its chunk, where the running Para and Line
        // give the true start. CurLine, the list's totals and the index are not compared.
        if (I == FCurChunk && (Para != FCurChunkPara || Line != FCurChunkLine ||
                               FCurSlot >= C.Nodes.size() || ToNode(C.Nodes[FCurSlot]) != CurNode ||
                               CurPara != FCurChunkPara + std::int32_t(FCurSlot)))
            return false;
        Para += std::int32_t(C.Nodes.size());
        Line += Lines;
    }
    // A cache beyond the last chunk is never met by the loop, so it is caught here.
    return FCurChunk < FChunks.size();
}

TParaNode* TParaList::GetParaNode(std::int32_t Para) const {
    if (Para < 1 || Para > ParaCount)
        return nullptr;
    CurLine -= CurLineInPara - 1;
    CurLineInPara = 1;
    if (Para == CurPara)
        return CurNode;
    // A neighbour in the same chunk needs no seek: one paragraph's line count carries CurLine
    // over. Across a chunk border the general way below is taken.
    if (Para == CurPara + 1 && FCurSlot + 1 < FChunks[FCurChunk].Nodes.size()) {
        const std::int32_t Line = CurLine + CurNode->LineCount;
        SetCurrent(FCurChunk, FCurSlot + 1, FCurChunkPara, FCurChunkLine, Line, 1);
        return CurNode;
    }
    if (Para == CurPara - 1 && FCurSlot > 0) {
        TParaNode* Prev = ToNode(FChunks[FCurChunk].Nodes[FCurSlot - 1]);
        SetCurrent(FCurChunk, FCurSlot - 1, FCurChunkPara, FCurChunkLine, CurLine - Prev->LineCount,
                   1);
        return CurNode;
    }
    // The seek overwrites FCurChunk but not FCurSlot and CurLine, so the old chunk is kept to tell
    // whether those two can still serve as a starting point.
    const std::size_t OldChunk = FCurChunk;
    SeekChunkOfPara(Para);
    const TParaChunk& C = FChunks[FCurChunk];
    const auto Slot = static_cast<std::size_t>(Para - FCurChunkPara);
    std::int32_t Line;
    if (std::size_t(C.Lines) == C.Nodes.size()) { // every node one line
        Line = FCurChunkLine + std::int32_t(Slot);
    } else if (FCurChunk == OldChunk && FCurSlot < C.Nodes.size()) {
        // Within the same chunk: from the cached paragraph.
        Line = CurLine;
        // One of the two loops runs, depending on which side of the cached slot the target lies.
        // The second subtracts the lines of the target itself, which gives its first line.
        for (std::size_t I = FCurSlot; I < Slot; ++I)
            Line += ToNode(C.Nodes[I])->LineCount;
        for (std::size_t I = FCurSlot; I > Slot; --I)
            Line -= ToNode(C.Nodes[I - 1])->LineCount;
    } else if (Slot <= C.Nodes.size() / 2) {
        Line = FCurChunkLine;
        for (std::size_t I = 0; I < Slot; ++I)
            Line += ToNode(C.Nodes[I])->LineCount;
    } else {
        Line = FCurChunkLine + C.Lines;
        for (std::size_t I = C.Nodes.size(); I > Slot; --I)
            Line -= ToNode(C.Nodes[I - 1])->LineCount;
    }
    SetCurrent(FCurChunk, Slot, FCurChunkPara, FCurChunkLine, Line, 1);
    return CurNode;
}

// Goes through GetParaNode, so asking for a length moves the cache to Para.
std::uint16_t TParaList::GetParaLength(std::int32_t Para) const {
    const TParaNode* Node = GetParaNode(Para);
    return Node ? Node->TextLen : 0;
}

// ---- Limits ----

std::uint16_t TParaList::CheckLimits(std::int32_t Para, std::uint16_t NewParas,
                                     std::uint16_t NewBytes) const {
    // Sums in 64 bits: near the 32-bit limits a wrapped sum would pass the check.
    if (NewParas != 0 || Para > ParaLimit) {
        // An empty last paragraph does not count against the limit. With a limit of 100 and 100
        // paragraphs, one more is let in when the last is empty and refused when it holds text.
        // Growing paragraph 101 itself gets no such allowance and is refused.
        std::int64_t Allowed = ParaLimit;
        // (The last paragraph's length only where a limit is set: a load asks a million times.)
        if (ParaLimit != 2147483647 &&
            !(Para > ParaLimit || ToNode(FChunks.back().Nodes.back())->TextLen != 0))
            Allowed = std::int64_t(ParaLimit) + 1;
        if (std::int64_t(ParaCount) + NewParas > Allowed)
            return rcTooManyParas;
    }
    if (std::int64_t(ByteCount) + NewBytes > ByteLimit)
        return rcTextTooLarge;
    // Checked last, and not when paragraphs are added or Para is 0. The lookup puts the cache on
    // Para. With a limit of 32767, 8 characters more on 32760 are refused.
    if (Para != 0 && NewParas == 0) {
        const TParaNode* Node = GetParaNode(Para);
        if (Node && std::int32_t(Node->TextLen) + NewBytes > ParaLengthLimit)
            return rcParaTooLong;
    }
    return rcDone;
}

// ---- Character operations ----

bool TParaList::RecordEdit(std::uint8_t Kind, std::int32_t Para, std::int16_t Pos, const void* Data,
                           std::uint16_t Len) {
    if (UndoSuspended || !UndoBuffer)
        return false;
    // Modified goes in as it is now, so a caller has to record before it sets the flag; otherwise
    // the state before the change is lost.
    return UndoBuffer->Push(Kind, Modified, Para, Pos, Data, Len);
}

bool TParaList::RecordReplace(std::int32_t Para, std::int16_t Pos, const char* Old,
                              std::uint16_t OldLen, const char* New, std::uint16_t NewLen) {
    if (UndoSuspended || !UndoBuffer)
        return false;
    return UndoBuffer->PushReplace(Modified, Para, Pos, Old, OldLen, New, NewLen);
}

// Checks the limits, changes the node, then records, counts and notifies. A refusal from either
// the check or InsertText returns before anything is recorded or any view is told.
std::uint16_t TParaList::InsertChars(TParaView* Originator, std::int32_t Para, std::int16_t Pos,
                                     const char* S, std::uint16_t Len) {
    VANTEL_ASSERT(Para >= 1 && Para <= ParaCount); // Para must exist
    TParaNode* Node = GetParaNode(Para);
    const std::int32_t OldLen = Node->TextLen;
    const std::int32_t OldLines = Node->LineCount;
    // Inserting after the end (the caret beyond it with ScrollPastEnd) first pads the paragraph
    // with blanks up to Pos: they are new characters too.
    const std::int32_t Blanks = std::max<std::int32_t>(0, Pos - 1 - OldLen);
    // The sum is held at 65535 because a larger one would wrap: 65530 characters and 10 blanks
    // would narrow to 4 and pass. The held value still exceeds any ParaLengthLimit.
    std::uint16_t Code = CheckLimits(
        Para, 0, static_cast<std::uint16_t>(std::min<std::int32_t>(Len + Blanks, 0xFFFF)));
    std::int16_t F = 1, L = 1;
    {
        // The scope ends before the result is looked at, so the slot, CurNode and the line totals
        // are right again by then. The guard holds Node by reference and thus sees a node that
        // moved.
        TChangeGuard Guard(*this, Node, OldLen, OldLines);
        if (Code == 0)
            Code = TParaNode::InsertText(Node, S, Len, Pos, EffectiveWrapColumn(), TabSize, F, L,
                                         Measure);
    }
    if (Code != 0)
        return Code;
    // The blanks that really went in. Text of 5 characters with Pos 10 gets 4, and the record then
    // starts at position 6 and takes its characters from the node, since S does not hold the
    // blanks.
    const std::int32_t Pad = Node->TextLen - OldLen - Len;
    if (Pad > 0)
        RecordEdit(ukCharsInserted, Para, static_cast<std::int16_t>(Pos - Pad),
                   Node->GetText() + OldLen, static_cast<std::uint16_t>(Pad + Len));
    else
        RecordEdit(ukCharsInserted, Para, Pos, S, Len);
    ByteCount += Node->TextLen - OldLen;
    // F and L count lines within the paragraph from 1: with CurLine 40 and F 2 the first changed
    // line is 41. When the paragraph's line count changed, everything below has moved, hence
    // kToTheEnd.
    FirstChangedLine = CurLine - 1 + F;
    LastChangedLine = Node->LineCount != OldLines ? kToTheEnd : CurLine - 1 + L;
    NotifyCharsInserted(Originator, Para, Pos, static_cast<std::int16_t>(Len));
    Modified = true;
    return rcDone;
}

void TParaList::DeleteChars(TParaView* Originator, std::int32_t Para, std::int16_t Pos,
                            std::uint16_t Count) {
    VANTEL_ASSERT(Para >= 1 && Para <= ParaCount); // Para must exist
    TParaNode* Node = GetParaNode(Para);
    // Cut to what the paragraph holds: 5 characters from position 8 of 10 become 3. A Pos well
    // past the end makes N negative, which counts as nothing.
    std::int32_t N = Count;
    if (Pos + N - 1 > Node->TextLen)
        N = Node->TextLen - Pos + 1;
    if (N < 0 || Node->TextLen == 0)
        N = 0;
    if (N == 0) {
        // Nothing to delete: no empty undo step, no change of Modified.
        std::int16_t Col;
        // The changed range still gets a value, the one line holding Pos, so that it does not keep
        // the range of an earlier change.
        FirstChangedLine = LastChangedLine =
            CurLine - 1 +
            Node->PosToLine(
                static_cast<std::int16_t>(std::min<std::int32_t>(Pos, Node->TextLen + 1)), Col);
        return;
    }
    const std::int32_t OldLen = Node->TextLen;
    const std::int32_t OldLines = Node->LineCount;
    // Recorded before the deletion, because the characters are read straight from the node.
    RecordEdit(ukCharsDeleted, Para, Pos, Node->GetText() + Pos - 1, static_cast<std::uint16_t>(N));
    std::int16_t F = 1, L = 1;
    {
        TChangeGuard Guard(*this, Node, OldLen, OldLines);
        TParaNode::DeleteText(Node, Pos, static_cast<std::uint16_t>(N), EffectiveWrapColumn(),
                              TabSize, F, L, Measure);
    }
    ByteCount -= N;
    FirstChangedLine = CurLine - 1 + F;
    LastChangedLine = Node->LineCount != OldLines ? kToTheEnd : CurLine - 1 + L;
    NotifyCharsDeleted(Originator, Para, Pos, static_cast<std::int16_t>(N));
    Modified = true;
}

// The replaced stretch is not clamped as in DeleteChars: Pos and OldLen must lie within the
// paragraph, since the old characters are copied from there.
std::uint16_t TParaList::ReplaceChars(TParaView* Originator, std::int32_t Para, std::int16_t Pos,
                                      std::uint16_t OldLen, const char* S, std::uint16_t NewLen) {
    VANTEL_ASSERT(Para >= 1 && Para <= ParaCount); // Para must exist
    TParaNode* Node = GetParaNode(Para);
    const std::int32_t OldText = Node->TextLen;
    const std::int32_t OldLines = Node->LineCount;
    const std::int32_t Delta = std::int32_t(NewLen) - OldLen;
    // The record wants the old characters, which the replacement overwrites.
    std::string Old;
    if (!UndoSuspended)
        Old.assign(Node->GetText() + Pos - 1, OldLen);
    std::int16_t F = 1, L = 1;
    std::uint16_t Code;
    {
        TChangeGuard Guard(*this, Node, OldText, OldLines);
        Code = TParaNode::ReplaceText(Node, Pos, OldLen, EffectiveWrapColumn(), TabSize, S, NewLen,
                                      F, L, Measure);
    }
    if (Code != 0)
        return Code;
    // Recorded after the replacement succeeded, so a refused one leaves no undo step.
    RecordReplace(Para, Pos, Old.data(), OldLen, S, NewLen);
    Modified = true;
    ByteCount += Delta;
    FirstChangedLine = CurLine - 1 + F;
    LastChangedLine = Node->LineCount != OldLines ? kToTheEnd : CurLine - 1 + L;
    // The length both texts share counts as rewritten in place, and the views hear of the
    // difference alone. At position 10, 3 characters becoming 5 are 2 inserted at 13, and 5
    // becoming 3 are 2 deleted at 13. Equal lengths are told as an insertion of 0, so the views
    // still learn of the change.
    if (Delta == 0)
        NotifyCharsInserted(Originator, Para, Pos, 0);
    else if (Delta > 0)
        NotifyCharsInserted(Originator, Para, static_cast<std::int16_t>(Pos + OldLen),
                            static_cast<std::int16_t>(Delta));
    else
        NotifyCharsDeleted(Originator, Para, static_cast<std::int16_t>(Pos + NewLen),
                           static_cast<std::int16_t>(-Delta));
    return rcDone;
}

std::uint16_t TParaList::AppendPara(const char* S, std::uint16_t Len, bool Trim) {
    // Nothing before the last paragraph moves.
    LogShape(TShapeKind::Tail, FChunks.size() - 1, FChunks.back().Nodes.size() - 1, 0);
    // Owned keeps the node until it is linked: when linking raises, the node is destroyed rather
    // than left behind.
    TParaNodePtr Owned = TParaNode::Create(S, Len, EffectiveWrapColumn(), TabSize, *FPool, Measure);
    TParaNode* Node = Owned.get();
    TParaChunk& Last = FChunks.back();
    if (Last.Nodes.size() < ChunkSize) {
        // Before the last paragraph of a chunk with room: what a load does a million times.
        Last.Nodes.insert(Last.Nodes.end() - 1, ToRef(Node));
        Last.Lines += Node->LineCount;
        IndexAdd(FChunks.size() - 1, 1, Node->LineCount);
        ++ParaCount;
    } else {
        // Inserting as paragraph ParaCount pushes the last paragraph one further, so it stays
        // last.
        InsertSlot(ParaCount, Node);
    }
    Owned.release();
    // The cache may have been on the last paragraph, whose number, slot and line have just
    // changed.
    ResetCurrent();
    // The 2 is the line end that every paragraph but the last adds to ByteCount.
    ByteCount += Len + 2;
    if (Trim)
        ByteCount -= Node->TrimTrailingBlanks();
    LineCount += Node->LineCount;
    return rcDone;
}

std::size_t TParaList::AppendParas(const TParaText* Paras, std::size_t Count, bool Trim,
                                   std::uint16_t& Code, std::uint16_t MaxLen) {
    Code = rcDone;
    std::size_t Done = 0;
    // (Every paragraph counts at most 65535 + 2 bytes.)
    if (std::int64_t(ParaCount) + std::int64_t(Count) >= ParaLimit ||
        std::int64_t(ByteCount) + std::int64_t(Count) * 65537 > ByteLimit) {
        // A limit may be met on the way: each paragraph is asked about as it comes.
        for (; Done < Count && Paras[Done].Len <= MaxLen; ++Done) {
            const std::uint16_t Len = Paras[Done].Len;
            Code = CheckLimits(0, 1, static_cast<std::uint16_t>(Len + 2));
            if (Code != rcDone || (Code = AppendPara(Paras[Done].S, Len, Trim)) != rcDone)
                break;
        }
        return Done;
    }
    // No limit can be met from here on, even with every paragraph at full length: 1000 of them
    // count at most 65,537,000 bytes, and that sum was compared above.
    const std::int16_t WrapCol = EffectiveWrapColumn();
    // Without a wrap column each paragraph is a single line, so its node is made by CreateLine,
    // without column or measure.
    const bool OneLine = WrapCol == 32767 || WrapCol <= 0;
    while (Done < Count) {
        TParaChunk& Chunk = FChunks.back();
        // A batch stopped below by a long paragraph comes back here with that paragraph next in
        // turn, and this ends the loop.
        if (Paras[Done].Len > MaxLen)
            break;
        // The split leaves the last paragraph alone in a new chunk, so the next round has room for
        // 1023 more. It may also move the chunks in memory, so the round starts over with a new
        // Chunk.
        if (Chunk.Nodes.size() >= ChunkSize) {
            // A full last chunk splits as AppendPara splits it.
            Code = AppendPara(Paras[Done].S, Paras[Done].Len, Trim);
            ++Done;
            continue;
        }
        // The new nodes go between the chunk's paragraphs and its (the list's) last one, written
        // straight into the chunk's room; the totals follow once, also when a node cannot be
        // had half way.
        Chunk.Nodes.reserve(ChunkSize); // before anything changes: nothing below raises but a node
        const TNodeRef LastNode = Chunk.Nodes.back();
        const std::size_t First = Chunk.Nodes.size() - 1;
        // With 1000 nodes in the chunk and 50 paragraphs waiting, N is 24: First is 999, the new
        // nodes take slots 999 to 1022, and the last paragraph returns at 1023.
        const std::size_t N = std::min(Count - Done, ChunkSize - Chunk.Nodes.size());
        Chunk.Nodes.resize(First + N + 1);
        TNodeRef* Slots = Chunk.Nodes.data() + First;
        std::size_t Made = 0;
        std::int32_t Lines = 0;
        std::int64_t Bytes = 0;
        // Cuts off the slots that were not filled, puts the last paragraph back and adds the batch
        // to the totals. It has to run on every way out, since until then the chunk holds empty
        // slots and lacks its last node.
        const auto Finish = [&] {
            Chunk.Nodes.resize(First + Made);
            Chunk.Nodes.push_back(LastNode);
            Chunk.Lines += Lines;
            IndexAdd(FChunks.size() - 1, static_cast<std::int32_t>(Made), Lines);
            ParaCount += static_cast<std::int32_t>(Made);
            LineCount += Lines;
            ByteCount += static_cast<std::int32_t>(Bytes);
            // The new nodes stand before the last one: what lies before them stays.
            if (Made > 0)
                LogShape(TShapeKind::Tail, FChunks.size() - 1, Chunk.Nodes.size() - 1 - Made, 0);
            ResetCurrent();
        };
        try {
            for (; Made < N; ++Made) {
                const TParaText& P = Paras[Done + Made];
                if (P.Len > MaxLen)
                    break;
                TParaNode* Node =
                    OneLine ? TParaNode::CreateLine(P.S, P.Len, *FPool)
                            : TParaNode::Create(P.S, P.Len, WrapCol, TabSize, *FPool, Measure)
                                  .release();
                if (!Node)
                    throw EOutOfMemory(MsgOutOfMemory);
                Slots[Made] = ToRef(Node);
                Lines += Node->LineCount;
                Bytes += P.Len + 2;
                if (Trim)
                    Bytes -= Node->TrimTrailingBlanks();
            }
        } catch (...) {
            // What was made before the failure stays in the list, counted and in order.
            Finish();
            throw;
        }
        Finish();
        Done += Made;
    }
    return Done;
}

// ---- Loading in the background ----

void TParaList::SpliceBeforeLast(TParaList& Source) {
    // The last paragraph of Source is not moved, so a Source holding just that one has nothing to
    // give.
    const std::int32_t Moved = Source.ParaCount - 1;
    if (Moved <= 0)
        return;
    // Every allocation first, so that a failure leaves both lists as they were.
    std::vector<TParaChunk> Into;
    // Room for the chunks of both lists and one more for Tail, so no push_back into Into has to
    // allocate.
    Into.reserve(FChunks.size() + Source.FChunks.size() + 1);
    std::vector<TParaChunk> SourceRest(1);
    SourceRest.back().Nodes.reserve(1);
    TParaChunk Tail;
    Tail.Nodes.reserve(1);

    const TNodeRef SourceLast = Source.FChunks.back().Nodes.back();
    const TParaNode* SourceLastNode = ToNode(SourceLast);
    const TNodeRef OwnLast = FChunks.back().Nodes.back();
    const std::int32_t OwnLastLines = ToNode(OwnLast)->LineCount;
    // What stands before the own last paragraph keeps its place.
    const std::size_t LastChunk = FChunks.size() - 1;
    const std::size_t LastSlot = FChunks.back().Nodes.size() - 1;

    for (TParaChunk& C : FChunks)
        Into.push_back(std::move(C));
    Into.back().Nodes.pop_back();
    Into.back().Lines -= OwnLastLines;
    // Happens when the own last paragraph stood alone in its chunk, as in a list nothing was
    // loaded into yet. An empty chunk must not stay, since lookups expect a node in each.
    if (Into.back().Nodes.empty())
        Into.pop_back();
    for (TParaChunk& C : Source.FChunks)
        Into.push_back(std::move(C));
    Into.back().Nodes.pop_back();
    Into.back().Lines -= SourceLastNode->LineCount;
    if (Into.back().Nodes.empty())
        Into.pop_back();
    // The own last paragraph goes back at the end, where a chunk has room without growing.
    if (Into.back().Nodes.size() < std::min(ChunkSize, Into.back().Nodes.capacity())) {
        // The room usually comes from the slot Source's last paragraph left. When that one stood
        // alone, the chunk before it may be full, and Tail, reserved above, takes the node.
        Into.back().Nodes.push_back(OwnLast);
        Into.back().Lines += OwnLastLines;
    } else {
        Tail.Nodes.push_back(OwnLast);
        Tail.Lines = OwnLastLines;
        Into.push_back(std::move(Tail));
    }
    FChunks = std::move(Into);
    SourceRest.back().Nodes.push_back(SourceLast);
    SourceRest.back().Lines = SourceLastNode->LineCount;
    Source.FChunks = std::move(SourceRest);

    ParaCount += Moved;
    // Source counts 2 bytes for each paragraph but its last, which is exactly the number moved.
    // Paragraphs of 2, 3 and 0 characters count 9, and all 9 come over. Source's own totals are
    // reset after these sums have used them.
    ByteCount += Source.ByteCount - SourceLastNode->TextLen;
    LineCount += Source.LineCount - SourceLastNode->LineCount;
    Source.ParaCount = 1;
    Source.ByteCount = SourceLastNode->TextLen;
    Source.LineCount = SourceLastNode->LineCount;
    FIndexValid = false;
    Source.FIndexValid = false;
    LogShape(TShapeKind::Tail, LastChunk, LastSlot, 0);
    Source.ForgetAnchors();
    ResetCurrent();
    Source.ResetCurrent();
}

void TParaList::DropAllButLast() {
    if (ParaCount <= 1)
        return;
    // The one allocation first: a failure leaves the list as it was.
    std::vector<TParaChunk> Rest(1);
    Rest.back().Nodes.reserve(1);
    const TNodeRef Last = FChunks.back().Nodes.back();
    const TParaNode* LastNode = ToNode(Last);
    // The last node leaves its chunk first, so that the loop destroys every node it meets.
    FChunks.back().Nodes.pop_back();
    for (TParaChunk& C : FChunks)
        for (TNodeRef R : C.Nodes)
            TParaNode::Destroy(ToNode(R));
    Rest.back().Nodes.push_back(Last);
    Rest.back().Lines = LastNode->LineCount;
    FChunks = std::move(Rest);
    ParaCount = 1;
    ByteCount = LastNode->TextLen;
    LineCount = LastNode->LineCount;
    FIndexValid = false;
    ForgetAnchors();
    // Until this runs, CurNode may name a node destroyed above.
    ResetCurrent();
}

void TParaList::AdoptPool(TParaList& Source) {
    if (Source.FPool) {
        // Room first, so that a failure leaves the pool with Source. A Source whose pool was
        // already taken is passed over.
        FAdoptedPools.reserve(FAdoptedPools.size() + 1);
        FAdoptedPools.push_back(std::move(Source.FPool));
    }
}

void TParaList::SetLoading(bool Value) {
    // Loading ends before the re-wrap runs, because a re-wrap asked for during loading is put off.
    // The pending mark is cleared first too, so the delayed one runs once.
    FLoading = Value;
    if (!Value && FRewrapPending) {
        FRewrapPending = false;
        RewrapAll();
        NotifyRewrap();
    }
}

TParaList::TChangeGuard::~TChangeGuard() {
    // The slot names the node where the change left it, and the line totals follow its lines,
    // also when the change was cut short by an exception (a line table that could not grow):
    // then the text change stands and the totals must describe it.
    List.UpdateCurrent(Node, OldLines);
    // Comparing with the count taken at construction tells an exception raised inside the guarded
    // scope from one already under way when the guard was made. ByteCount is corrected on this
    // path alone: on the normal one the operation adds it after the scope, and doing both would
    // count the change twice.
    if (std::uncaught_exceptions() > Exceptions) {
        List.ByteCount += Node->TextLen - OldLen;
        List.FirstChangedLine = List.CurLine;
        List.LastChangedLine = kToTheEnd;
        List.Modified = true;
    }
}

} // namespace vantel
