#include "editor/search.h"
#include "editor/charset.h"

#include <algorithm>
#include <cstring>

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
    : Exact(MatchCase) {
    Len = static_cast<int>(std::min<std::size_t>(Text.size(), kMaxSearchTextLength));
    // An ASCII pattern folds the same way in both encodings (the set's upper case never maps a
    // byte above 127 onto one below), so only a pattern beyond ASCII needs the characters.
    if (!MatchCase && Encoding.IsUtf8()) {
        const std::string_view pattern = Text.substr(0, static_cast<std::size_t>(Len));
        if (std::any_of(pattern.begin(), pattern.end(),
                        [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) {
            FoldChars = true;
            Folded = FoldText(pattern);
        }
    }
    Fold = Exact ? kIdentity.t.data() : UpperCaseTable();
    for (int i = 0; i < Len; ++i)
        Pat[i] = Fold[static_cast<std::uint8_t>(Text[i])];
    Skip.fill(static_cast<std::uint8_t>(Len));
    for (int i = 0; i + 1 < Len; ++i)
        Skip[Pat[i]] = static_cast<std::uint8_t>(Len - 1 - i);
    if (Len > 0) {
        const std::uint8_t last = Pat[Len - 1];
        for (int c = 0; c < 256; ++c) {
            const std::uint8_t f = Fold[c];
            Shift[c] = f == last ? 0 : Skip[f];
        }
        LastSkip = Skip[last];
    }
    // The bytes that fold to a character of the pattern: itself and, ignoring case, its
    // small letter.
    auto bytesOf = [&](std::uint8_t v, std::array<std::uint8_t, 2>& out) {
        int n = 0;
        for (int c = 0; c < 256; ++c) {
            if (Fold[c] != v)
                continue;
            if (n == 2)
                return false;
            out[n++] = static_cast<std::uint8_t>(c);
        }
        if (n == 1)
            out[1] = out[0];
        return n > 0;
    };
    BlockScan = Len >= 2 && bytesOf(Pat[0], FirstBytes) && bytesOf(Pat[Len - 1], LastBytes);
}

int TSearchPattern::Find(const char* Region, int N) const {
    const auto* r = reinterpret_cast<const std::uint8_t*>(Region);
    const int L = Len;
    if (L <= 0 || N < L)
        return -1;
    if (FoldChars)
        return FoldedFind(Region, N);
    if (L == 1) {
        if (Exact) {
            const auto* hit = static_cast<const std::uint8_t*>(std::memchr(r, Pat[0], N));
            return hit ? static_cast<int>(hit - r) : -1;
        }
        for (int i = 0; i < N; ++i)
            if (Fold[r[i]] == Pat[0])
                return i;
        return -1;
    }
#if defined(__SSE2__)
    // Sixteen windows at a time: those whose first and last characters both match are the
    // candidates, compared in full from the left, so the first one that matches is the
    // leftmost match. What is left at the end goes to the skip-table scan.
    if (BlockScan) {
        const __m128i f1 = _mm_set1_epi8(static_cast<char>(FirstBytes[0]));
        const __m128i f2 = _mm_set1_epi8(static_cast<char>(FirstBytes[1]));
        const __m128i l1 = _mm_set1_epi8(static_cast<char>(LastBytes[0]));
        const __m128i l2 = _mm_set1_epi8(static_cast<char>(LastBytes[1]));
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
                while (m < L - 1 && Fold[w[m]] == Pat[m])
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
    const char32_t first = Folded.empty() ? 0 : Folded[0];
    for (int i = 0; i + Len <= N; ++i) {
        const auto b = static_cast<unsigned char>(Region[i]);
        if ((b & 0xC0) == 0x80 || (b < 0x80 && FoldedUnit(kUtf8, text, std::size_t(i)) != first))
            continue; // inside a character, or an ASCII character that cannot begin the match
        std::size_t p = static_cast<std::size_t>(i);
        std::size_t k = 0;
        while (k < Folded.size() && p < text.size() && FoldedUnit(kUtf8, text, p) == Folded[k]) {
            p += kUtf8.Decode(text, p).Length;
            ++k;
        }
        if (k == Folded.size() && p == static_cast<std::size_t>(i + Len))
            return i;
    }
    return -1;
}

// Horspool over the windows starting at From or later: the window's last character decides the
// skip; a character that matches the pattern's last one makes the window a candidate, compared
// from its end backwards.
int TSearchPattern::HorspoolFind(const std::uint8_t* R, int From, int N) const {
    const int L = Len;
    const std::uint8_t* shift = Shift.data();
    const std::uint8_t* fold = Fold;
    int e = From + L - 1;
    while (e < N) {
        const std::uint8_t s = shift[R[e]];
        if (s != 0) {
            e += s;
            continue;
        }
        int i = L - 2;
        int j = e - 1;
        while (i >= 0 && fold[R[j]] == Pat[i]) {
            --i;
            --j;
        }
        if (i < 0)
            return e - L + 1;
        e += LastSkip;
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
    if (Block.size() != Pattern.size())
        return false;
    if (MatchCase)
        return Block == Pattern;
    if (Encoding.IsUtf8())
        return FoldText(Block) == FoldText(Pattern);
    for (std::size_t i = 0; i < Block.size(); ++i)
        if (UpperCase(static_cast<std::uint8_t>(Block[i])) !=
            UpperCase(static_cast<std::uint8_t>(Pattern[i])))
            return false;
    return true;
}

} // namespace vantel

// ---- The editor's search and replace ----

#include "editor/custom_editor.h"
#include "editor/match_count.h"
#include "store/para_list.h"
#include "store/undo_buffer.h"
#include "store/undo_group.h"

#include <optional>
#include <string>

namespace vantel {

struct TVanCustomEditor::TSearchRun {
    TSearchPattern Pattern;
    std::string Replacement;
    bool ReplaceAll = false;
    bool WholeWord = false;
    TParaPos RangeStart;
    TParaPos RangeEnd;
    std::int32_t CurPara = 1;
    std::int32_t CurPos = 1; // forwards: where the search goes on; backwards: the match found
    std::int32_t Limit = 0;  // backwards: a match must lie within the first Limit characters
    const char* Text = "";
    std::int32_t Len = 0;
    std::int32_t Count = 0;
    std::uint16_t Error = 0;
    bool Found = false;

    TSearchRun(std::string_view Find, bool MatchCase, TTextEncoding Encoding)
        : Pattern(Find, MatchCase, Encoding) {}
    int FindLen() const { return Pattern.Length(); }
    int ReplLen() const { return static_cast<int>(Replacement.size()); }

    void Load(TParaList& List) {
        const TParaNode* node = List.GetParaNode(CurPara);
        Text = node ? node->GetText() : "";
        Len = node ? node->TextLen : 0;
    }

    // The match at CurPos lies entirely in [RangeStart, RangeEnd).
    bool InRange() const {
        const std::int32_t e = CurPos + FindLen() - 1;
        if (RangeStart.Para < CurPara && CurPara < RangeEnd.Para)
            return true;
        if (RangeStart.Para == RangeEnd.Para)
            return CurPara == RangeStart.Para && CurPos >= RangeStart.Pos && e < RangeEnd.Pos;
        if (CurPara == RangeStart.Para)
            return CurPos >= RangeStart.Pos;
        if (CurPara == RangeEnd.Para)
            return e < RangeEnd.Pos;
        return false;
    }
};

namespace {} // namespace

bool TVanCustomEditor::Search(std::string_view FindText, std::uint8_t Options) {
    // A find has no replacement text: the replace bits are not its business.
    const auto findOnly = static_cast<std::uint8_t>(Options & ~(soReplaceOne | soReplaceAll));
    return DoSearch(FindText, std::nullopt, findOnly) == 0;
}

std::int32_t TVanCustomEditor::Replace(std::string_view FindText, std::string_view ReplaceText,
                                       std::uint8_t Options) {
    return DoSearch(FindText, ReplaceText, Options);
}

bool TVanCustomEditor::SelectionMatches(std::string_view S, bool MatchCase) {
    if (!HasSelection() || FPos.HB.Para != FPos.HE.Para || S.empty())
        return false;
    if (FPos.HE.Pos - FPos.HB.Pos != static_cast<std::int32_t>(S.size()))
        return false;
    const TParaNode* node = ParaList->GetParaNode(FPos.HB.Para);
    if (node == nullptr || FPos.HE.Pos - 1 > node->TextLen)
        return false;
    // Folded as the matcher folds, so that a match the search highlighted is one the replace
    // request takes.
    return TextMatches(std::string_view(node->GetText() + FPos.HB.Pos - 1, S.size()), S, MatchCase,
                       Encoding());
}

std::int32_t TVanCustomEditor::DoSearch(std::optional<std::string_view> FindText,
                                        std::optional<std::string_view> ReplaceText,
                                        std::uint8_t Options) {
    // An empty search text finds nothing.
    if (!FindText || FindText->empty())
        return -1;
    bool replaceMode = (Options & (soReplaceOne | soReplaceAll)) != 0;
    // Without a replacement there is nothing to replace with.
    if (replaceMode && !ReplaceText)
        return -1;
    // A read-only text is searched but never changed.
    if (GetReadOnly())
        replaceMode = false;

    const bool backward = (Options & soBackward) != 0;
    const bool matchCase = (Options & soMatchCase) != 0;
    const bool inSelection = (Options & soInSelection) != 0;
    const bool entire = !inSelection && (Options & soEntire) != 0;

    TSearchRun run(*FindText, matchCase, Encoding());
    run.WholeWord = (Options & soWholeWord) != 0;
    run.ReplaceAll = replaceMode && (Options & soReplaceAll) != 0;
    if (replaceMode)
        run.Replacement.assign(ReplaceText->substr(
            0, std::min<std::size_t>(ReplaceText->size(), kMaxSearchTextLength)));

    TParaList& list = *ParaList;
    // Replace All is one user action: one undo takes back every replacement it made (the
    // highlighted match's included), one redo makes them again. One that the history cannot
    // hold asks first (no makes no change). Each replacement is a record of its own: a header
    // and both texts with their NULs; the matches are counted only when the text could hold
    // more of them than the history has room for.
    if (run.ReplaceAll && list.UndoBuffer->Size() != 0) {
        const std::int64_t PerMatch = 14 + std::int64_t(run.FindLen()) + run.ReplLen();
        std::int64_t Matches = list.ByteCount / std::max(1, run.FindLen()) + 1;
        if (Matches * PerMatch > std::int64_t(list.UndoBuffer->Size()))
            Matches = CountMatches(list, FindText->substr(0, std::size_t(run.FindLen())), matchCase,
                                   run.WholeWord, WordDelimiters());
        if (Matches > 0 && !MayChangeUnrecorded(Matches * PerMatch))
            return 0;
    }
    std::optional<TUndoGroup> allGroup;
    if (run.ReplaceAll)
        allGroup.emplace(*list.UndoBuffer);

    // The highlighted match is replaced first: the first Replace after a find replaces it.
    if (replaceMode && SelectionMatches(FindText->substr(0, run.FindLen()), matchCase)) {
        // Checked first, so that a refused replacement does not leave the match deleted.
        const int grow = run.ReplLen() - run.FindLen();
        std::uint16_t code =
            grow > 0 ? list.CheckLimits(FPos.HB.Para, 0, static_cast<std::uint16_t>(grow)) : 0;
        if (code == 0)
            code = InsertString(run.Replacement.c_str());
        if (code != 0) {
            DoOnError(code);
            return code;
        }
        run.Count = 1;
    }

    // Start and range, taken after that replacement.
    const TParaPos end{list.ParaCount + 1, 1};
    const TParaPos caret{FPos.CaretPara, CaretPos()};
    TParaPos start;
    if (inSelection) {
        start = backward ? FPos.HE : FPos.HB;
        run.RangeStart = FPos.HB;
        run.RangeEnd = FPos.HE;
    } else if (entire) {
        start = backward
                    ? TParaPos{list.ParaCount,
                               static_cast<std::int16_t>(list.GetParaLength(list.ParaCount) + 1)}
                    : TParaPos{1, 1};
        run.RangeStart = {1, 1};
        run.RangeEnd = end;
    } else {
        start = caret;
        run.RangeStart = backward ? TParaPos{1, 1} : caret;
        run.RangeEnd = backward ? caret : end;
    }
    run.CurPara = start.Para;
    run.CurPos = start.Pos;
    run.Load(list);

    {
        TBusyCursor busy(this);
        // A Replace All may make a replacement in every paragraph: the views keep their
        // paragraph positions up to date meanwhile and take their line numbers once, after.
        if (run.ReplaceAll)
            DeferRingLines(true);
        auto recalc = [&] {
            DeferRingLines(false);
            if (run.Count > 0) {
                TVanCustomEditor* v = this;
                do {
                    v->RecalcPositions();
                    v = v->NextView();
                } while (v != this);
            }
        };
        try {
            if (backward) {
                run.Limit = std::min<std::int32_t>(run.CurPos - 1, run.Len);
                SearchBackward(run);
            } else {
                SearchForward(run);
            }
        } catch (...) {
            if (run.ReplaceAll)
                recalc();
            throw;
        }
        if (run.ReplaceAll)
            recalc();
    }

    if (run.ReplaceAll && run.Count > 0) {
        if (inSelection) {
            // The range followed the replacements, so the same text stays highlighted and the
            // caret returns to the end it was at.
            SetSelectionPP(run.RangeStart.Para, run.RangeStart.Pos, run.RangeEnd.Para,
                           run.RangeEnd.Pos, FPos.ActiveEnd == FPos.HE);
        } else {
            // The caret followed the replacements by its paragraph position; its line and
            // column are taken again, since the replaced paragraphs may have wrapped anew.
            std::int16_t pos = CaretPos();
            if (list.WordWrap || !ScrollPastEnd())
                pos = std::min<std::int16_t>(
                    pos, static_cast<std::int16_t>(list.GetParaLength(FPos.CaretPara) + 1));
            FPos.CaretLine = list.ParaToLine(FPos.CaretPara, pos, FPos.CaretCol);
            std::uint16_t lineStart = 0;
            list.LineToPara(FPos.CaretLine, lineStart);
            FPos.CaretLineStart = static_cast<std::int16_t>(lineStart);
            CollapseSelection(false);
        }
        InvalidateAll(true);
    }

    if (run.Error != 0) {
        DoOnError(run.Error);
        return run.Error;
    }
    if (run.Count > 0)
        return run.Count;
    return run.Found ? 0 : -1;
}

// A match in a UTF-8 text begins and ends where characters do: "e" is not found in the e of an
// e with a combining accent, nor a byte inside a character.
bool TVanCustomEditor::OnCharacters(std::string_view Text, int Offset, int Len) const {
    const TTextEncoding enc = Encoding();
    if (!enc.IsUtf8())
        return true;
    const auto offset = static_cast<std::size_t>(Offset);
    return enc.IsClusterStart(Text, offset) &&
           enc.IsClusterStart(Text, offset + static_cast<std::size_t>(Len));
}

bool TVanCustomEditor::ReplaceHere(TSearchRun& Run) {
    TParaList& list = *ParaList;
    const int findLen = Run.FindLen();
    const int replLen = Run.ReplLen();
    // The store's replacement does not check the limits itself.
    std::uint16_t code = 0;
    if (replLen > findLen)
        code = list.CheckLimits(Run.CurPara, 0, static_cast<std::uint16_t>(replLen - findLen));
    if (code == 0) {
        // A Replace (one) is an undo step of its own, also when it follows the previous one
        // directly (the undo buffer would merge such neighbours as overtyping); within Replace
        // All's group this one adds nothing.
        TUndoGroup group(*list.UndoBuffer);
        code = list.ReplaceChars(this, Run.CurPara, static_cast<std::int16_t>(Run.CurPos),
                                 static_cast<std::uint16_t>(findLen), Run.Replacement.data(),
                                 static_cast<std::uint16_t>(replLen));
    }
    if (code != 0) {
        Run.Error = code;
        return false;
    }
    Run.Load(list);
    ++Run.Count;
    // The ends of the range after the replaced text keep covering the same text.
    const std::int32_t after = Run.CurPos + findLen;
    const int delta = replLen - findLen;
    for (TParaPos* p : {&Run.RangeStart, &Run.RangeEnd})
        if (p->Para == Run.CurPara && p->Pos >= after)
            p->Pos = static_cast<std::int16_t>(p->Pos + delta);
    return true;
}

void TVanCustomEditor::SearchForward(TSearchRun& Run) {
    TParaList& list = *ParaList;
    const int findLen = Run.FindLen();
    while (!Run.Found && Run.Error == 0) {
        if (Run.CurPara > Run.RangeEnd.Para || Run.CurPara > list.ParaCount)
            return;
        const std::int32_t avail = Run.Len - Run.CurPos + 1;
        const int offset =
            avail >= findLen ? Run.Pattern.Find(Run.Text + Run.CurPos - 1, avail) : -1;
        if (offset < 0) {
            ++Run.CurPara;
            if (Run.CurPara <= list.ParaCount) {
                Run.Load(list);
                Run.CurPos = 1;
            }
            continue;
        }
        Run.CurPos += offset;
        const std::string_view text(Run.Text, static_cast<std::size_t>(Run.Len));
        if ((Run.WholeWord &&
             !IsWholeWord(text, Run.CurPos - 1, findLen, WordDelimiters(), Encoding())) ||
            !OnCharacters(text, Run.CurPos - 1, findLen) || !Run.InRange()) {
            ++Run.CurPos;
        } else if (Run.ReplaceAll) {
            if (!ReplaceHere(Run))
                return;
            Run.CurPos += Run.ReplLen(); // a replacement is never searched again
        } else {
            Run.Found = true;
            SetSelectionPP(Run.CurPara, static_cast<std::int16_t>(Run.CurPos), Run.CurPara,
                           static_cast<std::int16_t>(Run.CurPos + findLen), true);
        }
    }
}

void TVanCustomEditor::SearchBackward(TSearchRun& Run) {
    TParaList& list = *ParaList;
    const int findLen = Run.FindLen();
    while (!Run.Found && Run.Error == 0) {
        if (Run.CurPara < Run.RangeStart.Para || Run.CurPara < 1)
            return;
        const int offset = Run.Limit >= findLen ? Run.Pattern.FindLast(Run.Text, Run.Limit) : -1;
        if (offset < 0) {
            --Run.CurPara;
            if (Run.CurPara >= 1) {
                Run.Load(list);
                Run.Limit = Run.Len;
            }
            continue;
        }
        Run.CurPos = offset + 1;
        const std::string_view text(Run.Text, static_cast<std::size_t>(Run.Len));
        if ((Run.WholeWord && !IsWholeWord(text, offset, findLen, WordDelimiters(), Encoding())) ||
            !OnCharacters(text, offset, findLen) || !Run.InRange()) {
            // Matches that start before this one may still overlap it.
            Run.Limit = offset + findLen - 1;
        } else if (Run.ReplaceAll) {
            if (!ReplaceHere(Run))
                return;
            Run.Limit = offset; // the text before the replacement
        } else {
            Run.Found = true;
            SetSelectionPP(Run.CurPara, static_cast<std::int16_t>(Run.CurPos), Run.CurPara,
                           static_cast<std::int16_t>(Run.CurPos + findLen), false);
        }
    }
}

} // namespace vantel
