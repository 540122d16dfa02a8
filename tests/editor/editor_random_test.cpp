// Random caret commands, selections and edits; after every step the per-view invariants must
// hold. At the end every change is undone back to the first text and redone to the last.

#include "editor_test_util.h"
#include "store/undo_buffer.h"

#include <random>
#include <sstream>

using namespace vantel;
using namespace vantel::test;

namespace {

// The line/column pair (Line, Col) names paragraph position P. At a wrap the place after a
// line's last character and the first character of the next line are the same position, so
// the pair is checked through the position it names, not against one canonical pair.
::testing::AssertionResult PairNames(TParaList& L, std::int32_t Line, std::int16_t Col,
                                     const TParaPos& P) {
    if (Line < 1 || Line > L.LineCount)
        return ::testing::AssertionFailure() << "line " << Line << " outside the text";
    std::uint16_t Start = 0;
    const std::int32_t Para = L.LineToPara(Line, Start);
    if (Para != P.Para || Start + Col != P.Pos)
        return ::testing::AssertionFailure()
               << "(" << Line << ", " << Col << ") is (" << Para << ", " << Start + Col
               << "), not (" << P.Para << ", " << P.Pos << ")";
    return ::testing::AssertionSuccess();
}

void CheckInvariants(TTestEditor& E, const std::string& Step) {
    SCOPED_TRACE(Step);
    TParaList& L = *E.ParaList;
    ASSERT_GE(E.CaretLine, 1);
    ASSERT_LE(E.CaretLine, L.LineCount);
    std::uint16_t Start = 0;
    EXPECT_EQ(E.CaretPara, L.LineToPara(E.CaretLine, Start));
    EXPECT_EQ(E.CaretLineStart, Start);
    const std::int32_t LineLen = L.GetLineLength(E.CaretLine);
    EXPECT_GE(E.CaretCol, 1);
    EXPECT_LE(E.CaretCol, E.ScrollPastEnd() ? L.ParaLengthLimit + 1 : LineLen + 1);

    EXPECT_LE(ComparePositions(E.HB, E.HE), 0);
    for (const TParaPos* P : {&E.HB, &E.HE}) {
        ASSERT_GE(P->Para, 1);
        ASSERT_LE(P->Para, L.ParaCount);
        EXPECT_GE(P->Pos, 1);
        EXPECT_LE(P->Pos, L.GetParaLength(P->Para) + 1);
    }
    EXPECT_TRUE(PairNames(L, E.HBLine, E.HBCol, E.HB)) << "HB";
    EXPECT_TRUE(PairNames(L, E.HELine, E.HECol, E.HE)) << "HE";
    EXPECT_TRUE(E.ActiveEnd == E.HB || E.ActiveEnd == E.HE);
    if (!E.HasSelection()) {
        // The empty block stands at the caret (limited to the end of its paragraph).
        const std::int32_t CaretPos = E.CaretLineStart + E.CaretCol;
        EXPECT_EQ(E.HB.Para, E.CaretPara);
        EXPECT_EQ(E.HB.Pos, std::min<std::int32_t>(CaretPos, L.GetParaLength(E.CaretPara) + 1));
    }

    ASSERT_GE(E.TopLine, 1);
    ASSERT_LE(E.TopLine, L.LineCount);
    EXPECT_EQ(E.TopPara, L.LineToPara(E.TopLine, Start));
    EXPECT_EQ(E.TopLineStart, Start);
    EXPECT_GE(E.LeftCol, 0);
    EXPECT_EQ(L.LineCount >= 1, true);
}

class RandomEditing : public EditorFixture, public ::testing::WithParamInterface<unsigned> {};

} // namespace

