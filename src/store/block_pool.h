#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace vantel {

// Memory for paragraph nodes. A document of millions of short lines would pay the general
// allocator's per-block header, its 16-byte rounding and a 64-bit pointer per paragraph, more
// than the text itself; here every block comes from one reserved range of address space, so
// that a block is named by a 32-bit reference (its offset in 2-byte units, 8 GB in all), and
// blocks of up to MaxPooledSize bytes come from slabs of one size class each (multiples of 2),
// packed without headers. A block knows its size (BlockSize), so its owner need not store it.
// Larger blocks, up to MaxBlockSize, carry an 8-byte size header and are recycled by size.
// Slabs are carved out of 2 MB segments of the range; a segment whose slabs are all free goes
// back to the system (its pages are dropped, its addresses kept for the next one).
//
// A pool is an arena: every paragraph list has one, and its destruction returns all of its
// segments at once, so that closing a document of millions of paragraphs costs a few system
// calls and no walk over its nodes. The range and its table of segments are shared by all
// pools (a block is freed by the pool that owns its segment); a pool itself is used by one
// thread at a time, like the store.
// Under AddressSanitizer every block goes to the general allocator instead, so that use after
// free and leaks of nodes are still caught; references are then plain pointers.
#if defined(__SANITIZE_ADDRESS__)
#define VANTEL_POOL_BYPASS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VANTEL_POOL_BYPASS 1
#endif
#endif
#ifndef VANTEL_POOL_BYPASS
#define VANTEL_POOL_BYPASS 0
#endif

class TBlockPool {
public:
    static constexpr std::size_t MaxPooledSize = 1024;
    static constexpr std::size_t MaxBlockSize = 256 * 1024;
    static constexpr std::size_t SlabSize = 64 * 1024;          // also the slabs' alignment
    static constexpr std::size_t SegmentSize = 2 * 1024 * 1024; // and the segments'
    static constexpr std::size_t SlabsPerSegment = SegmentSize / SlabSize;
    static constexpr std::size_t Granule = 2; // the unit of sizes, alignment and references
    static constexpr std::uint64_t RangeSize = std::uint64_t(Granule) << 32;

    // How a new segment's pages are had: on first touch (the system's default), asked for as
    // huge pages, or faulted in at once. Which wins depends on the machine; vantel-bench
    // measures each.
    enum class TPaging { Plain, Huge, Populate };

    TBlockPool();
    ~TBlockPool(); // returns every segment of this pool; blocks still live are gone with it
    TBlockPool(const TBlockPool&) = delete;
    TBlockPool& operator=(const TBlockPool&) = delete;

    // A block of at least Size bytes (0 < Size <= MaxBlockSize), 2-aligned, or null when none
    // can be had.
    void* Allocate(std::size_t Size) noexcept {
        if (Size - 1 < MaxPooledSize && FailAfter.load(std::memory_order_relaxed) < 0) {
            if (TSlab* Slab = FClasses[ClassOf(Size)].Partial)
                return TakeFrom(Slab);
        }
        return AllocateSlow(Size);
    }
    // A block had from Allocate of any pool (the one that owns it takes it back). Null is
    // allowed.
    static void Free(void* P) noexcept;
    // The usable bytes of a block had from Allocate (at least the size asked for).
    static std::size_t BlockSize(const void* P) noexcept;

    // The 32-bit name of a block of any pool (0 for null) and back.
    // (Every block comes from a pool, whose constructor set up the range: RangeBase is set.)
    static std::uint32_t ToRef(const void* P) noexcept {
        return P ? static_cast<std::uint32_t>((static_cast<const char*>(P) - RangeBase) / Granule)
                 : 0;
    }
    static void* FromRef(std::uint32_t Ref) noexcept {
        return Ref ? RangeBase + std::size_t(Ref) * Granule : nullptr;
    }

    std::size_t LiveBlocks() const { return FLiveBlocks; }
    // Live blocks of every pool, and those the store took from the general allocator.
    static std::size_t AllLiveBlocks();
    std::size_t SlabCount() const { return FSlabCount; }
    std::size_t SegmentCount() const { return FSegmentCount; }

    void SetPaging(TPaging Value) { FPaging = Value; }
    // The paging of pools made from now on (every document's list makes its own).
    static void SetDefaultPaging(TPaging Value) { DefaultPaging.store(Value); }

    // For tests of the failure paths: the next N allocations of any pool succeed, every one
    // after fails, until this is called again; a negative N: never fail.
    static void FailAllocationsAfter(long N) { FailAfter.store(N); }

