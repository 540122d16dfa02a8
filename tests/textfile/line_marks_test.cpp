#include "textfile/line_marks.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using namespace vantel;

// Texts of every length around the 64-byte words: both paths mark exactly the CR, LF and NUL
// bytes, and the marks name them in order.
TEST(LineMarks, BothPathsMarkEveryLineEndAndNul) {
    std::mt19937 rng(5);
    const char bytes[] = {'a', ' ', '\r', '\n', '\0', '\t', '\x0b', '\x0e', '\xff', '\x8d'};
    for (std::size_t len = 0; len < 300; ++len) {
        std::string s(len, 'x');
        for (char& c : s)
            c = bytes[rng() % sizeof bytes];
        std::vector<std::size_t> expected;
        for (std::size_t i = 0; i < len; ++i)
            if (s[i] == '\r' || s[i] == '\n' || s[i] == '\0')
                expected.push_back(i);
        for (bool widest : {true, false}) {
            std::vector<std::uint64_t> marks((len + 63) / 64, ~std::uint64_t(0));
            MarkLineBytes(s.data(), len, marks.data(), widest);
            const TLineMarks found(marks.data(), len);
            std::vector<std::size_t> got;
            for (std::size_t at = found.Next(0); at < len; at = found.Next(at + 1))
                got.push_back(at);
            ASSERT_EQ(got, expected) << "length " << len << (widest ? " widest" : " baseline");
        }
    }
}
