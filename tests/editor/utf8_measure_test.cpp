// The UTF-8 measure against a plain walk over the text encoding's clusters, on random text of
// every kind of character the fast paths treat apart, and the store's incremental re-wrap with it
// against wrapping each paragraph from scratch.

#include "editor/text_encoding.h"
#include "editor/utf8_measure.h"
#include "node_lines.h"
#include "store/block_pool.h"
#include "store/para_node.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using namespace vantel;
using namespace vantel::testing;

namespace {

// Pieces of text: ASCII and blanks, tabs, Latin, other scripts, wide characters, marks after
// ASCII and after wide characters, joiners, Hangul syllables and jamo, flags, emoji sequences,
// controls and invalid or cut sequences.
const char* const kPieces[] = {
    "a",
    "word",
    " ",
    "  ",
    "-",
    "\t",
    "\xC3\xA9",         // e acute
    "\xD0\xB6",         // Cyrillic
    "\xD7\x90",         // Hebrew
    "\xE6\x9D\xB1",     // CJK, wide
    "\xEF\xBC\xA1",     // fullwidth A
    "\xE2\x82\xAC",     // euro sign
    "\xE0\xA4\x95",     // Devanagari ka
    "\xE0\xA4\xBF",     // a Devanagari vowel sign (spacing mark)
    "\xED\x95\x9C",     // a Hangul syllable
    "\xE1\x84\x80",     // a Hangul leading jamo
    "\xE1\x85\xA1",     // a Hangul vowel jamo
    "\xCC\x81",         // combining acute
    "\xE2\x80\x8D",     // zero-width joiner
    "\xEF\xB8\x8F",     // variation selector 16
    "\xF0\x9F\x98\x80", // emoji
    "\xF0\x9F\x87\xAB", // a regional indicator
    "\xC2\xAD",         // soft hyphen
    "\xC2\xA9",         // copyright sign
    "\xC2\x85",         // a C1 control
    "\x01",             // a C0 control
    "\r",
    "\xE9",             // invalid
    "\x80",             // a lone continuation
    "\xE6\x9D",         // a cut sequence
    "\xF4\x90\x80\x80", // beyond U+10FFFF
    "\xE2\x80\x8B",     // zero-width space
    "\xD8\xA8\xD9\x8E", // Arabic letter and mark
    "\xD8\x80",         // a prepended mark (joins what follows)
    "\xF0\x9D\x84\x9E", // beyond the plane, plain
    "\xF0\xA0\x80\x80", // beyond the plane, wide
    "\xF0\x9F\x8F\xBB", // an emoji modifier
};

std::string RandomText(std::mt19937& Rng, int Pieces) {
    std::string S;
    for (int I = 0; I < Pieces; ++I) {
        // Mostly ASCII words and blanks, as in prose, so that the runs of ASCII are long too.
        const auto K = Rng() % 100;
        S += K < 50 ? kPieces[Rng() % 5] : kPieces[Rng() % std::size(kPieces)];
    }
    return S;
}

// The measure's answers by a plain walk over the encoding's clusters.
unsigned RefWidth(std::string_view S, unsigned TabSize) {
    unsigned col = 0;
    for (std::size_t p = 0; p < S.size();) {
        int cells = 1;
        const std::size_t e = kUtf8.NextCluster(S, p, cells);
        col = S[p] == '\t' ? (col / TabSize + 1) * TabSize : col + unsigned(cells);
        p = e;
    }
    return col;
}

std::size_t RefFirstMisfit(std::string_view S, unsigned Column, unsigned TabSize) {
    std::size_t p = 0;
    unsigned col = 0;
    while (p < S.size() && col < Column) {
        int cells = 1;
        const std::size_t e = kUtf8.NextCluster(S, p, cells);
        if (S[p] == '\t') {
            col = (col / TabSize + 1) * TabSize;
        } else {
            if (col + unsigned(cells) > Column && p > 0)
                break;
            col += unsigned(cells);
        }
        p = e;
    }
    return p;
}

std::int32_t RefPosition(std::string_view S, std::int32_t Column, std::int32_t TabSize) {
    std::int32_t col = 1;
    for (std::size_t p = 0; p < S.size();) {
        int cells = 1;
        const std::size_t e = kUtf8.NextCluster(S, p, cells);
        const std::int32_t next =
            S[p] == '\t' ? ((col - 1) / TabSize + 1) * TabSize + 1 : col + cells;
        if (Column < next)
            return std::int32_t(p) + 1;
        col = next;
        p = e;
    }
    return std::int32_t(S.size()) + 1 + (Column - col);
}

} // namespace

