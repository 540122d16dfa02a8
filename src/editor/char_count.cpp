#include "editor/char_count.h"

#include "store/para_list.h"
#include "textfile/utf8_scan.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vantel {

std::int32_t Utf8Surplus(const char* S, std::size_t N) {
    const auto* p = reinterpret_cast<const unsigned char*>(S);
    // Pure ASCII, most paragraphs of most files: no character of more than one byte.
    std::uint64_t high = 0;
    std::size_t k = 0;
    for (; k + 8 <= N; k += 8) {
        std::uint64_t w;
        std::memcpy(&w, p + k, 8);
        high |= w;
    }
    for (; k < N; ++k)
        high |= p[k];
    if ((high & 0x8080808080808080ULL) == 0)
        return 0;
    // Well-formed text, the common case: every continuation byte belongs to a character.
    if (IsValidUtf8(std::string_view(S, N))) {
        std::int32_t n = 0;
        std::size_t i = 0;
#if defined(__SSE2__)
        // Continuation bytes (0x80..0xBF) are the signed bytes below -64.
        const __m128i limit = _mm_set1_epi8(-64);
        for (; i + 16 <= N; i += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
            n += __builtin_popcount(
                static_cast<unsigned>(_mm_movemask_epi8(_mm_cmplt_epi8(v, limit))));
        }
#endif
        for (; i < N; ++i)
            n += (p[i] & 0xC0) == 0x80;
        return n;
    }
    std::int32_t surplus = 0;
    std::size_t i = 0;
    while (i < N) {
        // ASCII eight bytes at a time.
        while (i + 8 <= N) {
            std::uint64_t w;
            std::memcpy(&w, p + i, 8);
            if ((w & 0x8080808080808080ULL) != 0)
                break;
            i += 8;
        }
        if (i >= N)
            break;
        if (p[i] < 0x80) {
            ++i;
            continue;
        }
        char32_t code = 0;
        const int len = DecodeUtf8(p + i, N - i, code);
        if (len > 1) {
            surplus += len - 1;
            i += static_cast<std::size_t>(len);
        } else {
            ++i; // a byte that starts no sequence: a character of its own
        }
    }
    return surplus;
}

namespace {

std::int32_t SurplusOf(const TParaNode* Node) {
    return Node ? Utf8Surplus(Node->GetText(), Node->TextLen) : 0;
}

} // namespace

bool TCharCount::IsLive(std::int32_t Para) const {
    return std::find(FLive.begin(), FLive.end(), Para) != FLive.end();
}

void TCharCount::Recount(const TParaList& List) {
    std::erase_if(FLive, [&](std::int32_t p) { return p < 1 || p > List.ParaCount; });
    FSurplus = 0;
    std::int32_t para = 0;
    List.ForEachPara([&](const TParaNode& Node) {
        ++para;
        if (!IsLive(para))
            FSurplus += Utf8Surplus(Node.GetText(), Node.TextLen);
    });
    FKnown = true;
}

void TCharCount::MakeLive(const TParaList& List, std::int32_t CaretPara, std::int32_t First,
                          std::int32_t Last) {
    const bool block = First >= 1 && Last >= First && Last - First < kMaxLiveBlock;
    const auto wanted = [&](std::int32_t p) {
        return p == CaretPara || (block && First <= p && p <= Last);
    };
    if (FLive.size() == 1 && FLive.front() == CaretPara && !block)
        return; // the common case: typing on, nothing to look up
    // Those no longer wanted go back into the sum, as they are now.
    std::erase_if(FLive, [&](std::int32_t p) {
        if (wanted(p) && p <= List.ParaCount)
            return false;
        if (p >= 1 && p <= List.ParaCount)
            FSurplus += SurplusOf(List.GetParaNode(p));
        return true;
    });
    const auto add = [&](std::int32_t p) {
        if (p >= 1 && p <= List.ParaCount && !IsLive(p)) {
            FSurplus -= SurplusOf(List.GetParaNode(p));
            FLive.push_back(p);
        }
    };
    add(CaretPara);
    if (block)
        for (std::int32_t p = First; p <= Last; ++p)
            add(p);
}

void TCharCount::Loaded(const std::shared_ptr<TParaList>& List, std::int64_t Surplus) {
    FList = List;
    FListId = List.get();
    FSurplus = Surplus;
    FCountedWhileLoading = List->ParaCount - 1;
    FLive.assign(1, List->ParaCount);
    FKnown = true;
    FParaCount = List->ParaCount;
    FByteCount = List->ByteCount;
}

std::int64_t TCharCount::Count(const std::shared_ptr<TParaList>& List, std::int32_t CaretPara,
                               std::int32_t First, std::int32_t Last) {
    const TParaList& L = *List;
    if (FListId != List.get() || FList.expired()) {
        FList = List;
        FListId = List.get();
        FKnown = false;
        FLive.clear();
        FCountedWhileLoading = -1;
    }
    if (L.Loading()) {
        // A background load only adds paragraphs before the last one, and nobody edits: the
        // new ones are summed as they come.
        if (!FKnown || FCountedWhileLoading < 0 || FCountedWhileLoading >= L.ParaCount) {
            FSurplus = 0;
            FCountedWhileLoading = 0;
        }
        for (std::int32_t p = FCountedWhileLoading + 1; p < L.ParaCount; ++p)
            FSurplus += SurplusOf(L.NodeAt(p));
        FCountedWhileLoading = L.ParaCount - 1;
        FLive.assign(1, L.ParaCount);
        FKnown = true;
    } else {
        FCountedWhileLoading = -1;
        if (!FKnown || L.ParaCount != FParaCount || L.ByteCount != FByteCount)
            Recount(L);
        MakeLive(L, CaretPara, First, Last);
    }
    FParaCount = L.ParaCount;
    FByteCount = L.ByteCount;
    std::int64_t surplus = FSurplus;
    for (std::int32_t p : FLive)
        surplus += SurplusOf(L.GetParaNode(p));
    return std::int64_t(L.ByteCount) - surplus;
}

void TCharCount::Changed(const TRingChange& Change, const TParaList& List) {
    const std::int32_t P = Change.Para;
    // A paragraph that is not live changed: its old surplus is not known, so the next count
    // sums the text again.
    const auto touch = [&](std::int32_t Para) {
        if (!IsLive(Para)) {
            FKnown = false;
            FLive.push_back(Para);
        }
    };
    const auto shift = [&](std::int32_t After, std::int32_t By) {
        for (std::int32_t& p : FLive)
            if (p > After)
                p += By;
    };
    switch (Change.Kind) {
    case TRingChange::rkCharsInserted:
    case TRingChange::rkCharsDeleted:
        touch(P);
        break;
    case TRingChange::rkParaSplit: // P's text now in P and P + 1
        shift(P, 1);
        touch(P);
        FLive.push_back(P + 1);
        break;
    case TRingChange::rkParaDeleted:
        if (!IsLive(P))
            FKnown = false;
        std::erase(FLive, P);
        shift(P, -1);
        break;
    case TRingChange::rkParasJoined: // P + 1's text now at the end of P
        if (!IsLive(P + 1))
            FKnown = false;
        touch(P);
        std::erase(FLive, P + 1);
        shift(P + 1, -1);
        break;
    }
    // Once the next count must sum the whole text, which paragraphs were touched no longer
    // matters: the sum takes them all as they are. Keeping them would let a change of many
    // paragraphs (Replace All) grow the live list to the size of the text, and every look into
    // it with it.
    if (!FKnown)
        FLive.clear();
    FParaCount = List.ParaCount;
    FByteCount = List.ByteCount;
}

} // namespace vantel
