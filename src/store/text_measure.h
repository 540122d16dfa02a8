#pragma once

#include <cstdint>

// How the bytes of a text take screen cells, for wrapping and display columns. A store without one
// wraps at one byte per cell; a document in an encoding of several bytes per character sets one
// (the editor's text encodings), so that the store itself stays free of any character set.

namespace vantel {

class TTextMeasure {
public:
    // The most cells one character takes (a tab aside, which reaches the next stop): wide
    // characters take two.
    static constexpr unsigned kMaxCharCells = 2;

    virtual ~TTextMeasure() = default;
    // S holds Len bytes from a line start. The offset of the first character that does not fit
    // within Column cells (tabs expanded with TabSize): a character wider than the room left goes
    // to the next line, a tab that reaches past the column stays. Len when all of it fits; never
    // 0 for Len > 0 (a line holds at least one character).
    virtual std::uint16_t FirstMisfit(const char* S, std::uint16_t Len, std::uint16_t Column,
                                      std::uint8_t TabSize) const = 0;
    // The cells that S[0..Len) takes.
    virtual std::uint16_t Width(const char* S, std::uint16_t Len, std::uint8_t TabSize) const = 0;
    // The position (from 1) of the character whose cells hold display column Column (from 1);
    // past the text, Len + 1 plus the columns beyond its end.
    virtual std::int32_t Position(const char* S, std::uint16_t Len, std::int32_t Column,
                                  std::uint8_t TabSize) const = 0;
    // How many bytes before a change may form one character with the bytes at and after it
    // (three where a character takes up to four bytes). A re-wrap measures again from the line
    // before the one that holds the first of them: at a narrow wrap column the single bytes of a
    // sequence that an edit completes may each stand on a line of their own.
    virtual std::uint8_t Reach() const = 0;
    // Whether the character at the start of S (Len > 0) belongs to the cluster of a blank or a
    // hyphen before it (a combining mark, say): a line does not break between the two.
    virtual bool JoinsBlank(const char* S, std::uint16_t Len) const = 0;
};

} // namespace vantel
