// Randomised tests of the wrapping and the character operations against plain strings.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "list_fixture.h"
#include "node_lines.h"
#include "store/para_list.h"
#include "store/text_routines.h"

using namespace vantel;
using namespace vantel::testing;

namespace {

using Lines = std::vector<std::string>;

// The standard fixes the output of mt19937 for a given seed, and Below reduces it by remainder
// rather than through a library distribution, whose results may differ between implementations. A
// failing round or step therefore comes back with the same seed, as long as no draw is added,
// removed or reordered.
class TRandomText {
public:
    explicit TRandomText(std::uint32_t Seed) : Rng(Seed) {}
    // Gives 0..N-1. An N of zero or less gives 0 without drawing a number, so callers may pass an
    // empty length.
    int Below(int N) { return N <= 0 ? 0 : int(Rng() % unsigned(N)); }
    // Words, blank runs, the odd tab and hyphen: what the break rule cares about.
    std::string Text(int Len) {
        static const char Alphabet[] = "abcdefghij   -\t";
        std::string S;
        for (int I = 0; I < Len; ++I) {
            const int K = Below(100);
            // Out of 100 draws about 70 are letters a to j, 20 blanks and 5 hyphens. The last 5
            // pick from the 15 characters of Alphabet, the only way to a tab. Below(15) stops
            // short of the terminating NUL.
            S += K < 70 ? char('a' + Below(10)) : K < 90 ? ' ' : K < 95 ? '-' : Alphabet[Below(15)];
        }
        return S;
    }
    std::mt19937 Rng;
};

// Wraps the whole text from scratch, which makes it the reference for the incremental re-wraps as
// well as the starting node. The length is narrowed to 16 bits, so callers must keep texts short.
TParaNodePtr MakeNode(const std::string& S, std::int16_t WrapCol, std::uint8_t TabSize) {
    return TParaNode::Create(S.data(), static_cast<std::uint16_t>(S.size()), WrapCol, TabSize);
}

// What every table must be, whether or not a shortcut matched by coincidence: starting at 0,
// ascending, every later start inside the text and on a character that is not a blank.
::testing::AssertionResult TableIsSound(const TParaNode& Node) {
    const auto Starts = NodeLineStarts(Node);
    if (Starts[0] != 0)
        return ::testing::AssertionFailure() << "first start " << Starts[0];
    for (std::size_t I = 1; I < Starts.size(); ++I) {
        // A start equal to TextLen is refused too, so trailing blanks may not open an empty line
        // of their own.
        if (Starts[I] <= Starts[I - 1] || Starts[I] >= Node.TextLen)
            return ::testing::AssertionFailure() << "start " << I + 1 << " = " << Starts[I];
        if (IsWhiteSpace(Node.GetText()[Starts[I]]))
            return ::testing::AssertionFailure() << "start " << I + 1 << " in a blank run";
    }
    return ::testing::AssertionSuccess();
}

// The lines outside First..Last (of the paragraph) must read as before the change: the views
// repaint that range only.
::testing::AssertionResult UnchangedOutside(const Lines& Before, const Lines& After, int First,
                                            int Last) {
    for (int I = 1; I < First && I <= int(After.size()); ++I)
        if (I > int(Before.size()) || Before[I - 1] != After[I - 1])
            return ::testing::AssertionFailure() << "line " << I << " changed before " << First;
    // Lines after Last can be paired by number only while the line count is the same. If the edit
    // added or removed a line, they have shifted and are not compared.
    if (Before.size() == After.size())
        for (int I = Last + 1; I <= int(After.size()); ++I)
            if (Before[I - 1] != After[I - 1])
                return ::testing::AssertionFailure() << "line " << I << " changed after " << Last;
    return ::testing::AssertionSuccess();
}

// Failure message only: the lines from two before F to three after L, cut to the lines that exist,
// each with its 1-based number.
std::string Around(const Lines& V, int F, int L) {
    std::string Out;
    for (int I = std::max(1, F - 2); I <= std::min(int(V.size()), L + 3); ++I)
        Out += std::to_string(I) + "[" + V[I - 1] + "] ";
    return Out;
}

} // namespace

