/*
 * Drives the search and replace commands and their dialogs against a fake editor, then checks
 * which calls, messages and prompts come out. Each command asks the fixture's factory for a
 * target; every target it makes writes to the one FakeEditor, so the call log and the answer queue
 * outlive a single target. A test queues answers first, acts through a button or a command, and
 * reads the records afterwards. The options byte belongs to the fixture and is changed by the
 * commands, so a test can both inspect it and plant bits in it.
 */
#include "shell/main_form.h"
#include "shell/search_dialogs.h"

#include "store/van_exception.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <deque>

namespace vantel {
namespace {

// Records what the commands ask of the editor; answers from a script.
struct FakeEditor {
    struct Call {
        std::string find;
        std::string replace; // empty for a search
        std::uint8_t options;
        bool isReplace;
    };
    std::vector<Call> calls;
    std::deque<std::int32_t> answers; // Search: non-zero = found; Replace: its result
    std::int32_t lines = 10;
    std::int32_t caretLine = 5;
    std::int16_t caretCol = 7;

    // An empty queue answers 0, which Search reports as not found and Replace as no replacements;
    // front() on an empty deque would be undefined.
    std::int32_t Next() {
        if (answers.empty())
            return 0;
        const std::int32_t a = answers.front();
        answers.pop_front();
        return a;
    }
};

// Holds only a reference, so the commands may own and destroy a target while its records stay in
// the fixture's editor.
class FakeTarget : public TSearchTarget {
public:
    explicit FakeTarget(FakeEditor& e) : E(e) {}
    bool Search(const std::string& findText, std::uint8_t options) override {
        E.calls.push_back({findText, {}, options, false});
        return E.Next() != 0;
    }
    std::int32_t Replace(const std::string& findText, const std::string& replaceText,
                         std::uint8_t options) override {
        E.calls.push_back({findText, replaceText, options, true});
        return E.Next();
    }
    std::int32_t LineCount() const override { return E.lines; }
    // Throws before touching the caret: with 12 lines, 0 and 13 are refused and the old position
    // stays, while 1 and 12 are accepted.
    void SetCaretPosition(std::int32_t line, std::int16_t col) override {
        if (line < 1 || line > E.lines)
            throw EVanException("Invalid line or paragraph index");
        E.caretLine = line;
        E.caretCol = col;
    }

private:
    FakeEditor& E;
};

// Replaces the message box and the input box with lists, so no test waits for a user.
class ScriptedSearchCommands : public TSearchCommands {
public:
    using TSearchCommands::TSearchCommands;
    QStringList messages;
    // std::nullopt stands for a cancelled prompt, which differs from an empty string that was
    // confirmed. Running out of answers also counts as cancelling.
    std::deque<std::optional<QString>> answers;
    QStringList prompts;

protected:
    void Inform(const QString& message) override { messages << message; }
    std::optional<QString> InputQuery(const QString& caption, const QString& prompt,
                                      const QString& initial) override {
        // Joins the three texts with bars so that one comparison covers caption, prompt and
        // initial value.
        prompts << caption + "|" + prompt + "|" + initial;
        if (answers.empty())
            return std::nullopt;
        auto a = answers.front();
        answers.pop_front();
        return a;
    }
};

class SearchCommandsTest : public ::testing::Test {
protected:
    SearchCommandsTest() {
        main.resize(600, 400);
        main.show();
        commands.OnSearchDone = [this] { ++refreshes; };
    }

    // Clears first because keyClicks adds to what the field already holds.
    void Type(QLineEdit* edit, const QString& text) {
        edit->clear();
        QTest::keyClicks(edit, text);
    }

