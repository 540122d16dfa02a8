#include "textfile/utf8_scan.h"

#include <cstring>

namespace vantel {

namespace {

// Per lead byte: the sequence's length (0: no lead) and the range its second byte must lie in,
// which is where overlong forms, surrogates and values beyond U+10FFFF are told apart.
struct TLeadTable {
    std::uint8_t Len[256] = {};
    std::uint8_t Lo[256] = {};
    std::uint8_t Hi[256] = {};
    constexpr TLeadTable() {
        for (int b = 0; b < 0x80; ++b)
            Len[b] = 1;
        for (int b = 0xC2; b <= 0xF4; ++b) {
            Len[b] = b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
            Lo[b] = 0x80;
            Hi[b] = 0xBF;
        }
        Lo[0xE0] = 0xA0;
        Hi[0xED] = 0x9F;
        Lo[0xF0] = 0x90;
        Hi[0xF4] = 0x8F;
    }
};
constexpr TLeadTable kLead;

// The offset of the first byte of P[0..N) that does not begin a well-formed sequence lying
// whole in the range, or N: one sequence at a time, runs of ASCII eight bytes at a time. The
// portable path, and the start of the vector one.
std::size_t ScanValid(const unsigned char* P, std::size_t N) {
    constexpr std::uint64_t kHigh = 0x8080808080808080ull;
    std::size_t i = 0;
    while (i < N) {
        if (i + 8 <= N) {
            std::uint64_t w;
            std::memcpy(&w, P + i, 8);
            const std::uint64_t high = w & kHigh;
            if (high == 0) {
                i += 8;
                continue;
            }
            i += static_cast<std::size_t>(__builtin_ctzll(high)) / 8;
        } else if (P[i] < 0x80) {
            ++i;
            continue;
        }
        const unsigned b = P[i];
        const unsigned len = kLead.Len[b];
        if (len < 2 || i + len > N)
            return i;
        // The second byte within the lead's range, the others continuation bytes: checked
        // together, so that the length of the sequence costs no branch.
        const unsigned c1 = P[i + 1];
        bool ok = c1 >= kLead.Lo[b] && c1 <= kLead.Hi[b];
        const unsigned c2 = len > 2 ? P[i + 2] : 0x80;
        const unsigned c3 = len > 3 ? P[i + 3] : 0x80;
        ok &= ((c2 & 0xC0) == 0x80) & ((c3 & 0xC0) == 0x80);
        if (!ok)
            return i;
        i += len;
    }
    return N;
}

#if defined(__x86_64__) || defined(__i386__)
#define VANTEL_UTF8_VECTORS 1

// The vector path looks at W bytes at once and decides each byte by itself, from the byte and
// the three before it, with no branch on the sequences:
// - a byte is a continuation byte (10xxxxxx) exactly where the lead one, two or three bytes
//   before it asks for one (C0 and above, E0 and above, F0 and above);
// - C0, C1 and F5 to FF never occur;
// - after E0, ED, F0 and F4 the second byte's narrower range rules out overlong forms,
//   surrogates and values beyond U+10FFFF.
// A lead whose sequence is not finished in the range meets a byte there that is no
// continuation, or the padding after the end, and fails the first rule. Loads one, two and three
// bytes back replace shifting across registers, so every width works alike.
template <int W> struct TBytes {
    typedef unsigned char V __attribute__((vector_size(W)));
    typedef unsigned long long Q __attribute__((vector_size(W)));
};

// (Vectors go by reference: the helpers are inlined into a function built for the wider
// registers, and a wide vector by value would change the calling convention of those that are
// not.)
#define VANTEL_INLINE __attribute__((always_inline)) inline

template <int W> VANTEL_INLINE void LoadBytes(typename TBytes<W>::V& V, const unsigned char* P) {
    std::memcpy(&V, P, W);
}

template <int W> VANTEL_INLINE bool AnyBitSet(const typename TBytes<W>::V& V) {
    typename TBytes<W>::Q q;
    std::memcpy(&q, &V, W);
    unsigned long long any = 0;
    for (int k = 0; k < W / 8; ++k)
        any |= q[k];
    return any != 0;
}

// Adds the error bits of the W bytes at P to Err (P[-3..-1] readable and already checked).
template <int W> VANTEL_INLINE void AddErrors(typename TBytes<W>::V& Err, const unsigned char* P) {
    using V = typename TBytes<W>::V;
    V cur, p1, p2, p3;
    LoadBytes<W>(cur, P);
    LoadBytes<W>(p1, P - 1);
    LoadBytes<W>(p2, P - 2);
    LoadBytes<W>(p3, P - 3);
    const V isCont = (V)((cur & 0xC0) == 0x80);
    const V mustCont = (V)(p1 >= 0xC0) | (V)(p2 >= 0xE0) | (V)(p3 >= 0xF0);
    Err |= isCont ^ mustCont;
    Err |= (V)(cur >= 0xF5) | (V)((cur & 0xFE) == 0xC0);
    const V belowA0 = (V)(cur < 0xA0);
    const V below90 = (V)(cur < 0x90);
    Err |= ((V)(p1 == 0xE0) & belowA0) | ((V)(p1 == 0xED) & ~belowA0) |
           ((V)(p1 == 0xF0) & below90) | ((V)(p1 == 0xF4) & ~below90);
}

// Whether P[0..N) is well-formed, P[0] starting a sequence. Runs of ASCII take one test per
// block.
template <int W> VANTEL_INLINE bool ValidVectors(const unsigned char* P, std::size_t N) {
    using V = typename TBytes<W>::V;
    // The first sequences one by one, so that every block has three bytes before it.
    std::size_t i = 0;
    while (i < 3 && i < N) {
        char32_t code;
        const int len = DecodeUtf8(P + i, N - i, code);
        if (len == 0)
            return false;
        i += static_cast<std::size_t>(len);
    }
    V err = {};
    for (; i + W <= N; i += W) {
        // Bytes from three before the block to its end below 0x80: nothing to check.
        V cur, p3;
        LoadBytes<W>(cur, P + i);
        LoadBytes<W>(p3, P + i - 3);
        const V high = (cur | p3) & 0x80;
        if (AnyBitSet<W>(high))
            AddErrors<W>(err, P + i);
    }
    // The rest, and at least one byte of padding, in a block of its own: the padding is no
    // continuation, so a sequence cut off by the end fails there.
    unsigned char tail[W + 3] = {};
    const std::size_t before = std::min<std::size_t>(i, 3);
    std::memcpy(tail + 3 - before, P + i - before, before + (N - i));
    AddErrors<W>(err, tail + 3);
    return !AnyBitSet<W>(err);
}

bool ValidSse2(const unsigned char* P, std::size_t N) {
    return ValidVectors<16>(P, N);
}

__attribute__((target("avx2"))) bool ValidAvx2(const unsigned char* P, std::size_t N) {
    return ValidVectors<32>(P, N);
}

bool HaveAvx2() {
    static const bool have = __builtin_cpu_supports("avx2");
    return have;
}
#endif

// Whether P[0..N) is well-formed, P[0] starting a sequence, by the path Kernel names.
bool ValidRange(const unsigned char* P, std::size_t N, TUtf8Kernel Kernel) {
#ifdef VANTEL_UTF8_VECTORS
    // Below a few blocks the setting up costs more than it saves.
    if (N >= 64) {
        if ((Kernel == TUtf8Kernel::Best || Kernel == TUtf8Kernel::Avx2) && HaveAvx2())
            return ValidAvx2(P, N);
        if (Kernel != TUtf8Kernel::Portable)
            return ValidSse2(P, N);
    }
#endif
    return ScanValid(P, N) == N;
}

// Whether P[0..N) (N < 4) could still become a well-formed sequence with more bytes.
bool IsPrefix(const unsigned char* P, std::size_t N) {
    unsigned char buf[4] = {0, 0x80, 0x80, 0x80};
    std::memcpy(buf, P, N);
    // The smallest continuation bytes that complete it are within each lead's allowed range
    // except after E0 and F0, whose second byte must be high enough.
    if (N >= 1 && buf[0] == 0xE0 && N < 2)
        buf[1] = 0xA0;
    if (N >= 1 && buf[0] == 0xF0 && N < 2)
        buf[1] = 0x90;
    char32_t code;
    return DecodeUtf8(buf, 4, code) > static_cast<int>(N);
}

} // namespace

void TUtf8Validator::Feed(const char* Data, std::size_t Len) {
    if (!FValid || Len == 0)
        return;
    const auto* p = reinterpret_cast<const unsigned char*>(Data);
    std::size_t i = 0;
    if (FPendingLen > 0) {
        // Complete the sequence the last piece ended inside.
        while (FPendingLen < 4 && i < Len) {
            FPending[FPendingLen++] = p[i++];
            char32_t code;
            if (DecodeUtf8(FPending, FPendingLen, code) == static_cast<int>(FPendingLen)) {
                FPendingLen = 0;
                break;
            }
            if (!IsPrefix(FPending, FPendingLen)) {
                FValid = false;
                return;
            }
        }
        if (FPendingLen > 0)
            return; // the piece ended again inside the sequence
    }
    // A sequence the piece ends inside waits for the next piece; the rest is checked whole.
    std::size_t rest = 0;
    for (std::size_t k = 1; k <= 3 && k <= Len - i; ++k) {
        const unsigned b = p[Len - k];
        if ((b & 0xC0) == 0x80)
            continue;
        if (b >= 0xC0 && kLead.Len[b] > k)
            rest = k;
        break;
    }
    if (!ValidRange(p + i, Len - i - rest, TUtf8Kernel::Best) ||
        (rest > 0 && !IsPrefix(p + Len - rest, rest))) {
        FValid = false;
        return;
    }
    std::memcpy(FPending, p + Len - rest, rest);
    FPendingLen = rest;
}

bool TUtf8Validator::Finish() {
    if (FPendingLen > 0)
        FValid = false;
    FPendingLen = 0;
    return FValid;
}

bool IsValidUtf8(std::string_view Bytes, TUtf8Kernel Kernel) {
    return ValidRange(reinterpret_cast<const unsigned char*>(Bytes.data()), Bytes.size(), Kernel);
}

} // namespace vantel
