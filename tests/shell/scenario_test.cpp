// End-to-end scenarios: the real main window, an editor window in it, and keys and mouse clicks
// sent to the focused pane the way a user's would arrive. Each scenario states the text before,
// the keys, and the text and caret after.

#include "editor/custom_editor.h"
#include "editor/text_file_editor.h"
#include "keyboard/controller.h"
#include "platform/editor_widget.h"
#include "shell/document_caption.h"
#include "shell/main_form.h"
#include "shell/mdi_child.h"
#include "shell/search_dialogs.h"
#include "shell_test_util.h"

#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <deque>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace vantel {
namespace {

using shelltest::ReadFile;
using shelltest::WriteFile;
using TQuietDialogs = shelltest::TScriptedDialogs;

// The text of an editor, paragraphs joined by "\n"; the empty last paragraph a loaded file always
// has is left out, so that "ab\ncd" is the file ab CR LF cd CR LF.
std::string TextOf(TVanCustomEditor& e) {
    std::string out;
    const std::int32_t n = e.ParaCount();
    for (std::int32_t p = 1; p <= n; ++p) {
        std::int16_t len = 0;
        const char* s = e.GetPara(p, len);
        if (p == n && len == 0 && n > 1)
            break;
        if (p > 1)
            out += '\n';
        out.append(s, static_cast<std::size_t>(len));
    }
    return out;
}

struct TCaret {
    std::int32_t Line;
    std::int16_t Col;
    bool operator==(const TCaret&) const = default;
};
std::ostream& operator<<(std::ostream& os, const TCaret& c) {
    return os << "(" << c.Line << ", " << c.Col << ")";
}

TCaret CaretOf(const TVanCustomEditor& e) {
    std::int16_t col = 0;
    const std::int32_t line = e.GetCaretPosition(col);
    return {line, col};
}

// Lets posted status reports and deferred deletes arrive.
using shelltest::Settle;

// Plays a key script into a widget. Plain characters are typed; braces hold a named key with
// optional modifiers and an optional repeat count: {Enter}, {S-Right*5}, {C-q}, {C-S-End}, {A-BS}.
void Play(QWidget* w, const std::string& script) {
    static const std::map<std::string, Qt::Key> named = {
        {"Enter", Qt::Key_Return}, {"Tab", Qt::Key_Tab},     {"BS", Qt::Key_Backspace},
        {"Del", Qt::Key_Delete},   {"Ins", Qt::Key_Insert},  {"Home", Qt::Key_Home},
        {"End", Qt::Key_End},      {"PgUp", Qt::Key_PageUp}, {"PgDn", Qt::Key_PageDown},
        {"Left", Qt::Key_Left},    {"Right", Qt::Key_Right}, {"Up", Qt::Key_Up},
        {"Down", Qt::Key_Down},    {"Esc", Qt::Key_Escape},  {"F3", Qt::Key_F3},
        {"F4", Qt::Key_F4},        {"F6", Qt::Key_F6},
    };
    for (std::size_t i = 0; i < script.size(); ++i) {
        const char ch = script[i];
        if (ch != '{') {
            QTest::keyClick(w, ch);
            Settle();
            continue;
        }
        const std::size_t close = script.find('}', i);
        ASSERT_NE(close, std::string::npos) << script;
        std::string tok = script.substr(i + 1, close - i - 1);
        i = close;
        int repeat = 1;
        if (const std::size_t star = tok.find('*'); star != std::string::npos) {
            repeat = std::stoi(tok.substr(star + 1));
            tok.resize(star);
        }
        Qt::KeyboardModifiers mods;
        for (;;) {
            if (tok.rfind("S-", 0) == 0 && tok.size() > 2)
                mods |= Qt::ShiftModifier;
            else if (tok.rfind("C-", 0) == 0 && tok.size() > 2)
                mods |= Qt::ControlModifier;
            else if (tok.rfind("A-", 0) == 0 && tok.size() > 2)
                mods |= Qt::AltModifier;
            else
                break;
            tok.erase(0, 2);
        }
        Qt::Key key;
        QString text;
        if (auto it = named.find(tok); it != named.end()) {
            key = it->second;
            // The characters X reports with these keys.
            if (key == Qt::Key_Return)
                text = "\r";
            else if (key == Qt::Key_Tab)
                text = "\t";
            else if (key == Qt::Key_Backspace)
                text = "\b";
            else if (key == Qt::Key_Delete)
                text = QString(QChar(0x7F));
            else if (key == Qt::Key_Escape)
                text = QString(QChar(0x1B));
        } else {
            ASSERT_EQ(tok.size(), 1u) << "unknown key " << tok;
            // What an X server reports: Shift+4 is the dollar key with "$", Ctrl+Q the Q key
            // with the control character.
            static const char kShiftedDigits[] = ")!@#$%^&*(";
            const char c = tok[0];
            char t = c;
            if (c >= 'a' && c <= 'z') {
                key = Qt::Key(Qt::Key_A + (c - 'a'));
                if (mods & Qt::ShiftModifier)
                    t = static_cast<char>(c - 'a' + 'A');
            } else if (c >= '0' && c <= '9') {
                key = Qt::Key(Qt::Key_0 + (c - '0'));
                if (mods & Qt::ShiftModifier) {
                    t = kShiftedDigits[c - '0'];
                    key = Qt::Key(t);
                }
            } else {
                FAIL() << "unknown key " << tok;
            }
            if ((mods & Qt::ControlModifier) && c >= 'a' && c <= 'z')
                t = static_cast<char>(c & 0x1F);
            text = QString(QChar(t));
        }
        for (int r = 0; r < repeat; ++r) {
            QTest::sendKeyEvent(QTest::Click, w, key, text, mods);
            Settle();
        }
    }
}

class ScenarioTest : public ::testing::Test {
protected:
    void SetUp() override {
        Dir = shelltest::MakeProgramDir("scenario");
        ASSERT_FALSE(Dir.empty());
        QGuiApplication::clipboard()->clear();
        TStartup s = shelltest::StartupIn(Dir, Dialogs);
        Form = std::make_unique<TMainForm>(std::move(s));
        Form->resize(800, 600);
        Form->show();
        Form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
    }
    void TearDown() override {
        for (TMDIChild* c : Form->Children())
            c->Editor1().SetModified(false);
        Form.reset();
        std::error_code ec;
        fs::remove_all(Dir, ec);
    }

    // Opens a file holding Lines (joined by CR LF, each line ended) in a new editor window.
    TMDIChild& Open(const std::string& lines, const std::string& name = "doc.txt") {
        std::string bytes;
        if (!lines.empty()) {
            for (char c : lines)
                bytes += c == '\n' ? std::string("\r\n") : std::string(1, c);
            bytes += "\r\n";
        }
        return OpenBytes(bytes, name);
    }
    TMDIChild& OpenBytes(const std::string& bytes, const std::string& name) {
        const fs::path p = Dir / name;
        WriteFile(p, bytes);
        Form->OpenFiles({QString::fromStdString(p.string())});
        TMDIChild* c = Form->ActiveChild();
        EXPECT_NE(c, nullptr);
        c->showNormal();
        c->resize(500, 300);
        Settle();
        c->Editor1Widget()->setFocus();
        Settle();
        return *c;
    }

