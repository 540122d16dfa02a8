#include "editor/search.h"
#include "editor/charset.h"
#include "textfile/utf8_scan.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vantel {

namespace {

// A UTF-8 character as case-insensitive matching sees it: folded, an invalid byte standing for
// itself above the code space.
char32_t FoldedUnit(TTextEncoding Encoding, std::string_view Text, std::size_t Pos) {
    const TCharUnit u = Encoding.Decode(Text, Pos);
    return u.Invalid ? 0x110000 + u.Code : Encoding.FoldCase(u.Code);
}

std::u32string FoldText(std::string_view Text) {
    std::u32string out;
    for (std::size_t p = 0; p < Text.size(); p += kUtf8.Decode(Text, p).Length)
        out.push_back(FoldedUnit(kUtf8, Text, p));
    return out;
}

// The characters beyond ASCII that fold onto an ASCII letter, with their UTF-8 bytes: an ASCII
// search text ignoring case matches them too.
struct TLongerForm {
    char Letter;
    std::string_view Bytes;
};
constexpr TLongerForm kLongerForms[] = {
    {'i', "\xC4\xB0"},     // capital I with dot above
    {'i', "\xC4\xB1"},     // dotless i
    {'s', "\xC5\xBF"},     // long s
    {'k', "\xE2\x84\xAA"}, // Kelvin sign
};

// The characters that fold to Folded (a folded code point), found once for all from the
// encoding's own folding, so that the two cannot disagree.
std::vector<char32_t> FoldClass(char32_t Folded) {
    std::vector<char32_t> cls;
    if (kUtf8.FoldCase(Folded) == Folded)
        cls.push_back(Folded);
    if (Folded < 0x80) {
        // ASCII: its capital and the few longer forms, without the table.
        if (Folded >= 'a' && Folded <= 'z')
            cls.push_back(Folded - 32);
        for (const TLongerForm& f : kLongerForms)
            if (static_cast<char32_t>(f.Letter) == Folded) {
                char32_t code = 0;
                DecodeUtf8(reinterpret_cast<const unsigned char*>(f.Bytes.data()), f.Bytes.size(),
                           code);
                cls.push_back(code);
            }
        return cls;
    }
    // Those that fold to another code point than their own, by what they fold to. Letters
    // with case lie in the first two planes (a test holds the rest to that).
    static const std::unordered_map<char32_t, std::vector<char32_t>> others = [] {
        std::unordered_map<char32_t, std::vector<char32_t>> m;
        for (char32_t c = 0; c < kCasedPlanesEnd; ++c)
            if ((c < 0xD800 || c > 0xDFFF) && kUtf8.FoldCase(c) != c)
                m[kUtf8.FoldCase(c)].push_back(c);
        return m;
    }();
    if (const auto at = others.find(Folded); at != others.end())
        cls.insert(cls.end(), at->second.begin(), at->second.end());
    return cls;
}

using TFormHeads = TSearchPattern::TFormHeads;

// The heads of Forms (none empty); false when there are more than a scan takes.
template <class TForms> bool MakeHeads(const TForms& Forms, TFormHeads& Heads) {
    if (Forms.size() > static_cast<std::size_t>(TFormHeads::kMax))
        return false;
    Heads.Count = static_cast<int>(Forms.size());
    for (std::size_t k = 0; k < Forms.size(); ++k) {
        Heads.First[k] = static_cast<std::uint8_t>(Forms[k][0]);
        Heads.Single[k] = Forms[k].size() < 2;
        Heads.Second[k] = Heads.Single[k] ? 0 : static_cast<std::uint8_t>(Forms[k][1]);
    }
    return true;
}

// Calls At(i) for the places i in [0, Scan), left to right, where one of the forms of Heads
// could begin: its first byte and, for a longer one, its second there (a form's first byte
// alone also begins common characters: dashes, quotes, the euro sign). Stops and answers true
// as soon as At does. A place may be offered twice.
template <class TAt>
bool ScanForms(const char* Region, int Scan, int N, const TFormHeads& Heads, TAt&& At) {
    const auto* r = reinterpret_cast<const std::uint8_t*>(Region);
    const int forms = Heads.Count;
    int i = 0;
#if defined(__SSE2__)
    // Sixteen places at a time; a form of one byte takes any second byte.
    __m128i first[TFormHeads::kMax];
    __m128i second[TFormHeads::kMax];
    __m128i any[TFormHeads::kMax];
    for (int k = 0; k < forms; ++k) {
        first[k] = _mm_set1_epi8(static_cast<char>(Heads.First[static_cast<std::size_t>(k)]));
        second[k] = _mm_set1_epi8(static_cast<char>(Heads.Second[static_cast<std::size_t>(k)]));
        any[k] =
            Heads.Single[static_cast<std::size_t>(k)] ? _mm_set1_epi8(-1) : _mm_setzero_si128();
    }
    const auto block = [&](int From) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r + From));
        const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r + From + 1));
        __m128i eq = _mm_and_si128(_mm_cmpeq_epi8(v, first[0]),
                                   _mm_or_si128(_mm_cmpeq_epi8(w, second[0]), any[0]));
        for (int k = 1; k < forms; ++k)
            eq =
                _mm_or_si128(eq, _mm_and_si128(_mm_cmpeq_epi8(v, first[k]),
                                               _mm_or_si128(_mm_cmpeq_epi8(w, second[k]), any[k])));
        for (unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(eq)); mask != 0;
             mask &= mask - 1)
            if (At(From + __builtin_ctz(mask)))
                return true;
        return false;
    };
    if (forms > 0) {
        for (; i + 16 <= Scan && i + 17 <= N; i += 16)
            if (block(i))
                return true;
        // The rest in one block that ends where the text does (looking again at some places),
        // then what it leaves, one by one.
        if (i < Scan && N >= 17) {
            const int end = std::min(Scan, N - 1);
            if (block(std::max(0, end - 16)))
                return true;
            i = std::max(i, end);
        }
    }
