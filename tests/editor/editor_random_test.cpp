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
        case 11:
            Editor.InsertString(RandomText(30, true).c_str());
            break;
        case 12:
            Editor.CutToClipboard();
            break;
        case 13:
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

INSTANTIATE_TEST_SUITE_P(Seeds, RandomEditing, ::testing::Values(1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u));