    std::shared_ptr<TQuietDialogs> Dialogs = std::make_shared<TQuietDialogs>();
    std::unique_ptr<TMainForm> Form;
    fs::path Dir;
};

// ---- Keys in, text and caret out --------------------------------------------------------------

struct TKeyCase {
    const char* Name;
    const char* Before;
    TCaret Start;
    const char* Keys;
    const char* After;
    TCaret End;
    std::function<void(TMainForm&, TVanCustomEditor&)> Setup = nullptr;
};

void AutoIndentOn(TMainForm&, TVanCustomEditor& e) {
    e.SetAutoIndent(true);
}
void RealTabs(TMainForm&, TVanCustomEditor& e) {
    e.SetTabType(ttReal);
}
void SmartTabs(TMainForm&, TVanCustomEditor& e) {
    e.SetTabType(ttSmart);
}
void RealTabsAutoIndent(TMainForm&, TVanCustomEditor& e) {
    e.SetTabType(ttReal);
    e.SetAutoIndent(true);
}
void Overwrite(TMainForm& f, TVanCustomEditor& e) {
    f.MainController().SetInsertMode(false);
    e.SetInsertMode(false);
}

const TKeyCase kKeyCases[] = {
    // Typing.
    {"typing inserts", "", {1, 1}, "abc", "abc", {1, 4}},
    {"typing in the middle", "held", {1, 3}, "XY", "heXYld", {1, 5}},
    {"Ins then typing overwrites", "abcdef", {1, 2}, "{Ins}XY", "aXYdef", {1, 4}},
    {"overwrite past the end appends", "ab", {1, 2}, "{Ins}xyz", "axyz", {1, 5}},
    {"Ins twice is insert again", "ab", {1, 2}, "{Ins}{Ins}X", "aXb", {1, 3}},
    {"capital letters and symbols", "", {1, 1}, "A(b)=c;", "A(b)=c;", {1, 8}},
    // Enter.
    {"Enter splits", "abcd", {1, 3}, "{Enter}", "ab\ncd", {2, 1}},
    {"Enter at the end adds a line", "ab", {1, 3}, "{Enter}x", "ab\nx", {2, 2}},
    {"Enter keeps no indent without auto-indent",
     "    abc",
     {1, 8},
     "{Enter}",
     "    abc\n",
     {2, 1}},
    {"auto-indent at the end",
     "    abc",
     {1, 8},
     "{Enter}x",
     "    abc\n    x",
     {2, 6},
     AutoIndentOn},
    {"auto-indent at column 1", "    abc", {1, 1}, "{Enter}", "\n    abc", {2, 1}, AutoIndentOn},
    {"auto-indent at column 3", "    abc", {1, 3}, "{Enter}", "\n    abc", {2, 3}, AutoIndentOn},
    {"auto-indent with real tabs",
     "          abc",
     {1, 14},
     "{Enter}",
     "          abc\n\t  ",
     {2, 4},
     RealTabsAutoIndent},
    {"Enter in overwrite mode moves on", "ab\ncd", {1, 2}, "{Ins}{Enter}", "ab\ncd", {2, 1}},
    {"Enter in overwrite mode on the last line",
     "",
     {1, 1},
     "ab{Enter}cd{Home}{Ins}{Enter}",
     "ab\ncd",
     {2, 3}},
    {"Ctrl+Enter splits", "abcd", {1, 3}, "{C-Enter}", "ab\ncd", {2, 1}},
    // Tab in its three modes (the configuration's default is space tabs, size 8).
    {"space tab from column 1", "", {1, 1}, "{Tab}x", "        x", {1, 10}},
    {"space tab from column 5", "abcd", {1, 5}, "{Tab}", "abcd    ", {1, 9}},
    {"space tab from column 8", "abcdefg", {1, 8}, "{Tab}", "abcdefg ", {1, 9}},
    {"space tab from column 9", "abcdefgh", {1, 9}, "{Tab}", "abcdefgh        ", {1, 17}},
    {"space tab in overwrite mode replaces",
     "abcdefghij",
     {1, 1},
     "{Tab}",
     "        ij",
     {1, 9},
     Overwrite},
    {"real tab", "ab", {1, 2}, "{Tab}", "a\tb", {1, 3}, RealTabs},
    {"smart tab under the parenthesis",
     "if  (x)\n",
     {2, 1},
     "{Tab}",
     "if  (x)\n    ",
     {2, 5},
     SmartTabs},
    {"smart tab to the end of the line above",
     "if  (x)\n    ",
     {2, 5},
     "{Tab}",
     "if  (x)\n       ",
     {2, 8},
     SmartTabs},
    {"smart tab looks below an empty line",
     "\n\nab  cd",
     {2, 1},
     "{Tab}",
     "\n    \nab  cd",
     {2, 5},
     SmartTabs},
    {"smart tab in paragraph 1 is fixed", "ab", {1, 1}, "{Tab}", "        ab", {1, 9}, SmartTabs},
    // Backspace and Delete, inside lines and at their ends.
    {"Backspace deletes left", "abc", {1, 3}, "{BS}", "ac", {1, 2}},
    {"Backspace at a line start joins", "ab\ncd", {2, 1}, "{BS}", "abcd", {1, 3}},
    {"Backspace at the start of the text", "ab", {1, 1}, "{BS}", "ab", {1, 1}},
    {"Delete deletes right", "abc", {1, 2}, "{Del}", "ac", {1, 2}},
    {"Delete at a line end joins", "ab\ncd", {1, 3}, "{Del}", "abcd", {1, 3}},
    {"Delete at the end of the text", "ab\ncd", {2, 3}, "{Del}", "ab\ncd", {2, 3}},
    {"Backspace twice across a line end", "a\nb", {2, 2}, "{BS*2}", "a", {1, 2}},
    {"Shift+Backspace is Backspace", "abc", {1, 4}, "{S-BS}", "ab", {1, 3}},
    // Blocks selected with Shift, typed over, deleted.
    {"Shift+Right then typing replaces", "hello world", {1, 1}, "{S-Right*5}X", "X world", {1, 2}},
    {"Shift+Left then typing replaces",
     "hello world",
     {1, 12},
     "{S-Left*5}there",
     "hello there",
     {1, 12}},
    {"Shift+Down block typed over", "ab\ncd\nef", {1, 2}, "{S-Down}Z", "aZd\nef", {1, 3}},
    {"Shift+Up block typed over", "ab\ncd\nef", {3, 2}, "{S-Up}Z", "ab\ncZf", {2, 3}},
    {"typing over a block inserts in overwrite mode",
     "abcd",
     {1, 1},
     "{Ins}{S-Right*2}Z",
     "Zcd",
     {1, 2}},
    {"Shift+End block deleted", "abc def", {1, 4}, "{S-End}{Del}", "abc", {1, 4}},
    {"Shift+Home block deleted by Backspace", "abc def", {1, 4}, "{S-Home}{BS}", " def", {1, 1}},
    {"Ctrl+Shift+End to the end of the text", "ab\ncd\nef", {2, 2}, "{C-S-End}X", "ab\ncX", {2, 3}},
    {"Ctrl+Shift+Home to the start of the text",
     "ab\ncd\nef",
     {2, 2},
     "{C-S-Home}X",
     "Xd\nef",
     {1, 2}},
    {"Ctrl+Shift+Right word block", "alpha beta", {1, 1}, "{C-S-Right}X", "Xbeta", {1, 2}},
    {"Enter over a block", "abcd", {1, 2}, "{S-Right*2}{Enter}", "a\nd", {2, 1}},
    {"Tab over a block", "abcd", {1, 2}, "{S-Right*2}{Tab}", "a       d", {1, 9}},
    {"a plain move collapses the block", "abcd", {1, 1}, "{S-Right*2}{Right}X", "abcXd", {1, 5}},
    // Undo and redo through the Edit menu's keys.
    {"Ctrl+Z undoes a typed run in one step", "", {1, 1}, "abc{C-z}", "", {1, 1}},
    {"undo several levels", "", {1, 1}, "ab{Enter}cd{C-z}{C-z}", "ab", {1, 3}},
    {"undo to the start then redo twice", "", {1, 1}, "ab{Enter}cd{C-z*3}{C-S-z*2}", "ab", {2, 1}},
    {"redo all", "x", {1, 2}, "ab{Enter}cd{C-z*3}{C-S-z*3}", "xab\ncd", {2, 3}},
    // The caret goes where the undone change was made: the join point.
    {"undo a join", "ab\ncd", {2, 1}, "{BS}{C-z}", "ab\ncd", {1, 3}},
    {"undo typing over a block in one step", "hello", {1, 1}, "{S-Right*5}X{C-z}", "hello", {1, 1}},
    {"Alt+Backspace undoes", "", {1, 1}, "ab{A-BS}", "", {1, 1}},
    {"Shift+Alt+Backspace redoes", "", {1, 1}, "ab{A-BS}{S-A-BS}", "ab", {1, 3}},
    {"nothing to undo: Ctrl+Z scrolls, text stays", "ab", {1, 2}, "{C-z}", "ab", {1, 2}},
    // WordStar two-key and control commands (the WordStar table comes before Default).
    {"Ctrl+Q S goes home, no S typed", "hello", {1, 4}, "{C-q}s", "hello", {1, 1}},
    {"Ctrl+Q D goes to the end, no D typed", "hello", {1, 2}, "{C-q}d", "hello", {1, 6}},
    // Ctrl held through both keys: the second goes to the tables, not to the Save short-cut.
    {"Ctrl+Q Ctrl+S goes home", "hello", {1, 4}, "{C-q}{C-s}", "hello", {1, 1}},
    {"Ctrl+Q Ctrl+D goes to the end", "hello", {1, 2}, "{C-q}{C-d}", "hello", {1, 6}},
    {"a letter after the sequence is typed", "hello", {1, 4}, "{C-q}ss", "shello", {1, 2}},
    // A pair that is no command swallows its second key (with a beep).
    {"Ctrl+Q Shift+S fails and types nothing", "hello", {1, 4}, "{C-q}{S-s}", "hello", {1, 4}},
    {"Ctrl+K B types nothing", "hello", {1, 4}, "{C-k}b", "hello", {1, 4}},
    {"Ctrl+Q F types nothing", "hello", {1, 4}, "{C-q}f", "hello", {1, 4}},
    {"Ctrl+Q L types nothing", "hello", {1, 4}, "{C-q}{C-l}x", "helxlo", {1, 5}},
    {"Ctrl+Q Y deletes to the line end", "abc def", {1, 4}, "{C-q}y", "abc", {1, 4}},
    {"Ctrl+Y deletes the line", "ab\ncd\nef", {2, 2}, "{C-y}", "ab\nef", {2, 1}},
    {"Ctrl+Y on the last line empties it", "", {1, 1}, "ab{Enter}cd{C-y}", "ab", {2, 1}},
    {"Ctrl+Y removes a line and its end", "ab\ncd", {2, 2}, "{C-y}", "ab", {2, 1}},
    {"Ctrl+T deletes the word and blanks", "alpha  beta", {1, 2}, "{C-t}", "abeta", {1, 2}},
    {"Ctrl+G deletes right", "abc", {1, 1}, "{C-g}", "bc", {1, 1}},
    {"Ctrl+H deletes left", "abc", {1, 2}, "{C-h}", "bc", {1, 1}},
    {"Ctrl+D and Ctrl+E move", "ab\ncd", {2, 1}, "{C-d}{C-e}X", "aXb\ncd", {1, 3}},
    {"Ctrl+X without a block moves down", "ab\ncd", {1, 2}, "{C-x}X", "ab\ncXd", {2, 3}},
    {"Ctrl+A and Ctrl+F move by words",
     "alpha, beta gamma",
     {1, 1},
     "{C-f}{C-f}X{C-a}Y",
     "alpha, beta YXgamma",
     {1, 14}},
    {"Ctrl+V without clipboard text toggles overwrite", "abc", {1, 1}, "{C-v}X", "Xbc", {1, 2}},
    // Ctrl+P prints while there is text; in an empty document it is WordStar's control-character
    // prefix, and the key after it is not translated (Ctrl+Y deletes no line).
    {"Ctrl+P then Ctrl+Y in an empty document", "", {1, 1}, "{C-p}{C-y}x", "x", {1, 2}},
    {"bookmark 3 set with Ctrl+K 3, found with Ctrl+Q 3",
     "l1\nl2\nl3",
     {2, 2},
     "{C-k}3{C-Home}{C-q}3X",
     "l1\nlX2\nl3",
     {2, 3}},
    {"a bookmark follows the text",
     "l1\nl2\nl3",
     {3, 2},
     "{C-k}5{C-Home}{Enter}{C-q}5X",
     "\nl1\nl2\nlX3",
     {4, 3}},
    {"an unset bookmark does nothing", "l1\nl2", {2, 2}, "{C-q}7X", "l1\nlX2", {2, 3}},
    {"Default table bookmark keys",
     "l1\nl2\nl3",
     {3, 3},
     "{C-S-4}{C-Home}{C-4}X",
     "l1\nl2\nl3X",
     {3, 4}},
    // Home, End, word moves and the text's ends.
    {"Home and End", "  abc", {1, 4}, "{Home}X{End}Y", "X  abcY", {1, 8}},
    // A loaded file ends in an empty line: the end of the text is there.
    {"Ctrl+Home and Ctrl+End", "ab\ncd\nef", {2, 2}, "{C-End}X{C-Home}Y", "Yab\ncd\nef\nX", {1, 2}},
    {"Right at a line end goes to the next line", "ab\ncd", {1, 3}, "{Right}X", "ab\nXcd", {2, 2}},
    {"Left at a line start goes to the line above", "ab\ncd", {2, 1}, "{Left}X", "abX\ncd", {1, 4}},
    // The column a short line cut the caret to is the one carried on.
    {"Up and Down keep the screen column",
     "abcdef\nab\nabcdef",
     {1, 5},
     "{Down}X{Down}Y",
     "abcdef\nabX\nabcYdef",
     {3, 5}},
    {"Up keeps the screen column across tabs",
     "\tab\n12345678901",
     {2, 10},
     "{Up}X",
     "\taXb\n12345678901",
     {1, 4}},
    {"Ctrl+Right skips comma and blank",
     "alpha, beta",
     {1, 1},
     "{C-Right}X",
     "alpha, Xbeta",
     {1, 9}},
    // More deletions and groups.
    {"Ctrl+T on a comma deletes only the comma",
     "alpha, beta",
     {1, 6},
     "{C-t}",
     "alpha beta",
     {1, 6}},
    {"Ctrl+T at a line end joins", "ab\ncd", {1, 3}, "{C-t}", "abcd", {1, 3}},
    {"Ctrl+Y is one undo step", "ab\ncd\nef", {2, 1}, "{C-y}{C-z}", "ab\ncd\nef", {2, 1}},
    {"a multi-line paste is one undo step",
     "ab\ncd",
     {1, 1},
     "{S-Down}{S-End}{C-c}{C-End}{C-v}{C-z}",
     "ab\ncd",
     {3, 1}},
    {"paste in overwrite mode inserts",
     "abc\nxyz",
     {1, 1},
     "{S-Right}{C-c}{Down}{Home}{Ins}{C-v}",
     "abc\naxyz",
     {2, 2}},
    {"Backspace in overwrite mode deletes", "abc", {1, 3}, "{Ins}{BS}", "ac", {1, 2}},
    {"redo a typed-over block", "hello", {1, 1}, "{S-Right*5}X{C-z}{C-S-z}", "X", {1, 2}},
    // Word wrap at column 10: lines are display lines, End stops before a wrapped line's last
    // character, Ctrl+Y takes the display line.
    {"End on a wrapped line",
     "aaaa bbbb cccc dddd",
     {1, 1},
     "{End}X",
     "aaaa bbbbX cccc dddd",
     {1, 11},
     [](TMainForm&, TVanCustomEditor& e) {
         e.SetWordWrap(true);
         e.SetWrapColumn(10);
     }},
    {"Down moves by display lines",
     "aaaa bbbb cccc dddd",
     {1, 2},
     "{Down}X",
     "aaaa bbbb cXccc dddd",
     {2, 3},
     [](TMainForm&, TVanCustomEditor& e) {
         e.SetWordWrap(true);
         e.SetWrapColumn(10);
     }},
    {"Ctrl+Y deletes a display line",
     "aaaa bbbb cccc dddd\nx",
     {1, 1},
     "{C-y}",
     "cccc dddd\nx",
     {1, 1},
     [](TMainForm&, TVanCustomEditor& e) {
         e.SetWordWrap(true);
         e.SetWrapColumn(10);
     }},
    {"typing wraps the line",
     "aaaa bbbb",
     {1, 10},
     " cc",
     "aaaa bbbb cc",
     {2, 3},
     [](TMainForm&, TVanCustomEditor& e) {
         e.SetWordWrap(true);
         e.SetWrapColumn(10);
     }},
};

TEST_F(ScenarioTest, KeysGiveTheTextAndCaret) {
    for (const TKeyCase& c : kKeyCases) {
        SCOPED_TRACE(c.Name);
        QGuiApplication::clipboard()->clear();
        TMDIChild& child = Open(c.Before);
        TVanCustomEditor& e = child.Editor1();
        Form->MainController().SetInsertMode(true);
        Form->MainController().EntryCommands().ResetState();
        e.SetInsertMode(true);
        if (c.Setup)
            c.Setup(*Form, e);
        e.SetCaretPosition(c.Start.Line, c.Start.Col);
        Settle();
        ASSERT_EQ(CaretOf(e), c.Start);
        Play(child.Editor1Widget(), c.Keys);
        EXPECT_EQ(TextOf(e), c.After);
        EXPECT_EQ(CaretOf(e), c.End);
        EXPECT_TRUE(Dialogs->Errors.empty()) << Dialogs->Errors.front().toStdString();
        Dialogs->Errors.clear();
        e.SetModified(false);
        child.close();
        Settle();
        ASSERT_TRUE(Form->Children().empty());
    }
}

// ---- Clipboard ------------------------------------------------------------------------------

TEST_F(ScenarioTest, CutCopyAndPasteGoThroughTheSystemClipboard) {
    struct TClipCase {
        const char* Name;
        const char* Before;
        TCaret Start;
        const char* Keys;
        const char* After;
        TCaret End;
        const char* Clipboard; // what the clipboard holds afterwards
    };
    const TClipCase cases[] = {
        {"Ctrl+C copies, Ctrl+V pastes",
         "hello world",
         {1, 1},
         "{S-Right*5}{C-c}{End}{C-v}",
         "hello worldhello",
         {1, 17},
         "hello"},
        {"Ctrl+X cuts the block", "hello world", {1, 6}, "{S-End}{C-x}", "hello", {1, 6}, " world"},
        {"cut then paste elsewhere",
         "ab\ncd",
         {1, 1},
         "{S-End}{C-x}{Down}{End}{C-v}",
         "\ncdab",
         {2, 5},
         "ab"},
        {"Ctrl+Ins and Shift+Ins",
         "abc",
         {1, 1},
         "{S-Right}{C-Ins}{End}{S-Ins}",
         "abca",
         {1, 5},
         "a"},
        {"Shift+Del cuts", "abc", {1, 1}, "{S-Right*2}{S-Del}", "c", {1, 1}, "ab"},
        {"a block over two lines is copied with a line end",
         "ab\ncd",
         {1, 2},
         "{S-Down}{C-c}{C-End}{C-v}",
         "ab\ncd\nb\nc",
         {4, 2},
         "b\nc"},
        {"paste replaces a block",
         "one two",
         {1, 1},
         "{S-Right*3}{C-c}{End}{S-Left*3}{C-v}",
         "one one",
         {1, 8},
         "one"},
        {"copy of a whole line with its end",
         "ab\ncd",
         {1, 1},
         "{S-Down}{C-c}{C-End}{C-v}",
         "ab\ncd\nab",
         {4, 1},
         "ab\n"},
    };
    for (const TClipCase& c : cases) {
        SCOPED_TRACE(c.Name);
        QGuiApplication::clipboard()->clear();
        TMDIChild& child = Open(c.Before);
        TVanCustomEditor& e = child.Editor1();
        e.SetCaretPosition(c.Start.Line, c.Start.Col);
        Settle();
        Play(child.Editor1Widget(), c.Keys);
        EXPECT_EQ(TextOf(e), c.After);
        EXPECT_EQ(CaretOf(e), c.End);
        EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), c.Clipboard);
        e.SetModified(false);
        child.close();
        Settle();
    }
}

