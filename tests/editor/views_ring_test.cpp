// Several views of one text: the ring, who owns the store, and how a change made through one
// view is carried into the caret, block and top line of the others.

#include "editor_test_util.h"
#include "keyboard/command_codes.h"
#include "keyboard/command_processor.h"
#include "keyboard/virtual_keys.h"

#include <algorithm>
#include <map>
#include <memory>
#include <random>

using namespace vantel;
using namespace vantel::test;

namespace {

// A view with its own window.
struct TView {
    TFakeHost Host;
    TTestEditor Editor;
    std::vector<std::int32_t> TopLines;

    explicit TView(TVanController& Controller) {
        Host.OnPaint = [this] { Editor.PaintFinished(); };
        Host.Connect(Editor);
        Editor.SetController(&Controller);
        Editor.CreateWnd();
        Editor.OnTopLineChanged = [this](TVanCustomEditor&, std::int32_t L) {
            TopLines.push_back(L);
        };
        Host.DeliverPosted();
        Host.ClearRecords();
    }
};

TParaPos CaretPP(const TTestEditor& E) {
    return {E.CaretPara, static_cast<std::int16_t>(E.CaretLineStart + E.CaretCol)};
}

class TwoViews : public ::testing::Test {
protected:
    TVanController Controller;
    TView ViewA{Controller};
    std::unique_ptr<TView> ViewB = std::make_unique<TView>(Controller);
    TTestEditor& A = ViewA.Editor;
    TTestEditor& B = ViewB->Editor;

    // A holds the paragraphs and B is attached to it.
    void Share(const std::vector<std::string>& Paras) {
        LoadParas(A, Paras);
        B.Attach(&A);
        ViewA.Host.DeliverPosted();
        ViewB->Host.DeliverPosted();
        ViewA.TopLines.clear();
        ViewB->TopLines.clear();
    }
};

} // namespace

TEST_F(TwoViews, AttachJoinsTheRingAndSharesTheStore) {
    Share({"one", "two"});
    EXPECT_EQ(A.ParaList.get(), B.ParaList.get());
    EXPECT_EQ(A.NextView(), &B);
    EXPECT_EQ(B.NextView(), &A);
    EXPECT_EQ(A.PrevView(), &B);
    EXPECT_EQ(TextOf(B), "one\ntwo");
    EXPECT_EQ(CaretPP(B), (TParaPos{1, 1}));
    // Attaching to nothing or to itself does nothing.
    auto* store = B.ParaList.get();
    B.Attach(nullptr);
    B.Attach(&B);
    B.Attach(&A); // already a view of that text
    EXPECT_EQ(B.ParaList.get(), store);
    EXPECT_EQ(B.NextView(), &A);
}

TEST_F(TwoViews, ThreeViewsAllSeeAChange) {
    Share({"abc"});
    TView c(Controller);
    c.Editor.Attach(&B); // linked in after the store's own view, wherever it is asked
    EXPECT_EQ(c.Editor.ParaList.get(), A.ParaList.get());
    B.MoveCaretToPP(1, 3, false);
    c.Editor.MoveCaretToPP(1, 2, false);
    A.MoveCaretToPP(1, 1, false);
    A.ProcessCommand(ccChar, 'x');
    EXPECT_EQ(CaretPP(B), (TParaPos{1, 4}));
    EXPECT_EQ(CaretPP(c.Editor), (TParaPos{1, 3}));
    c.Editor.Detach();
    EXPECT_EQ(A.NextView(), &B);
    EXPECT_EQ(B.NextView(), &A);
}

TEST_F(TwoViews, TypingBeforeOrAtTheOtherCaretKeepsItOnItsCharacter) {
    Share({"hello world"});
    B.MoveCaretToPP(1, 7, false); // on the w
    A.MoveCaretToPP(1, 2, false);
    A.ProcessCommand(ccChar, 'x');
    EXPECT_EQ(B.CaretCol, 8);
    A.MoveCaretToPP(1, 8, false); // exactly at B's caret
    A.ProcessCommand(ccChar, 'y');
    EXPECT_EQ(B.CaretCol, 9); // after the typed character, still on the w
    EXPECT_EQ(TextOf(B), "hxello yworld");
    // B's screen is repainted whole at its next paint, scroll bars included.
    EXPECT_TRUE(B.PaintPending);
}

TEST_F(TwoViews, DeletingARangeHoldingTheOtherCaretMovesItToTheStart) {
    Share({"abcdef", "ghijkl", "mnop"});
    B.MoveCaretToPP(2, 3, false);
    A.SetSelectionPP(1, 3, 3, 2, true);
    A.ProcessCommand(ccDel, 0);
    EXPECT_EQ(TextOf(A), "abnop");
    EXPECT_EQ(CaretPP(B), (TParaPos{1, 3}));
    EXPECT_EQ(B.CaretLine, 1);
}

