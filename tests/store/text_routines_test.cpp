#include "store/text_routines.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace vantel;

TEST(TextRoutines, WhiteSpaceIsBlankAndTabOnly) {
    EXPECT_TRUE(IsWhiteSpace(' '));
    EXPECT_TRUE(IsWhiteSpace('\t'));
    for (char Ch : {'\r', '\n', '\0', '\xFF', '\xA0', 'a', '-'})
        EXPECT_FALSE(IsWhiteSpace(Ch));
}

TEST(TextRoutines, HasTabScansExactlyLenBytesPastNuls) {
    const char S[] = {'a', '\0', 'b', '\t', 'c'};
    EXPECT_TRUE(HasTab(S, 5));
    EXPECT_TRUE(HasTab(S, 4));
    EXPECT_FALSE(HasTab(S, 3));
    EXPECT_FALSE(HasTab(S, 0));
}

TEST(TextRoutines, ColumnOfIndex) {
    struct Case {
        std::string S;
        std::uint16_t Count;
        std::uint8_t TabSize;
        std::uint16_t Expected;
    } Cases[] = {
        {"ab\tc", 4, 8, 9},       {"ab\tc", 3, 8, 8}, {"ab\tc", 0, 8, 0},
        {"1234567\t", 8, 8, 8},                      // a tab as the 8th character ends in column 8
        {"12345678\t", 9, 8, 16},                    // as the 9th in column 16
        {"\t\t", 2, 4, 8},        {"a\tb", 3, 1, 3}, // tab size 1: a tab is one column
        {"ab", 10, 8, 2},                            // stops at the NUL
    };
    for (const auto& C : Cases)
        EXPECT_EQ(ColumnOfIndex(C.S.c_str(), C.Count, C.TabSize), C.Expected)
            << C.S << " count " << C.Count;
}

TEST(TextRoutines, IndexOfColumn) {
    const char* S = "a\tb";
    struct Case {
        std::uint16_t Column;
        std::uint16_t Expected;
    } Cases[] = {{1, 1}, {2, 2}, {5, 2}, {8, 2}, {9, 3}, {10, 4}, {12, 4}};
    for (const auto& C : Cases)
        EXPECT_EQ(IndexOfColumn(S, 3, C.Column, 8), C.Expected) << C.Column;
}

TEST(TextRoutines, IndexOfColumnIsExactFarOutWithTabs) {
    // 300 tabs reach column 2400; the position that covers each tab's columns must be exact.
    std::string S(300, '\t');
    S += "xy";
    EXPECT_EQ(IndexOfColumn(S.data(), 302, 2400, 8), 300);
    EXPECT_EQ(IndexOfColumn(S.data(), 302, 2393, 8), 300);
    EXPECT_EQ(IndexOfColumn(S.data(), 302, 2392, 8), 299);
    EXPECT_EQ(IndexOfColumn(S.data(), 302, 2401, 8), 301);
    EXPECT_EQ(IndexOfColumn(S.data(), 302, 2402, 8), 302);
    EXPECT_EQ(IndexOfColumn(S.data(), 302, 2403, 8), 303);
    EXPECT_EQ(ColumnOfIndex(S.c_str(), 302, 8), 2402);
}

TEST(TextRoutines, FindLineBreak) {
    struct Case {
        const char* S;
        std::uint16_t Col;
        std::ptrdiff_t Expected; // offset of the result
    } Cases[] = {
        {"abc def", 5, 4},   // at the blank: the next word
        {"abcdefgh", 5, 5},  // no break: the word is cut
        {"ab-cdef", 5, 3},   // after the hyphen
        {"abc   def", 4, 6}, // a blank run is skipped
        {"abc", 3, 3},       // the end of the text
        {"ab  ", 2, 4},      // trailing blanks: the break is the end
        {"a-  b", 1, 4},     // blanks after a hyphen are skipped
        {"a b-cd", 5, 4},    // the hyphen is found before the blank
    };
    for (const auto& C : Cases) {
        // Exactly the text's characters, with nothing after them: none beyond is read.
        const std::string Text = C.S;
        const std::vector<char> Exact(Text.begin(), Text.end());
        EXPECT_EQ(FindLineBreak(Exact.data(), static_cast<std::uint16_t>(Exact.size()), C.Col) -
                      Exact.data(),
                  C.Expected)
            << C.S << " col " << C.Col;
    }
}

