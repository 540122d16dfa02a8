#include "store/para_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "list_fixture.h"
#include "store/block_pool.h"
#include "store/undo_buffer.h"
#include "store/van_exception.h"

using namespace vantel;
using namespace vantel::testing;
using Texts = std::vector<std::string>;

namespace {

// Makes every allocation of the store fail from the next one on, for as long as it lives.
struct TNoMemory {
    explicit TNoMemory(long After = 0) { TBlockPool::Store().FailAllocationsAfter(After); }
    ~TNoMemory() { TBlockPool::Store().FailAllocationsAfter(-1); }
};

std::string RecordData(const TUndoBuffer& Buffer, std::uint16_t N) {
    const std::uint8_t* R = Buffer.RecordAt(N);
    return std::string(reinterpret_cast<const char*>(TUndoNode::GetData(R)), TUndoNode::GetLen(R));
}

} // namespace

TEST(VanException, OutOfMemoryMessage) {
    EXPECT_STREQ(EOutOfMemory().what(), "Out of memory");
}

TEST(StoreResult, Messages) {
    struct Case {
        std::uint16_t Code;
        const char* Text;
    } Cases[] = {
        {263, "insufficient memory for requested operation"},
        {265, "Current operation will exceed the maximum number of allowed paragraphs"},
        {266, "Cannot join paragraphs. New paragraph size exceeds maximum paragraph size"},
        {267, "Current operation will exceed the maximum editor text size"},
        {268, "Current operation will exceed the maximum paragraph size"},
        {264, "Unknown Error condition"},
        {1, "Unknown Error condition"},
    };
    for (const auto& C : Cases)
        EXPECT_STREQ(StoreResultMessage(C.Code), C.Text) << C.Code;
}

TEST(ParaList, NewList) {
    TParaList List(nullptr, 8192, false);
    EXPECT_EQ(List.ParaCount, 1);
    EXPECT_EQ(List.LineCount, 1);
    EXPECT_EQ(List.ByteCount, 0);
    EXPECT_EQ(List.GetParaLength(1), 0);
    EXPECT_EQ(List.GetParaNode(0), nullptr);
    EXPECT_EQ(List.GetParaNode(2), nullptr);
    EXPECT_FALSE(List.Modified);
    EXPECT_EQ(List.GetParaNode(1)->TextLen, 0);
    for (const auto& M : List.Markers)
        EXPECT_EQ(M, (TParaPos{0, 0}));
    EXPECT_EQ(List.UndoBuffer->Size(), 8192);
    EXPECT_TRUE(ListIsConsistent(List));
}

TEST(ParaList, ByteCountCountsLineEndsBetweenParagraphs) {
    TParaList List(nullptr, 8192, false);
    Fill(List, {"ab", "", "cde"});
    EXPECT_EQ(List.ByteCount, 9);
    EXPECT_EQ(ParaTexts(List), (Texts{"ab", "", "cde"}));
    EXPECT_TRUE(ListIsConsistent(List));
}

TEST(ParaList, LoadingAppendsBeforeTheLastParagraph) {
    TParaList List(nullptr, 8192, false);
    for (const char* Line : {"one", "two", "three"})
        EXPECT_EQ(List.AppendPara(Line, static_cast<std::uint16_t>(std::strlen(Line)), false), 0);
    EXPECT_EQ(ParaTexts(List), (Texts{"one", "two", "three", ""}));
    EXPECT_FALSE(List.Modified);
    EXPECT_EQ(List.UndoBuffer->UndoCount(), 0);
    EXPECT_EQ(List.CurNode, List.NodeAt(1));
    EXPECT_TRUE(ListIsConsistent(List));

    TParaList Trimmed(nullptr, 8192, false);
    EXPECT_EQ(Trimmed.AppendPara("ab  ", 4, true), 0);
    EXPECT_EQ(ParaTexts(Trimmed), (Texts{"ab", ""}));
    EXPECT_EQ(Trimmed.ByteCount, 4);
    EXPECT_EQ(Trimmed.AppendPara("\t \t", 3, true),
              0); // only blanks: an empty paragraph with its block
    EXPECT_EQ(Trimmed.ByteCount, 6);
    EXPECT_TRUE(ListIsConsistent(Trimmed));
}

