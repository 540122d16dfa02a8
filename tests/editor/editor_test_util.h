#pragma once

// What the editor tests share: an editor whose per-view state the test can read, connected to a
// recording fake host in a 80 x 20 cell window, with the text given as paragraphs.

#include "editor/custom_editor.h"
#include "fake_host.h"
#include "keyboard/controller.h"
#include "store/para_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantel::test {

class TTestEditor : public TVanCustomEditor {
public:
    using TVanCustomEditor::FPos;
    using TVanCustomEditor::FViewport;
    using TVanCustomEditor::LineLength;
    using TVanCustomEditor::ParaList;
    // The view position's fields under the names the tests use.
    TParaPos& ActiveEnd = FPos.ActiveEnd;
    std::int16_t& CaretCol = FPos.CaretCol;
    std::int32_t& CaretLine = FPos.CaretLine;
    std::int16_t& CaretLineStart = FPos.CaretLineStart;
    std::int32_t& CaretPara = FPos.CaretPara;
    TParaPos& HB = FPos.HB;
    std::int16_t& HBCol = FPos.HBCol;
    std::int32_t& HBLine = FPos.HBLine;
    TParaPos& HE = FPos.HE;
    std::int16_t& HECol = FPos.HECol;
    std::int32_t& HELine = FPos.HELine;
    std::int16_t& LeftCol = FPos.LeftCol;
    std::int32_t& TopLine = FPos.TopLine;
    std::int16_t& TopLineStart = FPos.TopLineStart;
    std::int32_t& TopPara = FPos.TopPara;
    // The viewport's fields likewise.
    std::int16_t& CharWidth = FViewport.CharWidth;
    std::int16_t& HScrollRange = FViewport.HScrollRange;
    std::int16_t& LineHeight = FViewport.LineHeight;
    bool& PaintPending = FViewport.PaintPending;
    std::int32_t& VScrollMax = FViewport.VScrollMax;
    std::int32_t& VScrollScale = FViewport.VScrollScale;
    std::int16_t& VisibleCols = FViewport.VisibleCols;
    std::int16_t& VisibleLines = FViewport.VisibleLines;
};

// The paragraphs of an editor's text, joined by "\n".
inline std::string TextOf(TVanCustomEditor& E) {
    std::string S;
    for (std::int32_t P = 1; P <= E.ParaCount(); ++P) {
        std::int16_t Len = 0;
        const char* T = E.GetPara(P, Len);
        if (P > 1)
            S += '\n';
        S.append(T, Len);
    }
    return S;
}

// Replaces the editor's text by the paragraphs, with no undo history and not modified; the
// caret at the start.
inline void LoadParas(TVanCustomEditor& E, const std::vector<std::string>& Paras) {
    E.ResetText(false);
    std::string S;
    for (std::size_t I = 0; I < Paras.size(); ++I) {
        if (I > 0)
            S += "\r\n";
        S += Paras[I];
    }
    if (!S.empty()) {
        EXPECT_EQ(E.InsertString(S.c_str()), 0);
    }
    E.SetUndoBufferSize(E.UndoBufferSize());
    E.SetModified(false);
    E.MoveCaretTo(1, 1, false);
}

// An editor with a window of 80 columns and 20 lines (cells of 8 x 16 pixels, margins 15 and 5),
// focused, its paints finishing as the display's do.
class EditorFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Host.OnPaint = [this] { Editor.PaintFinished(); };
        Host.Connect(Editor);
        Editor.SetController(&Controller);
        Editor.CreateWnd();
        Host.DeliverPosted();
        Host.ClearRecords();
    }

    void Load(const std::vector<std::string>& Paras) {
        LoadParas(Editor, Paras);
        Host.UpdateNow(); // the repaint the loading asked for
        Host.DeliverPosted();
        Host.ClearRecords();
    }

    std::string Text() { return TextOf(Editor); }

    // Caret as (line, column).
    std::pair<std::int32_t, std::int16_t> Caret() const {
        return {Editor.CaretLine, Editor.CaretCol};
    }

    TVanController Controller;
    TFakeHost Host;
    TTestEditor Editor;
};

} // namespace vantel::test