TEST(TextRoutines, FindLineInTable) {
    const std::uint16_t Table[] = {0, 10, 20, 31};
    struct Case {
        std::uint16_t Count, Pos, Expected;
    } Cases[] = {{4, 1, 1},  {4, 10, 1}, {4, 11, 2}, {4, 31, 3},
                 {4, 32, 4}, {4, 99, 4}, {2, 99, 2}, {4, 0, 4}};
    for (const auto& C : Cases)
        EXPECT_EQ(FindLineInTable(Table, C.Count, C.Pos), C.Expected) << C.Pos;
    const std::uint16_t Late[] = {5};
    EXPECT_EQ(FindLineInTable(Late, 1, 3), 0);
}

TEST(TextRoutines, FindBreakLengthAndLineFeedLength) {
    EXPECT_EQ(FindBreakLength("abc def ghi", 9), 8);
    EXPECT_EQ(FindBreakLength("abcdefghij", 5), 5);
    EXPECT_EQ(FindBreakLength("abc\tdefghij", 6), 4);
    EXPECT_EQ(LineFeedLength("ab\r\nc", 5), 4u);
    EXPECT_EQ(LineFeedLength("abc", 3), 3u);
    EXPECT_EQ(LineFeedLength("", 0), 0u);
    EXPECT_EQ(LineFeedLength("a\rb", 3), 3u); // CR alone is no line end here
}

TEST(TextRoutines, InsertDeleteAndPad) {
    struct Ins {
        std::uint16_t Pos0;
        const char* Expected;
    } Inserts[] = {{1, "aXYbc"}, {0, "XYabc"}, {3, "abcXY"}, {4, "abc"}, {9, "abc"}};
    for (const auto& C : Inserts) {
        char Buf[16] = "abc";
        InsertBytes(Buf, "XY", 3, 2, C.Pos0);
        EXPECT_EQ(std::string(Buf, std::strlen(C.Expected)), C.Expected) << C.Pos0;
    }
    char Buf[16] = "abc";
    InsertBytes(Buf, "XY", 3, 0, 1);
    EXPECT_STREQ(Buf, "abc");

    char Del[] = "abcdef";
    DeleteBytes(Del, 6, 2, 1);
    EXPECT_EQ(std::string(Del, 4), "adef");
    // A block of more than 1024 bytes takes the wide move; the result must be the same.
    std::string Big(3000, 'x');
    Big[0] = 'a';
    Big[2999] = 'z';
    DeleteBytes(Big.data(), 3000, 1000, 1);
    EXPECT_EQ(Big[0], 'a');
    EXPECT_EQ(Big[1999], 'z');

    char Pad[16] = "ab";
    PadWithBlanks(Pad, 5);
    EXPECT_STREQ(Pad, "ab   ");
    PadWithBlanks(Pad, 1);
    EXPECT_STREQ(Pad, "ab   ");
    char Dots[16] = "";
    PadRight(Dots, '.', 3);
    EXPECT_STREQ(Dots, "...");
}

TEST(TextRoutines, BlockMovesAreOverlapSafe) {
    for (std::size_t N : {std::size_t(7), std::size_t(2048)}) {
        std::string S(N + 8, '\0');
        for (std::size_t I = 0; I < S.size(); ++I)
            S[I] = char('a' + I % 26);
        const std::string Orig = S;
        MoveBytes(S.data(), S.data() + 3, N); // destination after the source
        EXPECT_EQ(S.substr(3, N), Orig.substr(0, N));
        S = Orig;
        FastMoveBytes(S.data() + 5, S.data(), N); // destination before the source
        EXPECT_EQ(S.substr(0, N), Orig.substr(5, N));
    }
}