// A load hands over the lines of a piece together: the list they make, its totals, its chunks
// and the line where a limit stops them are those of appending them one by one, each checked
// first, as a reader's sink does.
TEST(ParaList, ManyAppendedAtOnceAreAsAppendedOneByOne) {
    struct Case {
        bool Wrap;
        bool Trim;
        std::int32_t ParaLimit;
        std::int32_t ByteLimit;
    } Cases[] = {
        {false, false, 2147483647, 2147483647},
        {true, true, 2147483647, 2147483647},
        {false, true, 2500, 2147483647},
        {true, false, 2147483647, 30000},
    };
    std::mt19937 Rng(7);
    for (const Case& C : Cases) {
        SCOPED_TRACE(::testing::Message() << "wrap " << C.Wrap << " trim " << C.Trim << " paras "
                                          << C.ParaLimit << " bytes " << C.ByteLimit);
        std::vector<std::string> Lines(3500);
        for (std::string& L : Lines) {
            L.assign(Rng() % 4 == 0 ? 0 : Rng() % 120, 'x');
            for (char& Ch : L)
                Ch = " abc\t"[Rng() % 5];
        }
        TParaList One(nullptr, 8192, false), Many(nullptr, 8192, false);
        for (TParaList* L : {&One, &Many}) {
            L->SetWordWrap(C.Wrap);
            L->SetParaLimit(C.ParaLimit);
            L->SetByteLimit(C.ByteLimit);
        }
        std::size_t OneTaken = 0;
        std::uint16_t OneCode = 0;
        for (; OneTaken < Lines.size(); ++OneTaken) {
            const auto Len = static_cast<std::uint16_t>(Lines[OneTaken].size());
            if ((OneCode = One.CheckLimits(0, 1, static_cast<std::uint16_t>(Len + 2))) != 0 ||
                (OneCode = One.AppendPara(Lines[OneTaken].data(), Len, C.Trim)) != 0)
                break;
        }
        std::size_t ManyTaken = 0;
        std::uint16_t ManyCode = 0;
        while (ManyTaken < Lines.size() && ManyCode == 0) {
            std::vector<TParaText> Batch;
            const std::size_t N = std::min<std::size_t>(1 + Rng() % 1500, Lines.size() - ManyTaken);
            for (std::size_t I = ManyTaken; I < ManyTaken + N; ++I)
                Batch.push_back({Lines[I].data(), static_cast<std::uint16_t>(Lines[I].size())});
            const std::size_t Taken = Many.AppendParas(Batch.data(), N, C.Trim, ManyCode);
            EXPECT_TRUE(Taken == N || ManyCode != 0);
            ManyTaken += Taken;
        }
        EXPECT_EQ(ManyTaken, OneTaken);
        EXPECT_EQ(ManyCode, OneCode);
        EXPECT_EQ(ParaTexts(Many), ParaTexts(One));
        EXPECT_EQ(Many.ParaCount, One.ParaCount);
        EXPECT_EQ(Many.LineCount, One.LineCount);
        EXPECT_EQ(Many.ByteCount, One.ByteCount);
        EXPECT_TRUE(ListIsConsistent(Many));
        EXPECT_TRUE(Many.ChunksAreConsistent());
        // Lookups from anywhere go through the chunks and their index.
        for (int K = 0; K < 50; ++K) {
            const auto Para = static_cast<std::int32_t>(1 + Rng() % std::uint32_t(One.ParaCount));
            const TParaNode* A = Many.GetParaNode(Para);
            const TParaNode* B = One.GetParaNode(Para);
            ASSERT_EQ(std::string(A->GetText(), A->TextLen), std::string(B->GetText(), B->TextLen));
        }
    }
}

// A node that cannot be had half way through a batch leaves the list whole, holding the
// paragraphs made before it.
TEST(ParaList, ManyAppendedAtOnceStopWholeWhenMemoryEnds) {
    TParaList List(nullptr, 8192, false);
    std::vector<TParaText> Batch(2000, TParaText{"line", 4});
    {
        TNoMemory NoMemory(1500);
        std::uint16_t Code = 0;
        EXPECT_THROW((void)List.AppendParas(Batch.data(), Batch.size(), false, Code), EOutOfMemory);
    }
    EXPECT_GE(List.ParaCount, 2);
    EXPECT_LE(List.ParaCount, 1501);
    EXPECT_EQ(List.ByteCount, (List.ParaCount - 1) * 6);
    EXPECT_TRUE(ListIsConsistent(List));
    EXPECT_TRUE(List.ChunksAreConsistent());
}

TEST(ParaList, InsertBeyondTheEndPadsAndRecordsThePadding) {
    TParaList List(nullptr, 8192, false);
    Fill(List, {"ab"});
    EXPECT_EQ(List.InsertChars(nullptr, 1, 6, "x", 1), 0);
    EXPECT_EQ(ParaTexts(List), (Texts{"ab   x"}));
    EXPECT_EQ(List.ByteCount, 6);
    ASSERT_EQ(List.UndoBuffer->UndoCount(), 1);
    const std::uint8_t* R = List.UndoBuffer->RecordAt(1);
    EXPECT_EQ(TUndoNode::GetKind(R), ukCharsInserted);
    EXPECT_EQ(TUndoNode::GetPara(R), 1);
    EXPECT_EQ(TUndoNode::GetPos(R), 3);
    EXPECT_FALSE(TUndoNode::GetModified(R)); // the state before the change
    EXPECT_EQ(RecordData(*List.UndoBuffer, 1), "   x");
    EXPECT_TRUE(List.Modified);
    EXPECT_TRUE(ListIsConsistent(List));
}

