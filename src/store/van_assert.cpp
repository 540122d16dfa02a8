/*
 * Prints the broken condition and its place to stderr, then aborts the process.
 */
#include "store/van_assert.h"

#include <cstdio>
#include <cstdlib>

namespace vantel {

void AssertionFailed(const char* Condition, const char* File, int Line) noexcept {
    std::fprintf(stderr, "%s:%d: precondition failed: %s\n", File, Line, Condition);
    // abort need not flush streams, so the message goes out first.
    std::fflush(stderr);
    std::abort();
}

} // namespace vantel