TEST_F(TwoViews, DeletingTheParagraphOfTheOtherBlockEmptiesTheBlock) {
    Share({"one", "two words", "three"});
    B.SetSelectionPP(2, 2, 2, 5, true);
    A.ParaList->DeletePara(&A, 2);
    EXPECT_EQ(TextOf(A), "one\nthree");
    EXPECT_FALSE(B.HasSelection());
    EXPECT_EQ(CaretPP(B), (TParaPos{2, 1}));
    EXPECT_EQ(B.HB, (TParaPos{2, 1}));
    EXPECT_EQ(B.ActiveEnd, (TParaPos{2, 1}));
    EXPECT_EQ(B.HBLine, 2);
    EXPECT_EQ(B.HECol, 1);
    // The last paragraph: the caret goes to the end of the new last one, where the deletion
    // was.
    B.SetSelectionPP(2, 1, 2, 4, false);
    A.ParaList->DeletePara(&A, 2);
    EXPECT_EQ(CaretPP(B), (TParaPos{1, 4}));
    EXPECT_FALSE(B.HasSelection());
    // A block from the new last paragraph into the deleted one stays the right way round.
    LoadParas(A, {"one", "two"});
    B.Attach(&A);
    B.SetSelectionPP(1, 2, 2, 3, true);
    A.ParaList->DeletePara(&A, 2);
    EXPECT_EQ(B.HB, (TParaPos{1, 2}));
    EXPECT_EQ(B.HE, (TParaPos{1, 4}));
    EXPECT_EQ(CaretPP(B), (TParaPos{1, 4}));
}

TEST_F(TwoViews, DeletingTheTopParagraphOfTheOtherView) {
    std::vector<std::string> lines;
    for (int i = 1; i <= 60; ++i)
        lines.push_back("p" + std::to_string(i));
    Share(lines);
    // From its first line: the same line number now shows the paragraph that followed.
    B.SetTopLine(10);
    ViewB->TopLines.clear();
    A.ParaList->DeletePara(&A, 10);
    EXPECT_EQ(B.TopLine, 10);
    EXPECT_EQ(B.TopPara, 10);
    EXPECT_TRUE(ViewB->TopLines.empty());
    // A paragraph above the top: the top moves up with its text.
    A.ParaList->DeletePara(&A, 3);
    EXPECT_EQ(B.TopLine, 9);
    EXPECT_EQ(ViewB->TopLines, (std::vector<std::int32_t>{9}));
    // The top standing on the last paragraph when it goes (a window of one line can show it).
    ViewB->Host.Client.Height = 16;
    B.MeasureWindow();
    ASSERT_EQ(B.VisibleLines, 1);
    B.SetTopLine(B.LineCount());
    ASSERT_EQ(B.TopPara, B.ParaCount());
    A.ParaList->DeletePara(&A, A.ParaCount());
    EXPECT_EQ(B.TopLine, B.LineCount());
    EXPECT_EQ(B.TopPara, B.ParaCount());
}

TEST_F(TwoViews, SplittingAboveTheOtherTopKeepsItsText) {
    std::vector<std::string> lines;
    for (int i = 1; i <= 60; ++i)
        lines.push_back("p" + std::to_string(i));
    Share(lines);
    B.SetTopLine(30);
    ViewB->TopLines.clear();
    A.MoveCaretToPP(5, 2, false);
    A.ProcessCommand(ccNewLine, 0);
    EXPECT_EQ(B.TopLine, 31);
    EXPECT_EQ(B.TopPara, 31);
    EXPECT_EQ(ViewB->TopLines, (std::vector<std::int32_t>{31}));
    std::int16_t len = 0;
    const char* top = B.GetPara(B.TopPara, len);
    EXPECT_EQ(std::string(top, len), "p30");
}

TEST_F(TwoViews, EnterAtTheStartOfTheTopLineKeepsTheParagraphAtTheTop) {
    std::vector<std::string> lines;
    for (int i = 1; i <= 60; ++i)
        lines.push_back("p" + std::to_string(i));
    Share(lines);
    A.SetTopLine(20);
    A.MoveCaretTo(20, 1, false);
    ViewA.TopLines.clear();
    A.ProcessCommand(ccNewLine, 0);
    EXPECT_EQ(A.TopLine, 20);
    EXPECT_EQ(A.TopPara, 20);
    EXPECT_EQ(A.CaretLine, 21);
    std::int16_t len = 0;
    A.GetPara(20, len);
    EXPECT_EQ(len, 0); // the (now empty) first part of the split stays at the top
    EXPECT_TRUE(ViewA.TopLines.empty());
}

TEST_F(TwoViews, WordWrapThroughOneViewRewrapsBoth) {
    Share({"alpha beta gamma delta epsilon zeta eta theta", "x"});
    B.MoveCaretToPP(1, 30, false); // on the z of zeta
    A.MoveCaretToPP(1, 12, false);
    A.SetWrapColumn(12);
    A.SetWordWrap(true);
    EXPECT_TRUE(A.WordWrap());
    EXPECT_FALSE(B.WordWrap()); // B reads the value it last set itself
    EXPECT_TRUE(B.ParaList->WordWrap);
    EXPECT_GT(B.LineCount(), 2);
    EXPECT_EQ(CaretPP(B), (TParaPos{1, 30}));
    EXPECT_GT(B.CaretLine, 1);
    std::uint16_t start = 0;
    B.ParaList->LineToPara(B.CaretLine, start);
    EXPECT_EQ(start, B.CaretLineStart);
    EXPECT_EQ(CaretPP(A), (TParaPos{1, 12}));
}