#endif
    for (; i < Scan; ++i)
        for (std::size_t k = 0; k < static_cast<std::size_t>(forms); ++k)
            if (r[i] == Heads.First[k] &&
                (Heads.Single[k] || (i + 1 < N && r[i + 1] == Heads.Second[k]))) {
                if (At(i))
                    return true;
                break;
            }
    return false;
}

struct TIdentityTable {
    std::array<std::uint8_t, 256> t{};
    constexpr TIdentityTable() {
        for (int i = 0; i < 256; ++i)
            t[i] = static_cast<std::uint8_t>(i);
    }
};
constexpr TIdentityTable kIdentity;

} // namespace

TSearchPattern::TSearchPattern(std::string_view Text, bool MatchCase, TTextEncoding Encoding)
    : FExact(MatchCase) {
    FLen = static_cast<int>(std::min<std::size_t>(Text.size(), kMaxSearchTextLength));
    // ASCII folds the same way in both encodings (the set's upper case never maps a byte above
    // 127 onto one below), so an ASCII pattern keeps the byte matcher; only the few characters
    // beyond ASCII that fold onto one of its letters need the characters.
    if (!MatchCase && Encoding.IsUtf8()) {
        const std::string_view pattern = Text.substr(0, static_cast<std::size_t>(FLen));
        FFoldChars = std::any_of(pattern.begin(), pattern.end(),
                                 [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
        for (const TLongerForm& f : kLongerForms)
            if (!FFoldChars &&
                (pattern.find(f.Letter) != std::string_view::npos ||
                 pattern.find(static_cast<char>(f.Letter - 32)) != std::string_view::npos))
                FLongerForms.push_back(f.Bytes);
        if (FFoldChars || !FLongerForms.empty())
            FFolded = FoldText(pattern);
        if (!FFolded.empty()) {
            // The bytes of every character that folds to the first one, for a fast scan.
            const char32_t f = FFolded[0];
            if (f >= 0x110000) {
                FFirstForms.emplace_back(1, static_cast<char>(f - 0x110000));
            } else {
                for (char32_t c : FoldClass(f))
                    if (std::string form; AppendUtf8(c, form))
                        FFirstForms.push_back(std::move(form));
            }
            if (!MakeHeads(FFirstForms, FFirstHeads))
                FFirstForms.clear(); // the plain scan then
        }
        MakeHeads(FLongerForms, FLongerHeads);
    }
    FFold = FExact ? kIdentity.t.data() : UpperCaseTable();
    for (int i = 0; i < FLen; ++i)
        FPat[i] = FFold[static_cast<std::uint8_t>(Text[i])];
    FSkip.fill(static_cast<std::uint8_t>(FLen));
    for (int i = 0; i + 1 < FLen; ++i)
        FSkip[FPat[i]] = static_cast<std::uint8_t>(FLen - 1 - i);
    if (FLen > 0) {
        const std::uint8_t last = FPat[FLen - 1];
        for (int c = 0; c < 256; ++c) {
            const std::uint8_t f = FFold[c];
            FShift[c] = f == last ? 0 : FSkip[f];
        }
        FLastSkip = FSkip[last];
    }
    // The bytes that fold to a character of the pattern: itself and, ignoring case, its
    // small letter.
    auto bytesOf = [&](std::uint8_t v, std::array<std::uint8_t, 2>& out) {
        int n = 0;
        for (int c = 0; c < 256; ++c) {
            if (FFold[c] != v)
                continue;
            if (n == 2)
                return false;
            out[n++] = static_cast<std::uint8_t>(c);
        }
        if (n == 1)
            out[1] = out[0];
        return n > 0;
    };
    FBlockScan = FLen >= 2 && bytesOf(FPat[0], FFirstBytes) && bytesOf(FPat[FLen - 1], FLastBytes);
}

int TSearchPattern::Find(const char* Region, int N) const {
    if (FLen <= 0 || N < MinMatchLength())
        return -1;
    if (FFoldChars)
        return FoldedFind(Region, N);
    const int hit = ByteFind(Region, N);
    // A match in a longer form holds one of those characters, and one that begins before the
    // hit ends at most three bytes a character later than it.
    if (!FLongerForms.empty() &&
        HasLongerForm(Region, hit < 0 ? N : std::min(N, hit + 3 * FLen), N))
        return FoldedFind(Region, N);
    return hit;
}

int TSearchPattern::MatchLength(const char* At, int N) const {
    if (FFolded.empty())
        return FLen;
    const std::string_view text(At, static_cast<std::size_t>(N));
    std::size_t p = 0;
    for (std::size_t k = 0; k < FFolded.size() && p < text.size(); ++k)
        p += kUtf8.Decode(text, p).Length;
    return static_cast<int>(p);
}

// Whether one of the longer forms begins in Region[0, Scan) (and ends within N).
bool TSearchPattern::HasLongerForm(const char* Region, int Scan, int N) const {
    const std::string_view text(Region, static_cast<std::size_t>(N));
    return ScanForms(Region, Scan, N, FLongerHeads, [&](int At) {
        for (std::string_view f : FLongerForms)
            if (text.substr(static_cast<std::size_t>(At), f.size()) == f)
                return true;
        return false;
    });
}

int TSearchPattern::ByteFind(const char* Region, int N) const {
    const auto* r = reinterpret_cast<const std::uint8_t*>(Region);
    const int L = FLen;
    if (L == 1) {
        if (FExact) {
            const auto* hit = static_cast<const std::uint8_t*>(std::memchr(r, FPat[0], N));
            return hit ? static_cast<int>(hit - r) : -1;
        }
        for (int i = 0; i < N; ++i)
            if (FFold[r[i]] == FPat[0])
                return i;
        return -1;
    }
#if defined(__SSE2__)
    // Sixteen windows at a time: those whose first and last characters both match are the
    // candidates, compared in full from the left, so the first one that matches is the
    // leftmost match. What is left at the end goes to the skip-table scan.
    if (FBlockScan) {
        const __m128i f1 = _mm_set1_epi8(static_cast<char>(FFirstBytes[0]));
        const __m128i f2 = _mm_set1_epi8(static_cast<char>(FFirstBytes[1]));
        const __m128i l1 = _mm_set1_epi8(static_cast<char>(FLastBytes[0]));
        const __m128i l2 = _mm_set1_epi8(static_cast<char>(FLastBytes[1]));
        int i = 0;
        for (; i + L - 1 + 16 <= N; i += 16) {
            const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r + i));
            const __m128i last = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r + i + L - 1));
            const __m128i eqFirst =
                _mm_or_si128(_mm_cmpeq_epi8(first, f1), _mm_cmpeq_epi8(first, f2));
            const __m128i eqLast = _mm_or_si128(_mm_cmpeq_epi8(last, l1), _mm_cmpeq_epi8(last, l2));
            unsigned mask =
                static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(eqFirst, eqLast)));
            while (mask != 0) {
                const int k = __builtin_ctz(mask);
                const std::uint8_t* w = r + i + k;
                int m = 1;
                while (m < L - 1 && FFold[w[m]] == FPat[m])
                    ++m;
                if (m >= L - 1)
                    return i + k;
                mask &= mask - 1;
            }
        }
        if (i >= N - L + 1)
            return -1;
        return HorspoolFind(r, i, N);
    }
