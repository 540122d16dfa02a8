/*
 * Pins the exact text that EOutOfMemory returns from what().
 */
#include "store/van_exception.h"
#include <gtest/gtest.h>

TEST(VanException, OutOfMemoryMessage) {
    EXPECT_STREQ(vantel::EOutOfMemory().what(), "Out of memory");
}
