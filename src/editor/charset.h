#pragma once

#include <cstdint>

namespace vantel {

// Text is bytes. Wherever a byte meets the screen, the clipboard, the printer or upper-casing it
// goes through one 8-bit character set, Windows-1252, so that what is shown, copied and matched
// agrees everywhere.

// The Unicode code point that shows the byte. Control bytes map to visible glyphs (the control
// pictures for 0..31 and 127, and the Latin-1 meaning for the five bytes 1252 leaves undefined),
// never to nothing.
char32_t ByteToUnicode(std::uint8_t byte);

// The code point 1252 assigns to the byte, as text meant for other programs (the clipboard):
// control bytes stay control characters, the five undefined bytes take their Latin-1 meaning.
char32_t ByteToUnicodeText(std::uint8_t byte);

// The byte for a code point, or -1 when the set has none (such characters are not inserted).
// Both the 1252 meanings and the visible glyphs of ByteToUnicode map back.
int UnicodeToByte(char32_t code);

// Upper case of the set: a-z and the accented small letters to their capitals; all else unchanged.
std::uint8_t UpperCase(std::uint8_t byte);

// The whole upper-case table, for matchers that fold every byte they read.
const std::uint8_t* UpperCaseTable();

} // namespace vantel
