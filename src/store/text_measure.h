#pragma once

#include <cstdint>

// How the bytes of a text take screen cells, for wrapping. A store without one wraps at one
// byte per cell; a document in an encoding of several bytes per character sets one (the
// editor's text encodings), so that the store itself stays free of any character set.

namespace vantel {

class TTextMeasure {
public:
    virtual ~TTextMeasure() = default;
    // S holds Len bytes from a line start. The offset of the first character that does not fit
    // within Column cells (tabs expanded with TabSize): a character wider than the room left goes
    // to the next line, a tab that reaches past the column stays. Len when all of it fits; never
    // 0 for Len > 0 (a line holds at least one character).
    virtual std::uint16_t FirstMisfit(const char* S, std::uint16_t Len, std::uint16_t Column,
                                      std::uint8_t TabSize) const = 0;
};

} // namespace vantel
