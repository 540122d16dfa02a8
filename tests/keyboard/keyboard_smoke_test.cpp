/*
 * Passes once the keyboard test program compiles, links and runs.
 */
#include <gtest/gtest.h>
TEST(KeyboardSmoke, Builds) { SUCCEED(); }
