#include "editor/text_encoding.h"
#include "editor/charset.h"
#include "textfile/utf8_scan.h"

#include <utf8proc.h>

#include <algorithm>

namespace vantel {

namespace {

bool IsContinuation(unsigned char B) {
    return (B & 0xC0) == 0x80;
}

// C0 controls and DEL: shown as their pictures, one cell, never joined to a neighbour.
bool IsControl(char32_t Code) {
    return Code < 0x20 || Code == 0x7F;
}

// Whether a cluster boundary lies between two neighbouring characters. With State, the rules
// that look further back (emoji sequences, pairs of regional indicators) apply as well.
bool Boundary(TCharUnit A, TCharUnit B, utf8proc_int32_t* State) {
    if (A.Invalid || B.Invalid || IsControl(A.Code) || IsControl(B.Code))
        return true;
    const auto a = static_cast<utf8proc_int32_t>(A.Code);
    const auto b = static_cast<utf8proc_int32_t>(B.Code);
    return State ? utf8proc_grapheme_break_stateful(a, b, State) : utf8proc_grapheme_break(a, b);
}

// How far back PrevCluster looks for a boundary that holds whatever came before it; beyond that
// a run of joined characters (a long stack of combining marks) is cut.
constexpr int kMaxClusterLookBack = 64;

constexpr char32_t kZeroWidthJoiner = 0x200D;
constexpr char32_t kEmojiPresentation = 0xFE0F; // variation selector 16

// A character that the emoji presentation selector after it turns into a wide emoji: a
// pictograph of one cell (a heart, a smiley, a warning sign) or a keycap base.
bool TakesEmojiPresentation(char32_t Code, const utf8proc_property_t* Props) {
    return Code == '#' || Code == '*' || (Code >= '0' && Code <= '9') ||
           Props->boundclass == UTF8PROC_BOUNDCLASS_EXTENDED_PICTOGRAPHIC ||
           Props->boundclass == UTF8PROC_BOUNDCLASS_E_ZWG;
}

} // namespace

const char* TTextEncoding::Name() const {
    return IsUtf8() ? "UTF-8" : "Windows-1252";
}

TCharUnit TTextEncoding::Decode(std::string_view Text, std::size_t Pos) const {
    const auto* p = reinterpret_cast<const unsigned char*>(Text.data()) + Pos;
    if (!IsUtf8() || p[0] < 0x80)
        return TCharUnit{p[0], 1, false};
    char32_t code = 0;
    const int n = DecodeUtf8(p, Text.size() - Pos, code);
    if (n == 0)
        return TCharUnit{p[0], 1, true};
    return TCharUnit{code, static_cast<std::uint8_t>(n), false};
}

std::size_t TTextEncoding::PrevCharStart(std::string_view Text, std::size_t Pos) const {
    if (!IsUtf8() || !IsContinuation(static_cast<unsigned char>(Text[Pos - 1])))
        return Pos - 1;
    // A continuation byte: the character is the sequence whose lead lies up to three bytes
    // back and that ends exactly at Pos; without one, the byte stands alone.
    for (std::size_t k = 2; k <= 4 && k <= Pos; ++k) {
        const std::size_t q = Pos - k;
        if (IsContinuation(static_cast<unsigned char>(Text[q])))
            continue;
        return Decode(Text, q).Length == k ? q : Pos - 1;
    }
    return Pos - 1;
}

bool TTextEncoding::IsCharStart(std::string_view Text, std::size_t Pos) const {
    if (!IsUtf8() || Pos == 0 || Pos >= Text.size() ||
        !IsContinuation(static_cast<unsigned char>(Text[Pos])))
        return true;
    for (std::size_t k = 1; k <= 3 && k <= Pos; ++k) {
        const std::size_t q = Pos - k;
        if (IsContinuation(static_cast<unsigned char>(Text[q])))
            continue;
        return Decode(Text, q).Length <= k;
    }
    return true;
}

std::size_t TTextEncoding::NextClusterSlow(std::string_view Text, std::size_t Pos,
                                           int* Cells) const {
    // Latin letters beyond ASCII (U+00A0..U+02FF) are single-cell characters that no rule
    // joins to a neighbour: combining marks begin at U+0300, and the only exceptions below it
    // are the soft hyphen (a format control) and the two pictographs (C) and (R). Such a letter
    // followed by ASCII or another of them is a cluster of its own, without a table lookup.
    const auto* u = reinterpret_cast<const unsigned char*>(Text.data());
    const auto plainLatin = [&](std::size_t At, std::size_t& Len) {
        if (At >= Text.size())
            return true; // the end: a boundary
        const unsigned b = u[At];
        if (b < 0x80) {
            Len = 1;
            return b >= 0x20 && b != 0x7F;
        }
        if (b < 0xC2 || b > 0xCB || At + 1 >= Text.size() || (u[At + 1] & 0xC0) != 0x80)
            return false;
        const unsigned code = ((b & 0x1Fu) << 6) | (u[At + 1] & 0x3Fu);
        Len = 2;
        return code >= 0xA0 && code != 0xAD && code != 0xA9 && code != 0xAE;
    };
    std::size_t first = 0, second = 0;
    if (plainLatin(Pos, first) && plainLatin(Pos + first, second)) {
        if (Cells)
            *Cells = 1;
        return Pos + first;
    }
    TCharUnit a = Decode(Text, Pos);
    // Each character's properties are looked up once, for its width and its boundaries.
    const utf8proc_property_t* pa =
        a.Invalid ? nullptr : utf8proc_get_property(static_cast<utf8proc_int32_t>(a.Code));
    if (Cells)
        *Cells = a.Invalid || IsControl(a.Code) || a.Code < 0xA0
                     ? 1
                     : std::clamp(static_cast<int>(pa->charwidth), 1, 2);
    std::size_t p = Pos + a.Length;
    const std::size_t afterFirst = p;
    utf8proc_int32_t state = 0;
    while (p < Text.size()) {
        const TCharUnit b = Decode(Text, p);
        if (a.Invalid || b.Invalid || IsControl(a.Code) || IsControl(b.Code))
            break;
        const utf8proc_property_t* pb =
            utf8proc_get_property(static_cast<utf8proc_int32_t>(b.Code));
        // Two plain characters always part; only the joining classes need the full rules.
        if (pa->boundclass == UTF8PROC_BOUNDCLASS_OTHER &&
            pb->boundclass == UTF8PROC_BOUNDCLASS_OTHER)
            break;
        if (utf8proc_grapheme_break_stateful(static_cast<utf8proc_int32_t>(a.Code),
                                             static_cast<utf8proc_int32_t>(b.Code), &state))
            break;
        // A pair of regional indicators is a flag: one emoji, wide like the others.
        if (Cells && p == afterFirst &&
            ((b.Code == kEmojiPresentation && TakesEmojiPresentation(a.Code, pa)) ||
             (pa->boundclass == UTF8PROC_BOUNDCLASS_REGIONAL_INDICATOR &&
              pb->boundclass == UTF8PROC_BOUNDCLASS_REGIONAL_INDICATOR)))
            *Cells = 2;
        p += b.Length;
        a = b;
        pa = pb;
    }
    return p;
}

std::size_t TTextEncoding::PrevClusterSlow(std::string_view Text, std::size_t Pos) const {
    // Back to a boundary that no earlier character can undo, then forward cluster by cluster,
    // so that both directions cut the text in the same places.
    std::size_t anchor = PrevCharStart(Text, Pos);
    for (int steps = 0; anchor > 0 && steps < kMaxClusterLookBack; ++steps) {
        const std::size_t q = PrevCharStart(Text, anchor);
        const TCharUnit before = Decode(Text, q);
        // Without its history a joiner looks like a boundary; an emoji sequence goes on there.
        if (before.Code != kZeroWidthJoiner && Boundary(before, Decode(Text, anchor), nullptr))
            break;
        anchor = q;
    }
    std::size_t s = anchor;
    for (;;) {
        const std::size_t e = NextCluster(Text, s);
        if (e >= Pos)
            return s;
        s = e;
    }
}

bool TTextEncoding::IsClusterStart(std::string_view Text, std::size_t Pos) const {
    if (!IsUtf8() || Pos == 0 || Pos >= Text.size())
        return true;
    if (!IsCharStart(Text, Pos))
        return false;
    return PrevCluster(Text, NextCluster(Text, Pos)) == Pos;
}

std::size_t TTextEncoding::ClusterStartAt(std::string_view Text, std::size_t Pos) const {
    if (!IsUtf8())
        return Pos;
    // The character that holds the byte: a lead up to three bytes back whose sequence reaches it.
    std::size_t c = Pos;
    for (std::size_t k = 1; k <= 3 && k <= Pos; ++k) {
        if (IsContinuation(static_cast<unsigned char>(Text[Pos - k])))
            continue;
        if (Decode(Text, Pos - k).Length > k)
            c = Pos - k;
        break;
    }
    if (!IsContinuation(static_cast<unsigned char>(Text[Pos])))
        c = Pos;
    return PrevCluster(Text, c + Decode(Text, c).Length);
}

int TTextEncoding::CodeCells(char32_t Code) const {
    if (!IsUtf8() || Code < 0xA0)
        return 1;
    return std::clamp(utf8proc_charwidth(static_cast<utf8proc_int32_t>(Code)), 0, 2);
}

int TTextEncoding::ClusterCellsSlow(std::string_view Text, std::size_t Pos) const {
    int cells = 1;
    NextClusterSlow(Text, Pos, &cells);
    return cells;
}

char32_t TTextEncoding::DisplayCode(TCharUnit Unit) const {
    if (!IsUtf8())
        return ByteToUnicode(static_cast<std::uint8_t>(Unit.Code));
    if (Unit.Invalid)
        return 0xFFFD;
    if (Unit.Code < 0x20)
        return 0x2400 + Unit.Code;
    if (Unit.Code == 0x7F)
        return 0x2421;
    return Unit.Code;
}

char32_t TTextEncoding::TextCode(TCharUnit Unit) const {
    if (!IsUtf8())
        return ByteToUnicodeText(static_cast<std::uint8_t>(Unit.Code));
    return Unit.Invalid ? 0xDC00 + Unit.Code : Unit.Code;
}

bool TTextEncoding::AppendChar(char32_t Code, std::string& Out) const {
    if (IsUtf8())
        return AppendUtf8(Code, Out);
    const int b = UnicodeToByte(Code);
    if (b < 0)
        return false;
    Out.push_back(static_cast<char>(b));
    return true;
}

bool TTextEncoding::AppendText(char32_t Code, std::string& Out) const {
    if (IsUtf8() && Code >= 0xDC80 && Code <= 0xDCFF) {
        Out.push_back(static_cast<char>(Code - 0xDC00));
        return true;
    }
    return AppendChar(Code, Out);
}

bool TTextEncoding::IsWordChar(TCharUnit Unit, std::string_view Delimiters) const {
    if (!IsUtf8() || Unit.Invalid || Unit.Code < 0x80)
        return Delimiters.find(static_cast<char>(Unit.Code)) == std::string_view::npos;
    switch (utf8proc_category(static_cast<utf8proc_int32_t>(Unit.Code))) {
    case UTF8PROC_CATEGORY_LU:
    case UTF8PROC_CATEGORY_LL:
    case UTF8PROC_CATEGORY_LT:
    case UTF8PROC_CATEGORY_LM:
    case UTF8PROC_CATEGORY_LO:
    case UTF8PROC_CATEGORY_MN:
    case UTF8PROC_CATEGORY_MC:
    case UTF8PROC_CATEGORY_ME:
    case UTF8PROC_CATEGORY_ND:
    case UTF8PROC_CATEGORY_NL:
    case UTF8PROC_CATEGORY_NO:
    case UTF8PROC_CATEGORY_PC:
        return true;
    default:
        return false;
    }
}

char32_t TTextEncoding::FoldCase(char32_t Code) const {
    if (!IsUtf8())
        return UpperCase(static_cast<std::uint8_t>(Code));
    if (Code < 0x80)
        return Code >= 'A' && Code <= 'Z' ? Code + 32 : Code;
    const auto c = static_cast<utf8proc_int32_t>(Code);
    return static_cast<char32_t>(utf8proc_tolower(utf8proc_toupper(c)));
}

} // namespace vantel
