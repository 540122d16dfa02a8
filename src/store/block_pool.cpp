/*
 * Hands out memory blocks from one reserved address range that all pools share. The range is cut
 * into segments, each owned by one pool; a segment serves either slabs of equal-sized small blocks
 * or large blocks with a size header. Freed blocks are chained through 32-bit references kept in
 * their own first bytes, with 0 ending a chain. A block's address is enough to find its segment
 * and owner, and by masking its slab. The range's lock covers the segment table, the free indexes
 * and the pool list, but not a pool's own lists, so calls that change the same pool must not
 * overlap.
 */
#include "store/block_pool.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace vantel {

namespace {

// Reserves Size bytes of address space aligned to Align, with no memory behind them yet.
char* ReserveAligned(std::uint64_t Size, std::size_t Align) noexcept {
    // Asking for Align bytes more ensures that an aligned start lies inside; both ends are then
    // trimmed. With Size 0x8000, Align 0x4000 and a mapping at 0x5000, the aligned start is
    // 0x8000, so 0x3000 bytes go in front and 0x1000 behind. Align must be a power of two and a
    // multiple of the page size.
    const std::size_t Total = std::size_t(Size) + Align;
    void* Raw = mmap(nullptr, Total, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (Raw == MAP_FAILED)
        return nullptr;
    const auto Start = reinterpret_cast<std::uintptr_t>(Raw);
    const auto Aligned = (Start + Align - 1) & ~(std::uintptr_t(Align) - 1);
    if (Aligned > Start)
        munmap(Raw, Aligned - Start);
    const std::uintptr_t End = Start + Total;
    if (End > Aligned + Size)
        munmap(reinterpret_cast<void*>(Aligned + Size), End - Aligned - Size);
    return reinterpret_cast<char*>(Aligned);
}

} // namespace

// If the reservation fails, Base is null and NewSegment refuses from then on. The table gets its
// full size here and must not be resized, since RangeSegments keeps its raw address.
TBlockPool::TRange::TRange()
    : Base(ReserveAligned(RangeSize, SegmentSize)), Segments(RangeSize / SegmentSize, nullptr) {
    RangeBase = Base;
    RangeSegments = Segments.data();
}

TBlockPool::TRange& TBlockPool::Range() {
    // Never destroyed: pools may outlive ordinary statics.
    static TRange* R = new TRange;
    return *R;
}

TBlockPool::TBlockPool() {
    TRange& R = Range();
    const std::lock_guard<std::mutex> Guard(R.Lock);
    R.Pools.push_back(this);
}

// Blocks still live go with their segments, so pointers to them are dead afterwards. The loop ends
// because ReleaseSegment takes the segment out of FOwn.
TBlockPool::~TBlockPool() {
    while (!FOwn.empty())
        ReleaseSegment(FOwn.back());
    TRange& R = Range();
    const std::lock_guard<std::mutex> Guard(R.Lock);
    std::erase(R.Pools, this);
}

std::size_t TBlockPool::AllLiveBlocks() {
    TRange& R = Range();
    const std::lock_guard<std::mutex> Guard(R.Lock);
    std::size_t N = SystemLive.load();
    for (const TBlockPool* Pool : R.Pools)
        N += Pool->FLiveBlocks;
    return N;
}

// References go through memcpy because the block holds the user's bytes, not an integer object.
std::uint32_t TBlockPool::LoadRef(const void* P) noexcept {
    std::uint32_t Ref;
    std::memcpy(&Ref, P, sizeof Ref);
    return Ref;
}

void TBlockPool::StoreRef(void* P, std::uint32_t Ref) noexcept {
    std::memcpy(P, &Ref, sizeof Ref);
}

// A negative FailAfter means no limit, 0 refuses, and N lets N more calls through. From 2, the
// calls see 2, 1 and 0 and answer yes, yes, no. A failed exchange reloads N, so concurrent callers
// do not use up the same count.
bool TBlockPool::MayAllocate() noexcept {
    long N = FailAfter.load();
    while (N > 0 && !FailAfter.compare_exchange_weak(N, N - 1)) {
    }
    return N != 0;
}

TBlockPool::TSegment* TBlockPool::NewSegment(bool Large) noexcept {
    TRange& R = Range();
    if (!R.Base)
        return nullptr;
    auto* Segment = new (std::nothrow) TSegment;
    if (!Segment)
        return nullptr;
    try {
        // Makes room before a segment is taken, so that the push_back below cannot throw in a
        // noexcept function.
        FOwn.reserve(FOwn.size() + 1);
    } catch (...) {
        delete Segment;
        return nullptr;
    }
    {
        const std::lock_guard<std::mutex> Guard(R.Lock);
        std::size_t Index;
        if (!R.FreeIndexes.empty())
            Index = R.FreeIndexes.back();
        else if (R.NextIndex < R.Segments.size())
            Index = R.NextIndex;
        else
            Index = R.Segments.size();
        // The index has only been looked at so far. It is taken after mprotect succeeds, so a
        // failure leaves the range's records unchanged.
        if (Index == R.Segments.size() ||
            mprotect(R.Base + Index * SegmentSize, SegmentSize, PROT_READ | PROT_WRITE) != 0) {
            delete Segment;
            return nullptr;
        }
        // A freed index was handed out before and is therefore below NextIndex, so equality tells
        // which source it came from.
        if (Index == R.NextIndex)
            ++R.NextIndex;
        else
            R.FreeIndexes.pop_back();
        Segment->Base = R.Base + Index * SegmentSize;
        Segment->Owner = this;
        R.Segments[Index] = Segment;
    }
    // The first segment serves small documents and pays only for the pages it touches.
    if (FSegmentCount > 0) {
#ifdef MADV_HUGEPAGE
        if (FPaging == TPaging::Huge)
            madvise(Segment->Base, SegmentSize, MADV_HUGEPAGE);
#endif
#ifdef MADV_POPULATE_WRITE
        if (FPaging != TPaging::Plain)
            madvise(Segment->Base, SegmentSize, MADV_POPULATE_WRITE);
#endif
    }
    Segment->Large = Large;
    // The free slabs form a stack filled in descending order, so slab 0 is popped first and a new
    // segment is used from its low addresses up.
    for (std::size_t I = 0; I < SlabsPerSegment; ++I)
        Segment->FreeSlabs[I] = static_cast<std::uint8_t>(SlabsPerSegment - 1 - I);
    Segment->FreeCount = SlabsPerSegment;
    FOwn.push_back(Segment);
    ++FSegmentCount;
    return Segment;
}

// The order matters: the free lists are walked while the pages are still readable, and the index
// is published last, because another pool may take it as soon as the lock is released.
void TBlockPool::ReleaseSegment(TSegment* Segment) noexcept {
    if (FSpare == Segment)
        FSpare = nullptr;
    if (FLargeSegment == Segment)
        FLargeSegment = nullptr;
    if (Segment->Large) {
        // Its free blocks go with it: drop them from the lists by size.
        for (std::uint32_t& Head : FLargeFree) {
            // Link points at the place that holds the reference, either the list head or the first
            // bytes of a free block, so a block is cut out without tracking its predecessor.
            std::uint32_t* Link = &Head;
            while (*Link) {
                char* P = static_cast<char*>(FromRef(*Link));
                if (P >= Segment->Base && P < Segment->Base + SegmentSize)
                    *Link = LoadRef(P);
                else
                    Link = reinterpret_cast<std::uint32_t*>(P);
            }
        }
    }
    std::erase(FOwn, Segment);
    --FSegmentCount;
    // The pages go back; the addresses stay reserved, for the next segment.
    madvise(Segment->Base, SegmentSize, MADV_DONTNEED);
    mprotect(Segment->Base, SegmentSize, PROT_NONE);
    TRange& R = Range();
    const std::size_t Index = std::size_t(Segment->Base - R.Base) / SegmentSize;
    {
        const std::lock_guard<std::mutex> Guard(R.Lock);
        R.Segments[Index] = nullptr;
        R.FreeIndexes.push_back(Index); // cannot fail: it had room for every segment
    }
    delete Segment;
}

// Looks first in the segment used last, then through the pool's segments from newest to oldest,
// and takes a new one only when none has a free slab. The slab's header is built in the slab's own
// memory.
TBlockPool::TSlab* TBlockPool::NewSlab(std::size_t Class) noexcept {
    static_assert(sizeof(TSlab) <= TSlab::FirstBlock, "the header overlaps the first block");
    TSegment* Segment = FSpare && FSpare->FreeCount ? FSpare : nullptr;
    for (std::size_t I = FOwn.size(); !Segment && I > 0; --I)
        if (!FOwn[I - 1]->Large && FOwn[I - 1]->FreeCount)
            Segment = FOwn[I - 1];
    if (!Segment && !(Segment = NewSegment(false)))
        return nullptr;
    FSpare = Segment;
    const std::size_t Index = Segment->FreeSlabs[--Segment->FreeCount];
    void* Mem = Segment->Base + Index * SlabSize;
    auto* Slab = new (Mem) TSlab;
    Slab->Class = Class;
    // Class 0 holds blocks of one Granule, class 2 blocks of three.
    Slab->ItemSize = (Class + 1) * Granule;
    Slab->Bump = TSlab::FirstBlock;
    Slab->Segment = Segment;
    ++FSlabCount;
    PushPartial(Slab);
    return Slab;
}

void TBlockPool::PushPartial(TSlab* Slab) noexcept {
    TSizeClass& C = FClasses[Slab->Class];
    Slab->PrevPartial = nullptr;
    Slab->NextPartial = C.Partial;
    if (C.Partial)
        C.Partial->PrevPartial = Slab;
    C.Partial = Slab;
    Slab->InPartial = true;
}

// A null PrevPartial marks the head of the list, so the class's own pointer has to move on
// instead.
void TBlockPool::Unlink(TSlab* Slab) noexcept {
    TSizeClass& C = FClasses[Slab->Class];
    if (Slab->PrevPartial)
        Slab->PrevPartial->NextPartial = Slab->NextPartial;
    else
        C.Partial = Slab->NextPartial;
    if (Slab->NextPartial)
        Slab->NextPartial->PrevPartial = Slab->PrevPartial;
    Slab->PrevPartial = Slab->NextPartial = nullptr;
    Slab->InPartial = false;
}

// The slab, and perhaps its whole segment, is gone on return, so callers must not touch either
// afterwards.
void TBlockPool::ReleaseSlab(TSlab* Slab) noexcept {
    if (Slab->InPartial)
        Unlink(Slab);
    TSegment* Segment = Slab->Segment;
    const auto Index =
        static_cast<std::size_t>(reinterpret_cast<char*>(Slab) - Segment->Base) / SlabSize;
    Slab->~TSlab();
    Segment->FreeSlabs[Segment->FreeCount++] = static_cast<std::uint8_t>(Index);
    --FSlabCount;
    // An empty segment goes back to the system, unless it is the last one.
    if (Segment->FreeCount == SlabsPerSegment && FSegmentCount > 1)
        ReleaseSegment(Segment);
}

void* TBlockPool::AllocateSlow(std::size_t Size) noexcept {
    if (!MayAllocate())
        return nullptr;
    // A request for nothing still gets a block of its own.
    if (Size == 0)
        Size = 1;
    if (Size > MaxBlockSize)
        return nullptr;
    if (Size > MaxPooledSize)
        return AllocateLarge(Size);
    const std::size_t Class = ClassOf(Size);
    TSlab* Slab = FClasses[Class].Partial;
    if (!Slab && !(Slab = NewSlab(Class)))
        return nullptr;
    return TakeFrom(Slab);
}

// A large block is an 8-byte header holding its size, then the block. Freed ones wait, by
// size, for a block of the same size; the pages inside a freed one go back to the system.
void* TBlockPool::AllocateLarge(std::size_t Size) noexcept {
    // Rounds up with the header included. If LargeStep were 4096, a request for 5000 would need
    // 5008, take 8192 and fall in class 2.
    const std::size_t Bytes = (Size + LargeHeader + LargeStep - 1) / LargeStep * LargeStep;
    const std::size_t Class = Bytes / LargeStep;
    char* Block = nullptr;
    if (FLargeFree[Class]) {
        // The lists refer to the address given to the user, which lies one header past the block's
        // start.
        Block = static_cast<char*>(FromRef(FLargeFree[Class])) - LargeHeader;
        FLargeFree[Class] = LoadRef(Block + LargeHeader);
    } else {
        if (!FLargeSegment || FLargeBump + Bytes > SegmentSize) {
            // On failure FLargeSegment becomes null, so the next call tries for a segment again
            // instead of using a stale one.
            if (!(FLargeSegment = NewSegment(true)))
                return nullptr;
            FLargeBump = 0;
        }
        Block = FLargeSegment->Base + FLargeBump;
        FLargeBump += Bytes;
    }
    const std::uint64_t Stored = Bytes;
    std::memcpy(Block, &Stored, sizeof Stored);
    ++FLiveBlocks;
    return Block + LargeHeader;
}

void TBlockPool::FreeLarge(char* P) noexcept {
    std::uint64_t Bytes;
    std::memcpy(&Bytes, P - LargeHeader, sizeof Bytes);
    const std::size_t Class = std::size_t(Bytes) / LargeStep;
    constexpr std::uintptr_t Page = 4096;
    // Only whole pages between the list link and the block's end are dropped; the header and link
    // must survive. For P at 0x10008 and Bytes 0x3000, First is 0x11000 and Last 0x13000, so two
    // pages go.
    const auto First = (reinterpret_cast<std::uintptr_t>(P) + 8 + Page - 1) & ~(Page - 1);
    const auto Last = (reinterpret_cast<std::uintptr_t>(P) - LargeHeader + Bytes) & ~(Page - 1);
    if (Last > First)
        madvise(reinterpret_cast<void*>(First), Last - First, MADV_DONTNEED);
    StoreRef(P, FLargeFree[Class]);
    FLargeFree[Class] = ToRef(P);
}

// The block returns to the pool that owns its segment, so the caller need not know which one that
// is.
void TBlockPool::Free(void* P) noexcept {
    if (!P)
        return;
    TSegment* Segment = SegmentOf(P);
    Segment->Owner->FreeOwn(P, Segment);
}

void TBlockPool::FreeOwn(void* P, TSegment* Segment) noexcept {
    --FLiveBlocks;
    if (Segment->Large)
        return FreeLarge(static_cast<char*>(P));
    // Masking works because segments are aligned and slabs lie at multiples of SlabSize, a power
    // of two.
    auto* Slab = reinterpret_cast<TSlab*>(reinterpret_cast<std::uintptr_t>(P) &
                                          ~(std::uintptr_t(SlabSize) - 1));
    StoreRef(P, Slab->FreeList);
    Slab->FreeList = ToRef(P);
    --Slab->Live;
    // A slab outside the list was full; with this block free it can serve its class again.
    if (!Slab->InPartial)
        PushPartial(Slab);
    // An empty slab goes back to its segment at once (that costs no system call): an empty slab
    // kept for each size class would keep every segment it lies in.
    if (Slab->Live == 0)
        ReleaseSlab(Slab);
}

// Gives the usable size, which can be larger than what was requested: the class's item size, or
// the rounded large size less its header.
std::size_t TBlockPool::BlockSize(const void* P) noexcept {
    if (SegmentOf(P)->Large) {
        std::uint64_t Bytes;
        std::memcpy(&Bytes, static_cast<const char*>(P) - LargeHeader, sizeof Bytes);
        return std::size_t(Bytes) - LargeHeader;
    }
    return reinterpret_cast<const TSlab*>(reinterpret_cast<std::uintptr_t>(P) &
                                          ~(std::uintptr_t(SlabSize) - 1))
        ->ItemSize;
}

// Outside the pool a block carries its size in front of it.
void* TBlockPool::SystemAllocate(std::size_t Size) noexcept {
    if (!MayAllocate() || Size > MaxBlockSize)
        return nullptr;
    // The 16 bytes in front keep the alignment malloc gives, though the size needs only 8.
    auto* P = static_cast<char*>(std::malloc(16 + (Size ? Size : 1)));
    if (!P)
        return nullptr;
    // Keeps the size as requested, so a request for 0 reads back as 0 although one byte was
    // allocated.
    const std::uint64_t Stored = Size;
    std::memcpy(P, &Stored, sizeof Stored);
    ++SystemLive;
    return P + 16;
}

// Takes only pointers from SystemAllocate; a pool block has no such 16-byte header in front.
void TBlockPool::SystemFree(void* P) noexcept {
    if (!P)
        return;
    --SystemLive;
    std::free(static_cast<char*>(P) - 16);
}

std::size_t TBlockPool::SystemBlockSize(const void* P) noexcept {
    std::uint64_t Size;
    std::memcpy(&Size, static_cast<const char*>(P) - 16, sizeof Size);
    return std::size_t(Size);
}

} // namespace vantel