TEST_F(ScenarioTest, PastingTextFromAnotherProgram) {
    // Another program offers lines with "\n" (or "\r\n") and characters beyond ASCII; they
    // come in as the document's encoding has them (an ASCII file opens as UTF-8).
    struct Case {
        TTextEncoding Encoding;
        const char* After;
        const char* Gone; // a character the encoding lacks: a question mark
    } cases[] = {
        {kWindows1252, "ax\ny\nz\xe9?b", "1252"},
        {kUtf8,
         "ax\ny\nz\xc3\xa9\xe2\x9c\x93"
         "b",
         "UTF-8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Gone);
        TMDIChild& child = Open("ab");
        TVanCustomEditor& e = child.Editor1();
        e.SetEncoding(c.Encoding);
        e.SetCaretPosition(1, 2);
        Settle();
        QGuiApplication::clipboard()->setText(QString::fromUtf8("x\ny\r\nz\u00e9\u2713"));
        Play(child.Editor1Widget(), "{C-v}");
        EXPECT_EQ(TextOf(e), c.After);
        EXPECT_EQ(CaretOf(e), (TCaret{3, static_cast<std::int16_t>(std::strlen(c.After) - 5)}));
        Play(child.Editor1Widget(), "{C-z}");
        EXPECT_EQ(TextOf(e), "ab");
        e.SetModified(false);
        child.close();
        Settle();
    }
}

TEST_F(ScenarioTest, CharactersOutsideTheSetAreNotTyped) {
    struct Case {
        TTextEncoding Encoding;
        const char* Typed;
    } cases[] = {
        {kWindows1252, "\x80\xe9@"},
        {kUtf8, "\xe2\x82\xac\xe2\x9c\x93\xc3\xa9@"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Encoding.Name());
        TMDIChild& child = Open("");
        child.Editor1().SetEncoding(c.Encoding);
        QWidget* w = child.Editor1Widget();
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString::fromUtf8("\u20ac"), {});
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString::fromUtf8("\u2713"), {});
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key_E, QString::fromUtf8("\u00e9"), {});
        // AltGr arrives as Ctrl+Alt with the character it makes.
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key_Q, "@", Qt::ControlModifier | Qt::AltModifier);
        Settle();
        EXPECT_EQ(TextOf(child.Editor1()), c.Typed);
        child.Editor1().SetModified(false);
        child.close();
        Settle();
    }
}

// ---- Pages --------------------------------------------------------------------------------

TEST_F(ScenarioTest, PageKeysMoveCaretAndViewTogether) {
    std::string text;
    for (int i = 1; i <= 100; ++i)
        text += (i > 1 ? "\n" : "") + std::string("line ") + std::to_string(i);
    TMDIChild& child = Open(text);
    TVanCustomEditor& e = child.Editor1();
    QWidget* w = child.Editor1Widget();
    const int rows = e.VisibleRows();
    ASSERT_GT(rows, 3);
    const int page = rows - 1;
    e.SetCaretPosition(2, 3);
    Settle();

    Play(w, "{PgDn}");
    EXPECT_EQ(CaretOf(e), (TCaret{2 + page, 3}));
    EXPECT_EQ(e.TopLineNumber(), 1 + page);
    Play(w, "{PgUp}");
    EXPECT_EQ(CaretOf(e), (TCaret{2, 3}));
    EXPECT_EQ(e.TopLineNumber(), 1);

    // Ctrl+PgDn and Ctrl+PgUp: bottom and top row of the window.
    Play(w, "{C-PgDn}");
    EXPECT_EQ(CaretOf(e).Line, rows);
    Play(w, "{C-PgUp}");
    EXPECT_EQ(CaretOf(e).Line, 1);

    // At the end the view stops with the last line at the bottom and the caret goes on.
    // 100 lines and the empty last line of a loaded file.
    Play(w, "{C-End}{C-Home}{PgDn*200}");
    EXPECT_EQ(CaretOf(e).Line, 101);
    EXPECT_EQ(e.TopLineNumber(), 101 - rows + 1);
    Play(w, "{PgUp*200}");
    EXPECT_EQ(CaretOf(e).Line, 1);
    EXPECT_EQ(e.TopLineNumber(), 1);

    // Shift+PgDn extends the block by a page.
    Play(w, "{S-PgDn}");
    std::int32_t bl = 0, el = 0;
    std::int16_t bc = 0, ec = 0;
    ASSERT_TRUE(e.GetSelection(bl, bc, el, ec));
    EXPECT_EQ(bl, 1);
    EXPECT_EQ(el, 1 + page);

    // The status bar follows the caret.
    Play(w, "{C-End}{Up}{End}");
    EXPECT_EQ(Form->PositionPanel->text(), "Ln: 100  Col: 9");
    EXPECT_EQ(Form->LnCntPanel->text(), "Lines: 101");
}

// WordStar's Ctrl+W and Ctrl+Z scroll the text by a line; the caret stays, and so does the window
// (an MDI child's system menu would take Ctrl+W as Close).
TEST_F(ScenarioTest, WordStarScrollKeysMoveTheViewNotTheWindow) {
    std::string text;
    for (int i = 1; i <= 100; ++i)
        text += (i > 1 ? "\n" : "") + std::string("line ") + std::to_string(i);
    TMDIChild& child = Open(text);
    QPointer<TMDIChild> alive(&child);
    TVanCustomEditor& e = child.Editor1();
    e.SetCaretPosition(12, 3);
    e.SetTopLine(10);
    Settle();
    Play(child.Editor1Widget(), "{C-w}");
    ASSERT_FALSE(alive.isNull()) << "Ctrl+W closed the editor window";
    EXPECT_EQ(e.TopLineNumber(), 9);
    EXPECT_EQ(CaretOf(e), (TCaret{12, 3}));
    Play(child.Editor1Widget(), "{C-z}{C-z}");
    ASSERT_FALSE(alive.isNull());
    EXPECT_EQ(e.TopLineNumber(), 11);
    EXPECT_EQ(CaretOf(e), (TCaret{12, 3}));
    EXPECT_EQ(Form->Children().size(), 1u);
}

// ---- Scroll bars ----------------------------------------------------------------------------