// Applies random edits to one node and the same edits to a std::string. After each edit the node
// must hold the model's text, have the line table of a node freshly built from it, and report a
// line range F..L that covers every line that reads differently.
TEST(RewrapModel, IncrementalWrapAgreesWithAFullWrap) {
    TRandomText R(20261222);
    for (int Round = 0; Round < 150; ++Round) {
        const std::int16_t WrapCol =
            std::int16_t(std::vector<int>{1, 2, 3, 5, 8, 13, 21, 40}[R.Below(8)]);
        const std::uint8_t TabSize = std::uint8_t(std::vector<int>{1, 3, 8}[R.Below(3)]);
        std::string Model = R.Text(R.Below(120));
        // A change may move the node: the changing operations take it by reference.
        TParaNodePtr Owner = MakeNode(Model, WrapCol, TabSize);
        TParaNode* Node = Owner.release();
        // Holds a reference to the pointer, not a copy, so it destroys the node that is current at
        // the end. A failing ASSERT returns from the test at once, and the destructor still runs
        // then.
        struct TDestroy {
            TParaNode*& Node;
            ~TDestroy() { TParaNode::Destroy(Node); }
        } Destroy{Node};
        for (int Step = 0; Step < 250; ++Step) {
            const Lines Before = NodeLines(*Node);
            const int Len = int(Model.size());
            const int Op = R.Below(10);
            std::int16_t F = 0, L = 0;
            // An empty text can only be inserted into: the other operations pick an existing
            // character with 1 + Below(Len).
            if (Op < 4 || Len == 0) {
                // Insert, now and then beyond the end (padded with blanks).
                const int Pos = R.Below(12) == 0 ? Len + 1 + R.Below(6) : 1 + R.Below(Len + 1);
                const std::string S = R.Text(1 + R.Below(R.Below(3) == 0 ? 30 : 4));
                // The 6 leaves room for that padding, so the model stays within 400 characters.
                if (Len + int(S.size()) + 6 > 400)
                    continue;
                ASSERT_EQ(TParaNode::InsertText(Node, S.data(), std::uint16_t(S.size()),
                                                std::int16_t(Pos), WrapCol, TabSize, F, L),
                          0);
                // Position 14 in a text of 10 first adds 3 blanks, then inserts at offset 13.
                if (Pos - 1 > Len)
                    Model.append(std::size_t(Pos - 1 - Len), ' ');
                Model.insert(std::size_t(Pos - 1), S);
            } else if (Op < 7) {
                const int Pos = 1 + R.Below(Len);
                // Count may reach past the end. erase stops at the end of the string, and
                // DeleteText has to do the same: position 4, count 25 in a text of 5 removes two
                // characters.
                const int Count = 1 + R.Below(R.Below(3) == 0 ? 25 : 3);
                TParaNode::DeleteText(Node, std::int16_t(Pos), std::uint16_t(Count), WrapCol,
                                      TabSize, F, L);
                Model.erase(std::size_t(Pos - 1), std::size_t(Count));
            } else if (Op < 9) {
                const int Pos = 1 + R.Below(Len);
                // Limited to the characters from Pos on, so the text keeps its length: with Len 10
                // and Pos 9, N is 1 or 2.
                const int N = 1 + R.Below(std::min(12, Len - Pos + 1));
                const std::string S = R.Text(N);
                ASSERT_EQ(TParaNode::ReplaceText(Node, std::int16_t(Pos), std::uint16_t(N), WrapCol,
                                                 TabSize, S.data(), std::uint16_t(N), F, L),
                          0);
                Model.replace(std::size_t(Pos - 1), std::size_t(N), S);
            } else {
                // A replacement by a text of another length: an overwrite, then an insertion or
                // a removal after it.
                const int Pos = 1 + R.Below(Len);
                const int Old = 1 + R.Below(std::min(8, Len - Pos + 1));
                std::string S = R.Text(1 + R.Below(8));
                // One more character makes the lengths differ, so this branch does not repeat the
                // equal-length case above.
                if (int(S.size()) == Old)
                    S += 'z';
                if (Len + int(S.size()) > 400)
                    continue;
                ASSERT_EQ(TParaNode::ReplaceText(Node, std::int16_t(Pos), std::uint16_t(Old),
                                                 WrapCol, TabSize, S.data(),
                                                 std::uint16_t(S.size()), F, L),
                          0);
                Model.replace(std::size_t(Pos - 1), std::size_t(Old), S);
            }
            ASSERT_EQ(std::string(Node->GetText(), Node->TextLen), Model);
            const auto Full = MakeNode(Model, WrapCol, TabSize);
            ASSERT_TRUE(TableIsSound(*Node)) << "round " << Round << " step " << Step;
            // Every shortcut takes old breaks only after the edit, so even the chain of
            // incremental re-wraps gives the table of a full wrap, not merely a sound one.
            ASSERT_EQ(NodeLineStarts(*Node), NodeLineStarts(*Full))
                << "round " << Round << " step " << Step << " op " << Op << " \"" << Model << '"';
            // Lines count from 1, and the range holds at least one line even when the replacement
            // happens to equal the old text.
            ASSERT_GE(F, 1);
            ASSERT_LE(F, L);
            ASSERT_TRUE(UnchangedOutside(Before, NodeLines(*Node), F, L))
                << "round " << Round << " step " << Step << " op " << Op << " wrap " << WrapCol
                << " F " << F << " L " << L << "\n"
                << Around(Before, F, L) << "\n"
                << Around(NodeLines(*Node), F, L);
        }
    }
}

