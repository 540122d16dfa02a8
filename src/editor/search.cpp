#include "editor/search.h"
#include "editor/charset.h"

#include <algorithm>
#include <cstring>

namespace vantel {

namespace {

struct ExactFold {
    std::uint8_t operator()(std::uint8_t c) const { return c; }
};

struct UpperFold {
    const std::uint8_t* Table;
    std::uint8_t operator()(std::uint8_t c) const { return Table[c]; }
};

template <class Fold>
int HorspoolFind(const std::uint8_t* R, int N, const std::uint8_t* P, int L,
                 const std::array<std::uint8_t, 256>& Skip, Fold fold) {
    if (L <= 0 || N < L)
        return -1;
    if (L == 1) {
        const std::uint8_t p = P[0];
        for (int i = 0; i < N; ++i)
            if (fold(R[i]) == p)
                return i;
        return -1;
    }
    const std::uint8_t last = P[L - 1];
    int e = L - 1;
    while (e < N) {
        const std::uint8_t c = fold(R[e]);
        if (c == last) {
            int i = L - 2;
            int j = e - 1;
            while (i >= 0 && fold(R[j]) == P[i]) {
                --i;
                --j;
            }
            if (i < 0)
                return e - L + 1;
        }
        e += Skip[c];
    }
    return -1;
}

} // namespace

TSearchPattern::TSearchPattern(std::string_view Text, bool MatchCase) : Exact(MatchCase) {
    Len = static_cast<int>(std::min<std::size_t>(Text.size(), kMaxSearchTextLength));
    for (int i = 0; i < Len; ++i) {
        auto c = static_cast<std::uint8_t>(Text[i]);
        Pat[i] = Exact ? c : UpperCase(c);
    }
    Skip.fill(static_cast<std::uint8_t>(Len));
    for (int i = 0; i + 1 < Len; ++i)
        Skip[Pat[i]] = static_cast<std::uint8_t>(Len - 1 - i);
}

int TSearchPattern::Find(const char* Region, int N) const {
    auto* r = reinterpret_cast<const std::uint8_t*>(Region);
    if (Exact) {
        if (Len == 1 && N > 0) {
            auto* hit = static_cast<const std::uint8_t*>(std::memchr(r, Pat[0], N));
            return hit ? static_cast<int>(hit - r) : -1;
        }
        return HorspoolFind(r, N, Pat.data(), Len, Skip, ExactFold{});
    }
    return HorspoolFind(r, N, Pat.data(), Len, Skip, UpperFold{UpperCaseTable()});
}

int TSearchPattern::FindLast(const char* Region, int N) const {
    // The leftmost match first, then again from one character after each match found, so that
    // overlapping matches are seen too.
    int found = Find(Region, N);
    if (found < 0)
        return -1;
    for (;;) {
        const int from = found + 1;
        const int next = Find(Region + from, N - from);
        if (next < 0)
            return found;
        found = from + next;
    }
}

bool IsWholeWord(std::string_view Text, int Offset, int Len, std::string_view Delimiters) {
    auto isDelim = [&](char c) { return Delimiters.find(c) != std::string_view::npos; };
    if (Offset > 0 && !isDelim(Text[Offset - 1]))
        return false;
    const std::size_t after = static_cast<std::size_t>(Offset) + static_cast<std::size_t>(Len);
    if (after < Text.size() && !isDelim(Text[after]))
        return false;
    return true;
}

bool TextMatches(std::string_view Block, std::string_view Pattern, bool MatchCase) {
    if (Block.size() != Pattern.size())
        return false;
    if (MatchCase)
        return Block == Pattern;
    for (std::size_t i = 0; i < Block.size(); ++i)
        if (UpperCase(static_cast<std::uint8_t>(Block[i])) !=
            UpperCase(static_cast<std::uint8_t>(Pattern[i])))
            return false;
    return true;
}

} // namespace vantel
