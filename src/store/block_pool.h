#pragma once

#include <cstddef>
#include <cstdint>

namespace vantel {

// Memory for paragraph nodes and text blocks. A document of millions of short lines would pay
// the general allocator's per-block header and rounding on every node and every block, more
// than the text itself; here blocks of up to MaxPooledSize bytes come from slabs of one size
// class each (multiples of 8), packed without headers, and a slab whose blocks are all free goes
// back to the system. Larger blocks go to the general allocator.
//
// Single-threaded, like the store.
class TBlockPool {
public:
    static constexpr std::size_t MaxPooledSize = 1024;
    static constexpr std::size_t SlabSize = 256 * 1024; // also the slabs' alignment

    TBlockPool() = default;
    ~TBlockPool(); // returns every slab; blocks still live are gone with it
    TBlockPool(const TBlockPool&) = delete;
    TBlockPool& operator=(const TBlockPool&) = delete;

    // A block of at least Size bytes (Size > 0), 8-aligned, or null when none can be had.
    void* Allocate(std::size_t Size) noexcept;
    // Size is the one given to Allocate. Null is allowed.
    void Free(void* P, std::size_t Size) noexcept;

    std::size_t LiveBlocks() const { return LiveBlocks_; }
    std::size_t SlabCount() const { return SlabCount_; }

    // For tests of the failure paths: the next N allocations succeed, every one after fails,
    // until this is called again; a negative N: never fail.
    void FailAllocationsAfter(long N) { FailAfter_ = N; }

    // The pool the store allocates from. Under AddressSanitizer it hands every block to the
    // general allocator instead, so that use after free and leaks of nodes are still caught.
    static TBlockPool& Store();
    static void* StoreAllocate(std::size_t Size) noexcept;
    static void StoreFree(void* P, std::size_t Size) noexcept;

private:
    struct TSlab;
    struct TSizeClass {
        TSlab* Partial = nullptr; // slabs with a free block, in a doubly linked list
    };
    static constexpr std::size_t ClassCount = MaxPooledSize / 8;

    TSlab* NewSlab(std::size_t Class) noexcept;
    void ReleaseSlab(TSlab* Slab) noexcept;
    void Unlink(TSlab* Slab) noexcept;
    void PushPartial(TSlab* Slab) noexcept;
    bool MayAllocate() noexcept;

    TSizeClass Classes_[ClassCount];
    TSlab* AllSlabs_ = nullptr; // every slab, for the destructor
    std::size_t LiveBlocks_ = 0;
    std::size_t SlabCount_ = 0;
    long FailAfter_ = -1;
};

} // namespace vantel