TEST(ParaList, PaddingKeepsNulBytesOfTheText) {
    // A line read from a binary file holds NULs; padding after it must not start at the first one.
    TParaList List(nullptr, 8192, false);
    const char Bin[] = {'a', '\0', 'b'};
    EXPECT_EQ(List.AppendPara(Bin, 3, false), 0);
    EXPECT_EQ(List.InsertChars(nullptr, 1, 6, "x", 1), 0);
    EXPECT_EQ(ParaTexts(List)[0], std::string("a\0b  x", 6));
    EXPECT_TRUE(ListIsConsistent(List));
}

TEST(ParaList, DeleteChars) {
    struct Case {
        std::int16_t Pos;
        std::uint16_t Count;
        std::string Expected;
        bool Changed;
    } Cases[] = {
        {2, 2, "adef", true},    {4, 99, "abc", true},    // past the end: to the end only
        {1, 6, "", true},        {7, 1, "abcdef", false}, // at the end: nothing
        {9, 1, "abcdef", false},                          // after the end: nothing
    };
    for (const auto& C : Cases) {
        TParaList List(nullptr, 8192, false);
        Fill(List, {"abcdef", "gh"});
        List.DeleteChars(nullptr, 1, C.Pos, C.Count);
        EXPECT_EQ(ParaTexts(List)[0], C.Expected) << C.Pos << "," << C.Count;
        EXPECT_EQ(List.ByteCount, std::int32_t(C.Expected.size()) + 4);
        // Nothing deleted: no empty undo step and the text is not marked modified.
        EXPECT_EQ(List.Modified, C.Changed);
        EXPECT_EQ(List.UndoBuffer->UndoCount(), C.Changed ? 1 : 0);
        if (C.Changed) {
            EXPECT_EQ(RecordData(*List.UndoBuffer, 1),
                      std::string("abcdef").substr(C.Pos - 1, 6 - C.Expected.size()));
        }
        EXPECT_TRUE(ListIsConsistent(List));
    }
}

TEST(ParaList, ReplaceChars) {
    struct Case {
        const char* New;
        std::string Expected;
        std::int32_t ByteDelta;
        TRecordingView::TCall Notice;
    } Cases[] = {
        {"x", "axef", -2, {"deleted", 1, 3, 2}},
        {"wxyz", "awxyzef", 1, {"inserted", 1, 5, 1}},
        {"XYZ", "aXYZef", 0, {"inserted", 1, 2, 0}},
        {"", "aef", -3, {"deleted", 1, 2, 3}},
    };
    for (const auto& C : Cases) {
        TRecordingView View;
        TParaList List(&View, 8192, false);
        Fill(List, {"abcdef"});
        const auto NewLen = static_cast<std::uint16_t>(std::strlen(C.New));
        EXPECT_EQ(List.ReplaceChars(&View, 1, 2, 3, C.New, NewLen), 0);
        EXPECT_EQ(ParaTexts(List)[0], C.Expected);
        EXPECT_EQ(List.ByteCount, 6 + C.ByteDelta);
        ASSERT_EQ(View.Calls.size(), 1u) << C.New;
        EXPECT_EQ(View.Calls[0], C.Notice) << C.New;
        ASSERT_EQ(List.UndoBuffer->UndoCount(), 1);
        const std::uint8_t* R = List.UndoBuffer->RecordAt(1);
        EXPECT_EQ(TUndoNode::GetKind(R), ukCharsReplaced);
        EXPECT_EQ(RecordData(*List.UndoBuffer, 1), std::string("bcd") + '\0' + C.New + '\0');
        EXPECT_TRUE(ListIsConsistent(List));
    }
}

TEST(ParaList, CharacterOperationsTellTheViewAndSetTheChangedLines) {
    TRecordingView View;
    TParaList List(&View, 8192, true);
    List.SetWrapColumn(10);
    Fill(List, {"first", "The quick brown fox jumps over the lazy dog", "last"});
    // Paragraph 2 starts at display line 2 and has 5 lines.
    ASSERT_EQ(List.LineCount, 7);
    View.Calls.clear();
    EXPECT_EQ(List.InsertChars(&View, 2, 1, "X", 1), 0);
    EXPECT_EQ(View.Calls.back(), (TRecordingView::TCall{"inserted", 2, 1, 1}));
    EXPECT_EQ(List.FirstChangedLine, 2);
    List.DeleteChars(&View, 2, 1, 1);
    EXPECT_EQ(View.Calls.back(), (TRecordingView::TCall{"deleted", 2, 1, 1}));
    // An overwrite inside the last line of paragraph 2 changes display line 6 only.
    EXPECT_EQ(List.ReplaceChars(&View, 2, 41, 1, "D", 1), 0);
    EXPECT_EQ(List.FirstChangedLine, 6);
    EXPECT_EQ(List.LastChangedLine, 6);
    // A change of the paragraph's line count runs the range to the end of the text.
    EXPECT_EQ(List.InsertChars(&View, 2, 44, " and more words", 15), 0);
    EXPECT_EQ(List.LastChangedLine, 2147483647);
    EXPECT_TRUE(ListIsConsistent(List));
}

