// The editor widget driven through Qt's own events, painting offscreen into images.

#include "platform/editor_widget.h"

#include "editor/fixed_font.h"
#include "editor/text_encoding.h"
#include "keyboard/command_processor.h"
#include "keyboard/controller.h"
#include "store/para_list.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace vantel {
namespace {

// Shows a real window with the editor under test and a line edit that serves to take the focus
// away. The helpers convert between text cells, counted from 1, and viewport pixels, so a test can
// click on a cell or read its colour whatever the font measures. Qt delivers posted events only
// when its event loop runs, hence the many Settle calls between an action and its check.
class WidgetTest : public ::testing::Test {
protected:
    void SetUp() override {
        Window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(Window.get());
        W = new TVanEditorWidget(&Controller, Window.get());
        Other = new QLineEdit(Window.get());
        layout->addWidget(W);
        layout->addWidget(Other);
        // The face is chosen only where it is installed; otherwise the editor's own font stays.
        // Tests therefore compute with CW() and LH() and not with fixed pixel sizes.
        if (IsFixedFont("DejaVu Sans Mono"))
            Ed().FixedFont().SetName("DejaVu Sans Mono");
        Ed().FixedFont().SetSize(10);
        Window->resize(480, 320);
        Window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
        Window->activateWindow();
        // A widget gets the keyboard focus only in an active window, so this wait has to come
        // before setFocus.
        EXPECT_TRUE(QTest::qWaitForWindowActive(Window.get()));
        W->setFocus();
        Settle();
    }
    // Deleting the window deletes its children too, so W and Other must not be used after this.
    void TearDown() override { Window.reset(); }

    TVanCustomEditor& Ed() { return W->Editor(); }
    void Settle() { QCoreApplication::processEvents(); }

    // Lines become paragraphs 1..n (a last, empty paragraph follows).
    void Load(const std::vector<std::string>& Lines) {
        // Passed without a length, so a line with a zero byte inside would end there. The expected
        // return value 0 means the line was accepted.
        for (const std::string& L : Lines)
            EXPECT_EQ(Ed().AppendText(L.c_str()), 0);
        Ed().RefreshView(true);
        Settle();
    }
    int CW() { return Ed().CellWidth(); }
    int LH() { return Ed().CellHeight(); }
    // Top-left pixel of the cell of (line, screen column) in the viewport.
    QPoint Cell(int Line, int Col) {
        // LeftColumn counts the columns scrolled off and starts at 0, while lines and columns
        // start at 1. With LeftColumn 10, column 11 stands right after the margin.
        return QPoint(Ed().LeftMargin() + (Col - 1 - Ed().LeftColumn()) * CW(),
                      (Line - Ed().TopLineNumber()) * LH());
    }
    QColor Base() { return W->palette().color(QPalette::Active, QPalette::Base); }
    QColor Highlight() { return W->palette().color(QPalette::Active, QPalette::Highlight); }

    // The background of a cell, read in its top pixel row (text starts one pixel lower).
    QColor CellBack(const QImage& Img, int Line, int Col) {
        const QPoint p = Cell(Line, Col);
        return QColor(Img.pixel(p.x() + CW() / 2, p.y()));
    }
    // Returned as first line, first column, end line, end column. The end column is the one after
    // the last selected character: "bar" in columns 5 to 7 gives 5 and 8.
    std::tuple<std::int32_t, std::int16_t, std::int32_t, std::int16_t> Selection() {
        std::int32_t BL = 0, EL = 0;
        std::int16_t BC = 0, EC = 0;
        Ed().GetSelection(BL, BC, EL, EC);
        return {BL, BC, EL, EC};
    }
    std::pair<std::int32_t, std::int16_t> Caret() {
        std::int16_t Col = 0;
        const std::int32_t Line = Ed().GetCaretPosition(Col);
        return {Line, Col};
    }
    std::string Para(int P) {
        std::int16_t Len = 0;
        const char* S = Ed().GetPara(P, Len);
        return std::string(S, Len);
    }
    void Click(QPoint P, Qt::KeyboardModifiers M = {}) {
        // In a Qt scroll area the mouse events belong to the viewport, while key events are sent
        // to the widget itself.
        QTest::mouseClick(W->viewport(), Qt::LeftButton, M, P);
        Settle();
    }