TEST_F(ScenarioTest, AShortTextShowsNoVerticalBarALongOneDoes) {
    std::string text;
    for (int i = 1; i <= 60; ++i)
        text += "line " + std::to_string(i) + "\r\n";
    WriteFile(Dir / "short.txt", "Hello\r\n\tTabbed\r\nThird\r\n");
    WriteFile(Dir / "long.txt", text);
    // Started with one file on the command line: its window is maximised at once.
    Form.reset();
    TStartup s = shelltest::StartupIn(Dir, Dialogs);
    s.Files = {{(Dir / "short.txt").string()}};
    Form = std::make_unique<TMainForm>(std::move(s));
    Form->show();
    QTest::qWait(100);
    Settle();
    TMDIChild* shortDoc = Form->ActiveChild();
    ASSERT_NE(shortDoc, nullptr);
    EXPECT_TRUE(shortDoc->isMaximized());
    QScrollBar* bar = shortDoc->Editor1Widget()->verticalScrollBar();
    EXPECT_FALSE(bar->isVisible());

    Form->OpenFiles({QString::fromStdString((Dir / "long.txt").string())});
    QTest::qWait(100);
    Settle();
    TMDIChild* longDoc = Form->ActiveChild();
    ASSERT_NE(longDoc, shortDoc);
    const int rows = longDoc->Editor1().VisibleRows();
    bar = longDoc->Editor1Widget()->verticalScrollBar();
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->minimum(), 1);
    EXPECT_EQ(bar->maximum(), 61 - (rows - 1));
    // The thumb follows the view.
    Play(longDoc->Editor1Widget(), "{C-End}");
    EXPECT_EQ(bar->value(), 61 - (rows - 1));
    EXPECT_FALSE(shortDoc->Editor1Widget()->verticalScrollBar()->isVisible());
}

// The bars move the view by lines, pages and the thumb; the caret stays where it is in the text.
TEST_F(ScenarioTest, ScrollBarsMoveTheViewNotTheCaret) {
    std::string text;
    for (int i = 1; i <= 100; ++i)
        text += (i > 1 ? "\n" : "") + std::string("line ") + std::to_string(i);
    TMDIChild& child = Open(text);
    TVanCustomEditor& e = child.Editor1();
    QScrollBar* v = child.Editor1Widget()->verticalScrollBar();
    const int rows = e.VisibleRows();
    e.SetCaretPosition(2, 3);
    Settle();
    v->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    Settle();
    EXPECT_EQ(e.TopLineNumber(), 2);
    v->triggerAction(QAbstractSlider::SliderPageStepAdd);
    Settle();
    EXPECT_EQ(e.TopLineNumber(), 2 + rows);
    v->triggerAction(QAbstractSlider::SliderPageStepSub);
    v->triggerAction(QAbstractSlider::SliderSingleStepSub);
    Settle();
    EXPECT_EQ(e.TopLineNumber(), 1);
    v->setSliderPosition(v->maximum());
    Settle();
    EXPECT_EQ(e.TopLineNumber(), 101 - (rows - 1));
    EXPECT_EQ(CaretOf(e), (TCaret{2, 3}));
    // A key brings the caret back into view.
    Play(child.Editor1Widget(), "X");
    EXPECT_EQ(e.TopLineNumber(), 2);
    EXPECT_EQ(TextOf(e).substr(0, 16), "line 1\nliXne 2\nl");
    // The wheel scrolls too.
    QWheelEvent wheel(QPointF(50, 50),
                      child.Editor1Widget()->viewport()->mapToGlobal(QPoint(50, 50)), QPoint(),
                      QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(child.Editor1Widget()->viewport(), &wheel);
    Settle();
    EXPECT_GT(e.TopLineNumber(), 2);
    EXPECT_EQ(CaretOf(e), (TCaret{2, 4}));
}

// ---- Mouse --------------------------------------------------------------------------------

TEST_F(ScenarioTest, MouseClicksDragsAndDoubleClicks) {
    TMDIChild& child = Open("foo bar, baz\nsecond line\nthird");
    TVanCustomEditor& e = child.Editor1();
    auto* w = child.Editor1Widget();
    QWidget* vp = w->viewport();
    const int cw = e.CellWidth(), lh = e.CellHeight(), lm = e.LeftMargin();
    // The left quarter and the right three quarters of a cell.
    auto left = [&](int line, int col) {
        return QPoint(lm + (col - 1) * cw + cw / 4, (line - 1) * lh + lh / 2);
    };
    auto right = [&](int line, int col) {
        return QPoint(lm + (col - 1) * cw + (3 * cw) / 4, (line - 1) * lh + lh / 2);
    };

    QTest::mouseClick(vp, Qt::LeftButton, {}, left(2, 3));
    Settle();
    EXPECT_EQ(CaretOf(e), (TCaret{2, 3}));
    QTest::mouseClick(vp, Qt::LeftButton, {}, right(2, 3));
    Settle();
    EXPECT_EQ(CaretOf(e), (TCaret{2, 4}));
    // Beyond the end of a line: the caret stops after its last character.
    QTest::mouseClick(vp, Qt::LeftButton, {}, left(3, 30));
    Settle();
    EXPECT_EQ(CaretOf(e), (TCaret{3, 6}));

    // Shift+click extends from the caret.
    QTest::mouseClick(vp, Qt::LeftButton, Qt::ShiftModifier, left(2, 1));
    Settle();
    std::int32_t bl = 0, el = 0;
    std::int16_t bc = 0, ec = 0;
    ASSERT_TRUE(e.GetSelection(bl, bc, el, ec));
    EXPECT_EQ((TCaret{bl, bc}), (TCaret{2, 1}));
    EXPECT_EQ((TCaret{el, ec}), (TCaret{3, 6}));

    // Press, move, release: the block follows the mouse.
    QTest::mousePress(vp, Qt::LeftButton, {}, left(1, 5));
    QTest::mouseMove(vp, left(2, 7));
    QTest::mouseRelease(vp, Qt::LeftButton, {}, left(2, 7));
    Settle();
    ASSERT_TRUE(e.GetSelection(bl, bc, el, ec));
    EXPECT_EQ((TCaret{bl, bc}), (TCaret{1, 5}));
    EXPECT_EQ((TCaret{el, ec}), (TCaret{2, 7}));
    Play(w, "X");
    EXPECT_EQ(TextOf(e), "foo X line\nthird");

    Play(w, "{C-z}");
    ASSERT_EQ(TextOf(e), "foo bar, baz\nsecond line\nthird");
    // Double click on bar: the three letters (the comma stops the word).
    QTest::mouseDClick(vp, Qt::LeftButton, {}, left(1, 6));
    Settle();
    ASSERT_TRUE(e.GetSelection(bl, bc, el, ec));
    EXPECT_EQ((TCaret{bl, bc}), (TCaret{1, 5}));
    EXPECT_EQ((TCaret{el, ec}), (TCaret{1, 8}));
    // Double click on foo: foo and the blank after it.
    QTest::mouseDClick(vp, Qt::LeftButton, {}, left(1, 2));
    Settle();
    ASSERT_TRUE(e.GetSelection(bl, bc, el, ec));
    EXPECT_EQ((TCaret{bl, bc}), (TCaret{1, 1}));
    EXPECT_EQ((TCaret{el, ec}), (TCaret{1, 5}));

    // Shift+double click below the block: the block runs on to the end of the clicked word.
    QTest::mouseDClick(vp, Qt::LeftButton, Qt::ShiftModifier, left(2, 9));
    Settle();
    ASSERT_TRUE(e.GetSelection(bl, bc, el, ec));
    EXPECT_EQ((TCaret{bl, bc}), (TCaret{1, 1}));
    EXPECT_EQ((TCaret{el, ec}), (TCaret{2, 12}));

    // A click in the left margin selects the line with its line end.
    if (lm > 0) {
        QTest::mouseMove(vp, QPoint(lm / 2, lh + lh / 2));
        QTest::mouseClick(vp, Qt::LeftButton, {}, QPoint(lm / 2, lh + lh / 2));
        Settle();
        ASSERT_TRUE(e.GetSelection(bl, bc, el, ec));
        EXPECT_EQ((TCaret{bl, bc}), (TCaret{2, 1}));
        EXPECT_EQ((TCaret{el, ec}), (TCaret{3, 1}));
    }
}

TEST_F(ScenarioTest, MarginSelectsLinesAndDraggingOutScrolls) {
    std::string text;
    for (int i = 1; i <= 60; ++i)
        text += (i > 1 ? "\n" : "") + std::string("line ") + std::to_string(i);
    TMDIChild& child = Open(text);
    TVanCustomEditor& e = child.Editor1();
    auto* w = child.Editor1Widget();
    QWidget* vp = w->viewport();
    const int lh = e.CellHeight(), lm = e.LeftMargin();
    ASSERT_GT(lm, 1) << "the pane shows no left margin";
    auto margin = [&](int row) { return QPoint(lm / 2, (row - 1) * lh + lh / 2); };
    std::int32_t bl = 0, el = 0;
    std::int16_t bc = 0, ec = 0;

    // Press on line 5 in the margin and drag up to line 3: lines 3 and 4 with their ends.
    QTest::mouseMove(vp, margin(5));
    QTest::mousePress(vp, Qt::LeftButton, {}, margin(5));
    QTest::mouseMove(vp, margin(4));
    QTest::mouseMove(vp, margin(3));
    QTest::mouseRelease(vp, Qt::LeftButton, {}, margin(3));
    Settle();
    ASSERT_TRUE(e.GetSelection(bl, bc, el, ec));
    EXPECT_EQ((TCaret{bl, bc}), (TCaret{3, 1}));
    EXPECT_EQ((TCaret{el, ec}), (TCaret{5, 1}));
    EXPECT_EQ(CaretOf(e), (TCaret{3, 1}));

    // A double click in the margin: the paragraph without its line end.
    QTest::mouseMove(vp, margin(2));
    QTest::mouseDClick(vp, Qt::LeftButton, {}, margin(2));
    Settle();
    ASSERT_TRUE(e.GetSelection(bl, bc, el, ec));
    EXPECT_EQ((TCaret{bl, bc}), (TCaret{2, 1}));
    EXPECT_EQ((TCaret{el, ec}), (TCaret{2, 7}));

    // Held below the window the view scrolls on, the block following, until the button is up.
    const QPoint inText(lm + 3 * e.CellWidth(), lh / 2);
    QTest::mouseMove(vp, inText);
    QTest::mousePress(vp, Qt::LeftButton, {}, inText);
    const QPoint below(inText.x(), vp->height() + 10);
    QTest::mouseMove(vp, below);
    QTest::qWait(20 * TVanEditorWidget::kDragRepeatMs);
    QTest::mouseRelease(vp, Qt::LeftButton, {}, below);
    Settle();
    const std::int32_t top = e.TopLineNumber();
    EXPECT_GT(top, 5) << "the view did not follow the mouse below the window";
    ASSERT_TRUE(e.GetSelection(bl, bc, el, ec));
    EXPECT_EQ((TCaret{bl, bc}), (TCaret{1, 4}));
    EXPECT_EQ(el, CaretOf(e).Line);
    EXPECT_GE(el, top + e.VisibleRows() - 1);
    // Released: nothing moves any more.
    QTest::qWait(5 * TVanEditorWidget::kDragRepeatMs);
    EXPECT_EQ(e.TopLineNumber(), top);
}

// ---- Split window -------------------------------------------------------------------------

// Tab in either pane is the tab command, typing goes on where the user looks; F6 goes from the
// top pane to the bottom one, then on to the next window (into its top pane when it is split).
TEST_F(ScenarioTest, TabTypesInEitherPaneAndF6ChangesPanes) {
    TMDIChild& other = Open("other", "other.txt");
    TMDIChild& child = Open("ab\ncd", "split.txt");
    child.resize(500, 400);
    child.ToggleSplit();
    Settle();
    TVanEditorWidget* top = child.Editor2Widget();
    TVanEditorWidget* bottom = child.Editor1Widget();
    ASSERT_NE(top, nullptr);
    // Into the text, right of the bookmark margin (a margin click selects the line).
    QTest::mouseClick(top->viewport(), Qt::LeftButton, {},
                      QPoint(top->Editor().LeftMargin() + 1, 2));
    Settle();
    ASSERT_EQ(QApplication::focusWidget(), top);
    Play(top, "{Tab}x");
    EXPECT_EQ(QApplication::focusWidget(), top);
    const std::string tab(8, ' '); // fixed tabs: blanks to the next stop
    EXPECT_EQ(TextOf(child.Editor1()), tab + "xab\ncd");

    Play(top, "{F6}");
    ASSERT_EQ(QApplication::focusWidget(), bottom);
    child.Editor1().SetCaretPosition(2, 1);
    Play(bottom, "{Tab}y");
    EXPECT_EQ(QApplication::focusWidget(), bottom);
    EXPECT_EQ(TextOf(child.Editor1()), tab + "xab\n" + tab + "ycd");

    Play(bottom, "{F6}");
    ASSERT_EQ(Form->ActiveChild(), &other);
    ASSERT_EQ(QApplication::focusWidget(), other.Editor1Widget());
    Play(other.Editor1Widget(), "{F6}");
    ASSERT_EQ(Form->ActiveChild(), &child);
    EXPECT_EQ(QApplication::focusWidget(), top);
}

TEST_F(ScenarioTest, TypingInOnePaneShowsInTheOther) {
    TMDIChild& child = Open("first\nsecond\nthird");
    child.resize(500, 400);
    Settle();
    child.ToggleSplit();
    Settle();
    ASSERT_TRUE(child.IsSplit);
    auto* top = child.Editor2Widget();
    auto* bottom = child.Editor1Widget();
    ASSERT_NE(top, nullptr);
    const int lh = child.Editor1().CellHeight();
    auto firstRow = [&](TVanEditorWidget* w) {
        const QImage img = w->Snapshot();
        return img.copy(0, 0, std::min(img.width(), 300), lh);
    };
    const QImage before = firstRow(top);

    bottom->setFocus();
    Settle();
    child.Editor1().SetCaretPosition(1, 6);
    Play(bottom, "!!");
    child.Editor1().SetCaretPosition(3, 1); // the caret away from the row compared
    Settle();
    EXPECT_EQ(TextOf(*child.Editor2()), "first!!\nsecond\nthird");
    const QImage after = firstRow(top);
    EXPECT_NE(after, before) << "the top pane was not repainted";
    EXPECT_EQ(after, firstRow(bottom)) << "the panes show the first line differently";

    // And the other way round: the top pane takes keys and the bottom pane shows them.
    top->setFocus();
    Settle();
    EXPECT_EQ(child.ActiveEditor, child.Editor2());
    child.Editor2()->SetCaretPosition(2, 1);
    Play(top, "> ");
    EXPECT_EQ(TextOf(child.Editor1()), "first!!\n> second\nthird");
    EXPECT_EQ(Form->PositionPanel->text(), "Ln: 2  Col: 3");
    // Undo from the top pane reverts the shared text.
    Play(top, "{C-z}");
    EXPECT_EQ(TextOf(child.Editor1()), "first!!\nsecond\nthird");

    // A bookmark set in one pane is found from the other.
    child.Editor2()->SetCaretPosition(3, 3);
    Play(top, "{C-k}1");
    bottom->setFocus();
    Settle();
    Play(bottom, "{C-Home}{C-q}1");
    EXPECT_EQ(CaretOf(child.Editor1()), (TCaret{3, 3}));

    child.ToggleSplit();
    Settle();
    EXPECT_FALSE(child.IsSplit);
    EXPECT_EQ(child.ActiveEditor, &child.Editor1());
    EXPECT_EQ(TextOf(child.Editor1()), "first!!\nsecond\nthird");
}

// The insert mode follows the user from window to window (one controller for all editors), and
// F6 goes to the next window.
TEST_F(ScenarioTest, OverwriteModeCarriesToTheNextWindow) {
    TMDIChild& a = Open("aaaa", "a.txt");
    TMDIChild& b = Open("bbbb", "b.txt");
    ASSERT_EQ(Form->ActiveChild(), &b);
    Play(b.Editor1Widget(), "{Ins}");
    EXPECT_EQ(Form->ModePanel->text(), "Overwrite");
    Play(b.Editor1Widget(), "{F6}");
    ASSERT_EQ(Form->ActiveChild(), &a);
    QWidget* focus = QApplication::focusWidget();
    ASSERT_EQ(focus, a.Editor1Widget());
    Play(focus, "XY");
    EXPECT_EQ(TextOf(a.Editor1()), "XYaa");
    EXPECT_EQ(Form->ModePanel->text(), "Overwrite");
    Play(focus, "{Ins}{F6}");
    ASSERT_EQ(Form->ActiveChild(), &b);
    Play(QApplication::focusWidget(), "Z");
    EXPECT_EQ(TextOf(b.Editor1()), "Zbbbb");
    EXPECT_EQ(Form->ModePanel->text(), "Insert");
}

// Closing a window hands the keys to the window that comes to the front.
TEST_F(ScenarioTest, AfterClosingAWindowTheNextOneTakesTheKeys) {
    TMDIChild& a = Open("one", "a.txt");
    TMDIChild& b = Open("two", "b.txt");
    Play(b.Editor1Widget(), "{C-F4}");
    Settle();
    ASSERT_EQ(Form->Children().size(), 1u);
    ASSERT_EQ(Form->ActiveChild(), &a);
    QWidget* focus = QApplication::focusWidget();
    ASSERT_EQ(focus, a.Editor1Widget());
    Play(focus, "X");
    EXPECT_EQ(TextOf(a.Editor1()), "Xone");
    EXPECT_EQ(Form->PositionPanel->text(), "Ln: 1  Col: 2");
}

// ---- Files --------------------------------------------------------------------------------

TEST_F(ScenarioTest, TypedTextIsSavedWithLineEnds) {
    Form->New1Click();
    TMDIChild* child = Form->ActiveChild();
    ASSERT_NE(child, nullptr);
    Settle();
    QWidget* w = child->Editor1Widget();
    w->setFocus();
    Play(w, "abc{Enter}def{Enter}");
    const fs::path target = Dir / "typed.txt";
    Dialogs->SaveAnswers.push_back(QString::fromStdString(target.string()));
    Play(w, "{C-s}");
    ASSERT_TRUE(fs::exists(target));
    // A new document is written with the platform's line end; the empty last line is left out.
    EXPECT_EQ(ReadFile(target), "abc\ndef\n");
    EXPECT_FALSE(child->Editor1().Modified());
    EXPECT_EQ(Form->ModPanel->text(), "");
    EXPECT_EQ(child->windowTitle(), DocumentCaption(QString::fromStdString(target.string())));

    // A second save writes without asking and keeps the old file as the backup.
    Play(w, "x");
    EXPECT_EQ(Form->ModPanel->text(), "Modified");
    Play(w, "{C-s}");
    EXPECT_TRUE(Dialogs->SaveAnswers.empty());
    EXPECT_EQ(ReadFile(target), "abc\ndef\nx\n");
    EXPECT_EQ(ReadFile(Dir / "typed.txt.BAK"), "abc\ndef\n");
}

TEST_F(ScenarioTest, FilesAreWrittenBackByteForByte) {
    const struct {
        const char* Name;
        std::string Bytes;
    } files[] = {
        {"crlf.txt", "one\r\ntwo\r\n\r\nfour\r\n"},
        {"lf.txt", "one\ntwo\n\nfour\n"},
        {"tabs.txt", "\tx\t\r\n  y  \r\n"},
        {"high.txt", std::string("caf\xe9 \x80\x9f\xff\r\n")},
        {"empty.txt", ""},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.Name);
        TMDIChild& child = OpenBytes(f.Bytes, f.Name);
        EXPECT_TRUE(Dialogs->Infos.empty());
        QWidget* w = child.Editor1Widget();
        // Edit and edit back, so that the save has something to do.
        Play(w, "{C-End}z{BS}");
        const fs::path p = Dir / f.Name;
        Play(w, "{C-s}");
        EXPECT_TRUE(Dialogs->Errors.empty());
        EXPECT_EQ(ReadFile(p), f.Bytes);
        child.close();
        Settle();
        ASSERT_TRUE(Form->Children().empty());
    }
}

