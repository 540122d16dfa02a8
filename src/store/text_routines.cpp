/*
 * Measures, scans and edits byte buffers in place, without allocating. Column counting and its
 * inverse advance one cell per byte and share one tab rule, so they agree on where a tab ends.
 * Wrapping walks back from the first misfit to a blank or hyphen. Insertion and deletion shift the
 * tail with overlap-safe moves, while padding finds its start from the terminator.
 */
#include "store/text_routines.h"

#include <cstring>

namespace vantel {

namespace {

// The column where a character starting at Col (after Col + 1 was counted) ends: a tab reaches
// the first multiple of TabSize that is not below its start column.
inline std::uint16_t TabEnd(std::uint16_t Col, std::uint8_t TabSize) {
    // With TabSize 8, a tab counted at column 3 ends at 8, one at 8 stays there, and one at 9
    // reaches 16.
    return static_cast<std::uint16_t>(((Col - 1) / TabSize + 1) * TabSize);
}

} // namespace

bool HasTab(const char* S, std::uint16_t Len) {
    return std::memchr(S, '\t', Len) != nullptr;
}

std::uint16_t ColumnOfIndex(const char* S, std::uint16_t Count, std::uint8_t TabSize) {
    std::uint16_t Col = 0;
    for (std::uint16_t I = 0; I < Count && S[I] != 0; ++I) {
        ++Col;
        if (S[I] == '\t')
            Col = TabEnd(Col, TabSize);
    }
    return Col;
}

std::uint16_t IndexOfColumn(const char* S, std::uint16_t Len, std::uint16_t Column,
                            std::uint8_t TabSize) {
    std::uint16_t N = 0;
    std::uint16_t Col = 0;
    // The body runs before Column is tested, so Column 0 gives 1 for non-empty text.
    do {
        if (N == Len)
            return static_cast<std::uint16_t>(N + 1);
        const char Ch = S[N];
        ++N;
        if (Ch == 0)
            break;
        ++Col;
        if (Ch == '\t')
            Col = TabEnd(Col, TabSize);
    } while (Col < Column);
    return N;
}

const char* FindLineBreak(const char* S, std::uint16_t Len, std::uint16_t Col) {
    if (Col >= Len || S[Col] == 0)
        return S + Col;
    // Starting at Col itself lets a blank or hyphen that does not fit stay on the line. In "ab cd"
    // with Col 4, the blank at offset 2 gives a break at 3.
    for (int K = Col; K >= 0; --K) {
        const char Ch = S[K];
        if (Ch == '-' || IsWhiteSpace(Ch)) {
            // After a hyphen the break follows it; at a blank it covers the blank itself.
            const char* P = S + K + (Ch == '-' ? 1 : 0);
            while (P < S + Len && IsWhiteSpace(*P))
                ++P;
            return P;
        }
    }
    return S + Col;
}

std::uint16_t FindLineInTable(const std::uint16_t* Table, std::uint16_t Count, std::uint16_t Pos) {
    // Pos 0 wraps to 65535 here, so the result is then Count.
    const std::uint16_t Limit = static_cast<std::uint16_t>(Pos - 1);
    for (std::uint16_t I = Count; I >= 1; --I)
        if (Table[I - 1] <= Limit)
            return I;
    return 0;
}

std::uint16_t FindBreakLength(const char* S, std::uint16_t MaxLen) {
    std::uint16_t N = MaxLen;
    while (N > 0 && !IsWhiteSpace(S[N - 1]))
        --N;
    return N > 0 ? N : MaxLen;
}

std::uint32_t LineFeedLength(const char* S, std::uint32_t Len) {
    if (Len == 0)
        return 0;
    const void* Lf = std::memchr(S, '\n', Len);
    return Lf ? static_cast<std::uint32_t>(static_cast<const char*>(Lf) - S) + 1 : Len;
}

char* InsertBytes(char* Dest, const char* Src, std::uint16_t DestLen, std::uint16_t Count,
                  std::uint16_t Pos0) {
    if (Count == 0 || Pos0 > DestLen)
        return Dest;
    // The tail moves first, since copying Src first would overwrite it.
    std::memmove(Dest + Pos0 + Count, Dest + Pos0, std::size_t(DestLen) - Pos0);
    std::memmove(Dest + Pos0, Src, Count);
    return Dest;
}

void DeleteBytes(char* S, std::uint16_t Len, std::uint16_t Count, std::uint16_t Pos0) {
    // Pos0 + Count must not exceed Len, or this unsigned difference wraps to a huge size.
    const std::size_t N = std::size_t(Len) - Pos0 - Count;
    if (std::size_t(Len) >= 1024)
        FastMoveBytes(S + Pos0 + Count, S + Pos0, N);
    else
        MoveBytes(S + Pos0 + Count, S + Pos0, N);
}

char* PadRight(char* S, char Ch, std::uint16_t Len) {
    // S must already be terminated and, when it grows, have room for Len + 1 bytes.
    const std::size_t L = std::strlen(S);
    if (Len > L) {
        std::memset(S + L, static_cast<unsigned char>(Ch), Len - L);
        S[Len] = 0;
    }
    return S;
}

char* PadWithBlanks(char* S, std::uint16_t Len) {
    return PadRight(S, ' ', Len);
}

void MoveBytes(const void* Src, void* Dst, std::size_t Count) {
    if (Count)
        std::memmove(Dst, Src, Count);
}

void FastMoveBytes(const void* Src, void* Dst, std::size_t Count) {
    if (Count)
        std::memmove(Dst, Src, Count);
}

} // namespace vantel
