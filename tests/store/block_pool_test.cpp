#include "store/block_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

using vantel::TBlockPool;

namespace {

struct TBlock {
    unsigned char* P;
    std::size_t Size;
    unsigned char Fill;
};

} // namespace

// Blocks of every size, freed in random order and allocated again: no two live blocks overlap
// (each keeps its own fill), and once all are free the pool gives its segments back.
TEST(BlockPool, BlocksStayApartAndMemoryGoesBack) {
    TBlockPool Pool;
    std::mt19937 Rng(7);
    std::vector<TBlock> Live;
    auto Allocate = [&](std::size_t Size) {
        auto* P = static_cast<unsigned char*>(Pool.Allocate(Size));
        ASSERT_NE(P, nullptr);
        ASSERT_EQ(reinterpret_cast<std::uintptr_t>(P) % TBlockPool::Granule, 0u);
        ASSERT_GE(Pool.BlockSize(P), Size);
        ASSERT_EQ(Pool.FromRef(Pool.ToRef(P)), P);
        const auto Fill = static_cast<unsigned char>(Rng());
        std::memset(P, Fill, Size);
        Live.push_back({P, Size, Fill});
    };
    auto Check = [&](const TBlock& B) {
        for (std::size_t I = 0; I < B.Size; ++I)
            if (B.P[I] != B.Fill)
                return false;
        return true;
    };
    for (int Round = 0; Round < 4; ++Round) {
        for (int I = 0; I < 40000; ++I)
            Allocate(1 + Rng() % (I % 50 == 0 ? TBlockPool::MaxPooledSize : 300));
        std::shuffle(Live.begin(), Live.end(), Rng);
        EXPECT_EQ(Pool.LiveBlocks(), Live.size());
        while (Live.size() > 1000) {
            ASSERT_TRUE(Check(Live.back()));
            Pool.Free(Live.back().P);
            Live.pop_back();
        }
    }
    EXPECT_GT(Pool.SegmentCount(), 1u);
    for (const TBlock& B : Live) {
        ASSERT_TRUE(Check(B));
        Pool.Free(B.P);
    }
    EXPECT_EQ(Pool.LiveBlocks(), 0u);
    // Every slab is back, and every segment but the last one.
    EXPECT_EQ(Pool.SlabCount(), 0u);
    EXPECT_EQ(Pool.SegmentCount(), 1u);
}

TEST(BlockPool, FreedBlocksAreReused) {
    TBlockPool Pool;
    void* A = Pool.Allocate(40);
    Pool.Free(A);
    EXPECT_EQ(Pool.Allocate(33), A); // the same size class
    const std::size_t Slabs = Pool.SlabCount();
    for (int I = 0; I < 1000; ++I)
        Pool.Free(Pool.Allocate(17));
    EXPECT_EQ(Pool.SlabCount(), Slabs); // each slab went back with its last block
}

// Blocks beyond the slabs' sizes carry their size and are reused by it.
TEST(BlockPool, LargeBlocks) {
    TBlockPool Pool;
    void* A = Pool.Allocate(5000);
    void* B = Pool.Allocate(TBlockPool::MaxBlockSize);
    ASSERT_NE(A, nullptr);
    ASSERT_NE(B, nullptr);
    EXPECT_GE(Pool.BlockSize(A), 5000u);
    EXPECT_GE(Pool.BlockSize(B), TBlockPool::MaxBlockSize);
    std::memset(A, 1, 5000);
    std::memset(B, 2, TBlockPool::MaxBlockSize);
    EXPECT_EQ(Pool.Allocate(TBlockPool::MaxBlockSize + 1), nullptr);
    EXPECT_EQ(Pool.FromRef(Pool.ToRef(B)), B);
    Pool.Free(A);
    EXPECT_EQ(Pool.Allocate(4990), A); // the same size
    EXPECT_EQ(static_cast<unsigned char*>(B)[TBlockPool::MaxBlockSize - 1], 2);
    Pool.Free(A);
    Pool.Free(B);
    EXPECT_EQ(Pool.LiveBlocks(), 0u);
}

TEST(BlockPool, FailureInjection) {
    TBlockPool Pool;
    Pool.FailAllocationsAfter(2);
    void* A = Pool.Allocate(8);
    void* B = Pool.Allocate(5000);
    EXPECT_NE(A, nullptr);
    EXPECT_NE(B, nullptr);
    EXPECT_EQ(Pool.Allocate(8), nullptr);
    EXPECT_EQ(Pool.Allocate(5000), nullptr);
    Pool.FailAllocationsAfter(-1);
    void* C = Pool.Allocate(8);
    EXPECT_NE(C, nullptr);
    Pool.Free(A);
    Pool.Free(B);
    Pool.Free(C);
    Pool.Free(nullptr);
    EXPECT_EQ(Pool.LiveBlocks(), 0u);
}