TEST_F(ScenarioTest, EditingAnLfFileKeepsLf) {
    TMDIChild& child = OpenBytes("alpha\nbeta\n", "lf2.txt");
    QWidget* w = child.Editor1Widget();
    Play(w, "{C-End}gamma{Enter}{C-Home}{End}{Del}");
    Play(w, "{C-s}");
    EXPECT_EQ(ReadFile(Dir / "lf2.txt"), "alphabeta\ngamma\n");
}

TEST_F(ScenarioTest, AFailedSaveSaysWhyAndKeepsEverything) {
    TMDIChild& child = Open("keep");
    QWidget* w = child.Editor1Widget();
    Play(w, "{C-End}more");
    const QString caption = child.windowTitle();
    // Save As into a folder that does not exist, then onto a folder.
    for (const fs::path& target : {Dir / "no" / "such" / "x.txt", Dir}) {
        SCOPED_TRACE(target.string());
        Dialogs->Errors.clear();
        Dialogs->SaveAnswers.push_back(QString::fromStdString(target.string()));
        Form->SaveAs1Click();
        Settle();
        ASSERT_EQ(Dialogs->Errors.size(), 1u);
        EXPECT_TRUE(child.Editor1().Modified());
        EXPECT_EQ(child.windowTitle(), caption);
        EXPECT_EQ(Form->ModPanel->text(), "Modified");
    }
    EXPECT_EQ(ReadFile(Dir / "doc.txt"), "keep\r\n");
    // The document is still whole and saves where it came from.
    Play(w, "{C-s}");
    EXPECT_EQ(ReadFile(Dir / "doc.txt"), "keep\r\nmore\r\n");
    EXPECT_FALSE(child.Editor1().Modified());
}

// Exit asks each modified window by its own caption; Yes saves that window's document and No
// leaves it; the program ends once every window has agreed.
TEST_F(ScenarioTest, ExitAsksEveryModifiedWindow) {
    TMDIChild& a = Open("one", "a.txt");
    Play(a.Editor1Widget(), "{C-End}A");
    TMDIChild& b = Open("two", "b.txt");
    Play(b.Editor1Widget(), "{C-End}B");
    Dialogs->Answers = {TUserDialogs::TAnswer::Yes, TUserDialogs::TAnswer::Cancel};
    Play(b.Editor1Widget(), "{A-x}");
    ASSERT_EQ(Dialogs->Questions.size(), 2u);
    EXPECT_TRUE(Dialogs->Questions[0].contains("a.txt has changed"));
    EXPECT_TRUE(Dialogs->Questions[1].contains("b.txt has changed"));
    EXPECT_TRUE(Form->isVisible()) << "a Cancel stops the program from closing";
    EXPECT_EQ(ReadFile(Dir / "a.txt"), "one\r\nA\r\n");
    EXPECT_EQ(ReadFile(Dir / "b.txt"), "two\r\n");
    Dialogs->Answers = {TUserDialogs::TAnswer::No};
    Play(b.Editor1Widget(), "{A-x}");
    EXPECT_EQ(Dialogs->Questions.size(), 3u) << "the saved window is not asked again";
    EXPECT_FALSE(Form->isVisible());
    EXPECT_EQ(ReadFile(Dir / "b.txt"), "two\r\n");
}

