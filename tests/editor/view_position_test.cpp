// The view position's adjustment to changes of the text, without an editor or a host: a store
// makes real changes, a recording view collects the change records it sends, and the position
// is adjusted by each record in turn.

#include "editor/view_position.h"
#include "store/para_list.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace vantel {
namespace {

class TRecordingView : public TParaView {
public:
    std::vector<TRingChange> Changes;

    void ViewsCharsInserted(std::int32_t Para, std::int16_t Pos, std::int16_t Count) override {
        Changes.push_back({TRingChange::rkCharsInserted, Para, Pos, Count});
    }
    void ViewsCharsDeleted(std::int32_t Para, std::int16_t Pos, std::int16_t Count) override {
        Changes.push_back({TRingChange::rkCharsDeleted, Para, Pos, Count});
    }
    void ViewsParaSplit(std::int32_t Para, std::int16_t Pos, std::int16_t Indent) override {
        Changes.push_back({TRingChange::rkParaSplit, Para, Pos, Indent});
    }
    void ViewsParaDeleted(std::int32_t Para) override {
        Changes.push_back({TRingChange::rkParaDeleted, Para, 0, 0});
    }
    void ViewsParasJoined(std::int32_t Para, std::int16_t Pos) override {
        Changes.push_back({TRingChange::rkParasJoined, Para, Pos, 0});
    }
    void ViewsRecalcPositions() override {}
};

class ViewPositionTest : public ::testing::Test {
protected:
    void Load(const std::vector<std::string>& Paras, bool WordWrap = false,
              std::int16_t WrapColumn = 80) {
        List = std::make_unique<TParaList>(nullptr, 4096, false);
        std::string S;
        for (std::size_t I = 0; I < Paras.size(); ++I)
            S += (I ? "\n" : "") + Paras[I];
        std::int32_t Para = 1;
        std::int16_t Pos = 1;
        ASSERT_EQ(List->InsertText(nullptr, Para, Pos, S.c_str()), 0);
        List->SetWrapColumn(WrapColumn);
        List->SetWordWrap(WordWrap);
    }

    // A position with its caret at (Para, Pos), an empty block there and the top at TopPara's
    // first line; lines and columns from the list.
    TViewPosition At(std::int32_t Para, std::int16_t Pos, std::int32_t TopPara = 1) {
        TViewPosition V;
        V.TopPara = TopPara;
        std::int16_t Col = 0;
        V.TopLine = List->ParaToLine(TopPara, 1, Col);
        V.CaretPara = Para;
        V.CaretLine = List->ParaToLine(Para, Pos, V.CaretCol);
        V.CaretLineStart = static_cast<std::int16_t>(Pos - V.CaretCol);
        V.HB = V.HE = V.ActiveEnd = TParaPos{Para, Pos};
        V.HBLine = V.HELine = V.CaretLine;
        V.HBCol = V.HECol = V.CaretCol;
        return V;
    }

    static void SetBlock(TViewPosition& V, TParaPos B, std::int32_t BLine, std::int16_t BCol,
                         TParaPos E, std::int32_t ELine, std::int16_t ECol) {
        V.HB = B;
        V.HBLine = BLine;
        V.HBCol = BCol;
        V.HE = V.ActiveEnd = E;
        V.HELine = ELine;
        V.HECol = ECol;
    }

    // Sends every change the store reported since the last call through the position.
    TViewPosition Follow(TViewPosition V, TAdjustFlags Flags = {}) {
        for (const TRingChange& C : Recorder.Changes)
            V = AdjustForChange(V, C, *List, Flags);
        Recorder.Changes.clear();
        return V;
    }