TEST_F(TwoViews, UndoInOneViewIsFollowedByTheOther) {
    Share({"abc def"});
    B.MoveCaretToPP(1, 6, false); // on the e
    A.MoveCaretToPP(1, 1, false);
    A.ProcessCommand(ccChar, 'x');
    A.ProcessCommand(ccChar, 'y');
    EXPECT_EQ(CaretPP(B), (TParaPos{1, 8}));
    A.ProcessCommand(ccUndo, 0);
    EXPECT_EQ(TextOf(B), "abc def");
    EXPECT_EQ(CaretPP(B), (TParaPos{1, 6}));
    A.ProcessCommand(ccRedo, 0);
    EXPECT_EQ(TextOf(B), "xyabc def");
    EXPECT_EQ(CaretPP(B), (TParaPos{1, 8}));
    // Undo through B of A's typing: A follows.
    A.MoveCaretToPP(1, 9, false);
    B.ProcessCommand(ccUndo, 0);
    EXPECT_EQ(TextOf(A), "abc def");
    EXPECT_EQ(CaretPP(A), (TParaPos{1, 7}));
}

TEST_F(TwoViews, DestroyingAViewLeavesTheOtherWithEverything) {
    Share({"abc"});
    A.MoveCaretToPP(1, 2, false);
    A.ProcessCommand(ccChar, 'x');
    A.SetMarker(4);
    std::weak_ptr<TParaList> store = A.ParaList;
    ViewB.reset();
    EXPECT_EQ(A.NextView(), &A);
    EXPECT_EQ(A.PrevView(), &A);
    EXPECT_FALSE(store.expired());
    EXPECT_EQ(A.ParaList->Editor, static_cast<TParaView*>(&A));
    EXPECT_EQ(TextOf(A), "axbc");
    EXPECT_EQ(A.ParaList->Markers[4], (TParaPos{1, 3}));
    EXPECT_TRUE(A.CanUndo());
    A.ProcessCommand(ccChar, 'y'); // still notifies, now only itself
    EXPECT_EQ(TextOf(A), "axybc");
}

TEST_F(TwoViews, TheStoresEditorMovesWhenItsViewLeaves) {
    Share({"abc"});
    ASSERT_EQ(A.ParaList->Editor, static_cast<TParaView*>(&A));
    A.Detach();
    EXPECT_EQ(B.ParaList->Editor, static_cast<TParaView*>(&B));
    EXPECT_EQ(B.NextView(), &B);
    // The store is still alive, held by B; A gives up its reference when replaced.
    A.ResetText(false);
    B.ProcessCommand(ccChar, 'z');
    EXPECT_EQ(TextOf(B), "zabc");
    EXPECT_EQ(TextOf(A), "");
}

TEST_F(TwoViews, TheLastViewToLeaveDestroysTheStore) {
    Share({"abc"});
    std::weak_ptr<TParaList> store = A.ParaList;
    B.Detach();
    EXPECT_FALSE(store.expired());
    B.ResetText(false);
    EXPECT_FALSE(store.expired());
    A.Detach(); // alone now: the store goes
    EXPECT_TRUE(store.expired());
    EXPECT_EQ(A.ParaList, nullptr); // what remains of A is only to be destroyed
}

TEST_F(TwoViews, ResetTextSeparatesTheViews) {
    Share({"old text"});
    A.ResetText(false);
    EXPECT_EQ(TextOf(A), "");
    EXPECT_EQ(TextOf(B), "old text");
    EXPECT_NE(A.ParaList.get(), B.ParaList.get());
    A.ProcessCommand(ccChar, 'n');
    EXPECT_EQ(TextOf(B), "old text");
    EXPECT_EQ(A.NextView(), &A);
    EXPECT_EQ(B.NextView(), &B);
}

TEST_F(TwoViews, AttachingAViewThatSharesLeavesItsRingIntact) {
    Share({"shared"});
    TView c(Controller);
    LoadParas(c.Editor, {"other"});
    // B shares A's text; attaching it elsewhere must not destroy the store under A.
    B.MoveCaretToPP(1, 4, false);
    B.Attach(&c.Editor);
    EXPECT_EQ(TextOf(A), "shared");
    EXPECT_EQ(A.NextView(), &A);
    EXPECT_EQ(TextOf(B), "other");
    EXPECT_EQ(CaretPP(B), (TParaPos{1, 1})); // a view attached to a new text starts at its start
    B.Detach();
}

