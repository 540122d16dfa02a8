#pragma once

// The virtual-key codes the command tables are written in. The platform layer maps its own key
// events onto these; letters and digits are their upper-case ASCII codes ('A' = 0x41, '0' = 0x30).

#include <cstdint>

namespace vantel {

using TVirtualKey = std::uint8_t;

// clang-format off
inline constexpr TVirtualKey vkBack     = 0x08;
inline constexpr TVirtualKey vkTab      = 0x09;
inline constexpr TVirtualKey vkReturn   = 0x0D;
inline constexpr TVirtualKey vkShift    = 0x10;
inline constexpr TVirtualKey vkControl  = 0x11;
inline constexpr TVirtualKey vkMenu     = 0x12; // Alt
inline constexpr TVirtualKey vkPause    = 0x13;
inline constexpr TVirtualKey vkCapital  = 0x14; // Caps Lock
inline constexpr TVirtualKey vkEscape   = 0x1B;
inline constexpr TVirtualKey vkSpace    = 0x20;
inline constexpr TVirtualKey vkPrior    = 0x21; // PgUp
inline constexpr TVirtualKey vkNext     = 0x22; // PgDn
inline constexpr TVirtualKey vkEnd      = 0x23;
inline constexpr TVirtualKey vkHome     = 0x24;
inline constexpr TVirtualKey vkLeft     = 0x25;
inline constexpr TVirtualKey vkUp       = 0x26;
inline constexpr TVirtualKey vkRight    = 0x27;
inline constexpr TVirtualKey vkDown     = 0x28;
inline constexpr TVirtualKey vkInsert   = 0x2D;
inline constexpr TVirtualKey vkDelete   = 0x2E;
inline constexpr TVirtualKey vk0        = 0x30; // '0'..'9' follow
inline constexpr TVirtualKey vkA        = 0x41; // 'A'..'Z' follow
inline constexpr TVirtualKey vkF1       = 0x70; // F1..F24 follow
inline constexpr TVirtualKey vkF2       = 0x71;
inline constexpr TVirtualKey vkF5       = 0x74;
inline constexpr TVirtualKey vkNumLock  = 0x90;
inline constexpr TVirtualKey vkScroll   = 0x91; // Scroll Lock
// clang-format on

constexpr TVirtualKey vkLetter(char c) {
    return static_cast<TVirtualKey>(c);
}
constexpr TVirtualKey vkDigit(int d) {
    return static_cast<TVirtualKey>(vk0 + d);
}

} // namespace vantel
