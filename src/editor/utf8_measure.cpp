#include "editor/utf8_measure.h"
#include "editor/text_encoding.h"
#include "textfile/utf8_scan.h"

#include <utf8proc.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstring>
#include <string>
#include <string_view>

namespace vantel {

namespace {

// What a step over the clusters needs to know of a character, found once per character and
// process instead of in the Unicode tables at every step. The answers come from the text
// encoding itself, so that the measure and the encoding cannot disagree:
constexpr std::uint8_t kCells = 3;        // the cells of a cluster that begins with it
constexpr std::uint8_t kPlain = 4;        // grapheme class Other: two of them always part
constexpr std::uint8_t kEndsBefore = 8;   // followed by a letter of ASCII, its cluster ends
constexpr std::uint8_t kJoinsLetter = 16; // it joins the cluster of a letter of ASCII before it
constexpr std::uint8_t kAlone = 32;       // a byte that is not UTF-8: a cluster of one byte
constexpr std::uint8_t kInvalid = 1 | kPlain | kEndsBefore | kAlone;

std::uint8_t Probe(char32_t Code) {
    std::string s;
    if (!AppendUtf8(Code, s))
        return kInvalid; // a surrogate: no well-formed text holds one
    const std::size_t n = s.size();
    int cells = 1;
    const std::string after = s + 'a';
    const bool ends = kUtf8.NextCluster(after, 0, cells) == n;
    const std::string before = 'a' + s;
    const bool joins = kUtf8.NextCluster(before, 0) > 1;
    const bool plain =
        Code < 0x80 || utf8proc_get_property(static_cast<utf8proc_int32_t>(Code))->boundclass ==
                           UTF8PROC_BOUNDCLASS_OTHER;
    return static_cast<std::uint8_t>(std::clamp(cells, 1, 2) | (plain ? kPlain : 0) |
                                     (ends ? kEndsBefore : 0) | (joins ? kJoinsLetter : 0));
}

// The answers for every code point, filled a block of 256 at a time when a text first holds
// one of them, and kept for the life of the process. The Basic Multilingual Plane, where nearly
// all text lies, is one flat array (a lookup is one load); the planes beyond it go by blocks.
// Threads that race to fill the same entries write the same values.
class TCodeTable {
public:
    std::uint8_t operator[](char32_t Code) {
        if (Code < 0x10000) {
            const std::uint8_t info = FPlane[Code].load(std::memory_order_relaxed);
            if (info != 0)
                return info;
            for (char32_t c = Code & ~0xFFu; c < (Code | 0xFFu) + 1; ++c)
                FPlane[c].store(Probe(c), std::memory_order_relaxed);
            return FPlane[Code].load(std::memory_order_relaxed);
        }
        const std::uint8_t* block = FBlocks[Code >> 8].load(std::memory_order_acquire);
        if (block == nullptr)
            block = MakeBlock(Code >> 8);
        return block[Code & 0xFF];
    }

private:
    const std::uint8_t* MakeBlock(char32_t High) {
        auto* fresh = new std::uint8_t[256];
        for (char32_t low = 0; low < 256; ++low)
            fresh[low] = Probe(High << 8 | low);
        const std::uint8_t* expected = nullptr;
        if (FBlocks[High].compare_exchange_strong(expected, fresh, std::memory_order_acq_rel))
            return fresh;
        delete[] fresh;
        return expected;
    }