// One change record reaches every view, the one that made the change included.
TEST_F(TwoViews, EveryViewFollowsAChangeTheOriginatorIncluded) {
    Share({"abcdef"});
    B.MoveCaretToPP(1, 5, false);
    EXPECT_EQ(B.ParaList->InsertChars(&B, 1, 1, "zz", 2), 0);
    EXPECT_EQ(CaretPP(B), (TParaPos{1, 7}));
    EXPECT_EQ(CaretPP(A), (TParaPos{1, 3}));
    A.MoveCaretToPP(1, 4, false);
    B.ParaList->DeleteChars(&B, 1, 1, 2);
    EXPECT_EQ(CaretPP(A), (TParaPos{1, 2}));
    EXPECT_EQ(CaretPP(B), (TParaPos{1, 5}));
}

// ---- The randomised model test ----

namespace {

// The text as one string, paragraphs joined by '\n', and positions as offsets into it.
struct TFlat {
    std::string Text;
    std::vector<std::int32_t> Starts; // offset of each paragraph, from paragraph 1

    explicit TFlat(TVanCustomEditor& E) {
        for (std::int32_t p = 1; p <= E.ParaCount(); ++p) {
            std::int16_t len = 0;
            const char* s = E.GetPara(p, len);
            if (p > 1)
                Text += '\n';
            Starts.push_back(static_cast<std::int32_t>(Text.size()));
            Text.append(s, len);
        }
    }
    std::int32_t Offset(TParaPos P) const { return Starts.at(P.Para - 1) + P.Pos - 1; }
    std::int32_t ParaOf(std::int32_t Offset) const {
        std::int32_t p = 1;
        while (p < static_cast<std::int32_t>(Starts.size()) && Starts[p] <= Offset)
            ++p;
        return p;
    }
};

// One change of the text, found by comparing it before and after: the characters [At, At + Del)
// of the old text became Ins new ones. Where the change could equally have been made further
// left (a run of equal characters), positions from Earliest on are not predicted exactly.
struct TChange {
    std::int32_t At = 0, Del = 0, Ins = 0, Earliest = 0;
    // Undo and redo replay the records of a change, which may take characters out of one
    // paragraph and put back the node that held them: a position on such a character goes to
    // the place of that deletion. That can happen up to the end of the old paragraph in which
    // the change ends.
    bool Replayed = false;
    std::int32_t TailEnd = 0;
    std::int32_t HeadStart = 0; // start of the old paragraph in which the change begins

    TChange(const std::string& Old, const std::string& New, bool IsReplay) : Replayed(IsReplay) {
        const auto o = static_cast<std::int32_t>(Old.size());
        const auto n = static_cast<std::int32_t>(New.size());
        std::int32_t pre = 0;
        while (pre < o && pre < n && Old[pre] == New[pre])
            ++pre;
        std::int32_t suf = 0;
        while (suf < o - pre && suf < n - pre && Old[o - 1 - suf] == New[n - 1 - suf])
            ++suf;
        At = pre;
        Del = o - pre - suf;
        Ins = n - pre - suf;
        Earliest = At;
        if (Del == 0)
            while (Earliest > 0 && Ins > 0 && New[Earliest - 1] == New[Earliest + Ins - 1])
                --Earliest;
        else if (Ins == 0)
            while (Earliest > 0 && Old[Earliest - 1] == Old[Earliest + Del - 1])
                --Earliest;
        const auto lineEnd = Old.find('\n', static_cast<std::size_t>(At + Del));
        TailEnd = lineEnd == std::string::npos ? o : static_cast<std::int32_t>(lineEnd);
        HeadStart = Earliest;
        if (Replayed) {
            // A deleted last paragraph sends its positions to position 1 of the new last one.
            while (HeadStart > 0 && Old[HeadStart - 1] != '\n')
                --HeadStart;
        }
    }
    bool None() const { return Del == 0 && Ins == 0; }

    // Where an old position goes when that is certain: it stays on its character, moves after
    // text inserted exactly there, or to the place of a deletion that took its character.
    std::optional<std::int32_t> Exact(std::int32_t X) const {
        if (X < HeadStart)
            return X;
        if (Replayed && X <= TailEnd)
            return std::nullopt;
        if (X > At + Del)
            return X - Del + Ins;
        if (Earliest < At)
            return std::nullopt; // a run of equal characters: where exactly is not known
        if (Del == 0)
            return X == At ? At + Ins : X;
        if (Ins == 0)
            return At;
        return std::nullopt; // a replacement: the order of its steps decides
    }

    // Got is where X may be now: exactly where it must go, or, where that is not certain,
    // somewhere in the changed stretch (or on its own character).
    bool Accepts(std::int32_t X, std::int32_t Got) const {
        if (auto m = Exact(X))
            return Got == *m;
        // A replayed paragraph deletion sends a position to the start of the paragraph that
        // took the number: just after the stretch.
        const std::int32_t last = Replayed ? TailEnd - Del + Ins + 1 : At + Ins;
        if (Got >= HeadStart && Got <= last)
            return true;
        return X > At + Del && Got == X - Del + Ins;
    }
};

struct TSnapshot {
    std::int32_t Caret, HB, HE, Top;
};

class RandomTwoViews : public TwoViews {
protected:
    std::mt19937 Rng{12345};

    int Rand(int N) { return static_cast<int>(Rng() % static_cast<unsigned>(N)); }

