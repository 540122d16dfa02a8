// The search and print commands on the real editor control, as the main window wires them.
#include "platform/editor_widget.h"
#include "shell/print.h"
#include "shell/search_dialogs.h"
#include "store/para_list.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <deque>
#include <set>
#include <string>

namespace vantel {
namespace {

// Stands in for the message box and the input box, so that commands run without waiting for a
// user. Messages are collected in order; answers are taken from the front, and an empty queue
// counts as a cancelled prompt.
class AnsweringSearchCommands : public TSearchCommands {
public:
    using TSearchCommands::TSearchCommands;
    QStringList messages;
    std::deque<QString> answers;

protected:
    void Inform(const QString& message) override { messages << message; }
    std::optional<QString> InputQuery(const QString&, const QString&, const QString&) override {
        if (answers.empty())
            return std::nullopt;
        QString a = answers.front();
        answers.pop_front();
        return a;
    }
};

class EditorCommandsTest : public ::testing::Test {
protected:
    // The editor widget is a child of main, which deletes it. The window is shown and its events
    // are processed before a test starts, so that the viewport has its real size when positions on
    // the screen are computed.
    EditorCommandsTest() {
        main.resize(640, 480);
        widget = new TVanEditorWidget(nullptr, &main);
        widget->setGeometry(0, 0, 640, 480);
        main.show();
        QApplication::processEvents();
    }

    TVanCustomEditor& Editor() { return widget->Editor(); }

    // Lines and columns count from 1. The caret goes back to the start because inserting moves it
    // and the searches begin at the caret.
    void SetText(const char* text) {
        EXPECT_EQ(Editor().InsertString(text), 0);
        Editor().SetCaretPosition(1, 1);
    }

    std::string Para(std::int32_t p) {
        std::int16_t len = 0;
        const char* s = Editor().GetPara(p, len);
        // Built from the returned length, so the text needs no terminator.
        return std::string(s, static_cast<std::size_t>(len));
    }

    struct Block {
        std::int32_t l1 = 0;
        std::int16_t c1 = 0;
        std::int32_t l2 = 0;
        std::int16_t c2 = 0;
        bool any = false;
        bool operator==(const Block&) const = default;
    };
    // The end column is one past the last selected character: "ABC" selected whole is 1 to 4. The
    // flag tells a real selection from none.
    Block Selection() {
        Block b;
        b.any = Editor().GetSelection(b.l1, b.c1, b.l2, b.c2);
        return b;
    }
    std::pair<std::int32_t, std::int16_t> Caret() {
        std::int16_t col = 0;
        const std::int32_t line = Editor().GetCaretPosition(col);
        return {line, col};
    }

    // Goes through the dialog as a user would: open it, fill it in, press Find Next. Text, case
    // and direction are set on each call, so nothing carries over from an earlier search in the
    // same test.
    void Find(const QString& text, bool matchCase, bool up) {
        commands.Find1Click();
        TFindDialog& d = *commands.FindDialog();
        d.SetFindText(text);
        d.MatchCaseCB->setChecked(matchCase);
        (up ? d.UpRB : d.DownRB)->setChecked(true);
        QTest::mouseClick(d.FindNextBtn, Qt::LeftButton);
        QApplication::processEvents();
    }

