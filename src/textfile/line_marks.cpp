/*
 * Turns text into bit maps in blocks of 64 bytes, one word of marks per block. Whole blocks go
 * through the widest path the build and the processor offer, and whatever is left falls to the
 * next one down. The last partial block is done byte by byte, so nothing past Len is read.
 */
#include "textfile/line_marks.h"

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace vantel {
namespace {

std::uint64_t MarkWordPortable(const char* P, std::size_t N) {
    std::uint64_t bits = 0;
    for (std::size_t i = 0; i < N; ++i)
        if (P[i] == '\r' || P[i] == '\n' || P[i] == '\0')
            bits |= std::uint64_t(1) << i;
    return bits;
}

#if defined(__SSE2__)
std::uint64_t MarkWordSse2(const char* P) {
    std::uint64_t bits = 0;
    for (int k = 0; k < 4; ++k) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(P + 16 * k));
        const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\r')),
                                                      _mm_cmpeq_epi8(v, _mm_set1_epi8('\n'))),
                                         _mm_cmpeq_epi8(v, _mm_setzero_si128()));
        bits |= std::uint64_t(std::uint32_t(_mm_movemask_epi8(hit))) << (16 * k);
    }
    return bits;
}

// The attribute lets this one function use AVX2 while the rest is built for the baseline, so a
// call is valid only after HaveAvx2() answered true.
__attribute__((target("avx2"))) void MarkAvx2(const char* Data, std::size_t Words,
                                              std::uint64_t* Marks) {
    const __m256i cr = _mm256_set1_epi8('\r');
    const __m256i lf = _mm256_set1_epi8('\n');
    const __m256i nul = _mm256_setzero_si256();
    for (std::size_t w = 0; w < Words; ++w) {
        const char* p = Data + 64 * w;
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
        const __m256i ha =
            _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(a, cr), _mm256_cmpeq_epi8(a, lf)),
                            _mm256_cmpeq_epi8(a, nul));
        const __m256i hb =
            _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(b, cr), _mm256_cmpeq_epi8(b, lf)),
                            _mm256_cmpeq_epi8(b, nul));
        // The mask comes back as a signed int: without the step through 32 unsigned bits, a hit at
        // byte 31 would spread ones over the upper half of the word.
        Marks[w] = std::uint64_t(std::uint32_t(_mm256_movemask_epi8(ha))) |
                   std::uint64_t(std::uint32_t(_mm256_movemask_epi8(hb))) << 32;
    }
}

bool HaveAvx2() {
    static const bool have = __builtin_cpu_supports("avx2");
    return have;
}
#endif

} // namespace

void MarkLineBytes(const char* Data, std::size_t Len, std::uint64_t* Marks, bool Widest) {
    const std::size_t whole = Len / 64;
    std::size_t w = 0;
#if defined(__SSE2__)
    if (Widest && HaveAvx2()) {
        MarkAvx2(Data, whole, Marks);
        w = whole;
    }
    for (; w < whole; ++w)
        Marks[w] = MarkWordSse2(Data + 64 * w);
#endif
    for (; w < whole; ++w)
        Marks[w] = MarkWordPortable(Data + 64 * w, 64);
    // With Len 130, two words are whole and Marks[2] comes from the last 2 bytes, its bits 2 to 63
    // clear. With Len 0 no word is written.
    if (Len % 64 != 0)
        Marks[whole] = MarkWordPortable(Data + 64 * whole, Len % 64);
}

} // namespace vantel
