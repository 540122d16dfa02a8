#pragma once

// How the bytes of a document group into characters and screen cells. Text stays bytes in the
// store; every question that depends on the document's encoding is answered here, so that caret
// steps, columns, wrapping, display, words, search folding and typed characters agree.
//
// Windows-1252: one byte is one character is one cell (control bytes show a visible glyph).
// UTF-8: a code point is a cell, East Asian wide characters two; combining marks and other
// zero-width code points ride on the character before them. The caret steps over grapheme
// clusters. A byte that starts no well-formed sequence is a character of its own, one cell wide.

#include <cstdint>
#include <string>
#include <string_view>

namespace vantel {

enum class TEncodingKind : std::uint8_t { Windows1252, Utf8 };

// One character: a code point or, in UTF-8, a byte that starts none.
struct TCharUnit {
    char32_t Code = 0;       // the code point; for an invalid byte, the byte's value
    std::uint8_t Length = 1; // bytes
    bool Invalid = false;    // a byte of a UTF-8 document that is not well-formed UTF-8
};

class TTextEncoding {
public:
    constexpr TTextEncoding() = default;
    constexpr explicit TTextEncoding(TEncodingKind Kind) : FKind(Kind) {}

    constexpr TEncodingKind Kind() const { return FKind; }
    constexpr bool IsUtf8() const { return FKind == TEncodingKind::Utf8; }
    // "UTF-8" or "Windows-1252".
    const char* Name() const;
    friend constexpr bool operator==(TTextEncoding, TTextEncoding) = default;

    // The character at Pos (< Text.size()).
    TCharUnit Decode(std::string_view Text, std::size_t Pos) const;
    int CharLength(std::string_view Text, std::size_t Pos) const {
        if (!IsUtf8() || static_cast<unsigned char>(Text[Pos]) < 0x80)
            return 1;
        return Decode(Text, Pos).Length;
    }
    // The start of the character that ends at Pos (> 0).
    std::size_t PrevCharStart(std::string_view Text, std::size_t Pos) const;
    // Pos is 0, the end, or the first byte of a character.
    bool IsCharStart(std::string_view Text, std::size_t Pos) const;

    // The end of the grapheme cluster (user-perceived character) that starts at Pos.
    std::size_t NextCluster(std::string_view Text, std::size_t Pos) const {
        if (!IsUtf8())
            return Pos + 1;
        if (static_cast<unsigned char>(Text[Pos]) < 0x80 &&
            (Pos + 1 == Text.size() || static_cast<unsigned char>(Text[Pos + 1]) < 0x80))
            return Pos + 1;
        return NextClusterSlow(Text, Pos, nullptr);
    }
    // The same, with the cluster's cells (see ClusterCells) in Cells: one pass for layout.
    std::size_t NextCluster(std::string_view Text, std::size_t Pos, int& Cells) const {
        if (!IsUtf8() ||
            (static_cast<unsigned char>(Text[Pos]) < 0x80 &&
             (Pos + 1 == Text.size() || static_cast<unsigned char>(Text[Pos + 1]) < 0x80))) {
            Cells = 1;
            return Pos + 1;
        }
        return NextClusterSlow(Text, Pos, &Cells);
    }
    // The start of the grapheme cluster that ends at Pos (> 0).
    std::size_t PrevCluster(std::string_view Text, std::size_t Pos) const {
        if (!IsUtf8())
            return Pos - 1;
        if (static_cast<unsigned char>(Text[Pos - 1]) < 0x80 &&
            (Pos == 1 || static_cast<unsigned char>(Text[Pos - 2]) < 0x80))
            return Pos - 1;
        return PrevClusterSlow(Text, Pos);
    }
    // Pos is 0, the end, or where a grapheme cluster begins.
    bool IsClusterStart(std::string_view Text, std::size_t Pos) const;
    // The start of the grapheme cluster that holds the byte at Pos (< Text.size()).
    std::size_t ClusterStartAt(std::string_view Text, std::size_t Pos) const;

    // Cells of one code point: 0 (combining, zero width), 1 or 2 (wide). Windows-1252: 1.
    int CodeCells(char32_t Code) const;
    // Cells of the cluster [Pos, End): 1 or 2. A cluster takes the cells of its first character,
    // and at least one, so that every caret position has a cell of its own; a pictograph or
    // keycap base followed by the emoji presentation selector U+FE0F is a wide emoji, two.
    int ClusterCells(std::string_view Text, std::size_t Pos, std::size_t End) const {
        if (!IsUtf8() || End == Pos + 1)
            return 1;
        return ClusterCellsSlow(Text, Pos);
    }

    // The code point that shows the character: control characters as their visible pictures;
    // an invalid byte as U+FFFD (drawn in a style of its own by the display).
    char32_t DisplayCode(TCharUnit Unit) const;

    // The character as text for other programs (the clipboard): its code point; an invalid byte
    // as the lone surrogate U+DC80 + (byte - 0x80), which AppendText turns back into that byte.
    char32_t TextCode(TCharUnit Unit) const;
    // The bytes for a typed or pasted character appended to Out; false (and nothing appended)
    // when the encoding has none for it.
    bool AppendChar(char32_t Code, std::string& Out) const;
    // The same for text from other programs: also takes back the lone surrogates of TextCode.
    bool AppendText(char32_t Code, std::string& Out) const;

    // A character that belongs to words: not one of the delimiter bytes and, beyond ASCII in
    // UTF-8, a letter, a mark, a digit or a connector of any script.
    bool IsWordChar(TCharUnit Unit, std::string_view Delimiters) const;

    // The case-insensitive form of a character: Windows-1252 upper-cases with its table; UTF-8
    // folds letters of every script by simple (one code point) case folding.
    char32_t FoldCase(char32_t Code) const;

private:
    std::size_t NextClusterSlow(std::string_view Text, std::size_t Pos, int* Cells) const;
    std::size_t PrevClusterSlow(std::string_view Text, std::size_t Pos) const;
    int ClusterCellsSlow(std::string_view Text, std::size_t Pos) const;

    TEncodingKind FKind = TEncodingKind::Windows1252;
};

inline constexpr TTextEncoding kWindows1252{TEncodingKind::Windows1252};
inline constexpr TTextEncoding kUtf8{TEncodingKind::Utf8};

} // namespace vantel
