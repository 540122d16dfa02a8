#include "editor/utf8_measure.h"
#include "editor/text_encoding.h"
#include "textfile/utf8_scan.h"

#include <utf8proc.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <string_view>

namespace vantel {

namespace {

// What a cluster step needs of a code point of the Basic Multilingual Plane, looked up once per
// process instead of in the Unicode tables at every character: the cells of a cluster that
// begins with it (bits 0-1) and whether it is plain (bit 2): no rule joins two plain neighbours,
// so a plain character followed by another ends a cluster of its own. The cells are asked of the
// text encoding itself, so that the two cannot disagree.
constexpr std::uint8_t kPlain = 4;

class TCodeTable {
public:
    TCodeTable() {
        std::string one;
        for (char32_t c = 0; c < 0x10000; ++c) {
            if (c >= 0xD800 && c <= 0xDFFF) {
                FInfo[c] = 1; // no well-formed text holds a surrogate
                continue;
            }
            one.clear();
            AppendUtf8(c, one);
            int cells = 1;
            kUtf8.NextCluster(one, 0, cells);
            const auto bound = utf8proc_get_property(static_cast<utf8proc_int32_t>(c))->boundclass;
            const bool plain = c < 0x80 || bound == UTF8PROC_BOUNDCLASS_OTHER;
            FInfo[c] = static_cast<std::uint8_t>(std::clamp(cells, 1, 2) | (plain ? kPlain : 0));
        }
    }
    std::uint8_t operator[](char32_t Code) const { return FInfo[Code]; }

private:
    std::array<std::uint8_t, 0x10000> FInfo{};
};

const TCodeTable& CodeTable() {
    static const TCodeTable table;
    return table;
}

// The clusters of one line's text, found from its start: runs of ASCII a word at a time, other
// characters through the table, and the rest (marks, joiners, Hangul, flags, characters beyond
// the plane, bytes that are not UTF-8) through the text encoding itself.
class TClusterWalk {
public:
    TClusterWalk(const char* S, std::size_t Len)
        : FText(reinterpret_cast<const unsigned char*>(S)), FLen(Len), FTable(CodeTable()) {}

    // The number of bytes from P (below End <= Len) that are clusters of one ASCII character of
    // one cell each: no tab, and the last one not followed by a byte beyond ASCII, which could
    // be a mark that joins it.
    std::size_t AsciiRun(std::size_t P, std::size_t End) const {
        constexpr std::uint64_t kOnes = 0x0101010101010101ull;
        constexpr std::uint64_t kHigh = 0x8080808080808080ull;
        std::size_t q = P;
        while (q + 8 <= End) {
            std::uint64_t w;
            std::memcpy(&w, FText + q, 8);
            const std::uint64_t tabs = w ^ (kOnes * '\t');
            if (((w | ((tabs - kOnes) & ~tabs)) & kHigh) != 0)
                break;
            q += 8;
        }
        while (q < End && FText[q] < 0x80 && FText[q] != '\t')
            ++q;
        if (q < FLen && FText[q] >= 0x80 && q > P)
            --q;
        return q - P;
    }

    // The end of the cluster that starts at P (< Len, not a tab) and its cells.
    std::size_t ClusterEnd(std::size_t P, unsigned& Cells) {
        const TUnit a = UnitAt(P);
        if ((a.Info & kPlain) != 0) {
            const std::size_t e = P + a.Length;
            if (e == FLen || (UnitAt(e).Info & kPlain) != 0) {
                Cells = a.Info & 3u;
                return e;
            }
        }
        int cells = 1;
        const std::size_t e = kUtf8.NextCluster(
            std::string_view(reinterpret_cast<const char*>(FText), FLen), P, cells);
        Cells = static_cast<unsigned>(cells);
        return e;
    }

private:
    // A character: its table entry (0 when the table does not hold it) and its length.
    struct TUnit {
        std::uint8_t Info;
        std::uint8_t Length;
    };

    static bool IsContinuation(unsigned B) { return (B & 0xC0) == 0x80; }