    // Declared before Window so that it is destroyed after it: the editors hold its address.
    TVanController Controller;
    std::unique_ptr<QWidget> Window;
    // Owned by Window through Qt's parent link, like Other, so neither is deleted here.
    TVanEditorWidget* W = nullptr;
    QLineEdit* Other = nullptr;
};

TEST_F(WidgetTest, BlockFromMidLine3ToMidLine5CellByCell) {
    Load(std::vector<std::string>(8, std::string(200, 'x')));
    Ed().SetSelection(3, 5, 5, 8, true);
    Ed().MoveCaretTo(5, 8, true); // the caret stays at the block's end
    Ed().SetTopLine(1);
    const QImage Img = W->Snapshot();
    const int Cols = Ed().VisibleColumns();
    // Guards the loops below: in a narrow view, columns 5 and 8, where the block starts and ends,
    // might not be compared at all.
    ASSERT_GT(Cols, 20);
    for (int L = 1; L <= 6; ++L)
        for (int C = 1; C <= Cols; ++C) {
            const bool High = (L == 3 && C >= 5) || L == 4 || (L == 5 && C < 8);
            EXPECT_EQ(CellBack(Img, L, C), High ? Highlight() : Base())
                << "line " << L << " col " << C;
        }

    // Without the focus the block is hidden, and it returns with the focus.
    Other->setFocus();
    Settle();
    const QImage Hidden = W->Snapshot();
    for (int L = 3; L <= 5; ++L)
        EXPECT_EQ(CellBack(Hidden, L, 6), Base()) << L;
    W->setFocus();
    Settle();
    EXPECT_EQ(CellBack(W->Snapshot(), 4, 1), Highlight());
}

TEST_F(WidgetTest, DisabledEditorShowsGreyTextAndNoBlock) {
    Load({"MMMMMMMMMMMMMMMM", "MMMMMMMMMMMMMMMM"});
    Ed().SetSelection(1, 1, 2, 5, true);
    // The darkest pixel of the text of line 1 (cells 2 to 10).
    const auto Darkest = [&](const QImage& Img) {
        int Min = 255;
        const QPoint A = Cell(1, 2);
        for (int y = A.y(); y < A.y() + LH(); ++y)
            for (int x = A.x(); x < A.x() + 8 * CW(); ++x)
                Min = std::min(Min, QColor(Img.pixel(x, y)).lightness());
        return Min;
    };
    // A disabled widget also loses the focus, which alone would hide the block. With that hiding
    // switched off, the missing block below can only come from the disabled state.
    Ed().SetHideSelection(false);
    Ed().MoveCaretTo(2, 5, true);
    const int Enabled = Darkest(W->Snapshot());
    W->setEnabled(false);
    Settle();
    const QImage Img = W->Snapshot();
    const QColor Grey = W->palette().color(QPalette::Disabled, QPalette::Text);
    EXPECT_EQ(CellBack(Img, 1, 3), Base()) << "no block while disabled";
    // The darkest pixel may not be clearly darker than the palette's disabled text colour; the
    // margin of 8 allows for small differences in how glyph pixels are blended.
    EXPECT_GE(Darkest(Img), Grey.lightness() - 8);
    EXPECT_LT(Enabled, Grey.lightness() - 8);
}

TEST_F(WidgetTest, ControlBytesShowAVisibleGlyphEachOfItsOwn) {
    // Columns 1 to 4 hold the control bytes, column 5 a space as the blank to compare with, column
    // 6 the x. The space also ends the last hex escape.
    Load({std::string("\x01\x02\x1b\x7f x", 6)});
    // Keeps the caret away from the control bytes whose pixels are compared.
    Ed().SetCaretPosition(1, 6);
    const QImage Img = W->Snapshot();
    const auto CellPixels = [&](int Col) {
        const QPoint P = Cell(1, Col);
        // Leaves out the top pixel row, which carries background only.
        return Img.copy(P.x(), P.y() + 1, CW(), LH() - 1);
    };
    const QImage Blank = CellPixels(5);
    for (int C = 1; C <= 4; ++C) {
        EXPECT_FALSE(CellPixels(C) == Blank) << "byte in column " << C << " shows something";
        // Compares with the cells to the left, so the six pairs of the four bytes are covered
        // once.
        for (int D = 1; D < C; ++D)
            EXPECT_FALSE(CellPixels(C) == CellPixels(D)) << C << " " << D;
    }
}

TEST_F(WidgetTest, BookmarkGlyphsOnlyInAWideEnoughMargin) {
    Load({"one", "two", "three"});
    // Written straight into the paragraph list, past the editor, so the view has to be repainted
    // explicitly afterwards.
    Ed().Paras().Markers[4] = {2, 1};
    Ed().RepaintNow();
    const auto GlyphFace = [&](const QImage& Img) {
        // The glyph is centred as 12 pixels in the cell once the cell is at least 14 high: a
        // height of 16 puts it 2 pixels down. In lower cells it starts at the top.
        const int Top = Cell(2, 1).y() + (LH() >= 14 ? (LH() - 12) / 2 : 0);
        return QColor(Img.pixel(2, Top + 1)); // inside the glyph's border
    };
    EXPECT_EQ(GlyphFace(W->Snapshot()), QColor(0xC0, 0xC0, 0xC0));
    // Tests both sides of the limit: at 11 pixels the glyph is left out, at 12 it is drawn.
    Ed().SetLeftMargin(11);
    EXPECT_EQ(GlyphFace(W->Snapshot()), Base());
    Ed().SetLeftMargin(12);
    EXPECT_EQ(GlyphFace(W->Snapshot()), QColor(0xC0, 0xC0, 0xC0));
}

TEST_F(WidgetTest, WordStarCtrlQThenSMovesHomeAndTypesNothing) {
    std::vector<std::unique_ptr<TVanCommandTable>> Tables;
    Tables.push_back(MakeBuiltinTable("WordStar", true));
    Tables.push_back(MakeBuiltinTable("Default", true));
    // The tables belong to the controller's processor, so replacing them now also affects the
    // widget that already exists.
    Controller.EntryCommands().ReplaceTables(std::move(Tables));
    Load({"abc"});
    Ed().SetCaretPosition(1, 4);
    QTest::keyClick(W, Qt::Key_Q, Qt::ControlModifier);
    // The s completes the sequence, so it must be used up as a command and not be typed as well.
    // The capital S further down arrives after the sequence has ended and is therefore inserted.
    QTest::keyClick(W, 's');
    EXPECT_EQ(Caret(), std::make_pair(1, std::int16_t(1)));
    EXPECT_EQ(Para(1), "abc");
    QTest::keyClick(W, 'S');
    EXPECT_EQ(Para(1), "Sabc");
    // Ctrl with an unbound letter types nothing; a plain key types its character.
    QTest::keyClick(W, Qt::Key_B, Qt::ControlModifier);
    QTest::keyClicks(W, "x!");
    EXPECT_EQ(Para(1), "Sx!abc");
    // Enter splits (WantEnter), Backspace goes through the table.
    QTest::keyClick(W, Qt::Key_Return);
    EXPECT_EQ(Para(2), "abc");
    QTest::keyClick(W, Qt::Key_Backspace);
    EXPECT_EQ(Para(1), "Sx!abc");
}

TEST_F(WidgetTest, ComposedCharactersFromTheInputMethodAreTyped) {
    Load({"x"});
    Ed().SetCaretPosition(1, 1);
    QInputMethodEvent Commit;
    // é has the byte 0xE9 and € the byte 0x80 in the editor's character set, while the check mark
    // has none and is dropped. The clipboard differs here: it turns such a character into a
    // question mark.
    Commit.setCommitString(QString::fromUtf8("é€✓"));
    QApplication::sendEvent(W, &Commit);
    EXPECT_EQ(Para(1), "\xE9\x80x") << "a character outside the set is not typed";
}

TEST_F(WidgetTest, TabMovesTheFocusUnlessTheEditorWantsIt) {
    Load({"abc"});
    Ed().SetCaretPosition(1, 1);
    QTest::keyClick(W, Qt::Key_Tab);
    EXPECT_TRUE(Other->hasFocus());
    EXPECT_EQ(Para(1), "abc");
    W->setFocus();
    // With this on, the same key inserts a tab character and the focus stays; before, it went on
    // to the next widget.
    Ed().SetWantTab(true);
    QTest::keyClick(W, Qt::Key_Tab);
    EXPECT_TRUE(W->hasFocus());
    EXPECT_EQ(Para(1), "\tabc");
}

TEST_F(WidgetTest, ClickOnTheLeftAndRightHalfOfACharacter) {
    Load({"abcdef", "ghijkl"});
    const QPoint C = Cell(2, 3);
    Click(C + QPoint(1, LH() / 2));
    EXPECT_EQ(Caret(), std::make_pair(2, std::int16_t(3)));
    // One pixel inside the right edge is nearer to the gap after the character, so the caret goes
    // to column 4, not 3.
    Click(C + QPoint(CW() - 1, LH() / 2));
    EXPECT_EQ(Caret(), std::make_pair(2, std::int16_t(4)));
    // Shift+click extends the block from the caret.
    Click(Cell(1, 2) + QPoint(1, 2), Qt::ShiftModifier);
    EXPECT_EQ(Selection(), std::make_tuple(1, std::int16_t(2), 2, std::int16_t(4)));
}

TEST_F(WidgetTest, MarginClickAndDragSelectWholeLines) {
    std::vector<std::string> Lines;
    for (int I = 1; I <= 10; ++I)
        Lines.push_back("line " + std::to_string(I));
    Load(Lines);
    const auto Margin = [&](int Line) { return QPoint(3, Cell(Line, 1).y() + LH() / 2); };
    Click(Margin(5));
    EXPECT_EQ(Selection(), std::make_tuple(5, std::int16_t(1), 6, std::int16_t(1)));

    QTest::mousePress(W->viewport(), Qt::LeftButton, {}, Margin(5));
    QTest::mouseMove(W->viewport(), Margin(4));
    QTest::mouseMove(W->viewport(), Margin(3));
    QTest::mouseRelease(W->viewport(), Qt::LeftButton, {}, Margin(3));
    Settle();
    EXPECT_EQ(Selection(), std::make_tuple(3, std::int16_t(1), 5, std::int16_t(1)));
    EXPECT_EQ(Caret(), std::make_pair(3, std::int16_t(1)));
    EXPECT_FALSE(Ed().IsMouseSelecting());
}

TEST_F(WidgetTest, DragBelowTheWindowScrollsAtAHumanePace) {
    std::vector<std::string> Lines(200, "text");
    Load(Lines);
    // A point 20 pixels under the viewport. No further mouse moves are sent while the test waits,
    // so the scrolling has to come from the editor's own repeated passes.
    const QPoint Below(Cell(1, 3).x(), W->viewport()->height() + 20);
    QTest::mousePress(W->viewport(), Qt::LeftButton, {}, Cell(1, 2) + QPoint(1, 2));
    QTest::mouseMove(W->viewport(), Below);
    // Read after the move, so that a line scrolled by the move itself is normally not counted.
    const std::int32_t Top0 = Ed().TopLineNumber();
    QElapsedTimer Clock;
    Clock.start();
    QTest::qWait(10 * TVanEditorWidget::kDragRepeatMs);
    const std::int32_t Moved = Ed().TopLineNumber() - Top0;
    // Far fewer than the ten passes waited for, so that a slow machine does not fail the test. The
    // upper limit uses the time really elapsed, because qWait may take longer than asked: exactly
    // ten intervals allow 12 lines.
    EXPECT_GE(Moved, 3);
    // At most one line per pass (and one for the move that left the window).
    EXPECT_LE(Moved, Clock.elapsed() / TVanEditorWidget::kDragRepeatMs + 2)
        << "about one line per pass, not thousands";
    QTest::mouseRelease(W->viewport(), Qt::LeftButton, {}, Below);
    const auto [BL, BC, EL, EC] = Selection();
    EXPECT_EQ(BL, 1);
    EXPECT_EQ(EL, Caret().first) << "the block follows the caret";
}

TEST_F(WidgetTest, DoubleClickSelectsAWord) {
    Load({"foo bar, baz"});
    QTest::mouseDClick(W->viewport(), Qt::LeftButton, {}, Cell(1, 6) + QPoint(1, LH() / 2));
    Settle();
    // The comma in column 8 is left out of the block, but a space after a word is taken along:
    // "foo" below ends at column 5, behind the space in column 4.
    EXPECT_EQ(Selection(), std::make_tuple(1, std::int16_t(5), 1, std::int16_t(8)));
    QTest::mouseDClick(W->viewport(), Qt::LeftButton, {}, Cell(1, 2) + QPoint(1, LH() / 2));
    Settle();
    EXPECT_EQ(Selection(), std::make_tuple(1, std::int16_t(1), 1, std::int16_t(5)));
    // In the margin: the whole paragraph without its line end.
    QTest::mouseDClick(W->viewport(), Qt::LeftButton, {}, QPoint(3, LH() / 2));
    Settle();
    EXPECT_EQ(Selection(), std::make_tuple(1, std::int16_t(1), 1, std::int16_t(13)));
}

TEST_F(WidgetTest, ShiftDoubleClickExtendsToTheClickedWordOrParagraph) {
    Load({"foo bar baz", "qux quux", "last one"});
    const auto At = [&](int Line, int Col) { return Cell(Line, Col) + QPoint(1, LH() / 2); };
    QTest::mouseDClick(W->viewport(), Qt::LeftButton, {}, At(1, 6));
    QTest::mouseDClick(W->viewport(), Qt::LeftButton, Qt::ShiftModifier, At(2, 6));
    Settle();
    EXPECT_EQ(Selection(), std::make_tuple(1, std::int16_t(5), 2, std::int16_t(9)));
    // In the margin, Shift extends to the end of the clicked paragraph.
    QTest::mouseDClick(W->viewport(), Qt::LeftButton, Qt::ShiftModifier,
                       QPoint(3, Cell(3, 1).y() + LH() / 2));
    Settle();
    EXPECT_EQ(Selection(), std::make_tuple(1, std::int16_t(5), 3, std::int16_t(9)));
}

TEST_F(WidgetTest, AltKeysTypeNothingAndTheHorizontalBarMovesTheView) {
    Load({std::string(300, 'w')});
    Ed().SetCaretPosition(1, 1);
    QTest::keyClick(W, Qt::Key_X, Qt::AltModifier);
    EXPECT_EQ(Para(1), std::string(300, 'w'));
    QScrollBar* H = W->horizontalScrollBar();
    EXPECT_EQ(H->maximum(), 512) << "the longest line the text may hold, at most 512";
    // Stands for dragging the bar, which must move the view. The single step after it checks that
    // bar and view still agree, both at 9.
    H->setSliderPosition(10);
    Settle();
    EXPECT_EQ(Ed().LeftColumn(), 10);
    H->triggerAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_EQ(Ed().LeftColumn(), 9);
    EXPECT_EQ(H->value(), 9);
    Ed().SetScrollBars(ssNone);
    Settle();
    EXPECT_FALSE(H->isVisible());
    EXPECT_FALSE(W->verticalScrollBar()->isVisible());
}

TEST_F(WidgetTest, ScrollBarRanges) {
    QScrollBar* V = W->verticalScrollBar();
    Load({"a", "b"});
    // A range without extent is what makes Qt hide a bar that is shown only when needed.
    EXPECT_EQ(V->minimum(), V->maximum()) << "a short text shows no bar";
    EXPECT_FALSE(V->isVisible());
    Ed().SetScrollBarsAlways(true);
    Settle();
    EXPECT_EQ(V->minimum(), 1);
    EXPECT_GE(V->maximum(), 2);
    Ed().SetScrollBarsAlways(false);
    Settle();

    // 100 000 lines in a 20-line window.
    int H = W->height();
    // Aims at a viewport of 20 and a half lines, so that small rounding differences do not change
    // the row count. It repeats because a resize can change what the frame and the bars take; four
    // corrections at most prevent an endless loop.
    for (int I = 0; I < 4 && Ed().VisibleRows() != 20; ++I) {
        H += (20 * LH() + LH() / 2) - W->viewport()->height();
        W->setFixedHeight(H);
        Settle();
    }
    ASSERT_EQ(Ed().VisibleRows(), 20);
    Ed().ResetText(true);
    // Adds 99999 lines; the empty last paragraph makes 100000.
    for (int I = 1; I < 100000; ++I)
        EXPECT_EQ(Ed().AppendText("x"), 0);
    Ed().RefreshView(true);
    Settle();
    ASSERT_EQ(Ed().LineCount(), 100000);
    EXPECT_TRUE(V->isVisible());
    EXPECT_EQ(Ed().VisibleRows(), 20) << "measured again with the bar shown";
    EXPECT_EQ(Ed().VisibleColumns(),
              (W->viewport()->width() - Ed().LeftMargin() - Ed().RightMargin()) / CW());
    EXPECT_EQ(Ed().VertScrollScale(), 6);
    EXPECT_EQ(V->maximum(), 99981 / 6);
    V->setSliderPosition(V->maximum());
    Settle();
    // Scaling back would give 16663 * 6 = 99978 and hide the last three lines, so the bar's end
    // position has to stand for the last page itself.
    EXPECT_EQ(Ed().TopLineNumber(), 99981) << "the last page: lines 99981 to 100000";
    V->setSliderPosition(V->minimum());
    Settle();
    EXPECT_EQ(Ed().TopLineNumber(), 1);
    V->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    // Steps are made in lines, not in bar units: one line leads to 2, a page of 20 to 22, and only
    // the bar's value is rounded, 22 / 6 = 3.
    EXPECT_EQ(Ed().TopLineNumber(), 2);
    V->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(Ed().TopLineNumber(), 22);
    EXPECT_EQ(V->value(), 22 / 6);

    // The wheel scrolls by the platform's step.
    QWheelEvent Wheel(QPointF(50, 50), W->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(W->viewport(), &Wheel);
    EXPECT_EQ(Ed().TopLineNumber(), 22 + QApplication::wheelScrollLines());
}

TEST_F(WidgetTest, CaretGeometryFollowsShapeAndFocus) {
    Load({"abcdef"});
    Ed().SetCaretPosition(1, 3);
    Settle();
    const QPoint C = Cell(1, 3);
    ASSERT_TRUE(W->CaretShown());
    // In insert mode the caret is two pixels wide and starts one pixel left of the cell, so it
    // straddles the border between two characters.
    EXPECT_EQ(W->CaretRect(), QRect(C.x() - 1, C.y(), 2, LH())) << "in the gap before the cell";
    Ed().SetInsertMode(false);
    EXPECT_EQ(W->CaretRect(), QRect(C, QSize(CW(), LH()))) << "overwrite: a block";
    auto Under = std::make_shared<TVanCaret>();
    Under->SetShape(csHorzLine);
    Ed().SetCaretIns(Under);
    // The new shape was set for insert mode, so that mode has to be switched on again before its
    // rectangle can be seen: the two lowest pixel rows of the cell.
    Ed().SetInsertMode(true);
    EXPECT_EQ(W->CaretRect(), QRect(C.x(), C.y() + LH() - 2, CW(), 2));
    // A shape's blink time holds while the editor has the focus; the earlier rate returns.
    const int Rate = W->Caret().BlinkTime();
    // The editor already shares this caret object, so the change has to take effect without
    // assigning the caret again.
    Under->SetBlinkTime(300);
    EXPECT_EQ(W->Caret().BlinkTime(), 300);
    Other->setFocus();
    Settle();
    EXPECT_EQ(W->Caret().BlinkTime(), Rate);
    EXPECT_FALSE(W->CaretExists()) << "no caret without the focus";
    EXPECT_FALSE(Controller.InsertMode() == false) << "the shared mode is the editor's";
}

TEST_F(WidgetTest, FontChangeRemeasuresAndMovesTheWrapColumn) {
    Load({"some text"});
    Ed().SetWordWrap(true);
    Ed().SetWrapToWindow(true);
    const int Cols = Ed().VisibleColumns();
    // Wrapping to the window keeps two columns free: 50 visible columns would wrap at 48.
    EXPECT_EQ(Ed().WrapColumn(), Cols - 2);
    const int OldWidth = CW();
    Ed().FixedFont().SetSize(20);
    Settle();
    EXPECT_GT(CW(), OldWidth);
    EXPECT_LT(Ed().VisibleColumns(), Cols);
    // Nothing sets the wrap column again here; it has to follow from the font change alone.
    EXPECT_EQ(Ed().WrapColumn(), Ed().VisibleColumns() - 2);
    EXPECT_EQ(W->CaretRect().height(), LH()) << "the caret takes the new cell";
    // A proportional face is refused and changes nothing.
    TFont Prop;
    Prop.Name = "DejaVu Sans";
    Prop.Size = 8;
    // Refused by an exception before anything is taken over, so the size is still 20 and not the 8
    // asked for.
    EXPECT_THROW(Ed().FixedFont().Assign(&Prop), EInvalidFixedFont);
    EXPECT_EQ(Ed().FixedFont().Size(), 20);
}

TEST_F(WidgetTest, InsertModeIsSharedThroughTheController) {
    auto* Second = new TVanEditorWidget(&Controller, Window.get());
    Window->layout()->addWidget(Second);
    Settle();
    // Only the first editor is told; the second can learn of it solely through the controller that
    // both were built with.
    Ed().SetInsertMode(false);
    Second->setFocus();
    Settle();
    EXPECT_FALSE(Controller.InsertMode());
    EXPECT_FALSE(Second->Editor().InsertMode()) << "overwrite follows into the next editor";
}

// Scrolls, caret moves, blocks and typing in random order: what the widget shows after the
// partial repaints and moved pixels equals a repaint of the whole view.
TEST_F(WidgetTest, IncrementalPaintingMatchesAFullRepaint) {
    std::vector<std::string> Lines;
    for (int I = 0; I < 80; ++I)
        Lines.push_back(std::to_string(I) + std::string(I % 7, '\t') +
                        std::string(I % 50, static_cast<char>('a' + I % 26)));
    Load(Lines);
    // A fixed seed makes the run repeatable.
    std::mt19937 Rng(11);
    const auto Pick = [&](int Lo, int Hi) {
        return std::uniform_int_distribution<int>(Lo, Hi)(Rng);
    };
    // Puts a glyph into the margin, so that scrolling has to carry the margin along with the text.
    Ed().Paras().Markers[2] = {5, 1};
    Ed().RepaintNow();
    for (int Step = 0; Step < 120; ++Step) {
        switch (Pick(0, 5)) {
        case 0:
            Ed().ScrollView(0, Pick(-3, 3));
            break;
        case 1:
            Ed().ScrollView(static_cast<std::int16_t>(Pick(-4, 4)), 0);
            break;
        case 2:
            Ed().MoveCaretTo(Pick(1, 80), static_cast<std::int16_t>(Pick(1, 60)), Pick(0, 1));
            break;
        case 3:
            QTest::keyClick(W, char('a' + Pick(0, 25)));
            break;
        case 4:
            QTest::keyClick(W, Pick(0, 1) ? Qt::Key_Down : Qt::Key_PageDown,
                            Pick(0, 1) ? Qt::ShiftModifier : Qt::NoModifier);
            break;
        default:
            QTest::keyClick(W, Qt::Key_Up, Qt::ShiftModifier);
            break;
        }
        // Must be taken before RepaintNow: the full repaint would wipe out exactly the leftovers
        // that the comparison looks for.
        const QImage Incremental = W->Snapshot();
        Ed().RepaintNow();
        const QImage Full = W->Snapshot();
        ASSERT_TRUE(Incremental == Full) << "step " << Step;
    }
}

// A second view of the text: what is typed in one shows in the other, whose scroll bar appears
// (the owed update is made at the end of its paint) and whose frame follows its new size.
TEST_F(WidgetTest, SecondViewFollowsAndShowsItsBarWhenItPaints) {
    auto* Second = new TVanEditorWidget(&Controller, Window.get());
    Window->layout()->addWidget(Second);
    // From here on both editors show the same text, with their own views of it.
    Second->Editor().Attach(&Ed());
    Settle();
    EXPECT_FALSE(Second->verticalScrollBar()->isVisible());
    Ed().SetCaretPosition(1, 1);
    for (int I = 0; I < 40; ++I)
        QTest::keyClick(W, Qt::Key_Return);
    QTest::keyClicks(W, "end");
    Settle();
    // One empty paragraph split 40 times gives 41.
    EXPECT_EQ(Second->Editor().LineCount(), 41);
    // Taking the picture makes the second view paint, and with that catch up on its scroll bar;
    // the events this causes are then handled by Settle.
    Second->Snapshot();
    Settle();
    EXPECT_TRUE(Second->verticalScrollBar()->isVisible());
    EXPECT_EQ(Second->Snapshot().size(), Second->viewport()->size());
}

TEST_F(WidgetTest, AnEditorErrorInAKeyIsReportedAndTheWidgetGoesOn) {
    std::vector<std::string> Reported;
    // The handler is set for the class, not for one widget, and refers to a local variable here.
    // It therefore has to be taken away again before the test ends.
    TVanEditorWidget::SetErrorHandler([&](const std::string& M) { Reported.push_back(M); });
    Load({"abcd"});
    // "abcd" plus x reaches the limit of 5, and y would make 6. So x is kept, y is dropped, and
    // exactly one message arrives.
    Ed().SetParaLengthLimit(5);
    Ed().SetCaretPosition(1, 5);
    QTest::keyClicks(W, "xy");
    Settle();
    EXPECT_EQ(Para(1), "abcdx");
    ASSERT_EQ(Reported.size(), 1u);
    EXPECT_EQ(Reported[0], "Current operation will exceed the maximum paragraph size");
    QTest::keyClick(W, Qt::Key_Home);
    QTest::keyClick(W, Qt::Key_Delete);
    EXPECT_EQ(Para(1), "bcdx") << "the widget still takes keys";
    TVanEditorWidget::SetErrorHandler(nullptr);
}

TEST_F(WidgetTest, ClipboardTextCrossesAsLinesAndCharacters) {
    ASSERT_TRUE(W->Clipboard().SetText(std::string("caf\xE9\r\nline two")));
    // On the way out a CR LF pair becomes the single LF that Qt text uses, and the byte 0xE9
    // becomes é.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf8("café\nline two"));
    QGuiApplication::clipboard()->setText(QString::fromUtf8("a\nb\r\n€ ✓"));
    // On the way in a lone LF and a CR LF both become CR LF. The check mark has no byte in the
    // editor's set and turns into a question mark, so the text keeps its length.
    EXPECT_EQ(W->Clipboard().GetText().value(), std::string("a\r\nb\r\n\x80 ?"));
}

} // namespace
} // namespace vantel

