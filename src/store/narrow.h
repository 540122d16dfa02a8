#pragma once

// Narrowing into the 16-bit fields of positions, columns and lengths: a value out of the
// field's range stops at its nearest end instead of wrapping round.

#include <algorithm>
#include <cstdint>

namespace vantel {

inline std::int16_t Clamp16(std::int64_t Value) {
    return static_cast<std::int16_t>(std::clamp<std::int64_t>(Value, INT16_MIN, INT16_MAX));
}

inline std::uint16_t ClampU16(std::int64_t Value) {
    return static_cast<std::uint16_t>(std::clamp<std::int64_t>(Value, 0, UINT16_MAX));
}

} // namespace vantel