#if defined(VANTEL_ENABLE_ASSERTS)
// A broken precondition stops a checking build at the call that broke it, naming the condition.
TEST(ParaListDeathTest, BrokenPreconditionsStopACheckingBuild) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TParaList List(nullptr, 8192, false);
    EXPECT_DEATH(static_cast<void>(List.InsertChars(nullptr, 2, 1, "x", 1)),
                 "precondition failed: Para >= 1 && Para <= ParaCount");
    EXPECT_DEATH(List.DeleteChars(nullptr, 0, 1, 1), "precondition failed");
    EXPECT_DEATH(static_cast<void>(List.DeleteRange(nullptr, 1, 1, 3, 1)), "precondition failed");
    std::uint16_t LineStart = 0;
    EXPECT_DEATH(static_cast<void>(List.LineToPara(2, LineStart)), "precondition failed");
    TUndoEntry Entry;
    EXPECT_DEATH(List.UndoBuffer->PopUndo(Entry), "FUndoCount > 0");
}
#endif

TEST(ParaList, Limits) {
    { // ParaLimit 5 with 5 paragraphs: refused while the last holds text...
        TParaList List(nullptr, 8192, false);
        Fill(List, {"a", "b", "c", "d", "e"});
        List.SetParaLimit(5);
        EXPECT_EQ(List.CheckLimits(0, 1, 2), 265);
        // ...and allowed once more when it is empty.
        List.DeleteChars(nullptr, 5, 1, 1);
        EXPECT_EQ(List.CheckLimits(0, 1, 2), 0);
        EXPECT_EQ(List.CheckLimits(0, 2, 4), 265);
    }
    { // ByteLimit 100 with ByteCount 98.
        TParaList List(nullptr, 8192, false);
        Fill(List, {std::string(98, 'a')});
        List.SetByteLimit(100);
        const Texts Before = ParaTexts(List);
        EXPECT_EQ(List.InsertChars(nullptr, 1, 1, "xyz", 3), 267);
        EXPECT_EQ(ParaTexts(List), Before);
        EXPECT_EQ(List.ByteCount, 98);
        EXPECT_FALSE(List.Modified);
        EXPECT_EQ(List.UndoBuffer->UndoCount(), 0);
        EXPECT_EQ(List.InsertChars(nullptr, 1, 1, "xy", 2), 0);
        EXPECT_EQ(List.ByteCount, 100);
    }
    { // ParaLengthLimit 10: 4 more characters into a paragraph of 7.
        TParaList List(nullptr, 8192, false);
        Fill(List, {"1234567"});
        List.SetParaLengthLimit(10);
        EXPECT_EQ(List.InsertChars(nullptr, 1, 1, "abcd", 4), 268);
        EXPECT_EQ(List.InsertChars(nullptr, 1, 1, "abc", 3), 0);
    }
    { // Sums near the 32-bit limit must not wrap round and pass.
        TParaList List(nullptr, 8192, false);
        List.ByteCount = 2147483647 - 1;
        EXPECT_EQ(List.CheckLimits(1, 0, 3), 267);
        List.ByteCount = 0;
    }
}

TEST(ParaList, NoParagraphPassesWhatAnOffsetCanHold) {
    // The store's own limit is not checked by ReplaceChars; the node still refuses to grow past
    // 32767 characters instead of wrapping its 16-bit length round.
    TParaList List(nullptr, 8192, false);
    const std::string Big(32760, 'a');
    Fill(List, {Big});
    EXPECT_EQ(List.ReplaceChars(nullptr, 1, 1, 1, "0123456789", 10), 268);
    EXPECT_EQ(List.GetParaLength(1), 32760);
    EXPECT_EQ(List.ReplaceChars(nullptr, 1, 1, 1, "01234567", 8), 0);
    EXPECT_EQ(List.GetParaLength(1), 32767);
    // Padding far beyond the end is refused the same way.
    TParaList Other(nullptr, 8192, false);
    EXPECT_EQ(Other.InsertChars(nullptr, 1, 32767, "xy", 2), 268);
    EXPECT_EQ(Other.InsertChars(nullptr, 1, 32767, "x", 1), 0);
    EXPECT_EQ(Other.GetParaLength(1), 32767);
    EXPECT_TRUE(ListIsConsistent(Other));
}