    QWidget main;
    TVanEditorWidget* widget = nullptr;
    std::uint8_t searchOptions = 0;
    // Declared last, because its initializer uses main and searchOptions, and so destroyed first,
    // while the window still exists. The lambda reads widget only when called, which lets the
    // constructor body assign it later.
    AnsweringSearchCommands commands{
        &main, searchOptions, [this]() -> std::unique_ptr<TSearchTarget> {
            return std::make_unique<TEditorSearchTarget<TVanCustomEditor>>(Editor(),
                                                                           widget->viewport());
        }};
};

TEST_F(EditorCommandsTest, MatchCaseDecidesWhetherCapitalsMatch) {
    SetText("ABC");
    Find("abc", true, false);
    // A failed search reports its text and leaves no selection behind.
    EXPECT_EQ(commands.messages, QStringList{"Search string 'abc' not found"});
    EXPECT_FALSE(Selection().any);

    commands.messages.clear();
    Find("abc", false, false);
    EXPECT_TRUE(commands.messages.isEmpty());
    EXPECT_EQ(Selection(), (Block{1, 1, 1, 4, true}));
}

TEST_F(EditorCommandsTest, UpSearchesTowardsTheStartAndF3Repeats) {
    SetText("one two one two one");
    // The text has 19 characters, so column 20 is just after the last. "one" starts at 1, 9 and
    // 17, and "two" at 5 and 13.
    Editor().SetCaretPosition(1, 20); // the end of the line
    Find("one", false, true);
    EXPECT_EQ(Selection(), (Block{1, 17, 1, 20, true}));
    EXPECT_EQ(Caret().second, 17) << "a backward find leaves the caret at the match's start";
    commands.FindNext1Click();
    EXPECT_EQ(Selection(), (Block{1, 9, 1, 12, true}));
    commands.FindNext1Click();
    EXPECT_EQ(Selection(), (Block{1, 1, 1, 4, true}));
    // The caret is now at column 1 with nothing before it: the search reports this and does not
    // wrap round to the end.
    commands.FindNext1Click();
    EXPECT_EQ(commands.messages, QStringList{"Search string 'one' not found"});

    // Down again: from the caret towards the end.
    commands.messages.clear();
    // The last backward match left the caret at column 1, so the first "two" ahead is the one at
    // 5.
    Find("two", false, false);
    EXPECT_EQ(Selection(), (Block{1, 5, 1, 8, true}));
    commands.FindNext1Click();
    EXPECT_EQ(Selection(), (Block{1, 13, 1, 16, true}));
    EXPECT_TRUE(commands.messages.isEmpty());
}

TEST_F(EditorCommandsTest, ReplaceAllThenReplaceReplacesOnlyTheNextMatch) {
    SetText("ab ab ab\r\nlast");
    commands.Replace1Click();
    TReplaceDialog& d = *commands.ReplaceDialog();
    d.FindEdit->setText("ab");
    d.ReplaceEdit->setText("xyz");
    QTest::mouseClick(d.ReplaceAllBtn, Qt::LeftButton);
    EXPECT_EQ(Para(1), "xyz xyz xyz");
    EXPECT_EQ(commands.messages, QStringList{"3 replacements made"});
    commands.messages.clear();

    // More matches appear; Replace now highlights the next one, then replaces only it.
    Editor().SetCaretPosition(2, 5);
    EXPECT_EQ(Editor().InsertString(" ab ab"), 0);
    Editor().SetCaretPosition(1, 1);
    // No match is selected yet, so the first press changes no text and selects the "ab" at 6 to 8.
    QTest::mouseClick(d.ReplaceBtn, Qt::LeftButton);
    EXPECT_EQ(Para(2), "last ab ab");
    EXPECT_EQ(Selection(), (Block{2, 6, 2, 8, true}));
    // Now the selected match is replaced. "xyz" takes columns 6 to 8 and a space column 9, which
    // moves the remaining "ab" to 10 to 12, where it is selected as the next match.
    QTest::mouseClick(d.ReplaceBtn, Qt::LeftButton);
    EXPECT_EQ(Para(2), "last xyz ab");
    EXPECT_EQ(Selection(), (Block{2, 10, 2, 12, true}));
    EXPECT_TRUE(commands.messages.isEmpty());
    EXPECT_TRUE(d.isVisible());

    // F3 afterwards searches without replacing.
    commands.FindDialog()->SetFindText("xyz");
    Editor().SetCaretPosition(1, 1);
    commands.FindNext1Click();
    EXPECT_EQ(Para(1), "xyz xyz xyz");
    EXPECT_EQ(Selection(), (Block{1, 1, 1, 4, true}));
}

// The cells of the selected match on the screen.
QRect MatchCells(TVanEditorWidget& widget) {
    TVanCustomEditor& e = widget.Editor();
    std::int32_t l1 = 0, l2 = 0;
    std::int16_t c1 = 0, c2 = 0;
    EXPECT_TRUE(e.GetSelection(l1, c1, l2, c2));
    EXPECT_EQ(l1, l2);
    const int w = e.CellWidth();
    const int h = e.CellHeight();
    const QPoint at(e.LeftMargin() + (c1 - 1 - e.LeftColumn()) * w, (l1 - e.TopLineNumber()) * h);
    return QRect(widget.viewport()->mapToGlobal(at), QSize((c2 - c1) * w, h));
}

// The dialogs move off the match they find, so that Replace is never pressed blind: with the
// text where the dialogs first appear, matches on rows the dialog covers each time.
TEST_F(EditorCommandsTest, TheDialogsKeepOffTheMatchOnTheScreen) {
    main.move(150, 150);
    main.resize(500, 400);
    widget->setGeometry(0, 0, 500, 400);
    QApplication::processEvents();
    std::string text;
    // A set iterates in ascending order, which is the order in which a downward search meets these
    // rows.
    const std::set<int> needles{1, 8, 13, 20};
    for (int row = 1; row <= 40; ++row)
        text += needles.count(row) ? "a needle in row " + std::to_string(row) + "\r\n" : "hay\r\n";
    SetText(text.c_str());
    const QRect screen = main.screen()->availableGeometry();

    commands.Replace1Click();
    TReplaceDialog& replace = *commands.ReplaceDialog();
    replace.FindEdit->setText("needle");
    replace.ReplaceEdit->setText("pin");
    for (const int row : needles) {
        SCOPED_TRACE(row);
        // Each press goes on from the match before it, so the loop must neither move the caret nor
        // skip a row.
        QTest::mouseClick(replace.FindNextBtn, Qt::LeftButton);
        QApplication::processEvents();
        ASSERT_EQ(Caret().first, row);
        EXPECT_FALSE(replace.frameGeometry().intersects(MatchCells(*widget)));
        EXPECT_TRUE(screen.contains(replace.frameGeometry()));
    }
    // Replace takes this match and goes on to the next: the dialog keeps off that one too.
    Editor().SetCaretPosition(7, 1);
    QTest::mouseClick(replace.FindNextBtn, Qt::LeftButton);
    QTest::mouseClick(replace.ReplaceBtn, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(Para(8), "a pin in row 8");
    ASSERT_EQ(Caret().first, 13);
    EXPECT_FALSE(replace.frameGeometry().intersects(MatchCells(*widget)));
    replace.close();

    // Opened over a match found before, the find dialog keeps off it as well.
    Editor().SetCaretPosition(1, 1);
    // Find leaves the match in row 1 selected, so the dialog opened next has something to avoid
    // before any new search is made.
    Find("needle", false, false);
    ASSERT_EQ(Caret().first, 1);
    commands.Find1Click();
    QApplication::processEvents();
    EXPECT_FALSE(commands.FindDialog()->frameGeometry().intersects(MatchCells(*widget)));
    EXPECT_TRUE(screen.contains(commands.FindDialog()->frameGeometry()));
    commands.FindDialog()->close();
}

TEST_F(EditorCommandsTest, GoToLine) {
    SetText("one\r\ntwo\r\nthree");
    Editor().SetCaretPosition(2, 3);
    commands.answers = {"0", "x", "4", ""};
    for (int i = 0; i < 4; ++i)
        commands.Gotoline1Click();
    EXPECT_EQ(Caret(), std::make_pair(2, std::int16_t{3}));
    commands.answers = {"1"};
    commands.Gotoline1Click();
    EXPECT_EQ(Caret(), std::make_pair(1, std::int16_t{1}));
    // Blanks around the number are accepted, and the caret goes to column 1 of the line whatever
    // column it was in.
    commands.answers = {" 3 "};
    commands.Gotoline1Click();
    EXPECT_EQ(Caret(), std::make_pair(3, std::int16_t{1}));
    EXPECT_TRUE(commands.messages.isEmpty());
}

TEST_F(EditorCommandsTest, PrintSourceGivesTheEditorsLinesAndBlock) {
    SetText("a\tbcdef\r\nsecond line\r\nthird");
    const TEditorPrintSource<TVanCustomEditor> source(Editor(), Editor());
    // The tab fills the cells up to the next stop: "a" is in cell 1, seven blanks follow, and "b"
    // lands in cell 9.
    EXPECT_EQ(PrintLines(source, TPrintRange::prAll),
              (std::vector<std::string>{"a       bcdef", "second line", "third"}));
    // From just after the tab to column 3 of line 2: the tab's cells stay blank.
    Editor().SetSelection(1, 3, 2, 3, true);
    // The eight leading blanks stand for the unselected "a" and the tab, so "b" keeps its cell 9.
    // The end column is exclusive, which leaves "se" of the second line.
    EXPECT_EQ(PrintLines(source, TPrintRange::prSelection),
              (std::vector<std::string>{"        bcdef", "se"}));
}

} // namespace
} // namespace vantel
