#pragma once

// The structure of UTF-8, without any Unicode tables: which bytes form a well-formed sequence
// (shortest form, no surrogates, nothing above U+10FFFF). The reader asks it whether a whole
// file is UTF-8; the editor's text encoding decodes characters with it.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vantel {

// The UTF-8 byte-order mark.
inline constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// The length (1..4) of the well-formed sequence that starts P[0], storing its code point in
// Code; 0 when P[0] starts none within the N bytes (N >= 1).
inline int DecodeUtf8(const unsigned char* P, std::size_t N, char32_t& Code) {
    const unsigned b0 = P[0];
    if (b0 < 0x80) {
        Code = b0;
        return 1;
    }
    auto cont = [&](std::size_t i, unsigned lo, unsigned hi) {
        return i < N && P[i] >= lo && P[i] <= hi;
    };
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        if (!cont(1, 0x80, 0xBF))
            return 0;
        Code = ((b0 & 0x1Fu) << 6) | (P[1] & 0x3Fu);
        return 2;
    }
    if (b0 >= 0xE0 && b0 <= 0xEF) {
        const unsigned lo = b0 == 0xE0 ? 0xA0 : 0x80;
        const unsigned hi = b0 == 0xED ? 0x9F : 0xBF;
        if (!cont(1, lo, hi) || !cont(2, 0x80, 0xBF))
            return 0;
        Code = ((b0 & 0x0Fu) << 12) | ((P[1] & 0x3Fu) << 6) | (P[2] & 0x3Fu);
        return 3;
    }
    if (b0 >= 0xF0 && b0 <= 0xF4) {
        const unsigned lo = b0 == 0xF0 ? 0x90 : 0x80;
        const unsigned hi = b0 == 0xF4 ? 0x8F : 0xBF;
        if (!cont(1, lo, hi) || !cont(2, 0x80, 0xBF) || !cont(3, 0x80, 0xBF))
            return 0;
        Code =
            ((b0 & 0x07u) << 18) | ((P[1] & 0x3Fu) << 12) | ((P[2] & 0x3Fu) << 6) | (P[3] & 0x3Fu);
        return 4;
    }
    return 0;
}

// The bytes of one code point (at most 4) appended to Out; false for a surrogate or a value
// beyond U+10FFFF.
template <class TString> bool AppendUtf8(char32_t Code, TString& Out) {
    if (Code < 0x80) {
        Out.push_back(static_cast<char>(Code));
    } else if (Code < 0x800) {
        Out.push_back(static_cast<char>(0xC0 | (Code >> 6)));
        Out.push_back(static_cast<char>(0x80 | (Code & 0x3F)));
    } else if (Code < 0x10000) {
        if (Code >= 0xD800 && Code <= 0xDFFF)
            return false;
        Out.push_back(static_cast<char>(0xE0 | (Code >> 12)));
        Out.push_back(static_cast<char>(0x80 | ((Code >> 6) & 0x3F)));
        Out.push_back(static_cast<char>(0x80 | (Code & 0x3F)));
    } else if (Code <= 0x10FFFF) {
        Out.push_back(static_cast<char>(0xF0 | (Code >> 18)));
        Out.push_back(static_cast<char>(0x80 | ((Code >> 12) & 0x3F)));
        Out.push_back(static_cast<char>(0x80 | ((Code >> 6) & 0x3F)));
        Out.push_back(static_cast<char>(0x80 | (Code & 0x3F)));
    } else {
        return false;
    }
    return true;
}

// Tells whether bytes fed in pieces of any size, split anywhere, are all well-formed UTF-8.
class TUtf8Validator {
public:
    void Feed(const char* Data, std::size_t Len);
    // After the last piece: false when a sequence was left unfinished or any was ill-formed.
    bool Finish();
    bool Valid() const { return FValid; }

private:
    bool FValid = true;
    unsigned char FPending[4] = {};
    std::size_t FPendingLen = 0;
};

// The ways of checking a range: Best is the widest the processor has; the others are there
// so that each can be compared with the rest (one that the processor lacks falls back to the
// next narrower).
enum class TUtf8Kernel : std::uint8_t { Best, Portable, Sse2, Avx2 };

bool IsValidUtf8(std::string_view Bytes, TUtf8Kernel Kernel = TUtf8Kernel::Best);

} // namespace vantel
