#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "editor/text_encoding.h"

namespace vantel {

// The option byte of a search request; bits not named here are ignored.
constexpr std::uint8_t soBackward = 0x02;    // towards the start of the text
constexpr std::uint8_t soMatchCase = 0x04;   // letters must match in case
constexpr std::uint8_t soEntire = 0x08;      // from the start (or end) of the text, not the caret
constexpr std::uint8_t soReplaceOne = 0x10;  // replace the highlighted match, find the next
constexpr std::uint8_t soReplaceAll = 0x20;  // replace every match in the range
constexpr std::uint8_t soWholeWord = 0x40;   // a match must be a whole word
constexpr std::uint8_t soInSelection = 0x80; // only inside the highlighted block

// Characters with case, in UTF-8, all lie below this code point (the first two planes).
constexpr char32_t kCasedPlanesEnd = 0x20000;

// Search and replacement texts longer than this are cut.
constexpr int kMaxSearchTextLength = 255;

// A search text prepared for the Boyer-Moore-Horspool matcher: the (possibly upper-cased) copy
// of the text and its skip table. The matcher runs over a paragraph's text in place; only the
// pattern is copied, and for a case-insensitive search it is upper-cased once, here.
class TSearchPattern {
public:
    // Text is cut to kMaxSearchTextLength characters. Without MatchCase both the pattern and
    // every character read from the text are folded with the character set's upper case.
    // In a UTF-8 document the text is folded by characters instead: a match is a run of whole
    // characters that fold to the pattern's, whatever their bytes (the Kelvin sign's three
    // match the k of "k"). ASCII text matched by ASCII keeps the byte matcher.
    TSearchPattern(std::string_view Text, bool MatchCase, TTextEncoding Encoding = {});

    // The pattern's bytes.
    int Length() const { return FLen; }
    // The fewest and the most bytes that a match takes: Length() unless folding by characters.
    int MinMatchLength() const { return FFolded.empty() ? FLen : static_cast<int>(FFolded.size()); }
    int MaxMatchLength() const {
        return FFolded.empty() ? FLen : 4 * static_cast<int>(FFolded.size());
    }
    // The bytes of the match that Find reported at At, with N bytes from At in the text.
    int MatchLength(const char* At, int N) const;
    bool MatchCase() const { return FExact; }
    std::string_view Text() const {
        return {reinterpret_cast<const char*>(FPat.data()), static_cast<std::size_t>(FLen)};
    }
    std::uint8_t SkipOf(std::uint8_t Ch) const { return FSkip[Ch]; }

    // 0-based offset of the leftmost match lying entirely in Region[0, N), or -1. N may be
    // negative or shorter than the pattern (no match).
    int Find(const char* Region, int N) const;

    // 0-based offset of the rightmost match lying entirely in Region[0, N), or -1.
    int FindLast(const char* Region, int N) const;

private:
    std::array<std::uint8_t, kMaxSearchTextLength> FPat{};
    int FLen = 0;
    bool FExact = true;
    std::array<std::uint8_t, 256> FSkip{};
    // The skip table looked up by the byte as it stands in the text (folded first when case is
    // ignored), with 0 for the bytes that match the pattern's last character: one lookup per
    // step of the scan. FLastSkip is the skip after a candidate that failed.
    std::array<std::uint8_t, 256> FShift{};
    std::uint8_t FLastSkip = 0;
    const std::uint8_t* FFold = nullptr;
    // The (at most two) bytes of the text that stand for the pattern's first and last
    // character, for the block scan; false when a character has more than two.
    std::array<std::uint8_t, 2> FFirstBytes{};
    std::array<std::uint8_t, 2> FLastBytes{};
    bool FBlockScan = false;

    int ByteFind(const char* Region, int N) const;
    int HorspoolFind(const std::uint8_t* R, int From, int N) const;
    int FoldedFind(const char* Region, int N) const;
    bool HasLongerForm(const char* Region, int Scan, int N) const;

    // UTF-8 ignoring case: the pattern's folded code points (an invalid byte stands for itself,
    // above the code space). FFoldChars: the pattern is beyond ASCII, every search folds by
    // characters. Otherwise the byte matcher finds the ASCII forms, and FLongerForms lists the
    // characters beyond ASCII that fold onto a letter of the pattern (the Kelvin sign onto k):
    // only a text that holds one of them is searched by characters as well.
    bool FFoldChars = false;
    std::u32string FFolded;
    std::vector<std::string_view> FLongerForms;
    // The UTF-8 forms of the characters that fold to the pattern's first one (empty: too many
    // to scan for, every place is tried).
    std::vector<std::string> FFirstForms;

public:
    // The first one or two bytes of a few forms, for a scan sixteen places at a time.
    struct TFormHeads {
        static constexpr int kMax = 8;
        std::array<std::uint8_t, kMax> First{};
        std::array<std::uint8_t, kMax> Second{};
        std::array<bool, kMax> Single{}; // a form of one byte: the second is not compared
        int Count = 0;
    };

private:
    TFormHeads FLongerHeads;
    TFormHeads FFirstHeads;
};

// True when the match of Len characters at 0-based Offset in the paragraph Text is bounded on
// both sides by a delimiter of Delimiters or by the paragraph's start or end.
bool IsWholeWord(std::string_view Text, int Offset, int Len, std::string_view Delimiters,
                 TTextEncoding Encoding = {});

// Equality of a highlighted text with a search text as the matcher sees it: exact with
// MatchCase, otherwise both folded with the character set's upper case.
bool TextMatches(std::string_view Block, std::string_view Pattern, bool MatchCase,
                 TTextEncoding Encoding = {});

} // namespace vantel