TEST(ParaList, LookupByNumberKeepsTheCacheTrue) {
    TParaList List(nullptr, 8192, true);
    List.SetWrapColumn(4);
    Texts Paras;
    for (int I = 0; I < 40; ++I)
        Paras.push_back(std::string(I % 7 * 3, static_cast<char>('a' + I % 26)));
    Fill(List, Paras);
    for (std::int32_t Para :
         {1, List.ParaCount, List.ParaCount - 1, List.ParaCount / 2, 7, 8, 6, 30, 2, 39, 1}) {
        TParaNode* Node = List.GetParaNode(Para);
        ASSERT_NE(Node, nullptr);
        EXPECT_EQ(std::string(Node->GetText(), Node->TextLen), Paras[Para - 1]);
        EXPECT_EQ(List.CurNode, Node);
        EXPECT_EQ(List.CurPara, Para);
        EXPECT_EQ(List.CurLineInPara, 1);
        EXPECT_TRUE(ListIsConsistent(List)) << Para;
    }
    // A lookup outside the range leaves the cache where it was.
    const TParaNode* Before = List.CurNode;
    EXPECT_EQ(List.GetParaNode(41), nullptr);
    EXPECT_EQ(List.GetParaNode(-1), nullptr);
    EXPECT_EQ(List.CurNode, Before);
}

// Many paragraphs, so that chunks fill, split, empty and merge and the index over them is used:
// inserts and deletions at random places, with word wrap, against a plain list of strings;
// lookups by paragraph and by line from everywhere to everywhere.
TEST(ParaList, ChunksSplitAndMerge) {
    TParaList List(nullptr, 4096, true);
    List.SetWrapColumn(5);
    std::mt19937 Rng(99);
    auto Text = [&] { return std::string(Rng() % 14, char('a' + Rng() % 26)) + " x"; };
    Texts Model;
    for (int I = 0; I < 16000; ++I)
        Model.push_back(Text());
    Model.push_back("");
    Fill(List, Model);
    ASSERT_TRUE(ListIsConsistent(List));
    for (int Step = 0; Step < 6000; ++Step) {
        const auto Para = static_cast<std::int32_t>(1 + Rng() % Model.size());
        const auto Op = static_cast<unsigned>(Rng() % (Step < 3000 ? 3 : 5)); // grow, shrink
        if (Op == 0) {
            const std::string S = Text();
            ASSERT_EQ(List.InsertParaBefore(nullptr, Para, S.data(), std::uint16_t(S.size())), 0);
            Model.insert(Model.begin() + (Para - 1), S);
        } else if (Op == 1) {
            ASSERT_EQ(List.InsertChars(nullptr, Para, 1, "yy yy", 5), 0);
            Model[std::size_t(Para - 1)].insert(0, "yy yy");
        } else if (Model.size() > 1) {
            List.DeletePara(nullptr, Para);
            Model.erase(Model.begin() + (Para - 1));
        }
        if (Step % 500 == 0) {
            ASSERT_TRUE(ListIsConsistent(List)) << Step;
            ASSERT_EQ(ParaTexts(List), Model) << Step;
        }
    }
    ASSERT_TRUE(ListIsConsistent(List));
    ASSERT_EQ(ParaTexts(List), Model);
    // Every display line names its paragraph, and every paragraph its first line.
    std::vector<std::int32_t> FirstLine{0};
    List.ForEachPara(
        [&](const TParaNode& N) { FirstLine.push_back(FirstLine.back() + N.LineCount); });
    for (int K = 0; K < 3000; ++K) {
        const auto Para = static_cast<std::int32_t>(1 + Rng() % Model.size());
        std::int16_t Col;
        ASSERT_EQ(List.ParaToLine(Para, 1, Col), FirstLine[std::size_t(Para - 1)] + 1) << Para;
        const auto Line = static_cast<std::int32_t>(1 + Rng() % std::uint32_t(List.LineCount));
        std::uint16_t Start;
        const std::int32_t P = List.LineToPara(Line, Start);
        ASSERT_GT(Line, FirstLine[std::size_t(P - 1)]);
        ASSERT_LE(Line, FirstLine[std::size_t(P)]);
        if (K % 100 == 0) {
            ASSERT_TRUE(ListIsConsistent(List)) << K;
        }
    }
}