namespace vantel {
namespace {

// A UTF-8 line on the grid: a wide character takes two cells, a letter with a combining accent
// one, so the characters after them and the caret stand where their cells say; a byte that is
// not UTF-8 shows a glyph of its own.
TEST_F(WidgetTest, Utf8LinePutsCharactersInTheirCells) {
    Ed().SetEncoding(kUtf8);
    // a, a wide ideograph, e with a combining acute, an invalid byte, x, a heart made a wide
    // emoji by the presentation selector, y.
    Load({"a\xE6\x9D\xB1"
          "e\xCC\x81\xE9x\xE2\x9D\xA4\xEF\xB8\x8Fy",
          "x", "e", "\xE9", "y"});
    Ed().SetCaretPosition(6, 1); // away from the cells compared
    const QImage Img = W->Snapshot();
    const auto CellPixels = [&](int Line, int Col) {
        const QPoint P = Cell(Line, Col);
        return Img.copy(P.x(), P.y() + 1, CW(), LH() - 1);
    };
    const QImage Blank = CellPixels(1, 12);
    EXPECT_FALSE(CellPixels(1, 4) == CellPixels(3, 1)) << "the accent is drawn on its letter";
    EXPECT_FALSE(CellPixels(1, 4) == Blank);
    EXPECT_TRUE(CellPixels(1, 5) == CellPixels(4, 1)) << "the invalid byte in cell 5, alone";
    EXPECT_FALSE(CellPixels(1, 5) == Blank) << "the invalid byte shows";
    EXPECT_TRUE(CellPixels(1, 6) == CellPixels(2, 1)) << "x after wide, accented and invalid";
    EXPECT_FALSE(CellPixels(1, 7) == Blank) << "the heart over two cells";
    EXPECT_FALSE(CellPixels(1, 8) == Blank) << "the heart over two cells";
    EXPECT_TRUE(CellPixels(1, 9) == CellPixels(5, 1)) << "y after the two cells of the heart";
    // The caret stands in the cell of the character after it: bytes 8 and 16 are cells 5 and 9.
    Ed().MoveCaretTo(1, 1, false);
    Settle();
    // The caret is drawn slightly left of its cell; measuring from its position in column 1
    // removes that offset from the results.
    const int X0 = W->CaretRect().x();
    // Bytes: a is 1, the ideograph 2 to 4, e 5, its accent 6 and 7, so the invalid byte is 8. In
    // cells these take one, two and one, which puts byte 8 in cell 5, four cells from the start.
    Ed().MoveCaretTo(1, 8, false);
    Settle();
    EXPECT_EQ(W->CaretRect().x() - X0, 4 * CW()) << "after the letter with its accent";
    // x is byte 9, the heart 10 to 12, its selector 13 to 15, so y is byte 16. With x in cell 6
    // and the heart over 7 and 8, y stands in cell 9, eight cells from the start.
    Ed().MoveCaretTo(1, 16, false);
    Settle();
    EXPECT_EQ(W->CaretRect().x() - X0, 8 * CW()) << "after the heart";
}

} // namespace
} // namespace vantel
