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
    return {FEpoch,        FCurChunk, FCurSlot,      FCurChunkPara,
            FCurChunkLine, CurLine,   CurLineInPara, false};
}

bool TParaList::CatchUp(TParaAnchor& A) const {
    if (A.Epoch == FEpoch)
        return true;
    if (A.Epoch < FHardEpoch || A.Epoch > FEpoch || FEpoch - A.Epoch > ShapeLogSize)
        return false;
    for (std::uint64_t E = A.Epoch + 1; E <= FEpoch; ++E) {
        const TShapeChange& C = FShapeLog[E % ShapeLogSize];
        const std::int32_t Lines = C.Kind == TShapeKind::Remove ? -C.Lines : C.Lines;
        if (A.Chunk > C.Chunk) {
            // A later chunk: its first paragraph and line move.
            if (C.Kind != TShapeKind::Lines)
                A.ChunkPara += C.Kind == TShapeKind::Insert ? 1 : -1;
            A.ChunkLine += Lines;
            A.Line += Lines;
        } else if (A.Chunk == C.Chunk) {
            switch (C.Kind) {
            case TShapeKind::Lines:
                if (A.Slot > C.Slot) {
                    A.Line += Lines;
                } else if (A.Slot == C.Slot) {
                    // Its own paragraph wrapped anew: its first line is where it was.
                    A.Line -= A.LineInPara - 1;
                    A.LineInPara = 1;
                }
                break;
            case TShapeKind::Insert:
                if (A.Slot >= C.Slot) {
                    ++A.Slot;
                    A.Line += Lines;
                }
                break;
            case TShapeKind::Remove:
                if (A.Slot == C.Slot) {
                    A.Epoch = 0;
                    return false;
                }
                if (A.Slot > C.Slot) {
                    --A.Slot;
                    A.Line += Lines;
                }
                break;
            }
        }
    }
    const bool Inside = A.Chunk < FChunks.size() && A.Slot < FChunks[A.Chunk].Nodes.size() &&
                        A.LineInPara >= 1 &&
                        A.LineInPara <= ToNode(FChunks[A.Chunk].Nodes[A.Slot])->LineCount;
    A.Epoch = Inside ? FEpoch : 0;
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