    // The order of these members matters: commands is built from main and searchOptions and its
    // factory uses editor and haveEditor, so it must come last. It is then also destroyed first,
    // before the parent window.
    QWidget main;
    FakeEditor editor;
    bool haveEditor = true;
    std::uint8_t searchOptions = 0;
    int refreshes = 0;
    ScriptedSearchCommands commands{&main, searchOptions,
                                    [this]() -> std::unique_ptr<TSearchTarget> {
                                        // Read at each request, so a test can take the editor away
                                        // after the commands are built.
                                        if (!haveEditor)
                                            return nullptr;
                                        return std::make_unique<FakeTarget>(editor);
                                    }};
};

TEST_F(SearchCommandsTest, FindOpensModelessAt150AndClosesAfterFindNext) {
    commands.Find1Click();
    TFindDialog& find = *commands.FindDialog();
    ASSERT_TRUE(find.isVisible());
    EXPECT_FALSE(find.isModal());
    EXPECT_EQ(find.pos(), QPoint(150, 150));
    EXPECT_TRUE(find.DownRB->isChecked());
    EXPECT_FALSE(find.FindNextBtn->isEnabled()); // nothing to search for yet

    Type(find.FindEdit, "abc");
    editor.answers = {1};
    QTest::mouseClick(find.FindNextBtn, Qt::LeftButton);
    ASSERT_EQ(editor.calls.size(), 1u);
    EXPECT_EQ(editor.calls[0].find, "abc");
    EXPECT_EQ(editor.calls[0].options, 0);
    EXPECT_TRUE(commands.messages.isEmpty());
    EXPECT_EQ(refreshes, 1);
    QApplication::processEvents(); // the posted close arrives after the search
    EXPECT_FALSE(find.isVisible());

    // Opening it again moves it back and keeps the text and settings, with the text field
    // focused and its text selected wherever the focus was left, so that typing replaces it.
    find.HighlightAllCB->setFocus();
    // Moved away first, so that finding it at (150, 150) proves the command placed it again.
    find.move(400, 300);
    commands.Find1Click();
    EXPECT_EQ(find.pos(), QPoint(150, 150));
    EXPECT_EQ(find.FindText(), "abc");
    // focusWidget() names the child that would hold the focus within the dialog, so the check does
    // not depend on the window system making the dialog active.
    EXPECT_EQ(find.focusWidget(), find.FindEdit);
    EXPECT_EQ(find.FindEdit->selectedText(), "abc");
    find.hide();

    commands.Replace1Click();
    TReplaceDialog& replace = *commands.ReplaceDialog();
    Type(replace.FindEdit, "old");
    // Puts the focus on another control, so reopening has to bring it back to the text field.
    replace.MatchCaseCB->setFocus();
    replace.hide();
    commands.Replace1Click();
    EXPECT_EQ(replace.focusWidget(), replace.FindEdit);
    EXPECT_EQ(replace.FindEdit->selectedText(), "old");
}

TEST_F(SearchCommandsTest, OptionsFromTheFindDialogAndTheNotFoundMessage) {
    struct Case {
        bool matchCase, wholeWord, up;
        std::uint8_t options;
    };
    // The options are a sum of bits: match case 0x04, whole word 0x40, up 0x02. The last row sets
    // all three, 0x04 + 0x40 + 0x02 = 0x46, and the first shows that searching down sets none.
    const Case cases[] = {{false, false, false, 0x00},
                          {true, false, false, 0x04},
                          {false, true, false, 0x40},
                          {false, false, true, 0x02},
                          {true, true, true, 0x46}};
    TFindDialog& find = *commands.FindDialog();
    for (const Case& c : cases) {
        commands.Find1Click();
        find.SetFindText("abc");
        find.MatchCaseCB->setChecked(c.matchCase);
        find.WholeWordCB->setChecked(c.wholeWord);
        (c.up ? find.UpRB : find.DownRB)->setChecked(true);
        // Every row is answered with not found, so each must give exactly one message; the list is
        // cleared per row to keep them apart.
        editor.answers = {0};
        commands.messages.clear();
        QTest::mouseClick(find.FindNextBtn, Qt::LeftButton);
        EXPECT_EQ(editor.calls.back().options, c.options);
        // The commands write the options back to the shared byte, besides passing them to the
        // editor.
        EXPECT_EQ(searchOptions, c.options);
        EXPECT_EQ(commands.messages, QStringList{"Search string 'abc' not found"});
    }
}

// With Wrap around a search that finds nothing before the end tries once more over the whole
// text; the count of matches is reported after every search, found or not.
TEST_F(SearchCommandsTest, WrapAroundSearchesTheWholeTextOnceMoreAndTheCountIsReported) {
    // One pair per command, not per editor call: found on the second pass gives {-1, true}, and
    // the two failures give {-1, false} even where a second pass was made. A count of -1 means
    // unknown.
    std::vector<std::pair<std::int32_t, bool>> counts;
    commands.OnMatchCount = [&](const QString& text, std::int32_t count, bool wrapped) {
        EXPECT_EQ(text, "abc");
        counts.push_back({count, wrapped});
    };
    TFindDialog& find = *commands.FindDialog();
    find.SetFindText("abc");
    find.WrapAroundCB->setChecked(true);
    editor.answers = {0, 1}; // not below the caret, then found from the top
    commands.FindNext1Click();
    ASSERT_EQ(editor.calls.size(), 2u);
    EXPECT_EQ(editor.calls[0].options & soEntire, 0);
    EXPECT_EQ(editor.calls[1].options & soEntire, soEntire);
    EXPECT_TRUE(commands.messages.isEmpty());

    // Two failed passes still lead to a single message.
    editor.answers = {0, 0}; // not in the text at all
    commands.FindNext1Click();
    EXPECT_EQ(editor.calls.size(), 4u);
    EXPECT_EQ(commands.messages, QStringList{"Search string 'abc' not found"});

    find.WrapAroundCB->setChecked(false);
    editor.answers = {0};
    commands.FindNext1Click();
    EXPECT_EQ(editor.calls.size(), 5u); // no second try
    // The fake knows no count.
    EXPECT_EQ(counts,
              (std::vector<std::pair<std::int32_t, bool>>{{-1, true}, {-1, false}, {-1, false}}));
    // The wording has three forms: plural, singular for 1, and "No matches" for 0; the wrap note
    // is added only when the flag is set.
    EXPECT_EQ(MatchCountText("abc", 3, true),
              QString::fromUtf8("3 matches of \u201Cabc\u201D \u2014 search wrapped around"));
    EXPECT_EQ(MatchCountText("x", 1, false), QString::fromUtf8("1 match of \u201Cx\u201D"));
    EXPECT_EQ(MatchCountText("x", 0, false), QString::fromUtf8("No matches of \u201Cx\u201D"));
}

TEST_F(SearchCommandsTest, F3RepeatsWithTheSameOptionsWithoutReplaceBits) {
    TFindDialog& find = *commands.FindDialog();
    find.SetFindText("word");
    find.UpRB->setChecked(true);
    find.MatchCaseCB->setChecked(true);
    // One answer each for the button, the first repeat and the repeat after the leftover bits are
    // planted.
    editor.answers = {1, 1, 0};
    QTest::mouseClick(find.FindNextBtn, Qt::LeftButton);
    commands.FindNext1Click();
    ASSERT_EQ(editor.calls.size(), 2u);
    EXPECT_EQ(editor.calls[1].find, "word");
    EXPECT_EQ(editor.calls[1].options, soBackward | soMatchCase);
    EXPECT_FALSE(commands.FindDialog()->isVisible()) << "F3 shows no dialog";

    // The next search must drop these two bits and still keep backward and match case, which come
    // from the dialog.
    searchOptions |= soReplaceAll | soReplaceOne; // left over from a replace
    commands.FindNext1Click();
    EXPECT_EQ(editor.calls[2].options, soBackward | soMatchCase);
    EXPECT_EQ(commands.messages, QStringList{"Search string 'word' not found"});
}

TEST_F(SearchCommandsTest, ReplaceDialogFindNextStaysOpenAndHandsItsTextToF3) {
    commands.Replace1Click();
    TReplaceDialog& replace = *commands.ReplaceDialog();
    EXPECT_EQ(replace.pos(), QPoint(150, 150));
    Type(replace.FindEdit, "needle");
    replace.WholeWordCB->setChecked(true);
    editor.answers = {1, 1};
    QTest::mouseClick(replace.FindNextBtn, Qt::LeftButton);
    // Gives a posted close the chance to arrive, as it does for the find dialog; without this the
    // visibility check would prove nothing.
    QApplication::processEvents();
    EXPECT_TRUE(replace.isVisible());
    EXPECT_EQ(editor.calls[0].options, soWholeWord);
    EXPECT_EQ(commands.FindText(), "needle");
    commands.FindNext1Click();
    EXPECT_EQ(editor.calls[1].find, "needle");
    EXPECT_EQ(editor.calls[1].options, soWholeWord);
}

TEST_F(SearchCommandsTest, ReplaceAllThenReplaceSetTheirBits) {
    commands.Replace1Click();
    TReplaceDialog& replace = *commands.ReplaceDialog();
    replace.FindEdit->setText("ab");
    replace.ReplaceEdit->setText("x");
    replace.MatchCaseCB->setChecked(true);
    // Replace All makes 3 replacements, the first Replace makes 1, and the second Replace fails
    // with -1.
    editor.answers = {3, 1, -1};
    QTest::mouseClick(replace.ReplaceAllBtn, Qt::LeftButton);
    QTest::mouseClick(replace.ReplaceBtn, Qt::LeftButton);
    ASSERT_EQ(editor.calls.size(), 2u);
    EXPECT_TRUE(editor.calls[0].isReplace);
    EXPECT_EQ(editor.calls[0].options, soMatchCase | soReplaceAll);
    EXPECT_EQ(editor.calls[1].options, soMatchCase | soReplaceOne);
    EXPECT_EQ(editor.calls[1].replace, "x");
    EXPECT_EQ(commands.messages, QStringList{"3 replacements made"})
        << "Replace All counts; 1 replacement by Replace is no failure and needs no box";
    // Cleared so that the next check sees only what the failing Replace says.
    commands.messages.clear();
    QTest::mouseClick(replace.ReplaceBtn, Qt::LeftButton);
    EXPECT_EQ(commands.messages, QStringList{"Search string 'ab' not found"});
    EXPECT_TRUE(replace.isVisible());
    // The replace dialog's direction does not exist: it never sets the backward bit.
    EXPECT_EQ(editor.calls[2].options & soBackward, 0);
}

TEST_F(SearchCommandsTest, TextsGoToTheEditorAsCharacterSetBytes) {
    commands.FindDialog()->SetFindText(QString::fromUtf8("caf\u00e9 \u20ac"));
    editor.answers = {1};
    commands.FindNext1Click();
    // In Windows-1252 the accented e is byte 0xE9 and the euro sign 0x80, so each becomes one byte
    // instead of a UTF-8 sequence.
    EXPECT_EQ(editor.calls.back().find, "caf\xe9 \x80");
    // A character the set lacks cannot be in the text: not found, and the editor is not asked.
    commands.FindDialog()->SetFindText(QString::fromUtf8("\u4e2d"));
    const std::size_t before = editor.calls.size();
    commands.FindNext1Click();
    EXPECT_EQ(editor.calls.size(), before);
    // The first search was found and said nothing, so the one message belongs to the character
    // that could not be converted.
    EXPECT_EQ(commands.messages.size(), 1);
}

TEST_F(SearchCommandsTest, GoToLineAsksAndRefusesBadAnswersSilently) {
    editor.lines = 12;
    // In turn: below the range, not a number, empty, one past the last of 12 lines, negative, and
    // cancelled. The loop count must match the number of entries.
    commands.answers = {QString("0"),  QString("abc"), QString(""),
                        QString("13"), QString("-2"),  std::nullopt};
    for (int i = 0; i < 6; ++i) {
        commands.Gotoline1Click();
    }
    // Still the fake's starting position, so none of the six answers moved the caret.
    EXPECT_EQ(editor.caretLine, 5);
    EXPECT_EQ(editor.caretCol, 7);
    EXPECT_TRUE(commands.messages.isEmpty());
    // The upper bound in the prompt follows the editor's line count, and the field starts with 1.
    EXPECT_EQ(commands.prompts.front(), "Go to Line Number|Enter Line Number (1 to 12)|1");

    // Both ends of the range are accepted, and the caret goes to column 1 of the line.
    commands.answers = {QString("1")};
    commands.Gotoline1Click();
    EXPECT_EQ(editor.caretLine, 1);
    EXPECT_EQ(editor.caretCol, 1);
    commands.answers = {QString("12")};
    commands.Gotoline1Click();
    EXPECT_EQ(editor.caretLine, 12);
}

TEST_F(SearchCommandsTest, WithoutAnEditorNothingIsAskedOrSearched) {
    haveEditor = false;
    // With a text set, an empty call log can be put down to the missing editor and not to an empty
    // search.
    commands.FindDialog()->SetFindText("x");
    commands.FindNext1Click();
    commands.Gotoline1Click();
    commands.ReplaceDialog1Replace(true);
    EXPECT_TRUE(editor.calls.empty());
    EXPECT_TRUE(commands.prompts.isEmpty());
    EXPECT_TRUE(commands.messages.isEmpty());
}

} // namespace
} // namespace vantel
