#include "store/byte_scanner.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

using namespace vantel;

namespace {

// The scanner against a plain search, from every kind of starting point: buffers shorter and
// longer than a block, starting at every alignment, and queries that skip ahead by blocks.
template <char... Bytes> void CheckAgainstPlainSearch(std::mt19937& rng) {
    const char set[] = {Bytes...};
    auto plain = [&](const char* P, const char* End) {
        while (P < End && std::memchr(set, *P, sizeof set) == nullptr)
            ++P;
        return P;
    };
    std::string storage(1024, 'x');
    for (int round = 0; round < 4000; ++round) {
        const std::size_t offset = rng() % 64;
        const std::size_t len = rng() % 2 == 0 ? rng() % 70 : rng() % 900;
        const auto density = static_cast<unsigned>(1 + rng() % 40);
        char* begin = storage.data() + offset;
        for (std::size_t i = 0; i < len; ++i)
            begin[i] = rng() % density == 0 ? set[rng() % sizeof set] : "ab\t\x1b\xff"[rng() % 5];
        // A byte of the set just past the end must not be reported.
        begin[len] = set[0];
        TByteScanner<Bytes...> scanner(begin, begin + len);
        const char* p = begin;
        for (;;) {
            const char* want = plain(p, begin + len);
            ASSERT_EQ(scanner.Next(p) - begin, want - begin) << "round " << round;
            if (want == begin + len)
                break;
            p = want + 1 + (rng() % 4 == 0 ? rng() % 150 : 0);
            if (p > begin + len)
                p = begin + len;
        }
    }
}

} // namespace

TEST(ByteScanner, FindsEveryByteOfTheSetInOrder) {
    std::mt19937 rng(5);
    CheckAgainstPlainSearch<'\n'>(rng);
    CheckAgainstPlainSearch<'\r', '\n', '\x1a', '\0'>(rng);
}

TEST(ByteScanner, EmptyBuffer) {
    const char text[] = "\n";
    TByteScanner<'\n'> scanner(text, text);
    EXPECT_EQ(scanner.Next(text), text);
}