TEST_F(ScenarioTest, ClosingAModifiedWindowAsksAndSaves) {
    TMDIChild& child = Open("keep");
    QWidget* w = child.Editor1Widget();
    Play(w, "{C-End}more");
    Dialogs->Answers.push_back(TUserDialogs::TAnswer::Cancel);
    Play(w, "{C-F4}");
    Settle();
    ASSERT_EQ(Form->Children().size(), 1u);
    ASSERT_EQ(Dialogs->Questions.size(), 1u);
    EXPECT_TRUE(Dialogs->Questions[0].endsWith("doc.txt has changed, do you wish to save?"));
    Dialogs->Answers.push_back(TUserDialogs::TAnswer::Yes);
    Play(w, "{C-F4}");
    Settle();
    EXPECT_TRUE(Form->Children().empty());
    EXPECT_EQ(ReadFile(Dir / "doc.txt"), "keep\r\nmore\r\n");
}

// ---- Refusals and bad files ----------------------------------------------------------------

// Errors met while handling a key reach the user in the error box after the key; the text is as
// it was.
class ErrorScenarioTest : public ScenarioTest {
protected:
    void SetUp() override {
        ScenarioTest::SetUp();
        TVanEditorWidget::SetErrorHandler([this](const std::string& m) { Messages.push_back(m); });
    }
    void TearDown() override {
        TVanEditorWidget::SetErrorHandler([](const std::string& m) {
            QMessageBox::critical(QApplication::activeWindow(), QApplication::applicationName(),
                                  QString::fromLocal8Bit(m.c_str()));
        });
        ScenarioTest::TearDown();
    }
    // What the user was told, through the editor's error box (keys) or the application's
    // (menu commands), in order of each kind.
    std::vector<std::string> Told() const {
        std::vector<std::string> all = Messages;
        for (const QString& m : Dialogs->Errors)
            all.push_back(m.toStdString());
        return all;
    }
    std::vector<std::string> Messages;
};

TEST_F(ErrorScenarioTest, RefusedEditsSayWhyAndChangeNothing) {
    struct TCase {
        const char* Name;
        const char* Before;
        TCaret Start;
        const char* Keys;
        const char* Message;
        const char* After; // null: as before
    };
    const TCase cases[] = {
        {"typing into a full paragraph",
         "0123456789",
         {1, 5},
         "x",
         "Current operation will exceed the maximum paragraph size",
         nullptr},
        {"joining into a too long paragraph",
         "0123456\n6789",
         {1, 8},
         "{Del}",
         "Cannot join paragraphs. New paragraph size exceeds maximum paragraph size",
         nullptr},
        {"Backspace joining too long",
         "0123456\n6789",
         {2, 1},
         "{BS}",
         "Cannot join paragraphs. New paragraph size exceeds maximum paragraph size",
         nullptr},
        {"a space tab in a full paragraph",
         "0123456789",
         {1, 1},
         "{Tab}",
         "Current operation will exceed the maximum paragraph size",
         nullptr},
        {"pasting too much into a line",
         "0123456",
         {1, 8},
         "{S-Home}{C-c}{C-v}{C-v}",
         "Current operation will exceed the maximum paragraph size",
         "0123456"},
        // A tab over a block deletes the block first, as a step of its own.
        {"a space tab over a block in a full paragraph",
         "0123456789",
         {1, 1},
         "{S-Right}{Tab}",
         "Current operation will exceed the maximum paragraph size",
         "123456789"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Messages.clear();
        Dialogs->Errors.clear();
        QGuiApplication::clipboard()->clear();
        TMDIChild& child = Open(c.Before);
        TVanCustomEditor& e = child.Editor1();
        e.SetParaLengthLimit(10);
        e.SetCaretPosition(c.Start.Line, c.Start.Col);
        Settle();
        Play(child.Editor1Widget(), c.Keys);
        Settle();
        if (c.Message) {
            ASSERT_EQ(Told().size(), 1u);
            EXPECT_EQ(Told()[0], c.Message);
        } else {
            EXPECT_TRUE(Told().empty());
        }
        EXPECT_EQ(TextOf(e), c.After ? c.After : c.Before);
        e.SetModified(false);
        child.close();
        Settle();
    }
}

// At the text's byte limit a join is no growth (it drops a line end): Delete at a line's end, or
// on a block holding just that line end, joins; only the blanks that pad a join beyond the end
// (ScrollPastEnd) are new bytes.
TEST_F(ErrorScenarioTest, JoiningAtTheByteLimitIsNotRefused) {
    const struct {
        const char* Name;
        const char* Keys;
    } cases[] = {{"Delete at the line end", "{End}{Del}"},
                 {"Delete on a block of the line end", "{End}{S-Right}{Del}"},
                 {"Backspace at the next line's start", "{Down}{Home}{BS}"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Messages.clear();
        TMDIChild& child = Open("aaaa\nbbbb\ncccc");
        TVanCustomEditor& e = child.Editor1();
        e.SetByteLimit(e.TextLength()); // 18: three lines and their line ends
        e.SetCaretPosition(1, 1);
        Play(child.Editor1Widget(), c.Keys);
        EXPECT_TRUE(Told().empty());
        EXPECT_EQ(TextOf(e), "aaaabbbb\ncccc");
        e.SetModified(false);
        child.close();
        Settle();
    }
    TMDIChild& child = Open("aaaa\nbbbb\ncccc");
    TVanCustomEditor& e = child.Editor1();
    e.SetScrollPastEnd(true);
    e.SetByteLimit(e.TextLength());
    e.SetCaretPosition(1, 10); // five blanks would pad the join: three bytes more
    Messages.clear();
    Play(child.Editor1Widget(), "{Del}");
    ASSERT_EQ(Told().size(), 1u);
    EXPECT_EQ(TextOf(e), "aaaa\nbbbb\ncccc");
    e.SetModified(false);
}

// With ScrollPastEnd, a caret beyond its line's end that an edit in the other pane pushes
// further is held within the paragraph length limit, and typing there counts the padding blanks:
// no paragraph grows past the limit.
TEST_F(ErrorScenarioTest, AnotherPanesCaretPastTheEndIsHeldToTheLimit) {
    TMDIChild& child = Open("fourteen chars");
    child.resize(600, 400);
    child.ToggleSplit();
    Settle();
    TVanCustomEditor& a = child.Editor1();
    TVanCustomEditor& b = *child.Editor2();
    for (TVanCustomEditor* e : {&a, &b})
        e->SetScrollPastEnd(true);
    a.SetParaLengthLimit(24);
    b.SetCaretPosition(1, 20);
    QGuiApplication::clipboard()->setText("12345678");
    a.SetCaretPosition(1, 1);
    Play(child.Editor1Widget(), "{C-v}");
    ASSERT_EQ(TextOf(a), "12345678fourteen chars");
    EXPECT_LE(CaretOf(b).Col, 25);
    Messages.clear();
    Play(child.Editor2Widget(), "x");
    std::int16_t len = 0;
    a.GetPara(1, len);
    EXPECT_LE(len, 24);
    EXPECT_EQ(Told().size(), 1u) << "typing there would pass the limit";
    a.SetModified(false);
}

TEST_F(ErrorScenarioTest, ABlockTooLargeForTheClipboardIsNeitherCopiedNorCut) {
    // 65521 bytes: 4 lines of 13102 characters and their line ends of two bytes, and a last
    // line of 13105.
    std::string text;
    for (int i = 0; i < 5; ++i)
        text += (i ? "\n" : "") + std::string(i < 4 ? 13102 : 13105, char('a' + i));
    TMDIChild& child = Open(text);
    TVanCustomEditor& e = child.Editor1();
    QGuiApplication::clipboard()->setText("kept");
    e.SetCaretPosition(1, 1);
    Settle();
    // Ctrl+C is the Edit menu's Copy: the refusal reaches the error box and the program goes on.
    Play(child.Editor1Widget(), "{S-Down*4}{S-End}{C-c}");
    ASSERT_EQ(Told().size(), 1u);
    EXPECT_EQ(Told()[0], "Region is too large to copy to clipboard (> 64K)");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "kept");
    Play(child.Editor1Widget(), "{S-Del}");
    EXPECT_EQ(Told().size(), 2u);
    EXPECT_EQ(TextOf(e), text) << "a cut that could not copy deleted the block";
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "kept");
    // The speed button and the menu item take the same road.
    Form->UpdateButtons();
    ASSERT_TRUE(Form->CopyBtn->isEnabled());
    QTest::mouseClick(Form->CopyBtn, Qt::LeftButton);
    EXPECT_EQ(Told().size(), 3u);
    Form->Cut1->trigger();
    EXPECT_EQ(Told().size(), 4u);
    EXPECT_EQ(TextOf(e), text);
    // One byte less goes.
    Play(child.Editor1Widget(), "{S-Left}{C-c}");
    EXPECT_EQ(Told().size(), 4u);
    EXPECT_EQ(QGuiApplication::clipboard()->text().size(), 65520 - 4);
}

TEST_F(ErrorScenarioTest, BadFilesGiveAMessageAndNoCrash) {
    // A file that is not there: the error box names the fault, the window stays, empty.
    Form->OpenFiles({QString::fromStdString((Dir / "missing.txt").string())});
    Settle();
    ASSERT_EQ(Dialogs->Errors.size(), 1u);
    EXPECT_TRUE(Dialogs->Errors[0].contains("missing.txt”: the file does not exist"))
        << Dialogs->Errors[0].toStdString();
    ASSERT_EQ(Form->Children().size(), 1u);
    EXPECT_EQ(Form->Children()[0]->Editor1().TextLength(), 0);
    Form->Children()[0]->close();
    Settle();

    // A folder.
    fs::create_directory(Dir / "folder");
    Form->OpenFiles({QString::fromStdString((Dir / "folder").string())});
    Settle();
    EXPECT_EQ(Dialogs->Errors.size(), 2u);
    for (TMDIChild* c : Form->Children())
        c->close();
    Settle();

    // A binary file: what cannot be kept is told before anything is lost.
    std::string binary;
    for (int i = 0; i < 2000; ++i)
        binary += static_cast<char>((i * 37) & 0xFF);
    TMDIChild& bin = OpenBytes(binary, "blob.bin");
    EXPECT_EQ(Dialogs->Errors.size(), 2u);
    ASSERT_EQ(Dialogs->Infos.size(), 1u);
    EXPECT_TRUE(Dialogs->Infos[0].contains("NUL")) << Dialogs->Infos[0].toStdString();
    Play(bin.Editor1Widget(), "{C-End}{PgUp}{S-PgDn}{C-c}x{C-z}");
    EXPECT_TRUE(Messages.empty());
    bin.close();
    Settle();

    // A line longer than a paragraph may be is kept in pieces, and the user is told.
    TMDIChild& wide = OpenBytes(std::string(40000, 'w') + "\r\n", "wide.txt");
    ASSERT_EQ(Dialogs->Infos.size(), 2u);
    EXPECT_TRUE(Dialogs->Infos[1].contains("split")) << Dialogs->Infos[1].toStdString();
    // The first piece is as long as a paragraph may be: a character more is refused.
    Dialogs->Errors.clear();
    Play(wide.Editor1Widget(), "{End}x");
    ASSERT_EQ(Told().size(), 1u);
    EXPECT_EQ(Told()[0], "Current operation will exceed the maximum paragraph size");
    // The caret cannot pass the last column a paragraph may have, so the line's end block
    // leaves its last character.
    Play(wide.Editor1Widget(), "{C-Home}{S-End}{C-x}");
    EXPECT_EQ(Told().size(), 1u);
    EXPECT_EQ(wide.Editor1().TextLength(), 1 + 2 + (40000 - 32767) + 2);
}