TEST_P(RandomEditing, InvariantsHoldAfterEveryStepAndUndoReturnsToTheStart) {
    std::mt19937 Rng(GetParam());
    auto Pick = [&](int Lo, int Hi) { return std::uniform_int_distribution<int>(Lo, Hi)(Rng); };
    auto RandomText = [&](int MaxLen, bool LineEnds) {
        static const char Chars[] = "ab c\t-x,.";
        std::string S;
        const int N = Pick(0, MaxLen);
        for (int I = 0; I < N; ++I) {
            if (LineEnds && Pick(0, 9) == 0)
                S += "\r\n";
            else
                S += Chars[Pick(0, int(sizeof(Chars)) - 2)];
        }
        return S;
    };

    Editor.OnError = [](TVanCustomEditor&, std::uint16_t&) {};
    Editor.SetUndoBufferSize(65535);
    std::vector<std::string> Start;
    for (int I = 0; I < 30; ++I)
        Start.push_back(RandomText(50, false));
    Load(Start);
    Editor.SetUndoBufferSize(65535);
    Editor.SetParaLengthLimit(90);
    Host.Client = {15 + 5 + 30 * 8, 10 * 16}; // 30 columns, 10 lines
    Editor.MeasureWindow();
    const std::string First = Text();

    const char* Names[] = {
        "MoveBy",     "MoveTo",     "SetSelection",  "InsertChar", "Backspace",  "Delete",
        "NewLine",    "InsertTab",  "DeleteWord",    "DeleteLine", "DeleteEol",  "InsertString",
        "Cut",        "Paste",      "Copy",          "Undo",       "Redo",       "WordWrap",
        "ScrollView", "InsertMode", "ScrollPastEnd", "SelectAll",  "SetTopLine", "AutoIndent",
        "MoveLeft",   "Deliver"};
    constexpr int Ops = int(sizeof(Names) / sizeof(Names[0]));
    for (int Step = 0; Step < 600; ++Step) {
        const int Op = Pick(0, Ops - 1);
        std::ostringstream Where;
        Where << "seed " << GetParam() << " step " << Step << " " << Names[Op];
        const std::int32_t Lines = Editor.LineCount();
        switch (Op) {
        case 0:
            Editor.MoveCaretBy(std::int16_t(Pick(-3, 3)), Pick(-12, 12), Pick(0, 1), Pick(0, 1));
            break;
        case 1:
            Editor.MoveCaretTo(Pick(-1, Lines + 2), std::int16_t(Pick(-2, 70)), Pick(0, 1));
            break;
        case 2:
            Editor.SetSelection(Pick(-1, Lines + 1), std::int16_t(Pick(-1, 70)),
                                Pick(-1, Lines + 1), std::int16_t(Pick(-1, 70)), Pick(0, 1));
            break;
        case 3:
            Editor.InsertChar(std::uint8_t("xy \t-"[Pick(0, 4)]));
            break;
        case 4:
            Editor.Backspace();
            break;
        case 5:
            Editor.DeleteAtCaret();
            break;
        case 6:
            Editor.NewLine(Pick(0, 3) != 0, true);
            break;
        case 7:
            Editor.SetTabType(TTabType(Pick(0, 2)));
            Editor.InsertTab();
            break;
        case 8:
            Editor.DeleteWord();
            break;
        case 9:
            Editor.DeleteLine();
            break;
        case 10:
            Editor.DeleteToEndOfLine();
            break;
        case 11: {
            // A text that would make a paragraph pass its length limit is refused whole.
            const std::string Before = Text();
            const std::uint16_t Code = Editor.InsertString(RandomText(30, true).c_str());
            EXPECT_TRUE(Code == 0 || Code == rcParaTooLong) << Code;
            if (Code != 0) {
                EXPECT_EQ(Text(), Before);
            }
            break;
        }
        case 12:
            Editor.CutToClipboard();
            break;
        case 13:
            // Pasting whole copies of the text would soon outgrow the undo history, and the
            // check at the end needs all of it.
            if (Host.ClipboardText && Host.ClipboardText->size() > 200)
                Host.ClipboardText = RandomText(40, true);
            Editor.PasteFromClipboard();
            break;
        case 14:
            Editor.CopyToClipboard();
            break;
        case 15:
            Editor.Undo();
            break;
        case 16:
            Editor.Redo();
            break;
        case 17:
            Editor.SetWrapColumn(std::int16_t(Pick(5, 40)));
            Editor.SetWordWrap(!Editor.WordWrap());
            break;
        case 18:
            Editor.ScrollView(std::int16_t(Pick(-20, 20)), Pick(-15, 15));
            break;
        case 19:
            Editor.SetInsertMode(!Editor.InsertMode());
            break;
        case 20:
            Editor.SetScrollPastEnd(Pick(0, 2) == 0);
            break;
        case 21:
            Editor.SelectAll(Pick(0, 1));
            break;
        case 22:
            Editor.SetTopLine(Pick(1, Lines));
            break;
        case 23:
            Editor.SetAutoIndent(!Editor.AutoIndent());
            break;
        case 24:
            Editor.MoveLeft(Pick(0, 1));
            break;
        case 25:
            Host.DeliverPosted();
            break;
        }
        CheckInvariants(Editor, Where.str());
        if (HasFatalFailure() || HasFailure())
            return;
    }

    // Back to the start, and forward again to where the run ended.
    const std::string Last = Text();
    int Undone = 0;
    while (Editor.CanUndo() && Undone < 10000) {
        Editor.Undo();
        ++Undone;
        CheckInvariants(Editor, "undo all");
        if (HasFailure())
            return;
    }
    EXPECT_EQ(Text(), First);
    for (int I = 0; I < Undone; ++I) {
        ASSERT_TRUE(Editor.CanRedo());
        Editor.Redo();
        CheckInvariants(Editor, "redo all");
        if (HasFailure())
            return;
    }
    EXPECT_EQ(Text(), Last);
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomEditing,
                         ::testing::Values(1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 11u));