    // The pool the store allocates from.
    static TBlockPool& Store() {
        // Never destroyed: nodes may be released by objects that outlive ordinary statics.
        static TBlockPool* Pool = new TBlockPool;
        return *Pool;
    }
    static void* StoreAllocate(std::size_t Size) noexcept {
        if constexpr (!VANTEL_POOL_BYPASS)
            return Store().Allocate(Size);
        return SystemAllocate(Size);
    }
    // The store's allocation in Pool (the general allocator where the pool is bypassed).
    static void* StoreAllocate(TBlockPool& Pool, std::size_t Size) noexcept {
        if constexpr (!VANTEL_POOL_BYPASS)
            return Pool.Allocate(Size);
        return SystemAllocate(Size);
    }
    // Another block in the pool that owns P.
    static void* StoreAllocateBeside(const void* P, std::size_t Size) noexcept {
        if constexpr (!VANTEL_POOL_BYPASS)
            return SegmentOf(P)->Owner->Allocate(Size);
        return SystemAllocate(Size);
    }
    static void StoreFree(void* P) noexcept {
        if constexpr (!VANTEL_POOL_BYPASS)
            return Free(P);
        SystemFree(P);
    }
    static std::size_t StoreBlockSize(const void* P) noexcept {
        if constexpr (!VANTEL_POOL_BYPASS)
            return BlockSize(P);
        return SystemBlockSize(P);
    }

private:
    struct TSegment;
    // A slab: this header, then blocks of one size. Free blocks hold the reference of the next.
    struct TSlab {
        std::size_t Class = 0;
        std::size_t ItemSize = 0;
        std::size_t Live = 0;
        std::size_t Bump = 0;       // offset of the first block never handed out
        std::uint32_t FreeList = 0; // reference of the first free block
        bool InPartial = false;
        TSlab* PrevPartial = nullptr;
        TSlab* NextPartial = nullptr;
        TSegment* Segment = nullptr;

        static constexpr std::size_t FirstBlock = 128;
        bool Full() const { return FreeList == 0 && Bump + ItemSize > SlabSize; }
    };
    // A segment: SlabsPerSegment slabs, the free ones on a stack, or large blocks one after
    // the other. Its bookkeeping lives apart from it, so that all of it serves blocks.
    struct TSegment {
        char* Base = nullptr;
        TBlockPool* Owner = nullptr;
        bool Large = false;
        std::size_t FreeCount = 0;
        std::uint8_t FreeSlabs[SlabsPerSegment] = {};
    };
    struct TSizeClass {
        TSlab* Partial = nullptr; // slabs with a free block, in a doubly linked list
    };
    static constexpr std::size_t ClassCount = MaxPooledSize / Granule;
    static constexpr std::size_t LargeStep = 64;
    static constexpr std::size_t LargeHeader = 8;
    static constexpr std::size_t LargeClassCount =
        (MaxBlockSize + LargeHeader + LargeStep - 1) / LargeStep + 1;

    static std::size_t ClassOf(std::size_t Size) {
        return (Size < 4 ? 4 : Size + Granule - 1) / Granule - 1;
    }
    void* TakeFrom(TSlab* Slab) noexcept {
        void* P;
        if (Slab->FreeList) {
            P = FromRef(Slab->FreeList);
            Slab->FreeList = LoadRef(P);
        } else {
            P = reinterpret_cast<char*>(Slab) + Slab->Bump;
            Slab->Bump += Slab->ItemSize;
        }
        ++Slab->Live;
        ++FLiveBlocks;
        if (Slab->Full())
            Unlink(Slab);
        return P;
    }
    static std::uint32_t LoadRef(const void* P) noexcept;
    static void StoreRef(void* P, std::uint32_t Ref) noexcept;
    // The address range all pools share, the segment at each place in it, and the places of
    // segments given back, for reuse. Changed under Lock; a segment's entry is read without it
    // by the thread of the pool that owns the segment.
    struct TRange {
        char* Base = nullptr; // SegmentSize-aligned
        std::vector<TSegment*> Segments;
        std::vector<std::size_t> FreeIndexes;
        std::size_t NextIndex = 0; // segments never used start here
        std::vector<TBlockPool*> Pools;
        std::mutex Lock;
        TRange();
    };
    static TRange& Range();
    static inline char* RangeBase = nullptr; // Range().Base, once there is a range
    static std::size_t SegmentIndex(const void* P) noexcept {
        return std::size_t(static_cast<const char*>(P) - RangeBase) / SegmentSize;
    }
    static inline TSegment** RangeSegments = nullptr; // Range().Segments.data(), likewise
    static TSegment* SegmentOf(const void* P) noexcept { return RangeSegments[SegmentIndex(P)]; }
    void FreeOwn(void* P, TSegment* Segment) noexcept;

    void* AllocateSlow(std::size_t Size) noexcept;
    void* AllocateLarge(std::size_t Size) noexcept;
    void FreeLarge(char* Block) noexcept;
    static void* SystemAllocate(std::size_t Size) noexcept;
    static void SystemFree(void* P) noexcept;
    static std::size_t SystemBlockSize(const void* P) noexcept;
    TSlab* NewSlab(std::size_t Class) noexcept;
    TSegment* NewSegment(bool Large) noexcept;
    void ReleaseSlab(TSlab* Slab) noexcept;
    void ReleaseSegment(TSegment* Segment) noexcept;
    void Unlink(TSlab* Slab) noexcept;
    void PushPartial(TSlab* Slab) noexcept;
    static bool MayAllocate() noexcept;

    std::vector<TSegment*> FOwn; // this pool's segments
    TSegment* FSpare = nullptr;  // a slab segment with free slabs, tried first
    TSizeClass FClasses[ClassCount];
    // Large blocks: the segment being filled and, by size class, the free ones.
    TSegment* FLargeSegment = nullptr;
    std::size_t FLargeBump = 0;
    std::uint32_t FLargeFree[LargeClassCount] = {};
    std::size_t FLiveBlocks = 0;
    std::size_t FSlabCount = 0;
    std::size_t FSegmentCount = 0;
    static inline std::atomic<long> FailAfter{-1};
    static inline std::atomic<std::size_t> SystemLive{0}; // blocks of SystemAllocate
    static inline std::atomic<TPaging> DefaultPaging{TPaging::Plain};
    TPaging FPaging = DefaultPaging.load();
};

} // namespace vantel