TEST(Utf8Measure, AgreesWithAWalkOverTheClusters) {
    const TTextMeasure& M = Utf8Measure();
    std::mt19937 Rng(20261224);
    for (int Round = 0; Round < 1000; ++Round) {
        const std::string Text = RandomText(Rng, int(Rng() % 60));
        const auto TabSize = std::uint8_t(std::vector<int>{1, 3, 8}[Rng() % 3]);
        // Every length, so that a line may end inside a sequence or between a letter and its mark.
        for (std::size_t Len = 0; Len <= Text.size(); Len += 1 + Rng() % 4) {
            const std::string_view S(Text.data(), Len);
            SCOPED_TRACE(::testing::Message() << "round " << Round << " \"" << std::string(S)
                                              << "\" tab " << int(TabSize));
            const auto L = std::uint16_t(Len);
            ASSERT_EQ(M.Width(S.data(), L, TabSize), RefWidth(S, TabSize));
            for (int Column = 1; Column <= int(Len) + 2; ++Column)
                ASSERT_EQ(M.FirstMisfit(S.data(), L, std::uint16_t(Column), TabSize),
                          RefFirstMisfit(S, unsigned(Column), TabSize))
                    << "column " << Column;
            for (std::int32_t Column = 1; Len > 0 && Column < std::int32_t(Len) + 12; ++Column)
                ASSERT_EQ(M.Position(S.data(), L, Column, TabSize), RefPosition(S, Column, TabSize))
                    << "column " << Column;
        }
    }
}

// Typing, deleting and replacing in wrapped UTF-8 paragraphs: after every change the line
// table the incremental re-wrap keeps is the table of a fresh wrap of the same text.
TEST(Utf8Measure, IncrementalRewrapAgreesWithAFreshWrap) {
    const TTextMeasure* M = &Utf8Measure();
    std::mt19937 Rng(1224);
    auto Below = [&](int N) { return N <= 0 ? 0 : int(Rng() % unsigned(N)); };
    for (int Round = 0; Round < 1000; ++Round) {
        const auto WrapCol = std::int16_t(std::vector<int>{1, 2, 3, 5, 8, 13, 21, 40}[Below(8)]);
        const auto TabSize = std::uint8_t(std::vector<int>{1, 3, 8}[Below(3)]);
        std::string Model = RandomText(Rng, Below(80));
        TParaNode* Node = TParaNode::Create(Model.data(), std::uint16_t(Model.size()), WrapCol,
                                            TabSize, TBlockPool::Store(), M)
                              .release();
        struct TDestroy {
            TParaNode*& Node;
            ~TDestroy() { TParaNode::Destroy(Node); }
        } Destroy{Node};
        for (int Step = 0; Step < 200; ++Step) {
            const int Len = int(Model.size());
            const int Op = Below(10);
            const std::string S = RandomText(Rng, 1 + Below(Below(4) == 0 ? 12 : 2));
            const std::vector<std::string> Before = NodeLines(*Node);
            std::int16_t F = 0, L = 0;
            int Pos = 0;
            if (Op < 5 || Len == 0) {
                Pos = 1 + Below(Len + 1);
                if (Len + int(S.size()) > 600)
                    continue;
                ASSERT_EQ(TParaNode::InsertText(Node, S.data(), std::uint16_t(S.size()),
                                                std::int16_t(Pos), WrapCol, TabSize, F, L, M),
                          0);
                Model.insert(std::size_t(Pos - 1), S);
            } else if (Op < 8) {
                Pos = 1 + Below(Len);
                const int Count = 1 + Below(Below(3) == 0 ? 20 : 4);
                TParaNode::DeleteText(Node, std::int16_t(Pos), std::uint16_t(Count), WrapCol,
                                      TabSize, F, L, M);
                Model.erase(std::size_t(Pos - 1), std::size_t(Count));
            } else {
                Pos = 1 + Below(Len);
                const int Old = 1 + Below(std::min(8, Len - Pos + 1));
                if (Len + int(S.size()) > 600)
                    continue;
                ASSERT_EQ(TParaNode::ReplaceText(Node, std::int16_t(Pos), std::uint16_t(Old),
                                                 WrapCol, TabSize, S.data(),
                                                 std::uint16_t(S.size()), F, L, M),
                          0);
                Model.replace(std::size_t(Pos - 1), std::size_t(Old), S);
            }
            ASSERT_EQ(std::string(Node->GetText(), Node->TextLen), Model);
            const auto Fresh = TParaNode::Create(Model.data(), std::uint16_t(Model.size()), WrapCol,
                                                 TabSize, TBlockPool::Store(), M);
            ASSERT_EQ(NodeLineStarts(*Node), NodeLineStarts(*Fresh))
                << "round " << Round << " step " << Step << " op " << Op << " wrap " << WrapCol
                << " \"" << Model << '"';
            // The views repaint the lines from F to L only.
            ASSERT_GE(F, 1);
            ASSERT_LE(F, L);
            const std::vector<std::string> After = NodeLines(*Node);
            for (int I = 1; I < F && I <= int(After.size()); ++I)
                ASSERT_EQ(Before.at(std::size_t(I - 1)), After[std::size_t(I - 1)])
                    << "line " << I << " op " << Op << " at " << Pos << " F " << F;
            for (int I = L + 1; Before.size() == After.size() && I <= int(After.size()); ++I)
                ASSERT_EQ(Before[std::size_t(I - 1)], After[std::size_t(I - 1)])
                    << "line " << I << " op " << Op << " at " << Pos << " L " << L;
        }
    }
}