namespace {

// The text as a list of paragraphs with a caret, edited by the rules the editing operations
// follow when word wrap and ScrollPastEnd are off (a line is a paragraph).
struct TTextModel {
    std::vector<std::string> Paras{""};
    int P = 1;   // caret paragraph
    int Pos = 1; // caret position

    std::string& Cur() { return Paras[P - 1]; }
    int Len() { return int(Cur().size()); }

    void Type(char C, bool Insert) {
        if (Insert || Pos > Len())
            Cur().insert(std::size_t(Pos - 1), 1, C);
        else
            Cur()[std::size_t(Pos - 1)] = C;
        ++Pos;
    }
    void Delete() {
        if (Pos <= Len()) {
            Cur().erase(std::size_t(Pos - 1), 1);
        } else if (P < int(Paras.size())) {
            Cur() += Paras[std::size_t(P)];
            Paras.erase(Paras.begin() + P);
        }
    }
    void Backspace() {
        if (Pos > 1) {
            --Pos;
            Delete();
        } else if (P > 1) {
            --P;
            Pos = Len() + 1;
            Delete();
        }
    }
    void Split() {
        std::string First = Cur().substr(0, std::size_t(Pos - 1));
        std::string Rest = Cur().substr(std::size_t(Pos - 1));
        if (Pos <= Len())
            while (!First.empty() && (First.back() == ' ' || First.back() == '\t'))
                First.pop_back();
        Cur() = First;
        Paras.insert(Paras.begin() + P, Rest);
        ++P;
        Pos = 1;
    }
    // Removes [(P1, S1), (P2, S2)) and puts the caret at its start.
    void DeleteRange(int P1, int S1, int P2, int S2) {
        std::string Joined = Paras[std::size_t(P1 - 1)].substr(0, std::size_t(S1 - 1)) +
                             Paras[std::size_t(P2 - 1)].substr(std::size_t(S2 - 1));
        Paras.erase(Paras.begin() + P1, Paras.begin() + P2);
        Paras[std::size_t(P1 - 1)] = Joined;
        P = P1;
        Pos = S1;
    }
    // A pasted line end splits like Enter (the blanks before it go when text follows), except
    // that a line pasted at the start of a paragraph becomes a paragraph of its own as it is.
    void InsertText(const std::string& S) {
        int LineStart = Pos;
        for (char C : S) {
            if (C == '\r')
                continue;
            if (C == '\n') {
                std::string First = Cur().substr(0, std::size_t(Pos - 1));
                std::string Rest = Cur().substr(std::size_t(Pos - 1));
                if (LineStart != 1 && Pos <= Len())
                    while (!First.empty() && (First.back() == ' ' || First.back() == '\t'))
                        First.pop_back();
                Cur() = First;
                Paras.insert(Paras.begin() + P, Rest);
                ++P;
                Pos = 1;
                LineStart = 1;
            } else {
                Cur().insert(std::size_t(Pos - 1), 1, C);
                ++Pos;
            }
        }
    }
    std::string Text() const {
        std::string S;
        for (std::size_t I = 0; I < Paras.size(); ++I)
            S += (I ? "\n" : "") + Paras[I];
        return S;
    }
};

class ModelEditing : public EditorFixture, public ::testing::WithParamInterface<unsigned> {};

} // namespace

