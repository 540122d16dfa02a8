#pragma once

#include <cstdlib>

// A property the target found false: the fuzzer reports the input as a crash.
inline void Check(bool Ok) {
    if (!Ok)
        std::abort();
}