    TRecordingView Recorder;
    std::unique_ptr<TParaList> List;
};

// Every change kind, seen from a caret and a block after the change, before it and inside it.
TEST_F(ViewPositionTest, CaretAndBlockStayOnTheirText) {
    struct TCase {
        const char* Name;
        std::function<void(TParaList&, TParaView*)> Change;
        TParaPos Caret;
        TParaPos Expected;
    };
    const std::vector<TCase> Cases = {
        {"insert before the caret",
         [](TParaList& L, TParaView* V) { (void)L.InsertChars(V, 2, 2, "xyz", 3); },
         {2, 4},
         {2, 7}},
        {"insert after the caret",
         [](TParaList& L, TParaView* V) { (void)L.InsertChars(V, 2, 5, "xyz", 3); },
         {2, 4},
         {2, 4}},
        {"delete around the caret",
         [](TParaList& L, TParaView* V) { L.DeleteChars(V, 2, 2, 4); },
         {2, 4},
         {2, 2}},
        {"split before the caret",
         [](TParaList& L, TParaView* V) {
             std::int16_t Indent = 0;
             (void)L.SplitPara(V, 2, 3, 0, Indent, true);
         },
         {2, 5},
         {3, 3}},
        {"paragraph before the caret deleted",
         [](TParaList& L, TParaView* V) { L.DeletePara(V, 1); },
         {3, 2},
         {2, 2}},
        {"caret's paragraph joined to the one before",
         [](TParaList& L, TParaView* V) { (void)L.JoinParas(V, 1, 4); },
         {2, 3},
         {1, 6}},
        {"last paragraph deleted under the caret",
         [](TParaList& L, TParaView* V) { L.DeletePara(V, 3); },
         {3, 2},
         {2, 7}},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        Load({"one", "second", "third"});
        TViewPosition V = At(C.Caret.Para, C.Caret.Pos);
        C.Change(*List, &Recorder);
        V = Follow(V);
        EXPECT_EQ(V.CaretPara, C.Expected.Para);
        EXPECT_EQ(V.CaretPos(), C.Expected.Pos);
        // Without word wrap a line is its paragraph.
        EXPECT_EQ(V.CaretLine, C.Expected.Para);
        EXPECT_EQ(V.HB, C.Expected);
        EXPECT_EQ(V.HE, C.Expected);
        EXPECT_EQ(V.HBLine, C.Expected.Para);
        EXPECT_EQ(V.HECol, C.Expected.Pos);
    }
}

TEST_F(ViewPositionTest, BlockFollowsItsTextAndCollapsesWithItsParagraph) {
    Load({"alpha", "beta gamma", "delta"});
    TViewPosition V = At(2, 1);
    SetBlock(V, {2, 6}, 2, 6, {2, 11}, 2, 11); // "gamma"
    (void)List->InsertChars(&Recorder, 2, 1, ">> ", 3);
    V = Follow(V);
    EXPECT_EQ(V.HB, (TParaPos{2, 9}));
    EXPECT_EQ(V.HE, (TParaPos{2, 14}));
    EXPECT_EQ(V.ActiveEnd, V.HE);
    EXPECT_EQ(V.HECol, 14);
    EXPECT_EQ(V.CaretPos(), 4) << "a caret at the insertion point goes after the new text";

    List->DeletePara(&Recorder, 2);
    V = Follow(V);
    EXPECT_FALSE(V.HasBlock());
    EXPECT_EQ(V.HB, (TParaPos{V.CaretPara, V.CaretPos()}));
    EXPECT_EQ(V.HBLine, V.CaretLine);
}

TEST_F(ViewPositionTest, TopKeepsShowingTheSameText) {
    Load({"a", "b", "c", "d", "e"});
    TViewPosition V = At(5, 1, 3);
    std::int16_t Indent = 0;
    (void)List->SplitPara(&Recorder, 1, 1, 0, Indent, true);
    V = Follow(V);
    EXPECT_EQ(V.TopPara, 4);
    EXPECT_EQ(V.TopLine, 4);
    EXPECT_EQ(V.CaretPara, 6);

    List->DeletePara(&Recorder, 2);
    V = Follow(V);
    EXPECT_EQ(V.TopPara, 3);
    EXPECT_EQ(V.TopLine, 3);
}

// Enter at the start of the top line: the view that pressed it keeps the line at the top (its
// caret goes down into the new paragraph), any other view keeps showing the same text.
TEST_F(ViewPositionTest, SplitAtTheTopLineStartDependsOnTheOriginator) {
    for (const bool Originator : {true, false}) {
        SCOPED_TRACE(Originator ? "originator" : "other view");
        Load({"a", "b", "c"});
        TViewPosition V = At(2, 1, 2);
        std::int16_t Indent = 0;
        (void)List->SplitPara(&Recorder, 2, 1, 0, Indent, true);
        V = Follow(V, {.Originator = Originator});
        EXPECT_EQ(V.TopLine, Originator ? 2 : 3);
        // The caret and the block follow their text in both.
        EXPECT_EQ(V.CaretPara, 3);
        EXPECT_EQ(V.HB.Para, 3);
    }
}

TEST_F(ViewPositionTest, DeferredLinesAdjustOnlyParagraphPositions) {
    Load({"one", "two", "three"});
    TViewPosition V = At(3, 4);
    (void)List->InsertChars(&Recorder, 3, 1, "xx", 2);
    V = Follow(V, {.LinesDeferred = true});
    EXPECT_EQ(V.CaretPara, 3);
    EXPECT_EQ(V.CaretLineStart, 0);
    EXPECT_EQ(V.CaretCol, 6);
    EXPECT_EQ(V.HB, (TParaPos{3, 6}));
}

// With word wrap a change re-wraps the caret's paragraph: line, column and line start are taken
// from the new wrapping, and the caret's paragraph position stays its own.
TEST_F(ViewPositionTest, WordWrapTakesLinesFromTheNewWrapping) {
    Load({"aaaa bbbb cccc dddd", "tail"}, true, 10);
    ASSERT_EQ(List->LineCount, 3);
    TViewPosition V = At(1, 16); // in "dddd", on the second line
    ASSERT_EQ(V.CaretLine, 2);
    (void)List->InsertChars(&Recorder, 1, 1, "zzzzzz ", 7);
    V = Follow(V);
    EXPECT_EQ(V.CaretPara, 1);
    EXPECT_EQ(V.CaretPos(), 23);
    std::int16_t Col = 0;
    EXPECT_EQ(V.CaretLine, List->ParaToLine(1, 23, Col));
    EXPECT_EQ(V.CaretCol, Col);
    EXPECT_EQ(V.HBLine, V.CaretLine);
    EXPECT_EQ(V.TopLine, 1);
    EXPECT_EQ(V.TopLineStart, 0);
}

} // namespace
} // namespace vantel