    // Every answer has at least one cell: 0 is an entry not filled yet.
    std::array<std::atomic<std::uint8_t>, 0x10000> FPlane{};
    std::array<std::atomic<const std::uint8_t*>, 0x110000 / 256> FBlocks{};
};

constinit TCodeTable gCodeTable;

unsigned NextTabStop(unsigned Col, std::uint8_t TabSize) {
    return (Col / TabSize + 1) * TabSize;
}

// A character beyond ASCII: what the table knows of it, and its length.
struct TUnit {
    std::uint8_t Info;
    std::uint8_t Length;
};

bool IsContinuation(unsigned B) {
    return (B & 0xC0) == 0x80;
}

// The character at P (< Len, a byte beyond ASCII). Two- and three-byte sequences are decoded
// here; what those checks do not take is decided by the full decoder.
[[gnu::always_inline]] inline TUnit UnitAt(const unsigned char* U, std::size_t P, std::size_t Len) {
    const unsigned b = U[P];
    if (b >= 0xC2 && b < 0xE0) {
        if (P + 1 < Len && IsContinuation(U[P + 1]))
            return {gCodeTable[((b & 0x1Fu) << 6) | (U[P + 1] & 0x3Fu)], 2};
    } else if (b >= 0xE0 && b < 0xF0 && P + 2 < Len && IsContinuation(U[P + 1]) &&
               IsContinuation(U[P + 2])) {
        const char32_t code = ((b & 0x0Fu) << 12) | ((U[P + 1] & 0x3Fu) << 6) | (U[P + 2] & 0x3Fu);
        if (code >= 0x800 && (code < 0xD800 || code > 0xDFFF))
            return {gCodeTable[code], 3};
    }
    char32_t code = 0;
    const int n = DecodeUtf8(U + P, Len - P, code);
    if (n == 0)
        return {kInvalid, 1};
    return {gCodeTable[code], static_cast<std::uint8_t>(n)};
}

// The bytes that a walk must look at, among the kStride bytes from At (fewer at the end of the
// text): the first byte of a character beyond ASCII, and a tab. Every other byte is a cell of
// its own: a character of ASCII, or a byte left over from a sequence that is not UTF-8. Byte I
// of the stride is bit I * kLandmarkBits of the mask.
#if defined(__SSE2__)
constexpr std::size_t kStride = 16;
constexpr int kLandmarkBits = 1;

[[gnu::always_inline]] inline std::uint32_t Landmarks(const unsigned char* U, std::size_t At,
                                                      std::size_t Len) {
    __m128i v;
    if (Len - At >= 16) {
        v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(U + At));
    } else {
        // Bytes past the end read as 0, which is neither.
        alignas(16) unsigned char tail[16] = {};
        std::memcpy(tail, U + At, Len - At);
        v = _mm_load_si128(reinterpret_cast<const __m128i*>(tail));
    }
    const __m128i top = _mm_set1_epi8(static_cast<char>(0xC0));
    const __m128i leads = _mm_cmpeq_epi8(_mm_and_si128(v, top), top);
    const __m128i tabs = _mm_cmpeq_epi8(v, _mm_set1_epi8('\t'));
    return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_or_si128(leads, tabs)));
}
#else
constexpr std::size_t kStride = 8;
constexpr int kLandmarkBits = 8;

[[gnu::always_inline]] inline std::uint64_t Landmarks(const unsigned char* U, std::size_t At,
                                                      std::size_t Len) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    constexpr std::uint64_t kHigh = 0x8080808080808080ull;
    constexpr std::uint64_t kLow = 0x7F7F7F7F7F7F7F7Full;
    std::uint64_t w = 0;
    if (Len - At >= 8)
        std::memcpy(&w, U + At, 8);
    else
        std::memcpy(&w, U + At, Len - At); // bytes past the end read as 0, which is neither
    // Byte I of the text is byte I of the word, counted from its low end.
    if constexpr (std::endian::native == std::endian::big)
        w = __builtin_bswap64(w);
    const std::uint64_t leads = w & (w << 1) & kHigh;
    const std::uint64_t t = w ^ (kOnes * '\t');
    const std::uint64_t tabs = ~(((t & kLow) + kLow) | t) & kHigh;
    return (leads | tabs) >> 7;
}
#endif