// More changes than the undo buffer holds: the oldest are forgotten, what remains undoes and
// redoes cleanly.
// Ctrl+Q then Ctrl+S (Ctrl held, as WordStar users type it) moves home and saves nothing; Ctrl+S
// on its own still saves.
TEST_F(ScenarioTest, CtrlQCtrlSMovesHomeAndLeavesTheFileAlone) {
    TMDIChild& child = Open("hello");
    TVanCustomEditor& e = child.Editor1();
    QWidget* w = child.Editor1Widget();
    const fs::path file = Dir / "doc.txt";
    Play(w, "{End}!{C-q}{C-s}");
    EXPECT_EQ(CaretOf(e), (TCaret{1, 1}));
    EXPECT_TRUE(e.Modified());
    EXPECT_EQ(ReadFile(file), "hello\r\n");
    Play(w, "{C-s}");
    EXPECT_FALSE(e.Modified());
    EXPECT_EQ(ReadFile(file), "hello!\r\n");
    // Nor does the menu bar take the second key: Alt+F after Ctrl+K opens no menu.
    Play(w, "{C-k}{A-f}x");
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_EQ(QApplication::focusWidget(), w);
    EXPECT_EQ(TextOf(e), "xhello!");
    e.SetModified(false);
}

// Answers the next message box the program shows with Button, noting its text.
void AnswerNextBox(QMessageBox::StandardButton button, QString* text) {
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, button, text] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        if (text)
            *text = box->text();
        poll->deleteLater();
        box->button(button)->click();
    });
    poll->start(10);
}

std::string NumberedLines(int n) {
    std::string text;
    for (int i = 1; i <= n; ++i)
        text += "line number " + std::to_string(i) + (i < n ? "\n" : "");
    return text;
}

// The whole of a file far larger than a 16-bit history, selected and deleted: one Ctrl+Z gives
// it all back, one Shift+Ctrl+Z takes it away again.
TEST_F(ScenarioTest, DeletingAllOfALargeFileIsUndoneAndRedoneInOneStep) {
    const std::string text = NumberedLines(20000);
    TMDIChild& child = Open(text);
    TVanCustomEditor& e = child.Editor1();
    QWidget* w = child.Editor1Widget();
    Play(w, "{C-Home}{C-S-End}{Del}");
    ASSERT_EQ(TextOf(e), "");
    Play(w, "{C-z}");
    EXPECT_EQ(TextOf(e), text);
    EXPECT_FALSE(e.Modified());
    Play(w, "{C-S-z}");
    EXPECT_EQ(TextOf(e), "");
    EXPECT_TRUE(e.Modified());
}

// Beyond even the window's budget, the change asks first; No leaves everything as it was, Yes
// makes the change, which then has no undo.
TEST_F(ScenarioTest, AChangeThatCannotBeUndoneAsksFirst) {
    const std::string text = NumberedLines(500);
    TMDIChild& child = Open(text);
    TVanCustomEditor& e = child.Editor1();
    QWidget* w = child.Editor1Widget();
    e.SetUndoBufferSize(4096);
    Play(w, "ab{C-Home}{C-S-End}");
    QString asked;
    AnswerNextBox(QMessageBox::No, &asked);
    Play(w, "{Del}");
    EXPECT_EQ(asked, "This change cannot be undone. Continue?");
    EXPECT_EQ(TextOf(e), "ab" + text);
    EXPECT_TRUE(e.HasSelection());
    EXPECT_TRUE(e.CanUndo()) << "the typing before is still in the history";

    asked.clear();
    AnswerNextBox(QMessageBox::No, &asked);
    Play(w, "x"); // typing over the block asks too
    EXPECT_FALSE(asked.isEmpty());
    EXPECT_EQ(TextOf(e), "ab" + text);

    AnswerNextBox(QMessageBox::Yes, nullptr);
    Play(w, "{Del}");
    EXPECT_EQ(TextOf(e), "");
    EXPECT_FALSE(e.CanUndo());
}

// While the replace dialog is open (and has the focus) the match its Find Next found is shown, so
// that Replace is not pressed blind; another window opened meanwhile shows its block too.
TEST_F(ScenarioTest, TheFoundMatchStaysVisibleWhileASearchDialogIsOpen) {
    TMDIChild& child = Open("some words\nthe needle here");
    TVanCustomEditor& e = child.Editor1();
    TVanEditorWidget* w = child.Editor1Widget();
    const auto cellBack = [&](int line, int col) {
        const QImage img = w->Snapshot();
        const int x = e.LeftMargin() + (col - 1 - e.LeftColumn()) * e.CellWidth() + 2;
        const int y = (line - e.TopLineNumber()) * e.CellHeight();
        return QColor(img.pixel(x, y));
    };
    const QColor base = cellBack(1, 20);
    Form->Replace1Click();
    TReplaceDialog* d = Form->SearchCommands->ReplaceDialog();
    d->activateWindow();
    d->FindEdit->setFocus();
    d->FindEdit->setText("needle");
    d->ReplaceEdit->setText("pin");
    QTest::mouseClick(d->FindNextBtn, Qt::LeftButton);
    Settle();
    ASSERT_TRUE(e.HasSelection());
    ASSERT_FALSE(w->hasFocus());
    EXPECT_NE(cellBack(2, 6), base) << "the match is not shown";
    EXPECT_EQ(cellBack(2, 2), base);

    QTest::mouseClick(d->ReplaceBtn, Qt::LeftButton);
    Settle();
    EXPECT_EQ(TextOf(e), "some words\nthe pin here");
    d->close();
    Settle();
    // Closed: the pane hides its block without the focus again, as before.
    e.SetSelection(1, 1, 1, 5, false);
    Form->setFocus();
    Settle();
    ASSERT_FALSE(w->hasFocus());
    EXPECT_EQ(cellBack(1, 2), base);
}

// Replace All over more matches than the old history could hold is one action: the box after
// it counts the replacements, one Ctrl+Z takes every one back, one Shift+Ctrl+Z makes them again.
TEST_F(ScenarioTest, ReplaceAllIsOneUndoStepAndSaysHowManyItMade) {
    std::string text;
    for (int i = 0; i < 3000; ++i)
        text += "an old cat, an old dog\n";
    text += "the end";
    TMDIChild& child = Open(text);
    TVanCustomEditor& e = child.Editor1();
    QWidget* w = child.Editor1Widget();
    Play(w, "typed {C-Home}");
    Form->Replace1Click();
    TReplaceDialog* d = Form->SearchCommands->ReplaceDialog();
    d->FindEdit->setText("old");
    d->ReplaceEdit->setText("young");
    QTest::mouseClick(d->ReplaceAllBtn, Qt::LeftButton);
    Settle();
    d->close();
    ASSERT_EQ(Dialogs->Infos, std::vector<QString>{"6000 replacements made"});
    std::string replaced = "typed " + text;
    for (std::size_t at = 0; (at = replaced.find("old", at)) != std::string::npos; at += 5)
        replaced.replace(at, 3, "young");
    ASSERT_EQ(TextOf(e), replaced);

    w->setFocus();
    Play(w, "{C-z}");
    EXPECT_EQ(TextOf(e), "typed " + text);
    Play(w, "{C-S-z}");
    EXPECT_EQ(TextOf(e), replaced);
    Play(w, "{C-z}{C-z}");
    EXPECT_EQ(TextOf(e), text) << "the typing before is a step of its own";
}

// A Replace All the history cannot hold asks first: No replaces nothing (and says nothing), Yes
// replaces everything, which then has no undo.
TEST_F(ScenarioTest, AReplaceAllTooLargeToUndoAsksFirst) {
    std::string text;
    for (int i = 0; i < 400; ++i)
        text += "an old cat\n";
    TMDIChild& child = Open(text);
    TVanCustomEditor& e = child.Editor1();
    e.SetUndoBufferSize(4096); // room for about 180 of the 400 replacements
    Form->Replace1Click();
    TReplaceDialog* d = Form->SearchCommands->ReplaceDialog();
    d->FindEdit->setText("old");
    d->ReplaceEdit->setText("young");
    QString asked;
    AnswerNextBox(QMessageBox::No, &asked);
    QTest::mouseClick(d->ReplaceAllBtn, Qt::LeftButton);
    Settle();
    EXPECT_EQ(asked, "This change cannot be undone. Continue?");
    EXPECT_EQ(TextOf(e), text);
    EXPECT_TRUE(Dialogs->Infos.empty());
    AnswerNextBox(QMessageBox::Yes, nullptr);
    QTest::mouseClick(d->ReplaceAllBtn, Qt::LeftButton);
    Settle();
    d->close();
    EXPECT_EQ(Dialogs->Infos, std::vector<QString>{"400 replacements made"});
    EXPECT_EQ(TextOf(e).find("old"), std::string::npos);
    EXPECT_FALSE(e.CanUndo());
}

TEST_F(ScenarioTest, ALongSessionOutgrowsTheUndoBufferCleanly) {
    TMDIChild& child = Open("start");
    TVanCustomEditor& e = child.Editor1();
    e.SetUndoBufferSize(16384); // a history the session below outgrows
    QWidget* w = child.Editor1Widget();
    std::string big;
    for (int i = 0; i < 300; ++i)
        big += "pasted line " + std::to_string(i) + "\n";
    QGuiApplication::clipboard()->setText(QString::fromStdString(big));
    Play(w, "{C-End}");
    for (int i = 0; i < 6; ++i)
        Play(w, "{C-v}x{Enter}{C-Home}{S-Down*3}{Del}{C-End}");
    const std::string edited = TextOf(e);
    int undos = 0;
    while (e.CanUndo() && undos < 5000) {
        e.Undo();
        ++undos;
    }
    Settle();
    EXPECT_GT(undos, 0);
    const std::string oldest = TextOf(e);
    EXPECT_NE(oldest, edited);
    for (int i = 0; i < undos; ++i)
        e.Redo();
    Settle();
    EXPECT_EQ(TextOf(e), edited);
    EXPECT_FALSE(e.CanRedo());
    for (int i = 0; i < undos; ++i)
        e.Undo();
    Settle();
    EXPECT_EQ(TextOf(e), oldest);
    EXPECT_TRUE(e.Modified()) << "changes were forgotten, the text is not the file's";
}

// ---- Random sessions ------------------------------------------------------------------------

