#pragma once

// Where the lines of a piece end: one pass over the bytes marks every CR, LF and NUL in a bit
// map, so that a piece of short lines costs the reader a bit scan per line. The pass goes 64
// bytes at a time, with AVX2 where the processor has it.

#include <cstddef>
#include <cstdint>

namespace vantel {

// Bit b of Marks[k] is set where Data[64 k + b] is a CR, an LF or a NUL; Marks holds
// (Len + 63) / 64 words, the bits beyond Len clear. Without Widest the baseline path is taken
// (so that tests can hold each to the other).
void MarkLineBytes(const char* Data, std::size_t Len, std::uint64_t* Marks, bool Widest = true);

// The marks' answers in order: the first marked byte at or after an offset.
class TLineMarks {
public:
    TLineMarks(const std::uint64_t* Marks, std::size_t Len) : FMarks(Marks), FLen(Len) {}
    // The offset of the first marked byte at or after At, or Len when there is none.
    std::size_t Next(std::size_t At) const {
        if (At >= FLen)
            return FLen;
        std::size_t word = At / 64;
        std::uint64_t bits = FMarks[word] & (~std::uint64_t(0) << (At % 64));
        const std::size_t words = (FLen + 63) / 64;
        while (bits == 0) {
            if (++word == words)
                return FLen;
            bits = FMarks[word];
        }
        return word * 64 + static_cast<std::size_t>(__builtin_ctzll(bits));
    }

private:
    const std::uint64_t* FMarks;
    std::size_t FLen;
};

} // namespace vantel