    TParaPos RandomPos(TTestEditor& E) {
        const std::int32_t p = 1 + Rand(E.ParaCount());
        const std::int32_t len = E.ParaList->GetParaLength(p);
        return {p, static_cast<std::int16_t>(1 + Rand(len + 1))};
    }

    TSnapshot Snap(TTestEditor& E, const TFlat& F) {
        return {F.Offset(CaretPP(E)), F.Offset(E.HB), F.Offset(E.HE),
                F.Offset({E.TopPara, static_cast<std::int16_t>(E.TopLineStart + 1)})};
    }

    // What every view keeps true whatever happened.
    void CheckInvariants(TTestEditor& E, const char* Who) {
        SCOPED_TRACE(Who);
        TParaList& list = *E.ParaList;
        ASSERT_GE(E.CaretLine, 1);
        ASSERT_LE(E.CaretLine, list.LineCount);
        std::uint16_t start = 0;
        EXPECT_EQ(list.LineToPara(E.CaretLine, start), E.CaretPara);
        EXPECT_EQ(start, E.CaretLineStart);
        EXPECT_GE(E.CaretCol, 1);
        EXPECT_LE(E.CaretCol, list.GetLineLength(E.CaretLine) + 1);
        ASSERT_GE(E.TopLine, 1);
        ASSERT_LE(E.TopLine, list.LineCount);
        EXPECT_EQ(list.LineToPara(E.TopLine, start), E.TopPara);
        EXPECT_EQ(start, E.TopLineStart);
        EXPECT_LE(ComparePositions(E.HB, E.HE), 0);
        for (auto [pp, line, col] :
             {std::tuple{E.HB, E.HBLine, E.HBCol}, std::tuple{E.HE, E.HELine, E.HECol}}) {
            ASSERT_GE(pp.Para, 1);
            ASSERT_LE(pp.Para, list.ParaCount);
            EXPECT_GE(pp.Pos, 1);
            EXPECT_LE(pp.Pos, list.GetParaLength(pp.Para) + 1);
            ASSERT_GE(line, 1);
            ASSERT_LE(line, list.LineCount);
            EXPECT_EQ(list.LineToPara(line, start), pp.Para);
            EXPECT_EQ(start + col, pp.Pos);
        }
        EXPECT_TRUE(E.ActiveEnd == E.HB || E.ActiveEnd == E.HE);
        EXPECT_EQ(E.ActiveEnd, CaretPP(E));
    }

    // Edits through Actor; returns a description for the failure messages.
    std::string Edit(TTestEditor& Actor) {
        const int op = Rand(100);
        static const char kChars[] = "abcdefgh ,.xyz  ";
        if (op < 30) {
            const TParaPos p = RandomPos(Actor);
            Actor.MoveCaretToPP(p.Para, p.Pos, false);
            const char ch = kChars[Rand(sizeof kChars - 1)];
            Actor.ProcessCommand(ccChar, static_cast<std::uint8_t>(ch));
            return "type at " + std::to_string(p.Para) + ":" + std::to_string(p.Pos);
        }
        if (op < 40) {
            // A block within a paragraph or reaching into the next one.
            TParaPos b = RandomPos(Actor);
            const std::int32_t ep = std::min(Actor.ParaCount(), b.Para + Rand(2));
            TParaPos e{ep,
                       static_cast<std::int16_t>(1 + Rand(Actor.ParaList->GetParaLength(ep) + 1))};
            if (e < b)
                std::swap(b, e);
            Actor.SetSelectionPP(b.Para, b.Pos, e.Para, e.Pos, Rand(2) == 0);
            Actor.ProcessCommand(ccDel, 0);
            return "delete block";
        }
        if (op < 48) {
            // Text of one to three lines, as a paste brings it.
            const TParaPos p = RandomPos(Actor);
            Actor.MoveCaretToPP(p.Para, p.Pos, false);
            std::string text;
            for (int line = Rand(3); line >= 0; --line) {
                for (int n = Rand(6); n > 0; --n)
                    text += kChars[Rand(sizeof kChars - 1)];
                if (line > 0)
                    text += "\r\n";
            }
            EXPECT_EQ(Actor.InsertString(text.c_str()), 0);
            return "insert [" + text + "]";
        }
        if (op < 60) {
            const TParaPos p = RandomPos(Actor);
            Actor.MoveCaretToPP(p.Para, p.Pos, false);
            Actor.ProcessCommand(ccNewLine, 0);
            return "split at " + std::to_string(p.Para) + ":" + std::to_string(p.Pos);
        }
        if (op < 70) {
            const std::int32_t p = 1 + Rand(Actor.ParaCount());
            Actor.MoveCaretToPP(p, static_cast<std::int16_t>(Actor.ParaList->GetParaLength(p) + 1),
                                false);
            Actor.ProcessCommand(ccDel, 0);
            return "join at " + std::to_string(p);
        }
        if (op < 75) {
            const TParaPos p = RandomPos(Actor);
            Actor.MoveCaretToPP(p.Para, p.Pos, false);
            Actor.ProcessCommand(ccBack, 0);
            return "backspace";
        }
        if (op < 85) {
            Actor.ProcessCommand(ccUndo, 0);
            return "undo";
        }
        if (op < 92) {
            Actor.ProcessCommand(ccRedo, 0);
            return "redo";
        }
        if (op < 96) {
            Actor.SetWordWrap(!Actor.ParaList->WordWrap);
            return "word wrap";
        }
        Actor.SetWrapColumn(static_cast<std::int16_t>(4 + Rand(20)));
        return "wrap column";
    }

