// The paragraph list's anchors: places the views keep for themselves, brought up to date with
// the changes of shape since they were taken, and the scope that lets the lookups start there.

#include <atomic>

#include "store/para_list.h"

namespace vantel {

std::uint64_t TParaList::NewEpochBase() {
    // Every list counts its changes from a base of its own, so that an anchor taken in another
    // list (also one that lived at the same address before) is never taken for one of this one.
    static std::atomic<std::uint64_t> Lists{0};
    return (Lists.fetch_add(1, std::memory_order_relaxed) + 1) << 40;
}

TParaAnchor TParaList::TakeAnchor() const {
    FAnchorTaken = FEpoch;
    return {FEpoch,        FCurChunk, FCurSlot,      FCurChunkPara,
            FCurChunkLine, CurLine,   CurLineInPara, false};
}

namespace {

bool Drop(TParaAnchor& A) {
    A.Epoch = 0;
    return false;
}

} // namespace

bool TParaList::CatchUp(TParaAnchor& A) const {
    if (A.Epoch == FEpoch) {
        FAnchorTaken = FEpoch;
        return true;
    }
    if (A.Epoch < FHardEpoch || A.Epoch > FEpoch || FEpoch - A.Epoch > ShapeLogSize)
        return false;
    for (std::uint64_t E = A.Epoch + 1; E <= FEpoch; ++E) {
        const TShapeChange& C = FShapeLog[E % ShapeLogSize];
        switch (C.Kind) {
        case TShapeKind::Lines:
        case TShapeKind::Insert:
        case TShapeKind::Remove: {
            const std::int32_t Paras = C.Kind == TShapeKind::Lines    ? 0
                                       : C.Kind == TShapeKind::Insert ? C.Paras
                                                                      : -C.Paras;
            const std::int32_t Lines = C.Kind == TShapeKind::Remove ? -C.Lines : C.Lines;
            if (A.Chunk > C.Chunk) {
                // A later chunk: its first paragraph and line move.
                A.ChunkPara += Paras;
                A.ChunkLine += Lines;
                A.Line += Lines;
            } else if (A.Chunk == C.Chunk && C.Kind == TShapeKind::Lines) {
                if (A.Slot > C.Slot) {
                    A.Line += Lines;
                } else if (A.Slot == C.Slot) {
                    // Its own paragraph wrapped anew: its first line is where it was.
                    A.Line -= A.LineInPara - 1;
                    A.LineInPara = 1;
                }
            } else if (A.Chunk == C.Chunk) {
                if (C.Kind == TShapeKind::Remove && A.Slot >= C.Slot &&
                    A.Slot < C.Slot + std::size_t(C.Paras))
                    return Drop(A);
                if (A.Slot >= C.Slot) {
                    A.Slot = std::size_t(std::ptrdiff_t(A.Slot) + Paras);
                    A.Line += Lines;
                }
            }
            break;
        }
        case TShapeKind::Split:
            if (A.Chunk == C.Chunk && A.Slot >= C.Slot) {
                ++A.Chunk;
                A.Slot -= C.Slot;
                A.ChunkPara += std::int32_t(C.Slot);
                A.ChunkLine += C.Lines;
            } else if (A.Chunk > C.Chunk) {
                ++A.Chunk;
            }
            break;
        case TShapeKind::Merge:
            if (A.Chunk == C.Chunk + 1) {
                A.Chunk = C.Chunk;
                A.Slot += C.Slot;
                A.ChunkPara -= std::int32_t(C.Slot);
                A.ChunkLine -= C.Lines;
            } else if (A.Chunk > C.Chunk + 1) {
                --A.Chunk;
            }
            break;
        case TShapeKind::EraseChunk:
            if (A.Chunk == C.Chunk)
                return Drop(A);
            if (A.Chunk > C.Chunk)
                --A.Chunk;
            break;
        case TShapeKind::Tail:
            if (A.Chunk > C.Chunk || (A.Chunk == C.Chunk && A.Slot >= C.Slot))
                return Drop(A);
            break;
        }
    }
    const bool Inside = A.Chunk < FChunks.size() && A.Slot < FChunks[A.Chunk].Nodes.size() &&
                        A.LineInPara >= 1 &&
                        A.LineInPara <= ToNode(FChunks[A.Chunk].Nodes[A.Slot])->LineCount;
    A.Epoch = Inside ? FEpoch : 0;
    if (Inside)
        FAnchorTaken = FEpoch;
    return Inside;
}

TParaList::TAnchorScope::TAnchorScope(const TParaList& List, TParaAnchor& Anchor)
    : FList(Anchor.InUse ? nullptr : &List), FAnchor(Anchor) {
    if (!FList)
        return;
    FSaved = List.TakeAnchor();
    if (List.CatchUp(FAnchor))
        List.SetCurrent(FAnchor.Chunk, FAnchor.Slot, FAnchor.ChunkPara, FAnchor.ChunkLine,
                        FAnchor.Line, FAnchor.LineInPara);
    FAnchor.InUse = true;
}

TParaList::TAnchorScope::~TAnchorScope() {
    if (!FList)
        return;
    FAnchor = FList->TakeAnchor();
    // Unless the text changed meanwhile in a way the saved place cannot follow: then the cache
    // stays where the lookups or the change left it, which is as good a place.
    if (FList->CatchUp(FSaved))
        FList->SetCurrent(FSaved.Chunk, FSaved.Slot, FSaved.ChunkPara, FSaved.ChunkLine,
                          FSaved.Line, FSaved.LineInPara);
}

} // namespace vantel