// Views keep anchors in the text while it changes under them: whenever the list brings one up
// to date, the cache it gives is the true place (paragraph, chunk, line), and the lookups from it
// give what lookups from anywhere give. Chunks split and merge on the way (ChunkSize 1024).
TEST(ParaList, AnchorsFollowTheChanges) {
    TParaList List(nullptr, 4096, true);
    List.SetWrapColumn(6);
    std::mt19937 Rng(5);
    auto Text = [&] { return std::string(Rng() % 16, char('a' + Rng() % 26)) + " x"; };
    Texts Model;
    for (int I = 0; I < 3000; ++I)
        Model.push_back(Text());
    Model.push_back("");
    Fill(List, Model);
    std::vector<TParaAnchor> Anchors(4);
    int Kept = 0, Dropped = 0;
    for (int Step = 0; Step < 4000; ++Step) {
        // Half of the changes at or next to an anchor's paragraph.
        const TParaAnchor& Aim = Anchors[Rng() % Anchors.size()];
        auto Para = static_cast<std::int32_t>(1 + Rng() % Model.size());
        if (Rng() % 2)
            Para = std::clamp<std::int32_t>(Aim.ChunkPara + std::int32_t(Aim.Slot) +
                                                std::int32_t(Rng() % 3) - 1,
                                            1, std::int32_t(Model.size()));
        auto& P = Model[std::size_t(Para - 1)];
        switch (Step < 2000 ? Rng() % 4 : 1 + Rng() % 6) { // more paragraphs, then fewer
        case 0: {
            const std::string S = Text();
            ASSERT_EQ(List.InsertParaBefore(nullptr, Para, S.data(), std::uint16_t(S.size())), 0);
            Model.insert(Model.begin() + (Para - 1), S);
            break;
        }
        case 1: // wraps anew, mostly into more lines
            ASSERT_EQ(List.InsertChars(nullptr, Para, 1, "yy yy", 5), 0);
            P.insert(0, "yy yy");
            break;
        case 2:
            if (!P.empty()) {
                const auto N = std::uint16_t(1 + Rng() % P.size());
                List.DeleteChars(nullptr, Para, 1, N);
                P.erase(0, N);
            }
            break;
        case 3: // a step of the cache alone
            List.GetParaNode(Para);
            break;
        case 4: // the next paragraph joined to this one
            if (Para < std::int32_t(Model.size())) {
                ASSERT_EQ(List.JoinParas(nullptr, Para, std::int16_t(P.size() + 1)), 0);
                P += Model[std::size_t(Para)];
                Model.erase(Model.begin() + Para);
            }
            break;
        default:
            if (Model.size() > 1) {
                List.DeletePara(nullptr, Para);
                Model.erase(Model.begin() + (Para - 1));
            }
            break;
        }
        std::vector<std::int32_t> First{1}; // First[P - 1]: the first line of paragraph P
        List.ForEachPara([&](const TParaNode& N) { First.push_back(First.back() + N.LineCount); });
        TParaAnchor& A = Anchors[Rng() % Anchors.size()];
        const TParaAnchor Before = A;
        const bool Current = List.CatchUp(A);
        A = Before; // the scope brings it up to date itself
        (Current ? Kept : Dropped) += 1;
        const std::int32_t OldPara = List.CurPara, OldLine = List.CurLine;
        {
            TParaList::TAnchorScope Scope(List, A);
            ASSERT_TRUE(ListIsConsistent(List)) << Step;
            if (Current) {
                ASSERT_EQ(List.CurPara, A.ChunkPara + std::int32_t(A.Slot)) << Step;
                ASSERT_EQ(List.CurLine - List.CurLineInPara + 1,
                          First[std::size_t(List.CurPara - 1)])
                    << Step;
            }
            // Near the anchor and anywhere.
            const std::int32_t Near = std::clamp<std::int32_t>(
                List.CurPara + std::int32_t(Rng() % 41) - 20, 1, List.ParaCount);
            const auto Far = static_cast<std::int32_t>(1 + Rng() % Model.size());
            for (const std::int32_t Q : {Near, Far}) {
                std::int16_t Col;
                ASSERT_EQ(List.ParaToLine(Q, 1, Col), First[std::size_t(Q - 1)]) << Step;
                const std::int32_t Line = First[std::size_t(Q - 1)] + std::int32_t(Rng() % 2);
                std::uint16_t Start;
                const std::int32_t R = List.LineToPara(std::min(Line, List.LineCount), Start);
                ASSERT_TRUE(R == Q || (R == Q + 1 && Line == First[std::size_t(Q)])) << Step;
            }
        }
        // The cache is back where it was, and right.
        ASSERT_EQ(List.CurPara, OldPara) << Step;
        ASSERT_EQ(List.CurLine, OldLine) << Step;
        ASSERT_TRUE(ListIsConsistent(List)) << Step;
        if (Step % 50 == 0) {
            ASSERT_EQ(ParaTexts(List), Model) << Step;
        }
    }
    ASSERT_EQ(ParaTexts(List), Model);
    // Nearly every anchor was brought up to date; the others had their paragraph deleted or
    // met too many changes.
    EXPECT_GT(Kept, 10 * Dropped);
}

