/*
 * Converts single bytes to code points and back, and folds them to upper case, by table lookup.
 * Both directions share kHigh for 0x80..0x9F, so an edit there changes them together; outside that
 * range text bytes equal their code points. ByteToUnicode handles control bytes itself and leaves
 * the rest to ByteToUnicodeText.
 */
#include "editor/charset.h"

#include <array>

namespace vantel {

namespace {

// 0x80..0x9F of Windows-1252; 0 marks the five bytes the set leaves undefined.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

constexpr char32_t kControlPictures = 0x2400; // U+2400..U+241F, U+2421 for DEL

struct UpperTable {
    std::array<std::uint8_t, 256> t{};
    constexpr UpperTable() {
        for (int i = 0; i < 256; ++i)
            t[i] = static_cast<std::uint8_t>(i);
        for (int c = 'a'; c <= 'z'; ++c)
            t[c] = static_cast<std::uint8_t>(c - 32);
        t[0x9A] = 0x8A; // s caron
        t[0x9C] = 0x8C; // oe
        t[0x9E] = 0x8E; // z caron
        t[0xFF] = 0x9F; // y diaeresis
        // Stops at 0xFE because 0xFF less 32 is 0xDF, the sharp s, not a capital y with diaeresis.
        for (int c = 0xE0; c <= 0xFE; ++c)
            if (c != 0xF7)
                t[c] = static_cast<std::uint8_t>(c - 32); // not the division sign
    }
};

constexpr UpperTable kUpper;

} // namespace

char32_t ByteToUnicodeText(std::uint8_t byte) {
    if (byte >= 0x80 && byte <= 0x9F) {
        char16_t c = kHigh[byte - 0x80];
        return c ? c : byte;
    }
    return byte;
}

char32_t ByteToUnicode(std::uint8_t byte) {
    if (byte < 0x20)
        return kControlPictures + byte;
    if (byte == 0x7F)
        return 0x2421;
    return ByteToUnicodeText(byte);
}

int UnicodeToByte(char32_t code) {
    if (code < 0x80 || (code >= 0xA0 && code <= 0xFF))
        return static_cast<int>(code);
    // The zero entries cannot match here, since code 0 has already returned above.
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] == code)
            return 0x80 + i;
    // Only the gaps map to themselves: 0x81 gives 0x81, but code 0x80 gives -1 because that byte
    // means U+20AC.
    if (code >= 0x80 && code <= 0x9F && kHigh[code - 0x80] == 0)
        return static_cast<int>(code);
    if (code >= kControlPictures && code < kControlPictures + 0x20)
        return static_cast<int>(code - kControlPictures);
    if (code == 0x2421)
        return 0x7F;
    return -1;
}

std::uint8_t UpperCase(std::uint8_t byte) {
    return kUpper.t[byte];
}

// Points into a constant with static storage, so the pointer stays valid; index it with an
// unsigned byte, 0..255.
const std::uint8_t* UpperCaseTable() {
    return kUpper.t.data();
}

} // namespace vantel