    // Puts the other view somewhere else: a caret, a block either way round, a top line.
    void Wander(TTestEditor& E) {
        const int op = Rand(3);
        if (op == 0) {
            const TParaPos p = RandomPos(E);
            E.MoveCaretToPP(p.Para, p.Pos, false);
        } else if (op == 1) {
            TParaPos b = RandomPos(E), e = RandomPos(E);
            if (e < b)
                std::swap(b, e);
            E.SetSelectionPP(b.Para, b.Pos, e.Para, e.Pos, Rand(2) == 0);
        }
        E.SetTopLine(1 + Rand(E.LineCount()));
    }
};

} // namespace

TEST_F(RandomTwoViews, EveryViewStaysOnItsTextThroughEditsInEither) {
    for (unsigned seed : {1u, 2u, 3u, 4u}) {
        Rng.seed(seed);
        std::vector<std::string> paras;
        for (int i = 0; i < 8; ++i) {
            std::string s;
            const int words = Rand(6);
            for (int w = 0; w < words; ++w)
                s += std::string(1 + Rand(5), "klmnop"[Rand(6)]) + " ";
            paras.push_back(s + "q");
        }
        Share(paras);
        A.SetUndoBufferSize(2048);
        for (int step = 0; step < 1500; ++step) {
            const bool throughA = Rand(2) == 0;
            TTestEditor& actor = throughA ? A : B;
            TTestEditor& other = throughA ? B : A;
            if (Rand(4) == 0)
                Wander(other);

            const TFlat before(A);
            const TSnapshot was = Snap(other, before);
            const std::int32_t topParaBefore = other.TopPara;
            const std::string what = Edit(actor);
            const TFlat after(A);
            const TChange change(before.Text, after.Text, what == "undo" || what == "redo");
            SCOPED_TRACE("seed " + std::to_string(seed) + " step " + std::to_string(step) + ": " +
                         what + (throughA ? " through A" : " through B"));
            SCOPED_TRACE("text [" + before.Text + "] became [" + after.Text + "], change at " +
                         std::to_string(change.At) + " -" + std::to_string(change.Del) + " +" +
                         std::to_string(change.Ins));
            ASSERT_EQ(TextOf(B), after.Text);

            CheckInvariants(A, "A");
            CheckInvariants(B, "B");
            if (HasFailure())
                return;

            const TSnapshot now = Snap(other, after);
            const auto expect = [&](std::int32_t Was, std::int32_t Got, const char* What) {
                EXPECT_TRUE(change.Accepts(Was, Got)) << What << ": " << Was << " became " << Got;
            };
            expect(was.Caret, now.Caret, "caret");
            expect(was.HB, now.HB, "block begin");
            expect(was.HE, now.HE, "block end");
            // The top line shows the same text, unless a re-wrap of the top paragraph itself
            // moved the line breaks around it.
            const bool topParaRewrapped =
                A.ParaList->WordWrap && !change.None() && before.ParaOf(change.At) == topParaBefore;
            if (auto t = change.Exact(was.Top); t && !topParaRewrapped) {
                const std::int32_t para = after.ParaOf(*t);
                std::int16_t col = 0;
                const std::int32_t line = A.ParaList->ParaToLine(
                    para, static_cast<std::int16_t>(*t - after.Starts[para - 1] + 1), col);
                if (!A.ParaList->WordWrap) {
                    EXPECT_EQ(other.TopLine, line) << "top line";
                } else {
                    // Each step of a compound change keeps the line that holds the top
                    // character; a re-wrap may leave that character a line or two further down.
                    EXPECT_LE(other.TopLine, line) << "top line";
                    EXPECT_GE(other.TopLine, line - 2) << "top line";
                }
            }
            if (HasFailure())
                return;
        }
    }
}

namespace {

// Collects the text each row of a paint draws.
class TRowCanvas : public TVanCanvas {
public:
    explicit TRowCanvas(int TextLeft = 15) : FTextLeft(TextLeft) {}
    std::map<int, std::string> Rows; // by the row's top: the text
    std::map<int, std::string> All;  // and everything drawn, the margin's numbers included
    TRect ClipBox() const override { return {0, 0, 660, 320}; }
    void FillRect(const TRect&, TColor) override {}
    void TextOut(const TRect& Rect, int, int, const char* Text, int Count, TColor,
                 TColor) override {
        Add(Rect, std::string(Text, std::size_t(Count)));
    }
    void CharsOut(const TRect& Rect, int, int, const char* Text, const TGridChar* Chars, int Count,
                  TColor, TColor) override {
        std::string S;
        for (int I = 0; I < Count; ++I)
            S += Chars[I].Length ? std::string(Text + Chars[I].Offset, Chars[I].Length)
                                 : std::string(Chars[I].Cells, ' ');
        Add(Rect, S);
    }
    void CopyBitmap(const TVanBitmap&, const TRect&, const TRect&) override {}

private:
    void Add(const TRect& Rect, const std::string& S) {
        All[Rect.Top] += std::to_string(Rect.Left) + ":" + S + " ";
        if (Rect.Left >= FTextLeft)
            Rows[Rect.Top] += S;
    }
    int FTextLeft;
};

std::string TrimRight(std::string S) {
    while (!S.empty() && S.back() == ' ')
        S.pop_back();
    return S;
}

} // namespace

