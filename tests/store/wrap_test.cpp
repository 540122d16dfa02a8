/*
 * Checks how paragraphs are broken into display lines, first on single nodes and then through a
 * whole list. The node tests compare the table of line starts with worked offsets and with a plain
 * linear search. The list tests check that lookups by line, paragraph, position and column agree
 * with the nodes while the list's current-line cache moves about. The last tests change the wrap
 * settings and count what the attached view is told, also when memory runs out during a wrap.
 * Lines, positions and columns count from 1, but line starts are offsets from 0.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "list_fixture.h"
#include "node_lines.h"
#include "store/block_pool.h"
#include "store/para_list.h"
#include "store/van_exception.h"

using namespace vantel;
using namespace vantel::testing;
using Starts = std::vector<std::uint16_t>;

namespace {

// The size is narrowed to 16 bits, so S must not exceed 65535 bytes or the node would get only
// part of it.
TParaNodePtr MakeNode(const std::string& S, std::int16_t WrapCol, std::uint8_t TabSize = 8) {
    return TParaNode::Create(S.data(), static_cast<std::uint16_t>(S.size()), WrapCol, TabSize);
}

} // namespace

TEST(Wrap, BreakRule) {
    struct Case {
        std::string Text;
        std::int16_t WrapCol;
        // Offsets of the first character of each line. For "well-known words" at 8, the first line
        // breaks after the hyphen, giving 5. The next 8 columns end inside "words", so the break
        // falls back to after the blank, at 11.
        Starts Expected;
    } Cases[] = {
        {"The quick brown fox jumps over the lazy dog", 10, {0, 10, 20, 31, 40}},
        {"abcdefghijklmnop", 5, {0, 5, 10, 15}},
        {"well-known words", 8, {0, 5, 11}},
        {"abc\tdefgh ij", 10, {0, 4}},
        {"     abcdefghij", 8, {0, 5, 13}}, // a line of leading blanks only
        {"ab  ", 2, {0}},                   // trailing blanks hang in the margin
        {"abcdefghij", 10, {0}},
        {"abcdefghijk", 10, {0, 10}},
        {"", 10, {0}},
        {"a b c d e f", 1, {0, 2, 4, 6, 8, 10}},
        {"abcdef", 0, {0}},     // 0: no wrapping
        {"abcdef", 32767, {0}}, // nor 32767
    };
    for (const auto& C : Cases) {
        auto Node = MakeNode(C.Text, C.WrapCol);
        EXPECT_EQ(NodeLineStarts(*Node), C.Expected) << '"' << C.Text << "\" at " << C.WrapCol;
    }
    // "jumps over" fills all 10 columns and its blank hangs in the margin, so that line holds 11
    // characters and the next starts at 20 + 11 = 31.
    auto Fox = MakeNode("The quick brown fox jumps over the lazy dog", 10);
    EXPECT_EQ(NodeLines(*Fox), (std::vector<std::string>{"The quick ", "brown fox ", "jumps over ",
                                                         "the lazy ", "dog"}));
}

TEST(Wrap, TableAndTextShareTheBlock) {
    // No table while a paragraph is one line; a table made by a wrap survives the text growing
    // and the node moving, and goes when the paragraph fits one line again.
    TParaNodePtr Owner = MakeNode("abc", 32767);
    // The calls below may move the node and update this pointer, so the owning pointer has to let
    // go first. From here the test must destroy the node itself.
    TParaNode* Node = Owner.release();
    EXPECT_GE(Node->TextCap(), 4);
    std::int16_t F, L;
    TParaNode::Wrap(Node, 1, 8);
    EXPECT_EQ(NodeLineStarts(*Node), (Starts{0, 1, 2}));
    EXPECT_GE(Node->LineCap(), 3);
    const std::string Long(200, 'a');
    // Position 4 is just behind "abc", so this appends. At wrap column 1 each of the 203
    // characters gets a line, the last starting at offset 202.
    EXPECT_EQ(TParaNode::InsertText(Node, Long.data(), 200, 4, 1, 8, F, L), 0);
    EXPECT_EQ(Node->LineCount, 203);
    EXPECT_EQ(NodeLineStarts(*Node).back(), 202);
    EXPECT_GE(Node->TextCap(), 204);
    // Removes 202 characters from position 2 on, leaving only the "a". The 203 line starts took
    // two bytes each, which is the 406 bytes expected back below.
    TParaNode::DeleteText(Node, 2, 202, 1, 8, F, L);
    EXPECT_EQ(std::string(Node->GetText(), Node->TextLen), "a");
    EXPECT_EQ(Node->LineCount, 1);
    EXPECT_GE(Node->TextCap(), 406); // the table's room is the text's again
    EXPECT_TRUE(TParaNode::EnsureCapacity(Node, 300));
    EXPECT_GE(Node->TextCap(), 300);
    EXPECT_EQ(std::string(Node->GetText(), Node->TextLen), "a");
    TParaNode::Destroy(Node);
    EXPECT_EQ(MakeNode("", 32767)->TextLen, 0);
}

TEST(Wrap, TrimAndCountBlanks) {
    auto Node = MakeNode("ab \t c \t ", 4);
    // The argument is an offset from 0: before the "c" at offset 5 stand a blank, a tab and a
    // blank. Offset 2 has the "b" before it, and offset 0 has nothing before it.
    EXPECT_EQ(Node->CountBlanksBefore(5), 3);
    EXPECT_EQ(Node->CountBlanksBefore(2), 0);
    EXPECT_EQ(Node->CountBlanksBefore(0), 0);
    const Starts Before = NodeLineStarts(*Node);
    // The result is the number of characters removed, here the blank, tab and blank behind the
    // "c".
    EXPECT_EQ(Node->TrimTrailingBlanks(), 3);
    EXPECT_EQ(std::string(Node->GetText(), Node->TextLen), "ab 	 c");
    EXPECT_EQ(NodeLineStarts(*Node), Before); // no line started in the trimmed blanks
    EXPECT_EQ(MakeNode("", 4)->TrimTrailingBlanks(), 0);
}

TEST(Wrap, PosToLineMatchesTheTable) {
    // More than 20 lines takes the narrowed search; every position must still find its line.
    for (const std::int16_t WrapCol : std::initializer_list<std::int16_t>{3, 7, 10}) {
        std::string Text;
        // The words and their blanks make 240 characters. Even at column 10 a line holds at most
        // 11 with its hanging blank, so there are at least 22 lines.
        for (int I = 0; I < 60; ++I)
            Text += std::string(1 + I % 5, char('a' + I % 26)) + " ";
        auto Node = MakeNode(Text, WrapCol);
        ASSERT_GT(Node->LineCount, 20);
        // Runs one past the text, since the place behind the last character is a valid position
        // too.
        for (int Pos = 1; Pos <= Node->TextLen + 1; ++Pos) {
            int Expected = 1;
            // The last line starting at or before the position wins, so a position exactly on a
            // break belongs to the later line, at column 1.
            while (Expected < Node->LineCount && Node->LineStarts(Expected + 1) <= Pos - 1)
                ++Expected;
            std::int16_t Col;
            ASSERT_EQ(Node->PosToLine(static_cast<std::int16_t>(Pos), Col), Expected) << Pos;
            EXPECT_EQ(Col, Pos - Node->LineStarts(Expected));
        }
    }
    auto One = MakeNode("abc", 32767);
    std::int16_t Col;
    // A position beyond the text is not clamped: it stays on the last line and keeps its distance
    // as the column.
    EXPECT_EQ(One->PosToLine(7, Col), 1);
    EXPECT_EQ(Col, 7);
}

TEST(Wrap, NodeGetLine) {
    auto Node = MakeNode("abcdefghijklmnop", 5);
    std::uint16_t Len;
    const char* S = Node->GetLine(4, Len);
    EXPECT_EQ(std::string(S, Len), "p");
    S = Node->GetLine(2, Len);
    EXPECT_EQ(std::string(S, Len), "fghij");
    // Line numbers outside the table, below 1 or past the last, give an empty string and length 0
    // rather than a null pointer.
    EXPECT_STREQ(Node->GetLine(0, Len), "");
    EXPECT_EQ(Len, 0);
    EXPECT_STREQ(Node->GetLine(5, Len), "");
    EXPECT_EQ(Len, 0);
}

TEST(Wrap, PositionsAndColumns) {
    TParaList List(nullptr, 8192, false);
    const char* S = "a\tb";
    struct Case {
        std::int16_t In, Expected;
    };
    // With tabs of 8 the tab covers columns 2 to 8, which puts "b" at column 9. Behind the text
    // each position adds one column, and position 0 counts as 1.
    for (const Case& C : {Case{1, 1}, {2, 2}, {3, 9}, {4, 10}, {5, 11}, {0, 1}})
        EXPECT_EQ(List.PosToColumn(S, 3, C.In), C.Expected) << "pos " << C.In;
    // Any column inside the tab maps back to the tab's own position, 2. Past the end the count
    // goes on from position 4 at column 10, so column 12 gives 6.
    for (const Case& C : {Case{1, 1}, {2, 2}, {5, 2}, {8, 2}, {9, 3}, {10, 4}, {12, 6}})
        EXPECT_EQ(List.ColumnToPos(S, 3, C.In), C.Expected) << "column " << C.In;
    EXPECT_EQ(List.ColumnToPos("ab\t", 3, 5), 5); // after the end although the tab covers it
    EXPECT_EQ(List.ColumnToPos("abc", 3, 2), 2);
    EXPECT_EQ(List.ColumnToPos("abc", 3, 7), 7);
    EXPECT_EQ(List.PosToColumn("", 0, 4), 4);
    EXPECT_EQ(List.TextWidth("a\tb", 3), 9);
    EXPECT_EQ(List.TextWidth("abc", 3), 3);
    // The tab now covers only columns 2 to 4, so "b" moves to column 5.
    List.SetTabSize(4);
    EXPECT_EQ(List.PosToColumn(S, 3, 3), 5);
}

TEST(Wrap, LinesWithoutWrapAreParagraphs) {
    TParaList List(nullptr, 8192, false);
    Fill(List, {"one", "two two", "", "four"});
    for (std::int32_t P = 1; P <= 4; ++P) {
        const char* S;
        std::uint16_t Len;
        const TParaNode* Node = List.GetLine(P, S, Len);
        EXPECT_EQ(Node, List.GetParaNode(P));
        EXPECT_EQ(Len, Node->TextLen);
        // A value no paragraph here can start at, so the check below proves that the call really
        // sets it.
        std::uint16_t Start = 99;
        EXPECT_EQ(List.LineToPara(P, Start), P);
        EXPECT_EQ(Start, 0);
        std::int16_t Col;
        // Position 5 lies behind the text of "one" and of the empty paragraph, and still comes
        // back unchanged as the column.
        EXPECT_EQ(List.ParaToLine(P, 5, Col), P);
        EXPECT_EQ(Col, 5);
    }
    EXPECT_EQ(List.GetLineLength(2), 7);
    std::int16_t Col;
    EXPECT_EQ(List.ParaToLine(0, 2, Col), 1);  // clamped to the first paragraph
    EXPECT_EQ(List.ParaToLine(99, 2, Col), 4); // and to the last
}

TEST(Wrap, ListLineLookupsFollowTheCache) {
    TParaList List(nullptr, 8192, true);
    List.SetWrapColumn(6);
    std::vector<std::string> Paras;
    for (int I = 0; I < 30; ++I) {
        std::string P;
        // Every sixth paragraph stays empty but still counts as a line. Words run up to 7 letters,
        // one more than the wrap column, so some must be split.
        for (int W = 0; W < I % 6; ++W)
            P += std::string(1 + (I + W) % 7, char('a' + W)) + " ";
        Paras.push_back(P);
    }
    Fill(List, Paras);
    // Every display line, with its paragraph and offset, from the nodes themselves.
    struct TLine {
        std::int32_t Para;
        std::uint16_t Start;
        std::string Text;
    };
    std::vector<TLine> All;
    std::int32_t Para = 1;
    List.ForEachPara([&](const TParaNode& N) {
        std::int16_t I = 1;
        for (const std::string& L : NodeLines(N))
            All.push_back({Para, N.LineStarts(I++), L});
        ++Para;
    });
    // Must hold before going on, because the loop below indexes All by line numbers up to
    // LineCount.
    ASSERT_EQ(std::int32_t(All.size()), List.LineCount);
    // In order, backward, and in jumps from everywhere to everywhere.
    std::vector<std::int32_t> Order;
    for (std::int32_t L = 1; L <= List.LineCount; ++L)
        Order.push_back(L);
    for (std::int32_t L = List.LineCount; L >= 1; --L)
        Order.push_back(L);
    for (std::int32_t K = 0; K < 200; ++K)
        Order.push_back(1 + (K * 37) % List.LineCount);
    for (std::int32_t Line : Order) {
        const char* S;
        std::uint16_t Len;
        // Moves the cache to this line. The two lookups after it start from there, and the list is
        // checked again once they are done.
        List.GetLine(Line, S, Len);
        ASSERT_EQ(std::string(S, Len), All[Line - 1].Text) << Line;
        ASSERT_EQ(List.CurLine, Line);
        ASSERT_TRUE(ListIsConsistent(List)) << Line;
        std::uint16_t Start;
        ASSERT_EQ(List.LineToPara(Line, Start), All[Line - 1].Para);
        ASSERT_EQ(Start, All[Line - 1].Start);
        std::int16_t Col;
        // The way back: the line's start offset plus 1 is its first position, which must land on
        // the same line at column 1.
        ASSERT_EQ(List.ParaToLine(All[Line - 1].Para, static_cast<std::int16_t>(Start + 1), Col),
                  Line);
        ASSERT_EQ(Col, 1);
        ASSERT_TRUE(ListIsConsistent(List)) << Line;
    }
    EXPECT_EQ(List.GetLineWidth(1),
              List.TextWidth(All[0].Text.data(), static_cast<std::uint16_t>(All[0].Text.size())));
}

TEST(Wrap, SettingsRewrapAndTellTheViews) {
    TRecordingView View;
    TParaList List(&View, 8192, false);
    Fill(List, {"abc\tdefgh ij klm", "The quick brown fox jumps over the lazy dog"});
    // The column is still remembered: turning wrapping on below uses it.
    List.SetWrapColumn(10); // wrapping off: nothing to do
    EXPECT_EQ(View.Recalcs, 0);
    EXPECT_EQ(List.LineCount, 2);
    List.SetWordWrap(true);
    EXPECT_EQ(View.Recalcs, 1);
    EXPECT_EQ(List.LineCount, 3 + 5); // "abc<tab>", "defgh ij ", "klm"
    List.SetTabSize(2);
    EXPECT_EQ(View.Recalcs, 2);
    // With tabs of 2 the tab ends at column 4, so "defgh" ends at 9 and fits on the first line.
    EXPECT_EQ(List.LineCount, 2 + 5); // "abc<tab>defgh ", "ij klm"
    List.SetTabSize(2);               // unchanged: nothing
    List.SetTabSize(0);               // refused: a tab size of 0 would divide by zero
    EXPECT_EQ(List.TabSize, 2);
    EXPECT_EQ(View.Recalcs, 2);
    List.SetWrapColumn(5);
    EXPECT_EQ(View.Recalcs, 3);
    List.SetWordWrap(false);
    EXPECT_EQ(List.LineCount, 2);
    EXPECT_EQ(View.Recalcs, 4);
    EXPECT_EQ(View.BusyBegun, 0); // a small text shows no busy cursor
    EXPECT_TRUE(ListIsConsistent(List));
}

TEST(Wrap, RewrapAllOfALargeTextShowsTheBusyCursor) {
    TRecordingView View;
    TParaList List(&View, 8192, false);
    std::vector<std::string> Paras;
    for (int I = 0; I < 200; ++I)
        Paras.push_back(std::string(99, static_cast<char>('a' + I % 26))); // 20198 bytes
    Fill(List, Paras);
    List.SetWrapColumn(40);
    List.SetWordWrap(true);
    EXPECT_EQ(View.BusyBegun, 1);
    EXPECT_EQ(View.Busy, 0);
    // 99 letters at column 40 break into 40, 40 and 19.
    EXPECT_EQ(List.LineCount, 200 * 3);
    EXPECT_TRUE(ListIsConsistent(List));

    // A wrap that runs out of memory part way still restores the cursor and leaves the totals
    // true to the nodes.
    View.BusyBegun = 0;
    TBlockPool::Store().FailAllocationsAfter(50);
    // At column 1 each paragraph needs 99 line starts instead of 3, so the tables must grow and
    // the allowed allocations run out before all 200 are done.
    EXPECT_THROW(List.SetWrapColumn(1), EOutOfMemory);
    // The pool is shared beyond this list, so the failure setting has to be cleared or later tests
    // would meet it.
    TBlockPool::Store().FailAllocationsAfter(-1);
    EXPECT_EQ(View.BusyBegun, 1);
    EXPECT_EQ(View.Busy, 0);
    EXPECT_TRUE(ListIsConsistent(List));
}
