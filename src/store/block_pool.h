#pragma once

#include <cstddef>
#include <cstdint>

namespace vantel {

// Memory for paragraph nodes and text blocks. A document of millions of short lines would pay
// the general allocator's per-block header and rounding on every node and every block, more
// than the text itself; here blocks of up to MaxPooledSize bytes come from slabs of one size
// class each (multiples of 8), packed without headers. Slabs are carved out of segments that the
// system backs with huge pages once the store holds more than one segment, so that loading a
// large file takes a page fault per 2 MB instead of per 4 KB; a segment whose slabs are all free
// goes back to the system. Larger blocks go to the general allocator.
//
// Single-threaded, like the store.
// Under AddressSanitizer every block goes to the general allocator instead, so that use after
// free and leaks of nodes are still caught.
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
    static constexpr std::size_t SlabSize = 64 * 1024;          // also the slabs' alignment
    static constexpr std::size_t SegmentSize = 2 * 1024 * 1024; // and the segments'
    static constexpr std::size_t SlabsPerSegment = SegmentSize / SlabSize;

    TBlockPool() = default;
    ~TBlockPool(); // returns every slab; blocks still live are gone with it
    TBlockPool(const TBlockPool&) = delete;
    TBlockPool& operator=(const TBlockPool&) = delete;

    // A block of at least Size bytes (Size > 0), 8-aligned, or null when none can be had.
    void* Allocate(std::size_t Size) noexcept {
        if (Size - 1 < MaxPooledSize && FailAfter_ < 0) {
            if (TSlab* Slab = Classes_[(Size + 7) / 8 - 1].Partial) {
                void* P = Slab->FreeList;
                if (P)
                    Slab->FreeList = *static_cast<void**>(P);
                else {
                    P = reinterpret_cast<char*>(Slab) + Slab->Bump;
                    Slab->Bump += Slab->ItemSize;
                }
                ++Slab->Live;
                ++LiveBlocks_;
                if (Slab->Full())
                    Unlink(Slab);
                return P;
            }
        }
        return AllocateSlow(Size);
    }
    // Size is the one given to Allocate. Null is allowed.
    void Free(void* P, std::size_t Size) noexcept;

    std::size_t LiveBlocks() const { return LiveBlocks_; }
    std::size_t SlabCount() const { return SlabCount_; }
    std::size_t SegmentCount() const { return SegmentCount_; }

    // For tests of the failure paths: the next N allocations succeed, every one after fails,
    // until this is called again; a negative N: never fail.
    void FailAllocationsAfter(long N) { FailAfter_ = N; }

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
    static void StoreFree(void* P, std::size_t Size) noexcept {
        if constexpr (!VANTEL_POOL_BYPASS)
            return Store().Free(P, Size);
        SystemFree(P);
    }

private:
    struct TSegment;
    // A slab: this header, then blocks of one size. Free blocks hold the link to the next one.
    struct TSlab {
        std::size_t Class = 0;
        std::size_t ItemSize = 0;
        std::size_t Live = 0;
        std::size_t Bump = 0; // offset of the first block never handed out
        void* FreeList = nullptr;
        bool InPartial = false;
        TSlab* PrevPartial = nullptr;
        TSlab* NextPartial = nullptr;
        TSegment* Segment = nullptr;

        static constexpr std::size_t FirstBlock = 128;
        bool Full() const { return FreeList == nullptr && Bump + ItemSize > SlabSize; }
    };
    // A segment: SlabsPerSegment slabs, the free ones on a stack. Its bookkeeping lives apart
    // from it, so that all of its slabs serve blocks.
    struct TSegment {
        char* Base = nullptr;
        std::size_t FreeCount = 0;
        std::uint8_t FreeSlabs[SlabsPerSegment] = {};
        TSegment* Prev = nullptr; // every segment, in a doubly linked list
        TSegment* Next = nullptr;
    };
    struct TSizeClass {
        TSlab* Partial = nullptr; // slabs with a free block, in a doubly linked list
    };
    static constexpr std::size_t ClassCount = MaxPooledSize / 8;

    void* AllocateSlow(std::size_t Size) noexcept;
    static void* SystemAllocate(std::size_t Size) noexcept;
    static void SystemFree(void* P) noexcept;
    TSlab* NewSlab(std::size_t Class) noexcept;
    TSegment* NewSegment() noexcept;
    void ReleaseSlab(TSlab* Slab) noexcept;
    void ReleaseSegment(TSegment* Segment) noexcept;
    void Unlink(TSlab* Slab) noexcept;
    void PushPartial(TSlab* Slab) noexcept;
    bool MayAllocate() noexcept;

    TSizeClass Classes_[ClassCount];
    TSegment* Segments_ = nullptr; // every segment
    TSegment* Spare_ = nullptr;    // a segment with free slabs, tried first
    std::size_t LiveBlocks_ = 0;
    std::size_t SlabCount_ = 0;
    std::size_t SegmentCount_ = 0;
    long FailAfter_ = -1;
};

} // namespace vantel