// A text of several thousand wrapped paragraphs (several chunks of the store) in two views: keys
// typed into one at random places, the other scrolled anywhere. After every step the text is
// the model's, and each view's top, caret and painted rows are those of the display lines as a
// plain walk of the paragraphs gives them: each view asks the text from its own place, and that
// place must never lead it astray, whatever the other view did meanwhile.
TEST_F(TwoViews, FarViewsShowTheirOwnLinesThroughEditsAndScrolls) {
    std::vector<std::unique_ptr<TVanCommandTable>> Tables;
    Tables.push_back(MakeBuiltinTable("Default", true));
    Controller.EntryCommands().ReplaceTables(std::move(Tables));
    std::mt19937 Rng(2024);
    const auto Rand = [&](int N) { return int(Rng() % unsigned(N)); };
    std::vector<std::string> Model;
    for (int I = 0; I < 4000; ++I) {
        std::string S;
        for (int W = Rand(5); W >= 0; --W)
            S += std::string(std::size_t(1 + Rand(6)), char('a' + Rand(26))) + (W ? " " : "");
        Model.push_back(S);
    }
    A.SetWrapColumn(9);
    A.SetWordWrap(true);
    Share(Model);
    A.SetUndoBufferSize(1 << 20);
    ASSERT_EQ(A.ParaCount(), 4000);
    const std::vector<std::string> Start = Model;
    TRowCanvas ShownB; // what the other view painted last
    B.Paint(ShownB);
    ViewB->Host.ClearRecords();
    int KeptScreens = 0, Repaints = 0;

    // Both views painted, and each view's top, caret and rows against the display lines of a
    // plain walk of the paragraphs; the paragraphs against Expected when there is one.
    const auto CheckViews = [&](const std::vector<std::string>* Expected,
                                const std::string& After) {
        SCOPED_TRACE(After);
        // The other view may keep its screen when the change lay outside it: what it showed
        // must then still be right. Its scroll bar follows after the operation.
        ViewB->Host.DeliverPosted();
        const bool Kept = ViewB->Host.Invalidations.empty() && ViewB->Host.Scrolls.empty();
        Kept ? ++KeptScreens : ++Repaints;
        const std::map<int, std::string> Before = ShownB.All;
        if (Kept) {
            EXPECT_EQ(ViewB->Host.VertBar.Pos, B.TopLine / B.VertScrollScale());
        }
        TRowCanvas RowsA, RowsB(B.TextLeft());
        A.Paint(RowsA);
        B.Paint(RowsB);
        if (Kept) {
            EXPECT_EQ(RowsB.All, Before) << "a screen kept that is not what it shows";
        }
        ShownB = RowsB;
        ViewB->Host.ClearRecords();

        // The display lines by a plain walk: paragraph, start and text of each.
        struct TLine {
            std::int32_t Para;
            std::int16_t Start;
            std::string Text;
        };
        std::vector<TLine> Lines;
        std::vector<std::string> Texts;
        std::int32_t ParaNo = 0;
        A.ParaList->ForEachPara([&](const TParaNode& N) {
            ++ParaNo;
            Texts.emplace_back(N.GetText(), N.TextLen);
            for (std::int16_t L = 1; L <= N.LineCount; ++L) {
                std::uint16_t Len = 0;
                const char* S = N.GetLine(L, Len);
                Lines.push_back({ParaNo, std::int16_t(S - N.GetText()), std::string(S, Len)});
            }
        });
        if (Expected && Texts != *Expected) {
            std::size_t I = 0;
            const std::vector<std::string>& Want = *Expected;
            while (I < std::min(Texts.size(), Want.size()) && Texts[I] == Want[I])
                ++I;
            FAIL() << "paragraph " << I + 1 << " is [" << (I < Texts.size() ? Texts[I] : "")
                   << "], the model's [" << (I < Want.size() ? Want[I] : "") << "]";
        }
        for (TTestEditor* E : {&A, &B}) {
            const TRowCanvas& Rows = E == &A ? RowsA : RowsB;
            SCOPED_TRACE(E == &A ? "typing view" : "other view");
            ASSERT_GE(E->TopLine, 1);
            ASSERT_LE(E->TopLine, std::int32_t(Lines.size()));
            const TLine& Top = Lines[std::size_t(E->TopLine - 1)];
            EXPECT_EQ(E->TopPara, Top.Para);
            EXPECT_EQ(E->TopLineStart, Top.Start);
            ASSERT_GE(E->CaretLine, 1);
            ASSERT_LE(E->CaretLine, std::int32_t(Lines.size()));
            const TLine& Caret = Lines[std::size_t(E->CaretLine - 1)];
            EXPECT_EQ(E->CaretPara, Caret.Para);
            EXPECT_EQ(E->CaretLineStart, Caret.Start);
            for (int R = 0; R < 20; ++R) {
                const auto L = std::size_t(E->TopLine - 1 + R);
                const auto It = Rows.Rows.find(R * 16);
                const std::string Shown = It == Rows.Rows.end() ? "" : TrimRight(It->second);
                EXPECT_EQ(Shown, L < Lines.size() ? TrimRight(Lines[L].Text) : "") << "row " << R;
            }
        }
    };
    // The other view: a scroll-bar drag, the wheel, a caret set anywhere.
    const auto Wander = [&] {
        switch (Rand(8)) {
        case 0:
            B.VertScroll(TVanCustomEditor::srThumbTrack,
                         Rand(std::max(1, ViewB->Host.VertBar.Max) + 1));
            break;
        case 1:
            B.MouseWheel(Rand(61) - 30, 0);
            break;
        case 2:
            B.SetCaretPosition(1 + Rand(B.LineCount()), 1);
            break;
        default:
            break;
        }
    };

    for (int Step = 0; Step < 1500; ++Step) {
        SCOPED_TRACE("step " + std::to_string(Step));
        // The second half with the other view numbering its paragraphs in the margin.
        if (Step == 750)
            B.SetShowLineNumbers(true);
        // The typing view goes to a random line (Go to line) now and then, else types where
        // it is.
        // Most of those jumps go next to the edges of the other view's screen.
        if (Rand(8) == 0) {
            const int Where = Rand(3);
            const std::int32_t Line = Where == 0   ? 1 + Rand(A.LineCount())
                                      : Where == 1 ? B.TopLine - 1 - Rand(3)
                                                   : B.TopLine + 17 + Rand(6);
            A.SetCaretPosition(std::clamp(Line, 1, A.LineCount()), std::int16_t(1 + Rand(4)));
        }
        const std::int32_t Para = A.CaretPara;
        const int Pos = A.CaretLineStart + A.CaretCol; // 1-based, within the paragraph
        std::string& P = Model[std::size_t(Para - 1)];
        ASSERT_LE(Pos, int(P.size()) + 1);
        const int Op = Rand(6);
        const char* What = Op < 3    ? "character"
                           : Op == 3 ? "Backspace"
                           : Op == 4 ? "Enter"
                                     : "Delete";
        switch (Op) {
        case 0:
        case 1:
        case 2: {
            const char Ch = "klmno "[Rand(6)];
            A.KeyText(std::string(1, Ch));
            P.insert(std::size_t(Pos - 1), 1, Ch);
            break;
        }
        case 3: // Backspace within the paragraph
            if (Pos > 1) {
                A.KeyDown(vkBack, kmNone);
                P.erase(std::size_t(Pos - 2), 1);
            }
            break;
        case 4: { // Enter: a split inside drops the blanks that would end the first part
            A.KeyDown(vkReturn, kmNone);
            const bool Inside = Pos > 1 && Pos <= int(P.size());
            std::string Tail = P.substr(std::size_t(Pos - 1));
            P.erase(std::size_t(Pos - 1));
            while (Inside && !P.empty() && P.back() == ' ')
                P.pop_back();
            Model.insert(Model.begin() + Para, Tail);
            break;
        }
        default: // Delete at the end of a paragraph joins the next one to it
            if (Pos == int(P.size()) + 1 && Para < std::int32_t(Model.size())) {
                A.KeyDown(vkDelete, kmNone);
                P += Model[std::size_t(Para)];
                Model.erase(Model.begin() + Para);
            }
            break;
        }
        Wander();
        CheckViews(&Model, std::string("after a ") + What + " at " + std::to_string(Para) + ":" +
                               std::to_string(Pos));
        if (HasFailure())
            return;
    }
    // Every step undone in the typing view, then redone, the other view wandering meanwhile.
    const std::vector<std::string> Last = Model;
    for (int N = 0; A.CanUndo(); ++N) {
        ASSERT_LT(N, 5000);
        A.KeyDown(vkLetter('Z'), kmCtrl);
        Wander();
        CheckViews(nullptr, "undo " + std::to_string(N));
        if (HasFailure())
            return;
    }
    CheckViews(&Start, "everything undone");
    for (int N = 0; A.CanRedo(); ++N) {
        ASSERT_LT(N, 5000);
        A.KeyDown(vkLetter('Z'), kmCtrl | kmShift);
        Wander();
        CheckViews(nullptr, "redo " + std::to_string(N));
        if (HasFailure())
            return;
    }
    CheckViews(&Last, "everything redone");
    // Most changes were far from the other view: it kept its screen for them.
    EXPECT_GT(KeptScreens, Repaints / 4);
}
