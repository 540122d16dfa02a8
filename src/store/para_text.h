#pragma once

#include <cstdint>

namespace vantel {

// The characters of one paragraph handed over for loading: Len bytes at S, no line end.
struct TParaText {
    const char* S = nullptr;
    std::uint16_t Len = 0;
};

} // namespace vantel