#endif
    return HorspoolFind(r, 0, N);
}

int TSearchPattern::FoldedFind(const char* Region, int N) const {
    const std::string_view text(Region, static_cast<std::size_t>(N));
    const int minLen = MinMatchLength();
    const auto matchAt = [&](int i) {
        if (i + minLen > N || (static_cast<unsigned char>(Region[i]) & 0xC0) == 0x80)
            return false; // too near the end, or inside a character
        std::size_t p = static_cast<std::size_t>(i);
        std::size_t k = 0;
        while (k < FFolded.size() && p < text.size() && FoldedUnit(kUtf8, text, p) == FFolded[k]) {
            p += kUtf8.Decode(text, p).Length;
            ++k;
        }
        return k == FFolded.size();
    };
    int found = -1;
    if (!FFirstForms.empty()) {
        // Only where a character that folds to the first one begins.
        ScanForms(Region, N, N, FFirstHeads, [&](int i) {
            if (!matchAt(i))
                return false;
            found = i;
            return true;
        });
        return found;
    }
    for (int i = 0; i + minLen <= N; ++i)
        if (matchAt(i))
            return i;
    return -1;
}

// Horspool over the windows starting at From or later: the window's last character decides the
// skip; a character that matches the pattern's last one makes the window a candidate, compared
// from its end backwards.
int TSearchPattern::HorspoolFind(const std::uint8_t* R, int From, int N) const {
    const int L = FLen;
    const std::uint8_t* shift = FShift.data();
    const std::uint8_t* fold = FFold;
    int e = From + L - 1;
    while (e < N) {
        const std::uint8_t s = shift[R[e]];
        if (s != 0) {
            e += s;
            continue;
        }
        int i = L - 2;
        int j = e - 1;
        while (i >= 0 && fold[R[j]] == FPat[i]) {
            --i;
            --j;
        }
        if (i < 0)
            return e - L + 1;
        e += FLastSkip;
    }
    return -1;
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

bool IsWholeWord(std::string_view Text, int Offset, int Len, std::string_view Delimiters,
                 TTextEncoding Encoding) {
    if (Encoding.IsUtf8()) {
        // The characters on either side, whatever their bytes, decide; letters of every script
        // belong to words.
        const auto offset = static_cast<std::size_t>(Offset);
        const std::size_t after = offset + static_cast<std::size_t>(Len);
        if (offset > 0 &&
            Encoding.IsWordChar(Encoding.Decode(Text, Encoding.PrevCharStart(Text, offset)),
                                Delimiters))
            return false;
        if (after < Text.size() && Encoding.IsWordChar(Encoding.Decode(Text, after), Delimiters))
            return false;
        return true;
    }
    auto isDelim = [&](char c) { return Delimiters.find(c) != std::string_view::npos; };
    if (Offset > 0 && !isDelim(Text[Offset - 1]))
        return false;
    const std::size_t after = static_cast<std::size_t>(Offset) + static_cast<std::size_t>(Len);
    if (after < Text.size() && !isDelim(Text[after]))
        return false;
    return true;
}

bool TextMatches(std::string_view Block, std::string_view Pattern, bool MatchCase,
                 TTextEncoding Encoding) {
    if (MatchCase)
        return Block == Pattern;
    if (Encoding.IsUtf8())
        return FoldText(Block) == FoldText(Pattern);
    if (Block.size() != Pattern.size())
        return false;
    for (std::size_t i = 0; i < Block.size(); ++i)
        if (UpperCase(static_cast<std::uint8_t>(Block[i])) !=
            UpperCase(static_cast<std::uint8_t>(Pattern[i])))
            return false;
    return true;
}

} // namespace vantel