// Random keys into a split window, both panes taking turns. Whatever the keys did: the status bar
// tells the truth about the text, undoing everything gives back the file as it was opened, redoing
// everything gives the text as it was before the undos, and the saved file reloads as that text.
TEST_F(ScenarioTest, RandomSessionsUndoToTheFileAndSaveWhatTheyShow) {
    static const char* const kKeys[] = {
        "a",           "b",        "x",       " ",       ",",           "{Enter}",   "{Enter}",
        "{Tab}",       "{BS}",     "{BS}",    "{Del}",   "{Del}",       "{Left}",    "{Right}",
        "{Up}",        "{Down}",   "{Home}",  "{End}",   "{C-Home}",    "{C-End}",   "{S-Left}",
        "{S-Right*3}", "{S-Down}", "{S-Up}",  "{S-End}", "{C-S-Right}", "{C-Left}",  "{C-Right}",
        "{PgUp}",      "{PgDn}",   "{Ins}",   "{C-x}",   "{C-c}",       "{C-v}",     "{C-S-Del}",
        "{S-Del}",     "{S-Ins}",  "{C-Ins}", "{C-z}",   "{C-z}",       "{C-S-z}",   "{C-y}",
        "{C-t}",       "{C-q}y",   "{C-q}s",  "{C-q}d",  "{C-k}1",      "{C-q}1",    "{C-g}",
        "{C-h}",       "{C-e}",    "{C-d}",   "{A-BS}",  "{S-A-BS}",    "{C-Enter}", "{C-w}",
        "{C-r}",
    };
    const std::string original = "alpha beta\n\tgamma, delta\n\n    epsilon\nzeta";
    std::string fileBytes;
    for (char c : original)
        fileBytes += c == '\n' ? std::string("\r\n") : std::string(1, c);
    fileBytes += "\r\n";
    std::vector<std::string> messages;
    TVanEditorWidget::SetErrorHandler([&](const std::string& m) { messages.push_back(m); });
    // VANTEL_SEED=n replays one session.
    const unsigned only = getenv("VANTEL_SEED") ? unsigned(atoi(getenv("VANTEL_SEED"))) : 0;
    for (unsigned seed = only ? only : 1; seed <= (only ? only : 12); ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 rng(seed);
        QGuiApplication::clipboard()->clear();
        Form->MainController().SetInsertMode(true);
        Form->MainController().EntryCommands().ResetState();
        TMDIChild& child = OpenBytes(fileBytes, "random.txt");
        child.resize(420, 260);
        Settle();
        if (seed % 3 == 0) {
            child.Editor1().SetWordWrap(true);
            child.Editor1().SetWrapColumn(12);
        }
        child.ToggleSplit();
        Settle();
        ASSERT_TRUE(child.IsSplit);
        std::string script;
        for (int step = 0; step < 120; ++step) {
            if (step % 30 == 29) {
                // Change panes now and then, by the mouse as a user would.
                TVanEditorWidget* other = child.ActiveEditor == &child.Editor1()
                                              ? child.Editor2Widget()
                                              : child.Editor1Widget();
                QTest::mouseClick(other->viewport(), Qt::LeftButton, {}, QPoint(40, 5));
                Settle();
                script += "{pane}";
                continue;
            }
            TVanEditorWidget* pane = child.ActiveEditor == &child.Editor1() ? child.Editor1Widget()
                                                                            : child.Editor2Widget();
            const auto r = static_cast<unsigned>(rng() % 100);
            if (r < 8) {
                // A click or a drag somewhere in the pane, inside or past the text.
                const QSize vs = pane->viewport()->size();
                const QPoint p1(int(rng() % unsigned(vs.width())),
                                int(rng() % unsigned(vs.height())));
                if (r < 5) {
                    QTest::mouseClick(pane->viewport(), Qt::LeftButton, {}, p1);
                    script += "{click}";
                } else {
                    const QPoint p2(int(rng() % unsigned(vs.width())),
                                    int(rng() % unsigned(vs.height())));
                    QTest::mousePress(pane->viewport(), Qt::LeftButton, {}, p1);
                    QTest::mouseMove(pane->viewport(), p2);
                    QTest::mouseRelease(pane->viewport(), Qt::LeftButton, {}, p2);
                    script += "{drag}";
                }
                Settle();
                continue;
            }
            if (r < 10) {
                // The window resized, which re-lays the panes (and re-wraps at the window).
                child.resize(200 + int(rng() % 400), 120 + int(rng() % 300));
                if (child.Editor1().WordWrap())
                    child.Editor1().SetWrapColumn(std::int16_t(6 + rng() % 30));
                Settle();
                script += "{resize}";
                continue;
            }
            if (r < 11) {
                // Unsplit and split again: the top pane leaves the text and joins it anew.
                child.ToggleSplit();
                Settle();
                child.ToggleSplit();
                Settle();
                child.Editor1Widget()->setFocus();
                Settle();
                script += "{resplit}";
                continue;
            }
            const char* k = kKeys[rng() % std::size(kKeys)];
            script += k;
            if (only)
                fprintf(stderr, "%s", k);
            TVanEditorWidget* w = child.ActiveEditor == &child.Editor1() ? child.Editor1Widget()
                                                                         : child.Editor2Widget();
            Play(w, k);
            ASSERT_TRUE(messages.empty()) << messages.front() << " after " << script;
        }
        SCOPED_TRACE("keys " + script);
        TVanCustomEditor& e = child.Editor1();
        const std::string edited = TextOf(e);
        EXPECT_EQ(TextOf(*child.Editor2()), edited);
        Form->UpdateButtons();
        EXPECT_EQ(Form->SizePanel->text(), "Chars: " + QString::number(e.TextLength()));
        EXPECT_EQ(Form->LnCntPanel->text(), "Lines: " + QString::number(e.LineCount()));
        std::int32_t chars = 0;
        for (std::int32_t p = 1; p <= e.ParaCount(); ++p) {
            std::int16_t len = 0;
            e.GetPara(p, len);
            chars += len + (p < e.ParaCount() ? 2 : 0);
        }
        EXPECT_EQ(e.TextLength(), chars);
        for (TVanCustomEditor* v : {&e, child.Editor2()}) {
            const TCaret c = CaretOf(*v);
            EXPECT_GE(c.Line, 1);
            EXPECT_LE(c.Line, v->LineCount());
            EXPECT_GE(c.Col, 1);
        }

        // Save, and the file holds what the window shows.
        Play(child.Editor1Widget(), "{C-s}");
        EXPECT_FALSE(e.Modified());
        const std::string saved = ReadFile(Dir / "random.txt");

        int undos = 0;
        while (e.CanUndo() && undos < 2000) {
            e.Undo();
            ++undos;
        }
        Settle();
        EXPECT_EQ(TextOf(e), original);
        // As many redos as undos: the session may have left changes of its own to redo.
        for (int i = 0; i < undos && e.CanRedo(); ++i)
            e.Redo();
        Settle();
        EXPECT_EQ(TextOf(e), edited);

        e.SetModified(false);
        child.close();
        Settle();
        ASSERT_TRUE(Form->Children().empty());
        TMDIChild& again = OpenBytes(saved, "random.txt");
        EXPECT_EQ(TextOf(again.Editor1()), edited);
        again.close();
        Settle();
    }
    // Back to the error box the program shows.
    TVanEditorWidget::SetErrorHandler([](const std::string& m) {
        QMessageBox::critical(QApplication::activeWindow(), QApplication::applicationName(),
                              QString::fromLocal8Bit(m.c_str()));
    });
}

// ---- Encodings ----------------------------------------------------------------------------

// Reopen reads the same bytes as the other encoding; Convert rewrites the characters, refuses
// what the target lacks naming the line, and is taken back by one undo; the file is saved as
// the window last had it.
TEST_F(ScenarioTest, ReopenAndConvertTheEncodingOfADocument) {
    TMDIChild& child = OpenBytes("caf\xC3\xA9\r\nline two\r\n", "enc.txt");
    TVanCustomEditor& e = child.Editor1();
    auto action = [&](const char* name) { return Form->findChild<QAction*>(name); };
    ASSERT_TRUE(e.Encoding().IsUtf8());
    EXPECT_EQ(Form->EncodingPanel->text(), "UTF-8");

    action("ReopenWindows1252")->trigger();
    Settle();
    EXPECT_EQ(e.Encoding(), kWindows1252);
    EXPECT_EQ(TextOf(e), "caf\xC3\xA9\nline two");
    EXPECT_EQ(Form->EncodingPanel->text(), "Windows-1252");
    action("ReopenUTF8")->trigger();
    Settle();
    ASSERT_TRUE(e.Encoding().IsUtf8());

    action("ConvertWindows1252")->trigger();
    Settle();
    EXPECT_EQ(e.Encoding(), kWindows1252);
    EXPECT_EQ(TextOf(e), "caf\xE9\nline two");
    EXPECT_TRUE(e.Modified());
    Play(child.Editor1Widget(), "{C-z}");
    EXPECT_TRUE(e.Encoding().IsUtf8());
    EXPECT_EQ(TextOf(e), "caf\xC3\xA9\nline two");
    Play(child.Editor1Widget(), "{C-S-z}");
    EXPECT_EQ(e.Encoding(), kWindows1252);
    EXPECT_EQ(TextOf(e), "caf\xE9\nline two");
    Play(child.Editor1Widget(), "{C-s}");
    EXPECT_EQ(ReadFile(Dir / "enc.txt"), "caf\xE9\r\nline two\r\n");

    // A character Windows-1252 lacks: refused, nothing changes, the line is named.
    action("ConvertUTF8")->trigger();
    e.SetCaretPosition(2, 1);
    Settle();
    for (const char* ch : {"\u6771"})
        QTest::sendKeyEvent(QTest::Click, child.Editor1Widget(), Qt::Key_unknown,
                            QString::fromUtf8(ch), {});
    Settle();
    const std::string before = TextOf(e);
    Dialogs->Infos.clear();
    action("ConvertWindows1252")->trigger();
    Settle();
    ASSERT_EQ(Dialogs->Infos.size(), 1u);
    EXPECT_NE(Dialogs->Infos[0].indexOf("line 2"), -1) << Dialogs->Infos[0].toStdString();
    EXPECT_TRUE(e.Encoding().IsUtf8());
    EXPECT_EQ(TextOf(e), before);

    // Reopening a modified text asks first; No keeps the changes.
    Dialogs->Answers.push_back(TUserDialogs::TAnswer::No);
    action("ReopenWindows1252")->trigger();
    Settle();
    EXPECT_EQ(Dialogs->Questions.size(), 1u);
    EXPECT_TRUE(e.Encoding().IsUtf8());
    EXPECT_EQ(TextOf(e), before);
    e.SetModified(false);
}

// Opened, both submenus mark the encoding of the document in front, and only it.
TEST_F(ScenarioTest, TheEncodingSubmenusMarkTheDocumentsEncoding) {
    TMDIChild& utf8 = OpenBytes("caf\xC3\xA9\r\n", "utf8.txt");
    TMDIChild& ansi = OpenBytes("caf\xE9\r\n", "ansi.txt");
    auto marked = [&](QMenu* menu) {
        menu->popup(QPoint(0, 0));
        Settle();
        QStringList names;
        for (const QAction* a : menu->actions()) {
            EXPECT_TRUE(a->isCheckable());
            EXPECT_TRUE(a->actionGroup() != nullptr && a->actionGroup()->isExclusive());
            if (a->isChecked())
                names << a->text();
        }
        menu->hide();
        return names;
    };
    for (QMenu* menu : {Form->ReopenEncoding1, Form->ConvertEncoding1}) {
        SCOPED_TRACE(menu->objectName().toStdString());
        Form->MDIArea()->setActiveSubWindow(&ansi);
        Settle();
        EXPECT_EQ(marked(menu), QStringList{"Windows-1252"});
        Form->MDIArea()->setActiveSubWindow(&utf8);
        Settle();
        EXPECT_EQ(marked(menu), QStringList{"UTF-8"});
    }
    // Converted, the document's new encoding is the one marked.
    Form->findChild<QAction*>("ConvertWindows1252")->trigger();
    Settle();
    EXPECT_EQ(marked(Form->ReopenEncoding1), QStringList{"Windows-1252"});
    utf8.Editor1().SetModified(false);
}

} // namespace
} // namespace vantel