// Chunks that split, merge with their neighbour or go: the anchors after them follow.
TEST(ParaList, AnchorsFollowChunksThatSplitMergeAndGo) {
    TParaList List(nullptr, 4096, true);
    List.SetWrapColumn(6);
    Fill(List, Texts(1500, "aa bb cc")); // chunks of 1024 and 477 paragraphs
    TParaAnchor Far;
    const auto Place = [&](TParaAnchor& A, std::int32_t Para) {
        TParaList::TAnchorScope Scope(List, A);
        List.GetParaNode(Para);
    };
    const auto Check = [&](TParaAnchor A, std::int32_t Para) { // a copy: the check moves it
        ASSERT_TRUE(List.CatchUp(A));
        EXPECT_EQ(A.ChunkPara + std::int32_t(A.Slot), Para);
        TParaList::TAnchorScope Scope(List, A);
        ASSERT_TRUE(ListIsConsistent(List));
    };
    Place(Far, 1300);
    // Before the last paragraph of the full first chunk: that paragraph splits off alone.
    ASSERT_EQ(List.InsertParaBefore(nullptr, 1024, "new", 3), 0);
    Check(Far, 1301);
    // That chunk of one goes with its paragraph.
    List.DeletePara(nullptr, 1025);
    Check(Far, 1300);
    // The first chunk shrinks until it is merged with the next one (at 35 paragraphs).
    for (int I = 0; I < 1000; ++I) {
        List.DeletePara(nullptr, 1);
        Check(Far, 1299 - I);
        ASSERT_TRUE(List.CatchUp(Far));
    }
}

// A load appends before the last paragraph, one at a time, in batches, or (in the background)
// by splicing in another list: anchors on the paragraphs before it keep their places through
// all of it, chunk splits included; one on the last paragraph is dropped by a splice.
TEST(ParaList, AnchorsSurviveAppendsAndSplices) {
    for (const int Own : {1, 1000, 3000}) {
        SCOPED_TRACE(Own);
        TParaList List(nullptr, 4096, true);
        List.SetWrapColumn(6);
        Texts Model(std::size_t(Own - 1), "aa bb cc dd");
        Model.push_back("");
        Fill(List, Model);
        TParaAnchor AtEnd, Middle, Start;
        const auto Take = [&](TParaAnchor& A, std::int32_t Para) {
            TParaList::TAnchorScope Scope(List, A);
            List.GetParaNode(Para);
        };
        Take(AtEnd, List.ParaCount);
        Take(Middle, std::max(1, List.ParaCount / 2));
        Take(Start, 1);
        const auto Check = [&](TParaAnchor A) { // a copy: the lookups below move it
            TParaList::TAnchorScope Scope(List, A);
            ASSERT_TRUE(ListIsConsistent(List));
            std::int16_t Col;
            EXPECT_EQ(List.ParaToLine(List.ParaCount, 1, Col), List.LineCount);
        };
        // One at a time and in a batch: several chunks fill and split at the end.
        const std::vector<std::string> More(700, "ee ff gg");
        std::vector<TParaText> Batch;
        for (const std::string& S : More) {
            ASSERT_EQ(List.AppendPara(S.data(), std::uint16_t(S.size()), false), 0);
            Batch.push_back({S.data(), std::uint16_t(S.size())});
        }
        for (int I = 0; I < 3; ++I) {
            std::uint16_t Code = 0;
            ASSERT_EQ(List.AppendParas(Batch.data(), Batch.size(), false, Code), Batch.size());
            // The anchors are used between batches, as a view paints while a text loads.
            EXPECT_EQ(List.CatchUp(Middle), Own > 2);
            EXPECT_EQ(List.CatchUp(Start), Own > 1);
        }
        Check(Middle);
        Check(Start);
        TParaList Source(nullptr, 4096, true);
        Source.SetWrapColumn(6);
        Fill(Source, Texts(1500, "hh ii"));
        List.SetLoading(true);
        List.SpliceBeforeLast(Source);
        List.AdoptPool(Source);
        List.SetLoading(false);
        EXPECT_FALSE(List.CatchUp(AtEnd));
        EXPECT_EQ(List.CatchUp(Middle), Own > 2);
        EXPECT_EQ(List.CatchUp(Start), Own > 1);
        for (const TParaAnchor& A : {AtEnd, Middle, Start})
            Check(A);
    }
}

TEST(ParaList, OutOfMemory) {
    TParaList List(nullptr, 8192, false);
    EXPECT_EQ(List.AppendPara("abcdefgh", 8, false),
              0); // a block of 8 characters: the next one needs a new one
    {
        TNoMemory NoMemory;
        EXPECT_EQ(List.InsertChars(nullptr, 1, 9, "i", 1), 263);
        EXPECT_EQ(List.ReplaceChars(nullptr, 1, 1, 1, "xy", 2), 263);
        try {
            static_cast<void>(List.AppendPara("new", 3, false));
            ADD_FAILURE() << "no EOutOfMemory";
        } catch (const EOutOfMemory& E) {
            EXPECT_STREQ(E.what(), "insufficient memory for requested operation");
        }
    }
    EXPECT_EQ(ParaTexts(List), (Texts{"abcdefgh", ""}));
    EXPECT_EQ(List.ByteCount, 10);
    EXPECT_FALSE(List.Modified);
    EXPECT_EQ(List.UndoBuffer->UndoCount(), 0);
    EXPECT_TRUE(ListIsConsistent(List));
    EXPECT_EQ(List.InsertChars(nullptr, 1, 9, "i", 1), 0);
    // A node whose line table cannot be had is not left half made.
    TParaList Wrapped(nullptr, 8192, true);
    Wrapped.SetWrapColumn(3);
    const std::size_t Live = TBlockPool::AllLiveBlocks();
    {
        TNoMemory NoMemory(1); // the node, but not the room for its table
        EXPECT_THROW(static_cast<void>(Wrapped.AppendPara("new one", 7, false)), EOutOfMemory);
    }
    EXPECT_EQ(TBlockPool::AllLiveBlocks(), Live);
    EXPECT_TRUE(ListIsConsistent(Wrapped));
}