    // The character at P (< Len). The one after a cluster is the next cluster's first, so the
    // last one looked up is kept.
    TUnit UnitAt(std::size_t P) {
        if (P == FLastPos)
            return FLast;
        const unsigned b = FText[P];
        TUnit u{0, 1};
        if (b < 0x80) {
            u = {static_cast<std::uint8_t>(1 | kPlain), 1};
        } else if (b >= 0xC2 && b < 0xE0) {
            if (P + 1 < FLen && IsContinuation(FText[P + 1]))
                u = {FTable[((b & 0x1Fu) << 6) | (FText[P + 1] & 0x3Fu)], 2};
        } else if (b >= 0xE0 && b < 0xF0 && P + 2 < FLen && IsContinuation(FText[P + 1]) &&
                   IsContinuation(FText[P + 2])) {
            const char32_t code =
                ((b & 0x0Fu) << 12) | ((FText[P + 1] & 0x3Fu) << 6) | (FText[P + 2] & 0x3Fu);
            // Not the shortest form, or a surrogate: the encoding takes the bytes one by one.
            if (code >= 0x800 && (code < 0xD800 || code > 0xDFFF))
                u = {FTable[code], 3};
        }
        FLastPos = P;
        FLast = u;
        return u;
    }

    const unsigned char* FText;
    std::size_t FLen;
    const TCodeTable& FTable;
    std::size_t FLastPos = static_cast<std::size_t>(-1);
    TUnit FLast{0, 1};
};

unsigned NextTabStop(unsigned Col, std::uint8_t TabSize) {
    return (Col / TabSize + 1) * TabSize;
}

class TUtf8Measure : public TTextMeasure {
public:
    std::uint16_t Width(const char* S, std::uint16_t Len, std::uint8_t TabSize) const override {
        TClusterWalk walk(S, Len);
        unsigned col = 0;
        for (std::size_t p = 0; p < Len;) {
            const std::size_t run = walk.AsciiRun(p, Len);
            p += run;
            col += static_cast<unsigned>(run);
            if (p == Len)
                break;
            if (S[p] == '\t') {
                col = NextTabStop(col, TabSize);
                ++p;
                continue;
            }
            unsigned cells = 1;
            p = walk.ClusterEnd(p, cells);
            col += cells;
        }
        return static_cast<std::uint16_t>(std::min(col, 65535u));
    }

    std::int32_t Position(const char* S, std::uint16_t Len, std::int32_t Column,
                          std::uint8_t TabSize) const override {
        TClusterWalk walk(S, Len);
        std::int32_t col = 1; // where the character at p begins
        for (std::size_t p = 0; p < Len;) {
            const auto run = static_cast<std::int32_t>(walk.AsciiRun(p, Len));
            if (Column < col + run)
                return static_cast<std::int32_t>(p) + std::max(Column - col, 0) + 1;
            p += std::size_t(run);
            col += run;
            if (p == Len)
                break;
            std::int32_t next;
            std::size_t e;
            if (S[p] == '\t') {
                next = ((col - 1) / TabSize + 1) * TabSize + 1;
                e = p + 1;
            } else {
                unsigned cells = 1;
                e = walk.ClusterEnd(p, cells);
                next = col + static_cast<std::int32_t>(cells);
            }
            if (Column < next)
                return static_cast<std::int32_t>(p) + 1;
            col = next;
            p = e;
        }
        return Len + 1 + (Column - col);
    }

    std::uint8_t Reach() const override { return 3; }

    std::uint16_t FirstMisfit(const char* S, std::uint16_t Len, std::uint16_t Column,
                              std::uint8_t TabSize) const override {
        TClusterWalk walk(S, Len);
        std::size_t p = 0;
        unsigned col = 0;
        while (p < Len && col < Column) {
            const std::size_t run =
                walk.AsciiRun(p, std::min<std::size_t>(Len, p + (Column - col)));
            p += run;
            col += static_cast<unsigned>(run);
            if (p == Len || col >= Column)
                break;
            if (S[p] == '\t') {
                col = NextTabStop(col, TabSize);
                ++p;
                continue;
            }
            unsigned cells = 1;
            const std::size_t e = walk.ClusterEnd(p, cells);
            if (col + cells > Column && p > 0)
                break;
            col += cells;
            p = e;
        }
        return static_cast<std::uint16_t>(p);
    }
};

} // namespace

const TTextMeasure& Utf8Measure() {
    static const TUtf8Measure measure;
    return measure;
}

} // namespace vantel
