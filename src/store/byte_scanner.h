#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vantel {

// Finds the bytes of a small set (line ends and the like) in a buffer, in order, 64 bytes at a
// time: the positions of a block are kept as a bit mask, so that short lines cost a bit scan
// each instead of a library call that sets up its own scan.
template <char... Bytes> class TByteScanner {
    static_assert(sizeof...(Bytes) >= 1 && sizeof...(Bytes) <= 4, "a small set of bytes");

public:
    TByteScanner(const char* Begin, const char* End)
        : FBlock(Begin), FEnd(End), FMask(Begin < End ? MaskAt(Begin) : 0) {}

    // The first byte of the set at or after P, or End when there is none. P never goes back:
    // it is at least the previous answer.
    const char* Next(const char* P) {
        if (P >= FEnd)
            return FEnd;
        if (P - FBlock >= 64) {
            FBlock += (P - FBlock) / 64 * 64;
            FMask = MaskAt(FBlock);
        }
        FMask &= ~std::uint64_t(0) << (P - FBlock);
        while (FMask == 0) {
            FBlock += 64;
            if (FBlock >= FEnd)
                return FEnd;
            FMask = MaskAt(FBlock);
        }
        return FBlock + __builtin_ctzll(FMask);
    }

private:
    std::uint64_t MaskAt(const char* B) const {
        std::uint64_t M = 0;
#if defined(__SSE2__)
        if (FEnd - B >= 64) {
            for (int I = 0; I < 4; ++I) {
                const __m128i V = _mm_loadu_si128(reinterpret_cast<const __m128i*>(B + 16 * I));
                __m128i Hit = _mm_setzero_si128();
                ((Hit = _mm_or_si128(Hit, _mm_cmpeq_epi8(V, _mm_set1_epi8(Bytes)))), ...);
                M |= std::uint64_t(std::uint32_t(_mm_movemask_epi8(Hit))) << (16 * I);
            }
            return M;
        }
#endif
        for (std::ptrdiff_t I = 0; I < 64 && B + I < FEnd; ++I)
            if (((B[I] == Bytes) || ...))
                M |= std::uint64_t(1) << I;
        return M;
    }

    const char* FBlock; // the block whose positions FMask holds
    const char* FEnd;
    std::uint64_t FMask;
};

} // namespace vantel