// The clusters of S[0, Len) from its start, their cells added up until the next cluster would
// end past Limit cells (or Len is reached); the offset where it stopped, the cells before it in
// Col. AtStart: the first cluster may stop the walk too (FirstMisfit keeps one on every line).
// TabsStop: so may a tab (FirstMisfit lets a tab reach past the column).
//
// The walk goes from landmark to landmark, a stride of bytes at a time: the bytes between them
// take a cell each. A character beyond ASCII is looked up in the table; only where characters join
// (marks, joiners, Hangul jamo, flags, emoji sequences) the text encoding steps itself. A letter
// of ASCII counted as a cell of its own is taken back when a character follows that joins it.
template <bool AtStart, bool TabsStop>
std::size_t Walk(const char* S, std::size_t Len, unsigned Limit, std::uint8_t TabSize,
                 unsigned& Col) {
    const auto* u = reinterpret_cast<const unsigned char*>(S);
    const std::string_view text(S, Len);
    std::size_t p = 0; // where the next cluster begins
    unsigned col = 0;
    bool afterGap = false; // the bytes just before p were counted a cell each
    TUnit next{0, 0};      // the unit at nextAt, looked up ahead
    std::size_t nextAt = Len;
    for (std::size_t word = 0; word < Len; word += kStride) {
        auto marks = Landmarks(u, word, Len);
        while (marks != 0) {
            const std::size_t q =
                word + static_cast<std::size_t>(std::countr_zero(marks) / kLandmarkBits);
            if (q < p) {
                marks &= marks - 1; // inside a cluster already walked
                continue;
            }
            // The bytes before it, a cell each.
            if (q > p) {
                if (col + (q - p) >= Limit) {
                    p += Limit - col;
                    col = Limit;
                    afterGap = true;
                    goto done;
                }
                col += static_cast<unsigned>(q - p);
                p = q;
                afterGap = true;
            }
            if (u[q] == '\t') {
                const unsigned stop = NextTabStop(col, TabSize);
                if (TabsStop && stop > Limit)
                    goto done;
                col = stop;
                p = q + 1;
                afterGap = false;
                if (col >= Limit)
                    goto done;
                marks &= marks - 1;
                continue;
            }
            const TUnit a = nextAt == q ? next : UnitAt(u, q, Len);
            std::size_t start = q;
            std::size_t e = q + a.Length;
            unsigned cells = a.Info & kCells;
            bool alone = false;
            if (afterGap && u[q - 1] >= 0x20 && u[q - 1] < 0x7F && (a.Info & kJoinsLetter) != 0) {
                // It joins the letter before it: that cluster is measured again.
                start = q - 1;
                --col;
            } else if (e == Len || (a.Info & kAlone) != 0) {
                alone = true;
            } else if (u[e] < 0x80) {
                alone = (a.Info & kEndsBefore) != 0;
            } else if (u[e] < 0xC0) {
                alone = true; // a byte left over from a broken sequence joins nothing
            } else {
                next = UnitAt(u, e, Len);
                nextAt = e;
                alone = (next.Info & kAlone) != 0 || (a.Info & next.Info & kPlain) != 0;
            }
            if (!alone) {
                int n = 1;
                e = kUtf8.NextCluster(text, start, n);
                cells = static_cast<unsigned>(n);
            }
            afterGap = false;
            if (col + cells > Limit && (AtStart || start > 0)) {
                p = start;
                goto done;
            }
            col += cells;
            p = e;
            if (col >= Limit)
                goto done;
            // Past the landmark, unless the cluster measured again ended before it.
            if (p > q)
                marks &= marks - 1;
        }
        // The bytes of the stride after its last landmark may reach the limit already.
        const std::size_t end = std::min(word + kStride, Len);
        if (p < end && col + (end - p) >= Limit) {
            p += Limit - col;
            col = Limit;
            afterGap = true;
            goto done;
        }
    }
    // The bytes after the last landmark.
    if (p < Len) {
        afterGap = true;
        if (col + (Len - p) >= Limit) {
            p += Limit - col;
            col = Limit;
        } else {
            col += static_cast<unsigned>(Len - p);
            p = Len;
        }
    }
done:
    // Stopped after letters of ASCII: a character that joins the last one goes with it.
    if (afterGap && p < Len && u[p] >= 0xC0 && u[p - 1] >= 0x20 && u[p - 1] < 0x7F &&
        ((nextAt == p ? next : UnitAt(u, p, Len)).Info & kJoinsLetter) != 0)
        p = kUtf8.NextCluster(text, p - 1);
    Col = col;
    return p;
}

class TUtf8Measure : public TTextMeasure {
public:
    std::uint16_t Width(const char* S, std::uint16_t Len, std::uint8_t TabSize) const override {
        unsigned col = 0;
        Walk<false, false>(S, Len, ~0u, TabSize, col);
        return static_cast<std::uint16_t>(std::min(col, 65535u));
    }

    std::int32_t Position(const char* S, std::uint16_t Len, std::int32_t Column,
                          std::uint8_t TabSize) const override {
        // The character whose cells hold the column is the first that ends past the cells
        // before it.
        unsigned col = 0;
        const std::size_t p =
            Walk<true, true>(S, Len, static_cast<unsigned>(std::max(Column - 1, 0)), TabSize, col);
        if (p < Len)
            return static_cast<std::int32_t>(p) + 1;
        return Len + Column - static_cast<std::int32_t>(col);
    }

    std::uint8_t Reach() const override { return 3; }

    bool JoinsBlank(const char* S, std::uint16_t Len) const override {
        const auto* u = reinterpret_cast<const unsigned char*>(S);
        return u[0] >= 0x80 && (UnitAt(u, 0, Len).Info & kJoinsLetter) != 0;
    }

    std::uint16_t FirstMisfit(const char* S, std::uint16_t Len, std::uint16_t Column,
                              std::uint8_t TabSize) const override {
        unsigned col = 0;
        return static_cast<std::uint16_t>(Walk<false, false>(S, Len, Column, TabSize, col));
    }
};

} // namespace

const TTextMeasure& Utf8Measure() {
    static const TUtf8Measure measure;
    return measure;
}

} // namespace vantel