// Runs random edits, lookups and setting changes on a whole list beside a vector of strings, one
// per paragraph. Consistency and text are checked after lookups and setting changes as well as
// edits; the changed line range is compared only after a real edit.
TEST(RewrapModel, ListOperationsKeepTotalsCacheAndText) {
    for (std::uint32_t Seed : {1u, 2u, 3u, 4u}) {
        TRandomText R(Seed);
        TParaList List(nullptr, 4096, Seed != 2);
        List.SetWrapColumn(std::int16_t(4 + R.Below(20)));
        std::vector<std::string> Model;
        // N is drawn once, in the initialiser, so the bound stays fixed while the loop draws
        // texts.
        for (int I = 0, N = 1 + R.Below(8); I < N; ++I)
            Model.push_back(R.Text(R.Below(60)));
        Fill(List, Model);
        ASSERT_EQ(ParaTexts(List), Model);
        for (int Step = 0; Step < 1500; ++Step) {
            const std::int32_t Para = 1 + R.Below(List.ParaCount);
            // A reference into Model, so the edits below update the expected text in place. No
            // operation here adds or removes paragraphs, which keeps Para - 1 a valid index.
            std::string& P = Model[std::size_t(Para - 1)];
            const int Len = int(P.size());
            // The display lines, to see that the changed range covers every changed line.
            Lines Before;
            for (std::int32_t Line = 1; Line <= List.LineCount; ++Line) {
                const char* S;
                std::uint16_t N;
                List.GetLine(Line, S, N);
                // Copied into a string, because the edit that follows may move or overwrite the
                // characters S points to.
                Before.emplace_back(S, N);
            }
            bool Changed = true;
            const int Op = R.Below(100);
            if (Op < 35) {
                // One time in ten the position may lie up to 4 blanks beyond the append position
                // Len + 1.
                const int Pos = 1 + R.Below(Len + (R.Below(10) == 0 ? 5 : 1));
                const std::string S = R.Text(1 + R.Below(8));
                if (Len + S.size() + 5 > 250)
                    continue;
                ASSERT_EQ(List.InsertChars(nullptr, Para, std::int16_t(Pos), S.data(),
                                           std::uint16_t(S.size())),
                          0);
                if (Pos - 1 > Len)
                    P.append(std::size_t(Pos - 1 - Len), ' ');
                P.insert(std::size_t(Pos - 1), S);
            } else if (Op < 60) {
                // Positions Len + 1 and Len + 2 and a count of 0 are drawn on purpose: such calls
                // must leave the text alone.
                const int Pos = 1 + R.Below(Len + 2);
                const int Count = R.Below(10);
                List.DeleteChars(nullptr, Para, std::int16_t(Pos), std::uint16_t(Count));
                // The guard is needed for the model too: erase throws when its offset exceeds the
                // size, as it would for Pos = Len + 2.
                if (Pos <= Len)
                    P.erase(std::size_t(Pos - 1), std::size_t(Count));
                Changed = Pos <= Len && Count > 0;
            } else if (Op < 80 && Len > 0) {
                const int Pos = 1 + R.Below(Len);
                // Ranges from 0 to all the characters from Pos on. Old 0 makes it a pure
                // insertion, an empty S a pure deletion, and both together a call that changes
                // nothing.
                const int Old = R.Below(Len - Pos + 2);
                const std::string S = R.Text(R.Below(8));
                if (Len + S.size() > 250)
                    continue;
                ASSERT_EQ(List.ReplaceChars(nullptr, Para, std::int16_t(Pos), std::uint16_t(Old),
                                            S.data(), std::uint16_t(S.size())),
                          0);
                P.replace(std::size_t(Pos - 1), std::size_t(Old), S);
                Changed = Old > 0 || !S.empty();
            } else if (Op < 95) {
                // Lookups move the cache about.
                const char* S;
                std::uint16_t N;
                List.GetLine(1 + R.Below(List.LineCount), S, N);
                List.GetParaNode(1 + R.Below(List.ParaCount));
                std::int16_t Col;
                // Paragraph numbers run from 0 to ParaCount + 1, one outside the list at either
                // end. The results are ignored; the checks below look at the state the lookups
                // leave.
                List.ParaToLine(R.Below(List.ParaCount + 2), std::int16_t(1 + R.Below(40)), Col);
                Changed = false;
            } else {
                // These settings can change the line breaks throughout the list but must not touch
                // the text, so Model stays as it is.
                const int K = R.Below(3);
                if (K == 0)
                    List.SetWordWrap(!List.WordWrap);
                if (K == 1)
                    List.SetWrapColumn(std::int16_t(1 + R.Below(30)));
                if (K == 2)
                    List.SetTabSize(std::uint8_t(1 + R.Below(9)));
                Changed = false;
            }
            ASSERT_TRUE(ListIsConsistent(List)) << "seed " << Seed << " step " << Step;
            ASSERT_EQ(ParaTexts(List), Model) << "seed " << Seed << " step " << Step;
            if (!Changed)
                continue;
            Lines After;
            for (std::int32_t Line = 1; Line <= List.LineCount; ++Line) {
                const char* S;
                std::uint16_t N;
                List.GetLine(Line, S, N);
                After.emplace_back(S, N);
            }
            // Here lines are numbered through the whole list, not within the paragraph as in the
            // node test.
            const std::int32_t First = List.FirstChangedLine, Last = List.LastChangedLine;
            for (std::int32_t Line = 1; Line < First && Line <= std::int32_t(After.size()); ++Line)
                ASSERT_EQ(Before[Line - 1], After[Line - 1]) << "step " << Step << " line " << Line;
            // The largest 32-bit value sets no end to the range, so nothing after First is
            // compared. Any other Last promises that the line count is unchanged and that the
            // lines after it read as before.
            if (Last != 2147483647) {
                ASSERT_EQ(Before.size(), After.size());
                for (std::int32_t Line = Last + 1; Line <= std::int32_t(After.size()); ++Line)
                    ASSERT_EQ(Before[Line - 1], After[Line - 1])
                        << "step " << Step << " op " << Op << " para " << Para << " lines " << First
                        << ".." << Last << " line " << Line << " wrap " << List.WrapColumn << " "
                        << List.WordWrap << " [" << P << "]";
            }
        }
    }
}