TEST_P(ModelEditing, TheTextAndTheCaretFollowAPlainModel) {
    std::mt19937 Rng(GetParam());
    auto Pick = [&](int Lo, int Hi) { return std::uniform_int_distribution<int>(Lo, Hi)(Rng); };
    TTextModel M;
    M.Paras = {"alpha beta", "", "  indented line", "x,y z"};
    Load(M.Paras);
    for (int Step = 0; Step < 500; ++Step) {
        const int Op = Pick(0, 9);
        SCOPED_TRACE("seed " + std::to_string(GetParam()) + " step " + std::to_string(Step) +
                     " op " + std::to_string(Op));
        switch (Op) {
        case 0: { // put the caret anywhere in the text
            M.P = Pick(1, int(M.Paras.size()));
            M.Pos = Pick(1, M.Len() + 1);
            Editor.MoveCaretToPP(M.P, std::int16_t(M.Pos), false);
            break;
        }
        case 1:
        case 2: {
            const bool Insert = Pick(0, 3) != 0;
            Editor.SetInsertMode(Insert);
            const char C = "ab -,\t"[Pick(0, 5)];
            Editor.InsertChar(std::uint8_t(C));
            M.Type(C, Insert);
            break;
        }
        case 3:
            Editor.DeleteAtCaret();
            M.Delete();
            break;
        case 4:
            Editor.Backspace();
            M.Backspace();
            break;
        case 5:
            Editor.NewLine(true, true);
            M.Split();
            break;
        case 6: { // a block from the caret to another place, deleted
            const int P2 = Pick(1, int(M.Paras.size()));
            const int S2 = Pick(1, int(M.Paras[std::size_t(P2 - 1)].size()) + 1);
            Editor.SetSelectionPP(M.P, std::int16_t(M.Pos), P2, std::int16_t(S2), Pick(0, 1));
            Editor.DeleteAtCaret();
            if (std::make_pair(P2, S2) == std::make_pair(M.P, M.Pos))
                M.Delete(); // an empty block: the character at the caret goes
            else if (std::make_pair(P2, S2) < std::make_pair(M.P, M.Pos))
                M.DeleteRange(P2, S2, M.P, M.Pos);
            else
                M.DeleteRange(M.P, M.Pos, P2, S2);
            break;
        }
        case 7: {
            std::string S;
            for (int I = Pick(1, 12); I > 0; --I)
                S += std::vector<std::string>{"\r\n", "q", "q", " ", "\t"}[std::size_t(Pick(0, 4))];
            EXPECT_EQ(Editor.InsertString(S.c_str()), 0);
            M.InsertText(S);
            break;
        }
        case 8: // the line and its line end, or the text of the last line
            Editor.DeleteLine();
            if (M.P < int(M.Paras.size()))
                M.Paras.erase(M.Paras.begin() + (M.P - 1));
            else
                M.Cur().clear();
            M.Pos = 1;
            break;
        case 9: { // the rest of the word and the blanks after it
            const std::string& S = M.Cur();
            int I = M.Pos;
            while (I <= M.Len() && !Editor.IsDelimiter(S[std::size_t(I - 1)]))
                ++I;
            while (I <= M.Len() && (S[std::size_t(I - 1)] == ' ' || S[std::size_t(I - 1)] == '\t'))
                ++I;
            Editor.DeleteWord();
            if (I > M.Pos)
                M.DeleteRange(M.P, M.Pos, M.P, I);
            else
                M.Delete();
            break;
        }
        }
        ASSERT_EQ(Text(), M.Text());
        ASSERT_EQ(Editor.CaretPara, M.P);
        ASSERT_EQ(Editor.CaretLineStart + Editor.CaretCol, M.Pos);
        CheckInvariants(Editor, "model");
        if (HasFailure())
            return;
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, ModelEditing, ::testing::Values(11u, 12u, 13u, 14u, 15u, 16u));
