#pragma once

// One change to the shared text, as every view of the ring receives it.

#include <cstdint>

namespace vantel {

struct TRingChange {
    enum TKind : std::uint8_t {
        rkCharsInserted,
        rkParaSplit,
        rkParaDeleted,
        rkCharsDeleted,
        rkParasJoined
    };
    TKind Kind;
    std::int32_t Para;
    std::int16_t Pos;
    std::int16_t Count; // characters inserted or deleted; the indent of a split
};

} // namespace vantel
