#include "store/block_pool.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <new>

namespace vantel {

namespace {

void* MapAligned(std::size_t Size) noexcept {
    // Over-map by one slab and trim, so that a block finds its slab by masking its address.
    void* Raw = mmap(nullptr, 2 * Size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (Raw == MAP_FAILED)
        return nullptr;
    const auto Start = reinterpret_cast<std::uintptr_t>(Raw);
    const auto Aligned = (Start + Size - 1) & ~(std::uintptr_t(Size) - 1);
    if (Aligned > Start)
        munmap(Raw, Aligned - Start);
    const std::uintptr_t End = Start + 2 * Size;
    if (End > Aligned + Size)
        munmap(reinterpret_cast<void*>(Aligned + Size), End - Aligned - Size);
    return reinterpret_cast<void*>(Aligned);
}

} // namespace

TBlockPool::~TBlockPool() {
    while (Segments_) {
        TSegment* Next = Segments_->Next;
        munmap(Segments_->Base, SegmentSize);
        delete Segments_;
        Segments_ = Next;
    }
}

bool TBlockPool::MayAllocate() noexcept {
    if (FailAfter_ < 0)
        return true;
    if (FailAfter_ == 0)
        return false;
    --FailAfter_;
    return true;
}

TBlockPool::TSegment* TBlockPool::NewSegment() noexcept {
    auto* Segment = new (std::nothrow) TSegment;
    if (!Segment)
        return nullptr;
    Segment->Base = static_cast<char*>(MapAligned(SegmentSize));
    if (!Segment->Base) {
        delete Segment;
        return nullptr;
    }
    // The first segment serves small documents and pays only for the pages it touches; beyond
    // it the store is large, and huge pages save a fault and a page table entry per 4 KB.
#ifdef MADV_HUGEPAGE
    if (SegmentCount_ > 0)
        madvise(Segment->Base, SegmentSize, MADV_HUGEPAGE);
#endif
    for (std::size_t I = 0; I < SlabsPerSegment; ++I)
        Segment->FreeSlabs[I] = static_cast<std::uint8_t>(SlabsPerSegment - 1 - I);
    Segment->FreeCount = SlabsPerSegment;
    Segment->Next = Segments_;
    if (Segments_)
        Segments_->Prev = Segment;
    Segments_ = Segment;
    ++SegmentCount_;
    return Segment;
}

void TBlockPool::ReleaseSegment(TSegment* Segment) noexcept {
    if (Segment->Prev)
        Segment->Prev->Next = Segment->Next;
    else
        Segments_ = Segment->Next;
    if (Segment->Next)
        Segment->Next->Prev = Segment->Prev;
    if (Spare_ == Segment)
        Spare_ = nullptr;
    --SegmentCount_;
    munmap(Segment->Base, SegmentSize);
    delete Segment;
}

TBlockPool::TSlab* TBlockPool::NewSlab(std::size_t Class) noexcept {
    static_assert(sizeof(TSlab) <= TSlab::FirstBlock, "the header overlaps the first block");
    TSegment* Segment = Spare_ && Spare_->FreeCount ? Spare_ : nullptr;
    for (TSegment* S = Segments_; !Segment && S; S = S->Next)
        if (S->FreeCount)
            Segment = S;
    if (!Segment && !(Segment = NewSegment()))
        return nullptr;
    Spare_ = Segment;
    const std::size_t Index = Segment->FreeSlabs[--Segment->FreeCount];
    void* Mem = Segment->Base + Index * SlabSize;
    // Where huge pages are not to be had, a large store still faults its slabs in with one call
    // each rather than one fault per page.
#ifdef MADV_POPULATE_WRITE
    if (SegmentCount_ > 1)
        madvise(Mem, SlabSize, MADV_POPULATE_WRITE);
#endif
    auto* Slab = new (Mem) TSlab;
    Slab->Class = Class;
    Slab->ItemSize = (Class + 1) * 8;
    Slab->Bump = TSlab::FirstBlock;
    Slab->Segment = Segment;
    ++SlabCount_;
    PushPartial(Slab);
    return Slab;
}

void TBlockPool::PushPartial(TSlab* Slab) noexcept {
    TSizeClass& C = Classes_[Slab->Class];
    Slab->PrevPartial = nullptr;
    Slab->NextPartial = C.Partial;
    if (C.Partial)
        C.Partial->PrevPartial = Slab;
    C.Partial = Slab;
    Slab->InPartial = true;
}

void TBlockPool::Unlink(TSlab* Slab) noexcept {
    TSizeClass& C = Classes_[Slab->Class];
    if (Slab->PrevPartial)
        Slab->PrevPartial->NextPartial = Slab->NextPartial;
    else
        C.Partial = Slab->NextPartial;
    if (Slab->NextPartial)
        Slab->NextPartial->PrevPartial = Slab->PrevPartial;
    Slab->PrevPartial = Slab->NextPartial = nullptr;
    Slab->InPartial = false;
}

void TBlockPool::ReleaseSlab(TSlab* Slab) noexcept {
    if (Slab->InPartial)
        Unlink(Slab);
    TSegment* Segment = Slab->Segment;
    const auto Index =
        static_cast<std::size_t>(reinterpret_cast<char*>(Slab) - Segment->Base) / SlabSize;
    Slab->~TSlab();
    Segment->FreeSlabs[Segment->FreeCount++] = static_cast<std::uint8_t>(Index);
    --SlabCount_;
    // An empty segment goes back to the system, unless it is the last one.
    if (Segment->FreeCount == SlabsPerSegment && SegmentCount_ > 1)
        ReleaseSegment(Segment);
}

void* TBlockPool::AllocateSlow(std::size_t Size) noexcept {
    if (!MayAllocate())
        return nullptr;
    if (Size == 0)
        Size = 1;
    if (Size > MaxPooledSize) {
        void* P = std::malloc(Size);
        if (P)
            ++LiveBlocks_;
        return P;
    }
    const std::size_t Class = (Size + 7) / 8 - 1;
    TSlab* Slab = Classes_[Class].Partial;
    if (!Slab && !(Slab = NewSlab(Class)))
        return nullptr;
    void* P = Slab->FreeList;
    if (P) {
        Slab->FreeList = *static_cast<void**>(P);
    } else {
        P = reinterpret_cast<char*>(Slab) + Slab->Bump;
        Slab->Bump += Slab->ItemSize;
    }
    ++Slab->Live;
    ++LiveBlocks_;
    if (Slab->Full())
        Unlink(Slab);
    return P;
}

void TBlockPool::Free(void* P, std::size_t Size) noexcept {
    if (!P)
        return;
    --LiveBlocks_;
    if (Size == 0)
        Size = 1;
    if (Size > MaxPooledSize) {
        std::free(P);
        return;
    }
    auto* Slab = reinterpret_cast<TSlab*>(reinterpret_cast<std::uintptr_t>(P) &
                                          ~(std::uintptr_t(SlabSize) - 1));
    *static_cast<void**>(P) = Slab->FreeList;
    Slab->FreeList = P;
    --Slab->Live;
    if (!Slab->InPartial)
        PushPartial(Slab);
    // An empty slab goes back to its segment at once (that costs no system call): an empty slab
    // kept for each size class would keep every segment it lies in.
    if (Slab->Live == 0)
        ReleaseSlab(Slab);
}

void* TBlockPool::SystemAllocate(std::size_t Size) noexcept {
    TBlockPool& Pool = Store();
    if (!Pool.MayAllocate())
        return nullptr;
    void* P = std::malloc(Size ? Size : 1);
    if (P)
        ++Pool.LiveBlocks_;
    return P;
}

void TBlockPool::SystemFree(void* P) noexcept {
    if (!P)
        return;
    --Store().LiveBlocks_;
    std::free(P);
}

} // namespace vantel