TEST(ParaList, DestroyingTheListReleasesEveryBlock) {
    const std::size_t Live = TBlockPool::AllLiveBlocks();
    {
        TParaList List(nullptr, 8192, true);
        List.SetWrapColumn(5);
        Fill(List, {"some text to wrap here", "", "more", std::string(3000, 'x')});
        EXPECT_EQ(List.InsertChars(nullptr, 2, 1, "typed", 5), 0);
        List.SetWordWrap(false);
    }
    EXPECT_EQ(TBlockPool::AllLiveBlocks(), Live);
}

// A load in the background: a second list with a pool of its own is filled and handed over in
// pieces of every size (none, within one chunk, across many), while the receiving list is read
// between them; its pool is then adopted, the second list goes, and the text is edited and
// re-wrapped, growing and moving nodes that live in the adopted pool.
TEST(ParaList, SplicedParagraphsAndTheirPoolBecomeTheList) {
    const std::size_t Live = TBlockPool::AllLiveBlocks();
    {
        TParaList Doc(nullptr, 65536, true);
        Doc.SetWrapColumn(6);
        Doc.SetLoading(true);
        std::mt19937 Rng(7);
        auto Text = [&] { return std::string(Rng() % 20, char('a' + Rng() % 26)) + " z"; };
        Texts Model;
        {
            TParaList Filler(nullptr, 0, true);
            Filler.SetWrapColumn(6);
            for (const int Piece : {0, 1, 5, 1023, 1024, 1025, 3000, 1, 0, 2047, 40}) {
                for (int I = 0; I < Piece; ++I) {
                    const std::string S = Text();
                    ASSERT_EQ(Filler.AppendPara(S.data(), std::uint16_t(S.size()), false), 0);
                    Model.push_back(S);
                }
                const std::int32_t Lines = Filler.LineCount - 1;
                const std::int32_t OldLines = Doc.LineCount;
                Doc.SpliceBeforeLast(Filler);
                Model.push_back("");
                ASSERT_TRUE(ListIsConsistent(Doc)) << Piece;
                ASSERT_TRUE(ListIsConsistent(Filler)) << Piece;
                ASSERT_EQ(ParaTexts(Doc), Model) << Piece;
                ASSERT_EQ(Doc.LineCount, OldLines + Lines);
                ASSERT_EQ(Filler.ParaCount, 1);
                Model.pop_back();
                // Lookups from the far end while the loading list waits for more.
                std::int16_t Col;
                std::uint16_t Start;
                ASSERT_EQ(Doc.LineToPara(Doc.LineCount, Start), Doc.ParaCount);
                ASSERT_EQ(Doc.ParaToLine(1, 1, Col), 1);
            }
            // A change of the layout meanwhile waits for the end of the load.
            Doc.SetWrapColumn(9);
            ASSERT_TRUE(ListIsConsistent(Doc));
            Doc.AdoptPool(Filler);
        }
        Doc.SetLoading(false);
        Model.push_back("");
        ASSERT_TRUE(ListIsConsistent(Doc));
        ASSERT_EQ(ParaTexts(Doc), Model);
        {
            TParaList Same(nullptr, 0, true);
            Same.SetWrapColumn(9);
            Fill(Same, Model);
            ASSERT_EQ(Doc.LineCount, Same.LineCount);
        }
        for (int Step = 0; Step < 2000; ++Step) {
            const auto Para = static_cast<std::int32_t>(1 + Rng() % Model.size());
            if (Step % 3 == 0 && Model.size() > 1) {
                Doc.DeletePara(nullptr, Para);
                Model.erase(Model.begin() + (Para - 1));
            } else {
                ASSERT_EQ(Doc.InsertChars(nullptr, Para, 1, "grow it ", 8), 0);
                Model[std::size_t(Para - 1)].insert(0, "grow it ");
            }
        }
        Doc.SetWordWrap(false);
        ASSERT_TRUE(ListIsConsistent(Doc));
        ASSERT_EQ(ParaTexts(Doc), Model);
    }
    EXPECT_EQ(TBlockPool::AllLiveBlocks(), Live);
}