namespace vantel {
namespace {

// Random edits of a word-wrapped text seen by a few views: after every change each view's line
// numbers agree with its paragraph positions under the new wrapping, its block stays ordered
// and in the text, and an insertion leaves its caret on the character it was on.
TEST_F(ViewPositionTest, RandomChangesKeepEveryViewConsistent) {
    std::mt19937 Rng(20261224);
    const auto Pick = [&](int Lo, int Hi) { return std::uniform_int_distribution(Lo, Hi)(Rng); };
    Load({"alpha beta gamma", "delta", "epsilon zeta eta theta", ""}, true, 10);

    const auto ParaLen = [&](std::int32_t P) { return static_cast<int>(List->GetParaLength(P)); };
    const auto RandomPos = [&] {
        const std::int32_t P = Pick(1, List->ParaCount);
        return TParaPos{P, static_cast<std::int16_t>(Pick(1, ParaLen(P) + 1))};
    };
    const auto LineOf = [&](TParaPos P, std::int16_t& Col) {
        return List->ParaToLine(P.Para, P.Pos, Col);
    };
    const auto Place = [&](TParaPos Caret, TParaPos A, TParaPos B) {
        TViewPosition V = At(Caret.Para, Caret.Pos);
        if (B < A)
            std::swap(A, B);
        V.HB = A;
        V.HE = V.ActiveEnd = B;
        V.HBLine = LineOf(A, V.HBCol);
        V.HELine = LineOf(B, V.HECol);
        std::uint16_t Start = 0;
        V.TopLine = Pick(1, List->LineCount);
        V.TopPara = List->LineToPara(V.TopLine, Start);
        V.TopLineStart = static_cast<std::int16_t>(Start);
        return V;
    };
    std::vector<TViewPosition> Views;
    for (int I = 0; I < 3; ++I)
        Views.push_back(Place(RandomPos(), RandomPos(), RandomPos()));

    for (int Step = 0; Step < 3000; ++Step) {
        SCOPED_TRACE(Step);
        std::vector<char> Before;
        for (const TViewPosition& V : Views) {
            const std::int16_t P = V.CaretPos();
            Before.push_back(P <= ParaLen(V.CaretPara)
                                 ? List->GetParaNode(V.CaretPara)->GetText()[P - 1]
                                 : '\n');
        }
        const TParaPos Where = RandomPos();
        bool Insertion = false;
        // Insertions outweigh the rest, so that the text grows into lines that wrap.
        const int Draw = Pick(0, 9);
        switch (Draw <= 4 ? 0 : Draw <= 6 ? 1 : Draw - 5) {
        case 0: {
            static const char* const Words[] = {"x", "yy ", " zzz", "wwww wwww ", "q"};
            const char* W = Words[Pick(0, 4)];
            (void)List->InsertChars(&Recorder, Where.Para, Where.Pos, W,
                                    static_cast<std::uint16_t>(std::strlen(W)));
            Insertion = true;
            break;
        }
        case 1:
            if (Where.Pos <= ParaLen(Where.Para))
                List->DeleteChars(&Recorder, Where.Para, Where.Pos,
                                  static_cast<std::uint16_t>(Pick(1, 4)));
            break;
        case 2: {
            std::int16_t Indent = static_cast<std::int16_t>(Pick(0, 2));
            (void)List->SplitPara(&Recorder, Where.Para, Where.Pos, 0, Indent, true);
            break;
        }
        case 3:
            if (Where.Para < List->ParaCount)
                (void)List->JoinParas(&Recorder, Where.Para,
                                      static_cast<std::int16_t>(ParaLen(Where.Para) + 1));
            break;
        case 4:
            if (List->ParaCount > 3)
                List->DeletePara(&Recorder, Where.Para);
            break;
        }
        const std::vector<TRingChange> Records = std::move(Recorder.Changes);
        Recorder.Changes.clear();
        for (std::size_t I = 0; I < Views.size(); ++I) {
            TViewPosition& V = Views[I];
            for (const TRingChange& C : Records)
                V = AdjustForChange(V, C, *List, {});
            std::uint16_t Start = 0;
            ASSERT_EQ(List->LineToPara(V.CaretLine, Start), V.CaretPara);
            ASSERT_EQ(Start, V.CaretLineStart);
            ASSERT_GE(V.CaretCol, 1);
            ASSERT_LE(V.CaretPos(), ParaLen(V.CaretPara) + 1);
            ASSERT_LE(V.HB, V.HE);
            ASSERT_LE(V.HE.Pos, ParaLen(V.HE.Para) + 1);
            std::int16_t Col = 0;
            ASSERT_EQ(LineOf(V.HB, Col), V.HBLine);
            ASSERT_EQ(Col, V.HBCol);
            ASSERT_EQ(LineOf(V.HE, Col), V.HELine);
            ASSERT_EQ(Col, V.HECol);
            ASSERT_GE(V.TopLine, 1);
            ASSERT_LE(V.TopLine, List->LineCount);
            ASSERT_EQ(List->LineToPara(V.TopLine, Start), V.TopPara);
            ASSERT_EQ(Start, V.TopLineStart);
            if (Insertion && Records.size() == 1) {
                const std::int16_t P = V.CaretPos();
                const char Now = P <= ParaLen(V.CaretPara)
                                     ? List->GetParaNode(V.CaretPara)->GetText()[P - 1]
                                     : '\n';
                ASSERT_EQ(Now, Before[I]) << "view " << I;
            }
        }
        // Every so often a view starts afresh somewhere else.
        if (Pick(0, 20) == 0)
            Views[static_cast<std::size_t>(Pick(0, 2))] =
                Place(RandomPos(), RandomPos(), RandomPos());
    }
}

} // namespace
} // namespace vantel
