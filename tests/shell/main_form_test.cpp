/*
 * Runs the real main window against a temporary program folder, its own settings file and scripted
 * dialogs. A test starts the form through Start or StartWith, works it by key events, menu
 * handlers or direct calls, lets pending events run with Settle, and then checks windows,
 * captions, status panels, files on disk and the dialogs that were asked for. Answers are queued
 * in Dialogs before the command that needs them; with nothing queued, a question or file dialog
 * counts as cancelled. A test that starts the form a second time destroys the first one
 * beforehand.
 */
#include "editor/custom_editor.h"
#include "editor/fixed_font.h"
#include "editor/text_file_editor.h"
#include "keyboard/controller.h"
#include "platform/editor_widget.h"
#include "shell/document_caption.h"
#include "shell/main_form.h"
#include "shell/mdi_child.h"
#include "shell/settings.h"
#include "shell/window_bounds.h"
#include "shell_test_util.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHelpEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>
#include <QStatusTipEvent>
#include <QTest>
#include <QToolButton>
#include <QUrl>
#include <QWindow>

#include <gtest/gtest.h>

#include <deque>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace vantel {
namespace {

using shelltest::ReadFile;
using shelltest::Settle;
using shelltest::TScriptedDialogs;
using shelltest::WriteFile;

class MainFormTest : public ::testing::Test {
protected:
    // The clipboard belongs to the whole process, so text left by an earlier test would enable
    // Paste here. The settings file is switched before a form exists, because the form reads its
    // settings while starting.
    void SetUp() override {
        Dir = shelltest::MakeProgramDir("shell");
        ASSERT_FALSE(Dir.empty());
        QGuiApplication::clipboard()->clear();
        // Each test starts from the default settings, in a file of its own.
        RunSettings = AppSettings().FileName();
        UseSettingsFile(Dir / "settings.ini");
    }
    // The order matters: the form goes first, while its settings file and folder still exist, then
    // the former settings file is put back, then the folder is removed. The error_code overload
    // keeps a failed removal from throwing.
    void TearDown() override {
        Form.reset();
        UseSettingsFile(RunSettings);
        std::error_code ec;
        fs::remove_all(Dir, ec);
    }

    // Takes names as they would come on the command line, without a caret position, in the local
    // 8-bit encoding.
    TMainForm& Start(const QStringList& files = {}) {
        std::vector<TFileToOpen> named;
        for (const QString& f : files)
            named.push_back({f.toLocal8Bit().toStdString()});
        return StartWith(std::move(named));
    }
    // Builds, shows and activates the form with the given command-line files. The new form is
    // constructed before the assignment drops an old one, so call Form.reset() first when
    // restarting. Key events and focus checks depend on the window being active, hence the wait.
    TMainForm& StartWith(std::vector<TFileToOpen> files) {
        TStartup s = shelltest::StartupIn(Dir, Dialogs);
        s.Files = std::move(files);
        Form = std::make_unique<TMainForm>(std::move(s));
        Form->show();
        Form->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(Form.get()));
        return *Form;
    }

    // The reference stays valid only while the window is open; tests that close it must not use it
    // afterwards.
    TMDIChild& NewDoc() {
        Form->New1Click();
        TMDIChild* c = Form->ActiveChild();
        EXPECT_NE(c, nullptr);
        Settle();
        return *c;
    }

    // Sends the text as single key presses, so that it passes through short-cuts and key tables as
    // typing does. A newline becomes the Return key. The final Settle lets the status panels and
    // item states catch up.
    static void Type(QWidget* w, const QString& text) {
        w->setFocus();
        for (QChar ch : text) {
            if (ch == '\n')
                QTest::keyClick(w, Qt::Key_Return);
            else
                QTest::keyClicks(w, QString(ch));
        }
        Settle();
    }

    // Writes the bytes exactly as given, line ends included. The name may hold a subfolder, which
    // the test has to create beforehand.
    fs::path File(const std::string& name, const std::string& bytes) {
        const fs::path p = Dir / name;
        WriteFile(p, bytes);
        return p;
    }

    static QString Q(const fs::path& p) { return QString::fromStdString(p.string()); }

    // Shared with the form through the start-up record. It outlives a Form.reset(), so recorded
    // errors and questions add up over restarts unless a test replaces it.
    std::shared_ptr<TScriptedDialogs> Dialogs = std::make_shared<TScriptedDialogs>();
    std::unique_ptr<TMainForm> Form;
    fs::path Dir;
    // The settings file in use before this test, put back by TearDown.
    fs::path RunSettings;
};

// ---- Start-up and configuration -------------------------------------------------------------

TEST_F(MainFormTest, FirstStartWritesDefaultsAndPlacesTheWindow) {
    TMainForm& f = Start();
    // Nothing new goes beside the executable: the defaults are written to the user's folder.
    EXPECT_EQ(f.ConfigFileName, Dir / "user" / "vantel.cfg");
    // The configuration record has a fixed size of 60 bytes; the tests below make it one byte
    // longer or shorter.
    EXPECT_EQ(fs::file_size(f.ConfigFileName), 60u);
    EXPECT_TRUE(fs::is_empty(Dir / "bin"));
    EXPECT_TRUE(Dialogs->Errors.empty());
    EXPECT_EQ(f.windowTitle(), "Vantel");
    // Three quarters of the screen, centred; the record written keeps those bounds.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(QRect(f.pos(), f.size()), FirstStartBounds(screen));
    // On a screen 1920 pixels wide the window is 1440 wide with 240 left on either side. The
    // tolerances here and below allow for whole-pixel rounding when the width does not divide
    // evenly.
    EXPECT_NEAR(f.width(), screen.width() * 3 / 4, 1);
    EXPECT_NEAR(f.x() - screen.x(), screen.right() - f.geometry().right(), 2);
    EXPECT_EQ(QRect(f.ConfigRec.Left, f.ConfigRec.Top, f.ConfigRec.Width, f.ConfigRec.Height),
              FirstStartBounds(screen));
    EXPECT_TRUE(f.acceptDrops());
    EXPECT_TRUE(f.MainController().EntryCommands().TableByName("WordStar")->Active());
}

// The form is built directly and never shown: where the configuration file goes is already settled
// in the constructor.
TEST_F(MainFormTest, AProgramFolderThatCannotTakeTheFileSendsItToTheUserFolder) {
    TStartup s;
    s.ExeDir = Dir / "not-there";
    s.UserConfigDir = Dir / "user" / "vantel";
    s.Dialogs = Dialogs;
    Form = std::make_unique<TMainForm>(std::move(s));
    EXPECT_EQ(Form->ConfigFileName, Dir / "user" / "vantel" / "vantel.cfg");
    EXPECT_EQ(fs::file_size(Form->ConfigFileName), 60u);
    EXPECT_TRUE(Dialogs->Errors.empty());
}

TEST_F(MainFormTest, StartReadsALongerFileAndReportsAShortOne) {
    TConfigRec stored = DefaultConfig();
    stored.TabSize = 4;
    stored.Left = 33;
    const TConfigBytes b = ToBytes(stored);
    std::string bytes(b.begin(), b.end());
    // One extra byte makes 61. The 60 of the record are read and the rest ignored, and the size
    // check below shows that starting neither trimmed nor rewrote the file.
    WriteFile(Dir / "bin" / "vantel.cfg", bytes + "X");
    {
        TMainForm& f = Start();
        EXPECT_TRUE(Dialogs->Errors.empty());
        EXPECT_EQ(f.EditorSettings.TabSize, 4);
        EXPECT_EQ(f.pos().x(), 33);
        EXPECT_EQ(fs::file_size(f.ConfigFileName), 61u);
    }
    Form.reset();
    // One byte short makes the whole record unusable: the tab size of 4 and the left edge of 33,
    // though stored in the part that is there, are not taken over.
    WriteFile(Dir / "bin" / "vantel.cfg", bytes.substr(0, 59));
    TMainForm& f = Start();
    ASSERT_EQ(Dialogs->Errors.size(), 1u);
    EXPECT_TRUE(Dialogs->Errors[0].startsWith("Read beyond end of file"));
    // Start-up went on with the defaults and kept the file for the user to mend.
    EXPECT_EQ(f.EditorSettings.TabSize, 8);
    EXPECT_EQ(f.pos(),
              FirstStartBounds(QGuiApplication::primaryScreen()->availableGeometry()).topLeft());
    EXPECT_TRUE(f.acceptDrops());
    EXPECT_EQ(ReadFile(Dir / "bin" / "vantel.cfg"), bytes.substr(0, 59));
}

// Only the placement on the screen is corrected. The stored position stays in the record, so it
// can serve again when a screen at that place is back.
TEST_F(MainFormTest, BoundsOffEveryScreenBringTheWindowBackOnScreen) {
    TConfigRec stored = DefaultConfig();
    stored.Left = 30000;
    stored.Top = -20000;
    const TConfigBytes b = ToBytes(stored);
    WriteFile(Dir / "bin" / "vantel.cfg", std::string(b.begin(), b.end()));
    TMainForm& f = Start();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(screen.intersects(f.frameGeometry()));
    EXPECT_EQ(f.ConfigRec.Left, 30000); // the record is not rewritten
}

TEST_F(MainFormTest, AMissingFaceIsStoodInForOnScreenAndKeptInTheRecord) {
    TConfigRec stored = DefaultConfig();
    stored.FontName = "No Such Face Anywhere";
    stored.FontSize = 14;
    stored.FontStyle = 1; // bold
    const TConfigBytes b = ToBytes(stored);
    WriteFile(Dir / "bin" / "vantel.cfg", std::string(b.begin(), b.end()));
    TMainForm& f = Start();
    EXPECT_EQ(f.ConfigRec.FontName, "No Such Face Anywhere");
    EXPECT_NE(f.DisplayFont.family(), "No Such Face Anywhere");
    TMDIChild& c = NewDoc();
    const TVanFixedFont& font = c.Editor1().FixedFont();
    EXPECT_EQ(QString::fromStdString(font.Name()), f.DisplayFont.family());
    EXPECT_EQ(font.Size(), 14);
    EXPECT_EQ(font.Style(), 1);
    EXPECT_EQ(ReadFile(Dir / "bin" / "vantel.cfg"), std::string(b.begin(), b.end()));
}

// ---- Enabling rules --------------------------------------------------------------------------

TEST_F(MainFormTest, WithoutEditorWindowsOnlyExitNewAndOpenAreOffered) {
    TMainForm& f = Start();
    for (int i = 0; i < 16; ++i) {
        QToolButton* b = f.SpeedButtons[static_cast<std::size_t>(i)];
        const bool want = b == f.ExitBtn || b == f.NewBtn || b == f.OpenBtn;
        EXPECT_EQ(b->isEnabled(), want) << b->objectName().toStdString();
    }
    for (QLabel* l : {f.PositionPanel, f.ModPanel, f.ModePanel, f.LnCntPanel, f.SizePanel})
        EXPECT_TRUE(l->text().isEmpty()) << l->objectName().toStdString();
    // These handlers bring the item states up to date when a menu opens. They are called directly,
    // since the test does not pop the menus up.
    f.Edit1Click();
    f.Window1Click();
    for (QAction* a :
         {f.Save1, f.SaveAs1, f.Close1, f.Print1, f.Undo1, f.Cut1, f.Copy1, f.Paste1, f.Delete1,
          f.SelectAll1, f.Find1, f.Findnext1, f.Gotoline1, f.Cascade1, f.Tile1, f.Split1})
        EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
    EXPECT_TRUE(f.New1->isEnabled());
    EXPECT_TRUE(f.Open1->isEnabled());

    // Without an editor the menus' own short-cuts serve: Ctrl+O opens the dialog, F2 (Save)
    // does nothing.
    QTest::keyClick(&f, Qt::Key_F2);
    QTest::keyClick(&f, Qt::Key_O, Qt::ControlModifier);
    // One open dialog was asked for and, with no answer queued, cancelled. F2 reached a disabled
    // item, so no save dialog was recorded.
    EXPECT_EQ(Dialogs->OpenSpecs.size(), 1u);
    EXPECT_TRUE(Dialogs->SaveSpecs.empty());
}

TEST_F(MainFormTest, AnEmptyDocumentOffersNothingThatNeedsText) {
    TMainForm& f = Start();
    TMDIChild& c = NewDoc();
    // Brings the tool buttons and items up to date at once, without waiting for the form to do so
    // by itself.
    f.UpdateButtons();
    for (QAction* a :
         {f.Save1, f.Save2, f.SaveAs1, f.Print1, f.Find1, f.Replace1, f.Gotoline1, f.SelectAll1})
        EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
    for (QToolButton* b : {f.SaveBtn, f.PrintBtn, f.SearchBtn, f.SearchAgainBtn})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    EXPECT_TRUE(f.Close1->isEnabled());
    // An empty text still has one line, so the line count starts at 1 while the character count
    // starts at 0.
    EXPECT_EQ(f.PositionPanel->text(), "Ln: 1  Col: 1");
    EXPECT_EQ(f.ModePanel->text(), "Insert");
    EXPECT_EQ(f.LnCntPanel->text(), "Lines: 1");
    EXPECT_EQ(f.SizePanel->text(), "Chars: 0");

    Type(c.Editor1Widget(), "hello");
    EXPECT_TRUE(f.Save1->isEnabled());
    EXPECT_TRUE(f.SaveBtn->isEnabled());
    EXPECT_TRUE(f.UndoBtn->isEnabled());
    EXPECT_EQ(f.ModPanel->text(), "Modified");
    EXPECT_EQ(f.SizePanel->text(), "Chars: 5");
    // The column is the caret's place, not the number of characters: after five characters it
    // stands at 6.
    EXPECT_EQ(f.PositionPanel->text(), "Ln: 1  Col: 6");
    // Find next needs a search text, which no search has given yet.
    EXPECT_FALSE(f.SearchAgainBtn->isEnabled());
}

// A file the user empties on purpose is saved empty: Save stays offered while the emptied text
// is modified (Print, which needs text, does not).
TEST_F(MainFormTest, AnEmptiedDocumentCanStillBeSaved) {
    const fs::path p = File("log.txt", "old line\r\n");
    TMainForm& f = Start();
    f.OpenFiles({Q(p)});
    TMDIChild* c = f.ActiveChild();
    ASSERT_NE(c, nullptr);
    // Selecting everything and pressing Del empties the text through the editor, which leaves it
    // modified. That flag is what keeps Save enabled, in contrast to a new document that was never
    // typed in.
    c->Editor1().SelectAll(true);
    c->Editor1Widget()->setFocus();
    QTest::keyClick(c->Editor1Widget(), Qt::Key_Delete);
    Settle();
    ASSERT_EQ(c->Editor1().TextLength(), 0);
    f.UpdateButtons();
    for (QAction* a : {f.Save1, f.Save2, f.SaveAs1})
        EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();
    EXPECT_TRUE(f.SaveBtn->isEnabled());
    EXPECT_FALSE(f.Print1->isEnabled());
    f.Save1->trigger();
    Settle();
    // The saved file has no bytes at all: no line end is added to an empty text.
    EXPECT_EQ(ReadFile(p), "");
    EXPECT_FALSE(c->Editor1().Modified());
}

// New documents take the encoding the settings give (UTF-8 unless changed); the status bar
// names it and counts the column in characters.
TEST_F(MainFormTest, NewDocumentsTakeTheSettingsEncodingAndTheColumnCountsCharacters) {
    TMainForm& f = Start();
    TMDIChild& c = NewDoc();
    EXPECT_TRUE(c.Editor1().Encoding().IsUtf8());
    EXPECT_EQ(f.EncodingPanel->text(), "UTF-8");
    // The characters travel as event text with an unknown key code, because keyClicks works on
    // Latin-1 characters and could not carry the second one.
    for (const char* ch : {"\u00e9", "\u6771", "x"})
        QTest::sendKeyEvent(QTest::Click, c.Editor1Widget(), Qt::Key_unknown, QString::fromUtf8(ch),
                            {});
    Settle();
    std::int16_t len = 0;
    const char* para = c.Editor1().GetPara(1, len);
    // Two, three and one bytes make six in the paragraph, while the caret stands at column 4,
    // after three characters.
    EXPECT_EQ(std::string(para, static_cast<std::size_t>(len)), "\xC3\xA9\xE6\x9D\xB1x");
    EXPECT_EQ(f.PositionPanel->text(), "Ln: 1  Col: 4");
    EXPECT_EQ(f.SizePanel->text(), "Chars: 3") << "characters, not their six bytes";

    // The setting is read when a document is created, so the next New takes it without restarting
    // the form.
    AppSettings().SetNewDocumentEncoding(TEncodingKind::Windows1252);
    TMDIChild& c2 = NewDoc();
    EXPECT_EQ(c2.Editor1().Encoding(), kWindows1252);
    EXPECT_EQ(f.EncodingPanel->text(), "Windows-1252");
    for (const char* ch : {"\u00e9", "x"})
        QTest::sendKeyEvent(QTest::Click, c2.Editor1Widget(), Qt::Key_unknown,
                            QString::fromUtf8(ch), {});
    Settle();
    EXPECT_EQ(f.SizePanel->text(), "Chars: 2");
    AppSettings().SetNewDocumentEncoding(TEncodingKind::Utf8);
}

// Each status panel holds the largest text it can be given, whole: ten-digit counts, the longest
// state and encoding names; for short texts it keeps its classic width.
TEST_F(MainFormTest, StatusPanelsFitTheirLargestValues) {
    TMainForm& f = Start();
    f.resize(1200, 400);
    NewDoc();
    Settle();
    // Taken while the panel shows a short text, to check at the end that the panel returns to this
    // width after it has been widened.
    const int classic = f.SizePanel->width();
    // 2147483647 is the largest signed 32-bit number and 32767 the largest signed 16-bit one, the
    // types GetCaretPosition uses for line and column.
    const std::pair<QLabel*, QString> largest[] = {
        {f.PositionPanel, "Ln: 2147483647  Col: 32767"},
        {f.ModPanel, "Modified (incomplete)"},
        {f.ModePanel, "Overwrite"},
        {f.LnCntPanel, "Lines: 2147483647"},
        {f.SizePanel, "Chars: 2147483647"},
        {f.EncodingPanel, "Windows-1252"},
    };
    for (const auto& [panel, text] : largest) {
        SCOPED_TRACE(text.toStdString());
        f.ShowInPanel(panel, text);
        EXPECT_LE(panel->fontMetrics().horizontalAdvance(text), panel->contentsRect().width());
    }
    // By now the other panels are all at their widest, and the hint panel, which gets what is left
    // of the 1200 pixels, must not have been squeezed away.
    EXPECT_GE(f.HintPanel->width(), 20);
    // Writing the real values again has to shrink the panels, not only change their text.
    f.UpdateStatusBar();
    EXPECT_EQ(f.SizePanel->text(), "Chars: 0");
    EXPECT_EQ(f.SizePanel->width(), classic);
}

// A button's hint has two parts: the short one is its tool tip, the long one its status tip. The
// panel puts a space before the text, so an empty tip leaves a single space.
TEST_F(MainFormTest, HintPanelShowsTheLongPartOfTheHint) {
    TMainForm& f = Start();
    EXPECT_EQ(f.OpenBtn->toolTip(), "Open");
    QStatusTipEvent tip(f.OpenBtn->statusTip());
    QApplication::sendEvent(f.OpenBtn, &tip);
    EXPECT_EQ(f.HintPanel->text(), " Open a file");
    QStatusTipEvent none{QString()};
    QApplication::sendEvent(f.OpenBtn, &none);
    EXPECT_EQ(f.HintPanel->text(), " ");

    // The editor's pop-up menu is a window of its own; its hints still reach the panel.
    TMDIChild& c = NewDoc();
    // Sends the hint as hovering over the item would. The bookmark items are numbered from 0, so
    // index 4 is bookmark 4.
    c.SetBookmarkMenu->actions().at(4)->showStatusText();
    EXPECT_EQ(f.HintPanel->text(), " Set bookmark 4");
    c.rmClearMarks->showStatusText();
    EXPECT_EQ(f.HintPanel->text(), " Remove any existing bookmarks");
}

// ---- Keys: menu short-cuts first, only while their item is enabled --------------------------

// The keyboard choice swaps the WordStar table for the standard one: the same keys, other
// commands, all through the window's command tables.
TEST_F(MainFormTest, TheStandardKeysReplaceTheWordStarControlKeys) {
    // Set before Start, so that the form comes up with these keys. The later change back needs
    // ApplyConfig to reach the running form.
    AppSettings().SetKeyboardScheme(TKeyboardScheme::Standard);
    TMainForm& f = Start();
    EXPECT_EQ(f.Find1->text(), "&Find...\tCtrl+F"); // the menu names the key
    TMDIChild& c = NewDoc();
    QWidget* w = c.Editor1Widget();
    TVanCustomEditor& e = c.Editor1();
    Type(w, "ab\ncd");
    QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier); // select all (WordStar: word left)
    Settle();
    EXPECT_TRUE(e.HasSelection());
    // The lengths below are compared with this one and not with fixed numbers, because how much
    // typing a single undo takes back is the editor's affair.
    const std::int32_t typed = e.TextLength();
    QTest::keyClick(w, Qt::Key_Z, Qt::ControlModifier); // undo, then Ctrl+Y redoes
    Settle();
    EXPECT_LT(e.TextLength(), typed);
    QTest::keyClick(w, Qt::Key_Y, Qt::ControlModifier); // WordStar: delete line
    Settle();
    EXPECT_EQ(e.TextLength(), typed);
    QTest::keyClick(w, Qt::Key_W, Qt::ControlModifier); // close the window (WordStar: scroll up)
    Settle();
    // A question without a queued answer counts as Cancel, so the window stays and the test can go
    // on using it.
    EXPECT_EQ(f.Children().size(), 1u); // modified: the question came and was cancelled
    EXPECT_EQ(Dialogs->Questions.size(), 1u);

    // Back to the default: Ctrl+Y deletes the line again.
    AppSettings().SetKeyboardScheme(TKeyboardScheme::WordStarAndStandard);
    f.ApplyConfig();
    EXPECT_EQ(f.Find1->text(), "&Find...");
    QTest::keyClick(w, Qt::Key_Y, Qt::ControlModifier);
    Settle();
    EXPECT_LT(e.TextLength(), typed);
}

TEST_F(MainFormTest, CtrlXCutsASelectionAndOtherwiseMovesTheCaretDown) {
    TMainForm& f = Start();
    TMDIChild& c = NewDoc();
    QWidget* w = c.Editor1Widget();
    Type(w, "ab\ncd");
    TVanCustomEditor& e = c.Editor1();
    e.SetCaretPosition(1, 1);
    Settle();

    QTest::keyClick(w, Qt::Key_X, Qt::ControlModifier); // WordStar: down
    Settle();
    std::int16_t col = 0;
    EXPECT_EQ(e.GetCaretPosition(col), 2);
    EXPECT_EQ(e.TextLength(), 6); // "ab", CR LF, "cd"

    // The end column is exclusive: from 1 to 3 selects the two characters "ab". Cutting them
    // leaves 6 - 2 = 4, the line end and "cd".
    e.SetSelection(1, 1, 1, 3, true);
    QTest::keyClick(w, Qt::Key_X, Qt::ControlModifier); // the Edit menu's Cut
    Settle();
    EXPECT_EQ(e.TextLength(), 4);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "ab");
    (void)f;
}

// Each key: what the menu does when its item is enabled, and what the WordStar table does with
// the key when the item is not.
TEST_F(MainFormTest, MenuKeysYieldToTheEditorWhileTheirItemIsDisabled) {
    // One key press in one starting state. A null arm leaves the menu item disabled, so the same
    // key appears in the table both with and without it.
    struct TCase {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        std::function<void(TVanCustomEditor&)> arm; // makes the item enabled; null: leave it
        std::function<void(TVanCustomEditor&)> check;
    };
    auto caretLine = [](TVanCustomEditor& e) {
        std::int16_t col = 0;
        return e.GetCaretPosition(col);
    };
    // The expected lengths start from 60: pasting "xyz" gives 63, deleting the selected "l1" gives
    // 58, deleting one character gives 59, and undoing the inserted 'q' returns to 60.
    const TCase cases[] = {
        {"Ctrl+C copies", Qt::Key_C, Qt::ControlModifier,
         [](TVanCustomEditor& e) { e.SetSelection(1, 1, 1, 3, true); },
         [](TVanCustomEditor& e) {
             EXPECT_EQ(QGuiApplication::clipboard()->text(), "l1");
             EXPECT_EQ(e.TextLength(), 60);
         }},
        {"Ctrl+C pages down", Qt::Key_C, Qt::ControlModifier, nullptr,
         [&](TVanCustomEditor& e) { EXPECT_GT(caretLine(e), 1); }},
        {"Ctrl+V pastes", Qt::Key_V, Qt::ControlModifier,
         [](TVanCustomEditor&) { QGuiApplication::clipboard()->setText("xyz"); },
         [](TVanCustomEditor& e) { EXPECT_EQ(e.TextLength(), 63); }},
        {"Ctrl+V toggles insert mode", Qt::Key_V, Qt::ControlModifier, nullptr,
         [](TVanCustomEditor& e) { EXPECT_FALSE(e.InsertMode()); }},
        {"Del deletes the selection", Qt::Key_Delete, Qt::NoModifier,
         [](TVanCustomEditor& e) { e.SetSelection(1, 1, 1, 3, true); },
         [](TVanCustomEditor& e) { EXPECT_EQ(e.TextLength(), 58); }},
        {"Del deletes a character", Qt::Key_Delete, Qt::NoModifier, nullptr,
         [](TVanCustomEditor& e) { EXPECT_EQ(e.TextLength(), 59); }},
        {"Ctrl+Z undoes", Qt::Key_Z, Qt::ControlModifier,
         [](TVanCustomEditor& e) { e.InsertChar('q'); },
         [](TVanCustomEditor& e) { EXPECT_EQ(e.TextLength(), 60); }},
    };
    // The remainder by 10 keeps each line at two characters, "l1" to "l9", then "l0" and on to
    // "l5". With two bytes for the line end that is 15 * 4 = 60.
    std::string text;
    for (int i = 1; i <= 15; ++i)
        text += "l" + std::to_string(i % 10) + "\r\n"; // 15 lines of 2 characters
    const fs::path p = File("keys.txt", text);
    TMainForm& f = Start();
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases that copy or paste leave text behind, which would enable Paste for the unarmed
        // Ctrl+V case.
        QGuiApplication::clipboard()->clear();
        f.OpenFiles({Q(p)});
        TMDIChild* child = f.ActiveChild();
        ASSERT_NE(child, nullptr);
        // A low window makes the text longer than the pane, so that paging has somewhere to go.
        child->resize(300, 120);
        Settle();
        TVanCustomEditor& e = child->Editor1();
        // 15 lines of 2 characters, each line end counted as its two bytes.
        ASSERT_EQ(e.TextLength(), 60);
        // Set in both the controller and the editor, since one of the cases toggles insert mode
        // and the next case must not inherit that.
        f.MainController().SetInsertMode(true);
        e.SetInsertMode(true);
        e.SetCaretPosition(1, 1);
        if (c.arm)
            c.arm(e);
        // The armed selection, clipboard or edit must have reached the menu items before the key
        // is pressed, because the item's state decides who gets the key.
        Settle();
        child->Editor1Widget()->setFocus();
        QTest::keyClick(child->Editor1Widget(), c.key, c.mods);
        Settle();
        c.check(e);
        // Clearing the flag lets the window close without a question. A question would be
        // cancelled for want of an answer and leave the window open for the next case.
        e.SetModified(false);
        child->close();
        Settle();
        ASSERT_TRUE(f.Children().empty());
    }
}

// Save in the menu is disabled for an empty document, so the key falls through to the editor's key
// tables, whose save command does not ask whether there is text.
TEST_F(MainFormTest, CtrlSSavesEvenAnEmptyDocument) {
    Start();
    TMDIChild& c = NewDoc();
    const fs::path target = Dir / "empty.txt";
    Dialogs->SaveAnswers.push_back(Q(target));
    QTest::keyClick(c.Editor1Widget(), Qt::Key_S, Qt::ControlModifier);
    Settle();
    ASSERT_EQ(Dialogs->SaveSpecs.size(), 1u);
    EXPECT_EQ(Dialogs->SaveSpecs[0].Title, "Save NONAME1 As");
    EXPECT_TRUE(fs::exists(target));
    EXPECT_EQ(c.windowTitle(), DocumentCaption(Q(target)));
}

// ---- Untitled numbers -------------------------------------------------------------------------

TEST_F(MainFormTest, UntitledNumbersAreReusedSmallestFirst) {
    TMainForm& f = Start();
    NewDoc();
    TMDIChild& second = NewDoc();
    NewDoc();
    // The smallest number not in use is taken: closing the second of three windows frees 2, and
    // the next New gets it, not 4.
    EXPECT_EQ(second.windowTitle(), "NONAME2");
    second.close();
    Settle();
    EXPECT_FALSE(f.NonameInUse(2));
    EXPECT_EQ(NewDoc().windowTitle(), "NONAME2");

    // Save As to a real name gives the number back; the next New takes it.
    TMDIChild* first = f.Children().front();
    ASSERT_EQ(first->windowTitle(), "NONAME1");
    // Save As works on the active window, so the first one has to be made active before the
    // command.
    f.MDIArea()->setActiveSubWindow(first);
    Dialogs->SaveAnswers.push_back(Q(Dir / "one.txt"));
    f.SaveAs1Click();
    EXPECT_EQ(first->windowTitle(), DocumentCaption(Q(Dir / "one.txt")));
    EXPECT_FALSE(f.NonameInUse(1));
    EXPECT_EQ(NewDoc().windowTitle(), "NONAME1");

    // A cancelled Save As changes nothing.
    f.SaveAs1Click();
    // With no answer queued the dialog counts as cancelled: both the caption and the number in use
    // stay as they were.
    EXPECT_EQ(f.ActiveChild()->windowTitle(), "NONAME1");
    EXPECT_TRUE(f.NonameInUse(1));
}

// New, Close and Save As in random order against a model of the captions and the numbers in use.
TEST_F(MainFormTest, UntitledNumbersFollowAModelThroughRandomCommands) {
    // Each step changes the model and the form alike, then compares them in full. The generator
    // has a fixed seed, so a failure at some step comes back at that step on the next run.
    TMainForm& f = Start();
    std::vector<QString> captions; // the model, in window order
    std::set<int> used;
    std::mt19937 rng(9);
    int saved = 0;
    for (int step = 0; step < 150; ++step) {
        const int op = static_cast<int>(rng() % 3);
        // With no window left, Close and Save As would have nothing to act on, so the step becomes
        // a New.
        if (op == 0 || captions.empty()) {
            // The model's rule for the next number: with 1 and 3 in use, n stops at 2.
            int n = 1;
            while (used.count(n))
                ++n;
            used.insert(n);
            captions.push_back("NONAME" + QString::number(n));
            f.New1Click();
        } else {
            // The model lists captions in the order of Children(): new windows go to the end, and
            // a closed one leaves the rest in their order. One index therefore serves both.
            const std::size_t i = rng() % captions.size();
            TMDIChild* c = f.Children()[i];
            f.MDIArea()->setActiveSubWindow(c);
            if (op == 1) {
                // Only an untitled window holds a number. mid(6) skips the six letters of
                // "NONAME", so "NONAME12" frees 12.
                if (captions[i].startsWith("NONAME"))
                    used.erase(captions[i].mid(6).toInt());
                captions.erase(captions.begin() + static_cast<std::ptrdiff_t>(i));
                f.Close1Click();
                Settle();
            } else {
                // The counter gives each save a name of its own, so no Save As runs into a file
                // that another window holds.
                const QString name = Q(Dir / ("saved" + std::to_string(++saved) + ".txt"));
                if (captions[i].startsWith("NONAME"))
                    used.erase(captions[i].mid(6).toInt());
                captions[i] = DocumentCaption(name);
                Dialogs->SaveAnswers.push_back(name);
                f.SaveAs1Click();
            }
        }
        std::vector<QString> shown;
        for (TMDIChild* c : f.Children())
            shown.push_back(c->windowTitle());
        ASSERT_EQ(shown, captions) << "step " << step;
        // Goes through all 255 numbers and not only those in use, so a number the form failed to
        // release shows up as well.
        for (int n = 1; n <= 255; ++n)
            ASSERT_EQ(f.NonameInUse(n), used.count(n) == 1) << "step " << step << " number " << n;
    }
}

TEST_F(MainFormTest, NewRefusesPoliteyWhenAllNumbersAreTaken) {
    TMainForm& f = Start();
    // Fills the range 1 to 255. The 256th New must open no window and tell the user why, with a
    // single message.
    for (int i = 0; i < 255; ++i)
        f.New1Click();
    EXPECT_EQ(f.Children().size(), 255u);
    EXPECT_TRUE(Dialogs->Infos.empty());
    f.New1Click();
    EXPECT_EQ(f.Children().size(), 255u);
    EXPECT_EQ(Dialogs->Infos.size(), 1u);
}

TEST_F(MainFormTest, SettingsReachTheEditorAsTheWindowAppliesThem) {
    // One change to the default settings, and what the editor should report after
    // ApplyConfigToEditors. The defaults are restored before each case, so the cases do not build
    // on one another.
    struct TCase {
        const char* name;
        std::function<void(TEditorSettings&)> set;
        TTabType tabType;
        int tabSize;
        int wrapColumn; // -1: the visible width of the pane
        bool backup;
    };
    const TCase cases[] = {
        {"no tab flag keeps the editor's own", [](TEditorSettings& s) { s.SpaceTabs = false; },
         ttReal, 8, 80, true},
        {"space tabs", [](TEditorSettings&) {}, ttFixed, 8, 80, true},
        {"smart after space", [](TEditorSettings& s) { s.SmartTabs = true; }, ttSmart, 8, 80, true},
        {"tab size in its low byte", [](TEditorSettings& s) { s.TabSize = 256 + 4; }, ttFixed, 4,
         80, true},
        {"tab size 0 and wrap column 0 change nothing",
         [](TEditorSettings& s) {
             // Zero is no usable size or column, so the editor keeps the 8 and 80 it has. The
             // backup flag in the same case still takes effect.
             s.TabSize = 0;
             s.WrapColumn = 0;
             s.MakeBackup = false;
         },
         ttFixed, 8, 80, false},
        {"wrap to window without word wrap", [](TEditorSettings& s) { s.WrapToWindow = true; },
         ttFixed, 8, -1, true},
    };
    TMainForm& f = Start();
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        f.EditorSettings = TEditorSettings{};
        c.set(f.EditorSettings);
        TMDIChild& child = NewDoc();
        child.resize(330, 200);
        Settle();
        child.ApplyConfigToEditors();
        TVanCustomEditor& e = child.Editor1();
        EXPECT_EQ(e.TabType(), c.tabType);
        EXPECT_EQ(e.TabSize(), c.tabSize);
        if (c.wrapColumn < 0) {
            // The pane must be narrower than the default wrap column of 80. Otherwise a wrap
            // column left at 80 could pass for the visible width.
            EXPECT_GT(e.VisibleColumns(), 10);
            EXPECT_LT(e.VisibleColumns(), 80);
        }
        EXPECT_EQ(e.WrapColumn(), c.wrapColumn < 0 ? e.VisibleColumns() : c.wrapColumn);
        EXPECT_FALSE(e.WordWrap());
        EXPECT_EQ(child.FileEditor1().MakeBackup, c.backup);
        if (c.wrapColumn < 0) {
            // The wrap column follows the window.
            const int before = e.WrapColumn();
            child.resize(500, 200);
            Settle();
            // Nothing applies the settings again between the resize and this check; the editor's
            // width change alone has to move the wrap column.
            EXPECT_GT(e.WrapColumn(), before);
            EXPECT_EQ(e.WrapColumn(), e.VisibleColumns());
        }
        child.close();
        Settle();
    }
}

// With "Wrap to window" the wrap column is the pane's visible width from the first showing on
// (it was a few columns, measured before the window had its size), and it follows every change
// of that width: maximise, restore, tile, a split that shows a scroll bar in one pane.
TEST_F(MainFormTest, WrapToWindowFollowsThePanesRealWidth) {
    TMainForm& f = Start();
    f.EditorSettings.WordWrap = true;
    f.EditorSettings.WrapToWindow = true;
    // Lines without a space leave no word end to break at, so each display line is filled to the
    // wrap column and the line count can be worked out exactly.
    std::string text;
    for (int i = 0; i < 200; ++i)
        text += std::string(70, static_cast<char>('a' + i % 26)) + "\r\n";
    f.OpenFiles({Q(File("wide.txt", text))});
    Settle();
    TMDIChild* c = f.ActiveChild();
    ASSERT_NE(c, nullptr);
    TVanCustomEditor& e = c->Editor1();
    // Run after each change of the window's shape. It takes the width from the panes themselves,
    // so the same check serves whatever size the window has been given.
    const auto expectFits = [&](const char* when) {
        SCOPED_TRACE(when);
        Settle();
        // Both panes show one text with one wrap column, so the narrower pane decides. A scroll
        // bar in only one of them makes the widths differ.
        int visible = e.VisibleColumns();
        if (TVanCustomEditor* top = c->Editor2())
            visible = std::min<int>(visible, top->VisibleColumns());
        EXPECT_GT(visible, 20);
        EXPECT_EQ(e.WrapColumn(), visible);
        // Every 70-character line takes as many display lines as that width needs.
        const int perLine = (70 + visible - 1) / visible;
        EXPECT_EQ(e.LineCount(), 200 * perLine + 1);
    };
    expectFits("opened");
    const int opened = e.WrapColumn();
    c->showMaximized();
    expectFits("maximised");
    EXPECT_GT(e.WrapColumn(), opened);
    c->showNormal();
    expectFits("restored");
    // Going back to the former size must give the former column, not one left over from the
    // maximised width.
    EXPECT_EQ(e.WrapColumn(), opened);
    f.Tile1Click();
    expectFits("tiled");
    f.Cascade1Click();
    expectFits("cascaded");
    c->ToggleSplit();
    expectFits("split");
    c->resize(c->width() - 97, c->height());
    expectFits("split and narrowed");
    c->ToggleSplit();
    expectFits("unsplit");
    c->Editor1().SetModified(false);
}

// ---- Split ------------------------------------------------------------------------------------

TEST_F(MainFormTest, SplitShowsOneTextInTwoPanes) {
    // Editor1 is the bottom pane and stays for the life of the window; Editor2 is the top pane and
    // exists only while split.
    TMainForm& f = Start();
    TMDIChild& c = NewDoc();
    c.resize(400, 300);
    Settle();
    c.ToggleSplit();
    Settle();
    ASSERT_TRUE(c.IsSplit);
    ASSERT_NE(c.Editor2Widget(), nullptr);
    EXPECT_TRUE(f.Split1->isChecked());
    const int client = c.Client()->height();
    EXPECT_EQ(c.Editor1Widget()->height(), client / 2);
    // QRect's bottom() is the last row inside the rectangle, so the pane beginning right below the
    // bar starts one further down.
    EXPECT_EQ(c.SplitPanel()->geometry().bottom() + 1, c.Editor1Widget()->y());

    Type(c.Editor2Widget(), "top");
    // Typing gave the top pane the focus, which made it the active editor. The text counts in the
    // other pane too, as both show the same one.
    EXPECT_EQ(c.ActiveEditor, c.Editor2());
    EXPECT_EQ(c.Editor1().TextLength(), 3);

    // A bookmark set from the top pane belongs to the shared text: both panes go there.
    c.Editor2()->SetCaretPosition(1, 2);
    c.SetBookmark(3);
    c.Editor1().SetCaretPosition(1, 4);
    // GotoBookmark moves the active pane's caret, so the bottom pane is made active first. It
    // starts at column 4 and has to end at the bookmark's column 2.
    c.ActiveEditor = &c.Editor1();
    c.GotoBookmark(3);
    std::int16_t col = 0;
    EXPECT_EQ(c.Editor1().GetCaretPosition(col), 1);
    EXPECT_EQ(col, 2);

    c.ToggleSplit();
    Settle();
    EXPECT_FALSE(c.IsSplit);
    // The top pane is gone after joining, so ActiveEditor must point to the remaining editor,
    // which fills the whole client area again.
    EXPECT_EQ(c.Editor2Widget(), nullptr);
    EXPECT_EQ(c.ActiveEditor, &c.Editor1());
    EXPECT_EQ(c.Editor1().TextLength(), 3);
    EXPECT_EQ(c.Editor1Widget()->geometry(), c.Client()->rect());
}

// Opening another window takes the focus away from both panes. On return the window has to give it
// to the pane that had it, not to its first editor.
TEST_F(MainFormTest, TheActivePaneSurvivesASwitchOfWindows) {
    TMainForm& f = Start();
    TMDIChild& a = NewDoc();
    a.resize(400, 300);
    a.ToggleSplit();
    a.Editor2Widget()->setFocus();
    Settle();
    EXPECT_EQ(a.ActiveEditor, a.Editor2());
    TMDIChild& b = NewDoc();
    EXPECT_EQ(f.ActiveChild(), &b);
    f.MDIArea()->setActiveSubWindow(&a);
    Settle();
    EXPECT_EQ(a.ActiveEditor, a.Editor2());
    EXPECT_TRUE(a.Editor2Widget()->hasFocus());
}

TEST_F(MainFormTest, ResizeKeepsThePanesProportionsAndTheBarObeysItsLimits) {
    Start();
    TMDIChild& c = NewDoc();
    c.resize(400, 300);
    Settle();
    c.ToggleSplit();
    Settle();
    // The bottom pane's part of the client height. After the resize it is compared with a
    // tolerance of 0.01, because pane heights are whole pixels.
    const double share = double(c.Editor1Widget()->height()) / c.Client()->height();
    c.resize(400, 520);
    Settle();
    EXPECT_NEAR(double(c.Editor1Widget()->height()) / c.Client()->height(), share, 0.01);

    // Many resizes in a row, as a dragged border makes them, and back: the same panes again.
    c.resize(400, 300);
    Settle();
    // The reference for the random resizes below. If each resize worked from the rounded heights
    // of the one before, small errors would add up and the pane would not return to this height.
    const int before = c.Editor1Widget()->height();
    std::mt19937 rng(3);
    for (int i = 0; i < 60; ++i) {
        // Heights run from 150 to 549, with a fixed seed so that each run takes the same path.
        c.resize(400, 150 + static_cast<int>(rng() % 400));
        Settle();
    }
    c.resize(400, 300);
    Settle();
    EXPECT_EQ(c.Editor1Widget()->height(), before);

    // A press and release without movement leaves the panes alone.
    const int h = c.Editor1Widget()->height();
    // Mouse positions are relative to the bar: the bar is held 2 pixels below its own top.
    c.SplitPanelMouseDown(10, 2);
    c.SplitPanelMouseUp();
    EXPECT_EQ(c.Editor1Widget()->height(), h);

    // Dragging up by 40 pixels enlarges the bottom pane by 40.
    c.SplitPanelMouseDown(10, 2);
    // From y = 2 to y = -38 is a move of 40 pixels up, so the bar rises and the pane below it
    // gains those 40.
    c.SplitPanelMouseMove(10, 2 - 40);
    c.SplitPanelMouseUp();
    EXPECT_EQ(c.Editor1Widget()->height(), h + 40);

    // Beyond 3 pixels from the top the line stops following; the bar lands at the last place.
    const int barY = c.SplitPanel()->y();
    c.SplitPanelMouseDown(10, 2);
    c.SplitPanelMouseMove(10, 5 - barY); // 5 pixels below the client top: allowed
    c.SplitPanelMouseMove(10, 1 - barY); // too close: ignored
    c.SplitPanelMouseUp();
    // The bar moved with the point it was held by (2 pixels below its top) to y = 5.
    EXPECT_EQ(c.SplitPanel()->y(), 3);
    EXPECT_EQ(c.SplitPanel()->geometry().bottom() + 1, c.Editor1Widget()->y());
}

// ---- Closing ----------------------------------------------------------------------------------

TEST_F(MainFormTest, CloseQueryAnswers) {
    using A = TUserDialogs::TAnswer;
    // Yes saves and closes, No closes and leaves the file alone, Cancel does neither.
    const struct {
        A answer;
        bool closes;
        bool saved;
    } cases[] = {{A::Yes, true, true}, {A::No, true, false}, {A::Cancel, false, false}};
    for (const auto& tc : cases) {
        // Each answer gets a new form and new dialogs, so the count of questions starts at zero
        // and no window of the case before is left.
        Form.reset();
        Dialogs = std::make_shared<TScriptedDialogs>();
        const fs::path p = File("doc.txt", "old\r\n");
        TMainForm& f = Start();
        f.OpenFiles({Q(p)});
        TMDIChild* c = f.ActiveChild();
        ASSERT_NE(c, nullptr);
        Type(c->Editor1Widget(), "new ");
        Dialogs->Answers.push_back(tc.answer);
        c->close();
        Settle();
        ASSERT_EQ(Dialogs->Questions.size(), 1u);
        // The question names the file by its whole path, not by the caption that the title bar
        // shows.
        EXPECT_EQ(Dialogs->Questions[0], Q(p) + " has changed, do you wish to save?");
        EXPECT_EQ(f.Children().size(), tc.closes ? 0u : 1u);
        EXPECT_EQ(ReadFile(p), tc.saved ? "new old\r\n" : "old\r\n");
    }
}

// A failed save has to count like Cancel for the closing window, or the typed text would be lost
// together with the file it could not reach.
TEST_F(MainFormTest, YesWhoseSaveFailsKeepsTheWindowAndSaysWhy) {
    fs::create_directory(Dir / "gone");
    const fs::path p = Dir / "gone" / "doc.txt";
    WriteFile(p, "old\r\n");
    TMainForm& f = Start();
    f.OpenFiles({Q(p)});
    TMDIChild* c = f.ActiveChild();
    ASSERT_NE(c, nullptr);
    Type(c->Editor1Widget(), "new ");
    fs::remove_all(Dir / "gone"); // the save cannot even make its temporary file
    Dialogs->Answers.push_back(TUserDialogs::TAnswer::Yes);
    c->close();
    Settle();
    EXPECT_EQ(Dialogs->Errors.size(), 1u);
    ASSERT_EQ(f.Children().size(), 1u);
    EXPECT_TRUE(f.Children()[0]->Editor1().Modified());
    f.Children()[0]->Editor1().SetModified(false);
}

// Yes leads to a Save As dialog because the document has no name yet. Cancelling that one must
// cancel the close as well.
TEST_F(MainFormTest, YesForAnUntitledDocumentWhoseSaveAsIsCancelledKeepsTheWindow) {
    TMainForm& f = Start();
    TMDIChild& c = NewDoc();
    Type(c.Editor1Widget(), "precious");
    Dialogs->Answers.push_back(TUserDialogs::TAnswer::Yes);
    c.close(); // the Save As dialog is cancelled: nothing queued
    Settle();
    EXPECT_EQ(f.Children().size(), 1u);
    EXPECT_EQ(Dialogs->SaveSpecs.size(), 1u);
}

// Closing the program is all or nothing: the first window was answered with No, yet it stays open
// because the second was cancelled. The second attempt therefore asks about both again.
TEST_F(MainFormTest, ExitAsksEveryModifiedWindowInTurn) {
    TMainForm& f = Start();
    TMDIChild& a = NewDoc();
    Type(a.Editor1Widget(), "a");
    TMDIChild& b = NewDoc();
    Type(b.Editor1Widget(), "b");
    Dialogs->Answers = {TUserDialogs::TAnswer::No, TUserDialogs::TAnswer::Cancel};
    EXPECT_FALSE(f.close());
    ASSERT_EQ(Dialogs->Questions.size(), 2u);
    EXPECT_EQ(Dialogs->Questions[0], "NONAME1 has changed, do you wish to save?");
    EXPECT_EQ(Dialogs->Questions[1], "NONAME2 has changed, do you wish to save?");
    EXPECT_EQ(f.Children().size(), 2u);
    Dialogs->Answers = {TUserDialogs::TAnswer::No, TUserDialogs::TAnswer::No};
    EXPECT_TRUE(f.close());
}

// ---- Opening ----------------------------------------------------------------------------------

TEST_F(MainFormTest, OpenTwoFilesOneOfThemAlreadyOpen) {
    const fs::path one = File("one.txt", "1\r\n");
    const fs::path two = File("two.txt", "22\r\n");
    TMainForm& f = Start();
    f.OpenFiles({Q(one)});
    TMDIChild* first = f.ActiveChild();
    NewDoc();
    Dialogs->OpenAnswers.push_back({Q(one), Q(two)});
    f.Open1Click();
    ASSERT_EQ(Dialogs->OpenSpecs.size(), 1u);
    EXPECT_EQ(Dialogs->OpenSpecs[0].Filters.size(), 7);
    EXPECT_EQ(Dialogs->OpenSpecs[0].Filters.front(), "All files (*.*)");
    // The three windows are the first file, the untitled document and the second file. The name
    // that was already open adds none.
    ASSERT_EQ(f.Children().size(), 3u);
    EXPECT_EQ(f.Children()[0], first);
    EXPECT_EQ(f.ActiveChild()->windowTitle(), DocumentCaption(Q(two)));
    EXPECT_EQ(f.ActiveChild()->Editor1().TextLength(), 4); // "22" and its line end
}

// Captions name the file before its folder; which window holds a file is decided on the whole
// path, so two files of one name in two folders are two windows.
TEST_F(MainFormTest, CaptionsPutTheNameFirstAndTheWholePathFindsTheWindow) {
    EXPECT_EQ(DocumentCaption("/home/u/doc/notes.txt"),
              QString::fromUtf8("notes.txt \u2014 /home/u/doc"));
    // A file in the root folder keeps the "/" as its folder part, and a name without a folder
    // stays as it is, as untitled documents need.
    EXPECT_EQ(DocumentCaption("/notes.txt"), QString::fromUtf8("notes.txt \u2014 /"));
    EXPECT_EQ(DocumentCaption("NONAME3"), "NONAME3");
    fs::create_directory(Dir / "a");
    fs::create_directory(Dir / "b");
    const fs::path a = File("a/same.txt", "a\r\n");
    const fs::path b = File("b/same.txt", "bb\r\n");
    TMainForm& f = Start();
    f.OpenFiles({Q(a), Q(b)});
    ASSERT_EQ(f.Children().size(), 2u);
    EXPECT_EQ(f.Children()[0]->windowTitle(), "same.txt \u2014 " + Q(Dir / "a"));
    EXPECT_EQ(f.Children()[1]->windowTitle(), "same.txt \u2014 " + Q(Dir / "b"));
    // Opening a file that a window already holds brings that window to the front. The second
    // window was active before, so the change can be seen.
    f.OpenFiles({Q(a)});
    ASSERT_EQ(f.Children().size(), 2u);
    EXPECT_EQ(f.ActiveChild(), f.Children()[0]);
}

TEST_F(MainFormTest, LineNumbersAndTheCaretLineComeFromTheSettingsToEveryPane) {
    TMainForm& f = Start();
    TMDIChild& c = NewDoc();
    EXPECT_FALSE(c.Editor1().ShowLineNumbers()); // off by default
    EXPECT_FALSE(c.Editor1().HighlightCaretLine());
    AppSettings().SetLineNumbers(true);
    AppSettings().SetHighlightCaretLine(true);
    // Changing the settings alone does not touch open windows; this passes the new values on to
    // them. The split comes afterwards, so the second pane has to take them when it is created.
    f.ApplyConfigToAll();
    c.ToggleSplit();
    for (TVanCustomEditor* e : {&c.Editor1(), c.Editor2()}) {
        ASSERT_NE(e, nullptr);
        EXPECT_TRUE(e->ShowLineNumbers());
        EXPECT_TRUE(e->HighlightCaretLine());
        EXPECT_GT(e->LeftMargin(), 15);
    }
}

// The three blocks share one settings file: the first stores the choice, a new form finds it, and
// switching back must be stored as well.
TEST_F(MainFormTest, TabsAreAChoiceOfTheWindowMenuKeptForTheNextStart) {
    {
        TMainForm& f = Start();
        EXPECT_FALSE(f.Tabs1->isChecked());
        EXPECT_EQ(f.MDIArea()->viewMode(), QMdiArea::SubWindowView);
        NewDoc();
        NewDoc();
        f.Tabs1->trigger();
        EXPECT_EQ(f.MDIArea()->viewMode(), QMdiArea::TabbedView);
        EXPECT_TRUE(f.MDIArea()->tabsClosable());
        EXPECT_TRUE(f.MDIArea()->tabsMovable());
        // Arranging windows makes no sense while they are tabs, so Cascade leaves the menu and the
        // Tile button is disabled.
        EXPECT_FALSE(f.Cascade1->isVisible());
        EXPECT_FALSE(f.TileBtn->isEnabled());
    }
    Form.reset();
    {
        TMainForm& f = Start();
        EXPECT_TRUE(f.Tabs1->isChecked());
        EXPECT_EQ(f.MDIArea()->viewMode(), QMdiArea::TabbedView);
        NewDoc();
        f.Tabs1->trigger(); // back to overlapping windows
        EXPECT_EQ(f.MDIArea()->viewMode(), QMdiArea::SubWindowView);
        EXPECT_TRUE(f.Cascade1->isVisible());
        // Leaving the tabbed view must not keep the window filling the whole area as it did under
        // its tab.
        EXPECT_FALSE(f.ActiveChild()->isMaximized());
    }
    EXPECT_FALSE(AppSettings().TabbedView());
}

// Opened and saved-as files head the list in the File menu; untitled documents stay out of it,
// and a file gone since leaves it when the menu opens.
TEST_F(MainFormTest, RecentFilesAreNumberedInTheFileMenuAndLoseMissingOnes) {
    const fs::path one = File("one.txt", "1\r\n");
    // An ampersand in a menu text marks the short-cut letter, so the one in this name has to
    // appear doubled in the item.
    const fs::path two = File("a&b.txt", "2\r\n");
    TMainForm& f = Start();
    f.OpenFiles({Q(one), Q(two)});
    TMDIChild& fresh = NewDoc();
    Dialogs->SaveAnswers.push_back(Q(Dir / "three.txt"));
    ASSERT_TRUE(f.SaveChildAs(fresh));
    f.OpenFiles({Q(one)}); // already open: the list keeps its order
    // Sends the signal that opening the menu would send, since that is when the list is rebuilt
    // and missing files are dropped. The entries are told from the fixed items by the start of
    // their object names.
    auto listed = [&] {
        emit f.File1->aboutToShow();
        QStringList texts;
        for (QAction* a : f.File1->actions())
            if (a->objectName().startsWith("RecentFile"))
                texts << a->text();
        return texts;
    };
    // The newest comes first: of the two files opened together, the later one stands above the
    // earlier, and the saved-as name above both.
    EXPECT_EQ(listed(), QStringList({"&1 " + Q(Dir / "three.txt"), "&2 " + Q(Dir / "a&&b.txt"),
                                     "&3 " + Q(one)}));
    fs::remove(two);
    EXPECT_EQ(listed(), QStringList({"&1 " + Q(Dir / "three.txt"), "&2 " + Q(one)}));
    // The missing file has left the stored list too, not only the menu.
    EXPECT_EQ(AppSettings().RecentFiles().size(), 2u);

    // Choosing an entry opens the file (here: brings its window to the front).
    f.MDIArea()->setActiveSubWindow(f.Children()[0]);
    for (QAction* a : f.File1->actions())
        if (a->objectName() == "RecentFile1")
            a->trigger();
    // The first entry is the saved-as file, which this window holds, so no further window opens.
    EXPECT_EQ(f.ActiveChild(), &fresh);
}

TEST_F(MainFormTest, TheLastSessionsFilesOpenAgainOnlyWhenAskedFor) {
    const fs::path one = File("one.txt", "1\r\n");
    const fs::path two = File("two.txt", "2\r\n");
    {
        TMainForm& f = Start();
        f.OpenFiles({Q(one), Q(two)});
        NewDoc();
        // Closing the form stores the names of its open files. The untitled document has no file
        // and is left out of them.
        f.close();
    }
    Form.reset();
    EXPECT_EQ(AppSettings().SessionFiles(), (std::vector<std::string>{one, two}));
    EXPECT_TRUE(Start().Children().empty()); // off by default
    Form.reset();

    AppSettings().SetReopenSession(true);
    // A session file that has disappeared since is passed over without an error message.
    fs::remove(two);
    TMainForm& f = Start({Q(Dir / "one.txt")});
    Settle();
    // The session's files that still exist, and the command line's (one window for one.txt).
    ASSERT_EQ(f.Children().size(), 1u);
    EXPECT_EQ(f.Children()[0]->windowTitle(), DocumentCaption(Q(one)));
    EXPECT_TRUE(Dialogs->Errors.empty());
}

// A QMdiArea takes Ctrl+Tab as its own key for changing windows. Two windows are open so that such
// a switch would be noticed.
TEST_F(MainFormTest, CtrlTabInAnEditorIsTheTabCommandNotAWindowSwitch) {
    TMainForm& f = Start();
    TMDIChild& first = NewDoc();
    TMDIChild& second = NewDoc();
    QWidget* w = second.Editor1Widget();
    Settle();
    QTest::keyClick(w, Qt::Key_Tab, Qt::ControlModifier);
    Settle();
    EXPECT_EQ(f.ActiveChild(), &second);
    EXPECT_GT(second.Editor1().TextLength(), 0) << "the tab command moves the text on";
    EXPECT_EQ(first.Editor1().TextLength(), 0);
}

TEST_F(MainFormTest, SelectAllLeavesTheCaretAtTheStart) {
    TMainForm& f = Start();
    TMDIChild& c = NewDoc();
    Type(c.Editor1Widget(), "ab\ncd");
    f.SelectAll1Click();
    Settle();
    TVanCustomEditor& e = c.Editor1();
    std::int16_t col = 0;
    EXPECT_EQ(e.GetCaretPosition(col), 1);
    EXPECT_EQ(col, 1);
    std::int32_t bl = 0, el = 0;
    std::int16_t bc = 0, ec = 0;
    ASSERT_TRUE(e.GetSelection(bl, bc, el, ec));
    EXPECT_EQ(bl, 1);
    EXPECT_EQ(bc, 1);
    EXPECT_EQ(el, 2);
    EXPECT_EQ(ec, 3);
}

// Compare the next test: a missing name from the open dialog starts a new text, while the same
// kind of name given to OpenFiles is an error.
TEST_F(MainFormTest, OpenOfANameNoFileHasYetStartsThatFile) {
    // The dialog has asked whether to create it; the window holds a new text under that name.
    const fs::path fresh = Dir / "fresh.txt";
    TMainForm& f = Start();
    Dialogs->OpenAnswers.push_back({Q(fresh)});
    f.Open1Click();
    EXPECT_TRUE(Dialogs->Errors.empty());
    ASSERT_EQ(f.Children().size(), 1u);
    TMDIChild* child = f.ActiveChild();
    EXPECT_EQ(child->windowTitle(), DocumentCaption(Q(fresh)));
    EXPECT_EQ(child->Editor1().TextLength(), 0);
    Type(child->Editor1Widget(), "hi");
    f.Save1Click();
    EXPECT_TRUE(Dialogs->Errors.empty());
    // Saving ends the last line with a line feed, the line end of a new document, although none
    // was typed.
    EXPECT_EQ(ReadFile(fresh), "hi\n");
}

TEST_F(MainFormTest, ALoadErrorIsReportedAndStopsTheRest) {
    const fs::path good = File("good.txt", "x\r\n");
    TMainForm& f = Start();
    f.OpenFiles({Q(Dir / "missing.txt"), Q(good)});
    ASSERT_EQ(Dialogs->Errors.size(), 1u);
    EXPECT_EQ(Dialogs->Errors[0],
              "Cannot open “" + Q(Dir / "missing.txt") + "”: the file does not exist");
    // The window opened for the missing file stays, empty, and the second name is not tried.
    // Command-line names are handled differently: there a failed window is removed and the rest
    // still open.
    ASSERT_EQ(f.Children().size(), 1u);
    EXPECT_EQ(f.Children()[0]->Editor1().TextLength(), 0);
}

TEST_F(MainFormTest, ADroppedFileOpensWithItsWholeName) {
    // With its extension the name has 124 characters.
    const std::string longName(120, 'n');
    const fs::path p = File(longName + ".txt", "dropped\r\n");
    TMainForm& f = Start();
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(Q(p))});
    // Dropped on the MDI area, the event travels up to the main window, which takes it.
    QWidget* target = f.MDIArea()->viewport();
    // Qt delivers a drop only to a target that accepted the drag first, so both events are sent
    // and the first one's acceptance is checked.
    QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(50, 50), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    Settle();
    ASSERT_EQ(f.Children().size(), 1u);
    EXPECT_EQ(f.Children()[0]->windowTitle(), DocumentCaption(Q(p)));
    // "dropped" has 7 characters, and the line end counts as two more.
    EXPECT_EQ(f.Children()[0]->Editor1().TextLength(), 9);
}

// A single document gets the whole area, while several keep their normal size so that they can be
// seen together. The same name given twice makes two windows, unlike OpenFiles, which goes back to
// the one already open.
TEST_F(MainFormTest, CommandLineOpensEachNameAndMaximisesALoneWindow) {
    const fs::path p = File("cmd.txt", "abc\r\n");
    {
        TMainForm& f = Start({Q(p)});
        ASSERT_EQ(f.Children().size(), 1u);
        EXPECT_TRUE(f.Children()[0]->isMaximized());
    }
    Form.reset();
    TMainForm& f = Start({Q(p), Q(p)});
    ASSERT_EQ(f.Children().size(), 2u);
    EXPECT_FALSE(f.Children()[0]->isMaximized());
}

// A relative name opens under its whole path; a place past the text stops at its last line.
TEST_F(MainFormTest, CommandLinePlacesTheCaretAndNamesTheWholePath) {
    const fs::path p = File("lines.txt", "one\r\ntwo\r\nthree\r\nfour\r\n");
    const fs::path cwd = fs::current_path();
    // The relative name is resolved while the form starts, so the working folder is changed around
    // that call only and put back before a check can end the test.
    fs::current_path(Dir);
    // Each entry is a name, a line and a column. A column of 0 means none was given.
    TMainForm& f = StartWith({{"lines.txt", 3, 0}, {p.string(), 99, 2}, {p.string(), 2, 3}});
    fs::current_path(cwd);
    ASSERT_EQ(f.Children().size(), 3u);
    const std::pair<std::int32_t, std::int16_t> want[] = {{3, 1}, {5, 1}, {2, 3}};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(f.Children()[i]->windowTitle(), DocumentCaption(Q(p)));
        std::int16_t col = 0;
        const std::int32_t line = f.Children()[i]->Editor1().GetCaretPosition(col);
        EXPECT_EQ(std::make_pair(line, col), want[i]) << i;
    }
}

// The messages about command-line files come once the main window is on the screen: shown from
// within its show event they stood alone, before the window they belong to was mapped.
TEST_F(MainFormTest, CommandLineMessagesComeAfterTheWindowIsShown) {
    // The length is passed because the text holds a zero byte, at which a plain C string would
    // end: a, NUL, b, CR, LF, c, CR, LF make 8.
    const fs::path odd = File("odd.txt", std::string("a\0b\r\nc\r\n", 8));
    std::vector<bool> windowShown;
    // Notes at each message whether the main window is already visible. Form is still null while
    // the form is being constructed, and windowHandle() is null until the native window exists, so
    // both are tested first.
    Dialogs->OnMessage = [&] {
        windowShown.push_back(Form && Form->windowHandle() && Form->windowHandle()->isVisible());
    };
    fs::create_directory(Dir / "folder");
    TMainForm& f = Start({Q(Dir / "folder"), Q(odd)});
    Settle();
    EXPECT_EQ(Dialogs->Errors.size(), 1u);
    EXPECT_EQ(Dialogs->Infos.size(), 1u);
    EXPECT_EQ(windowShown, (std::vector<bool>{true, true}));
    // The folder's window went with its message; the other file's stays.
    ASSERT_EQ(f.Children().size(), 1u);
    EXPECT_EQ(f.Children()[0]->FileEditor1().FileName(), odd.string());
}

// Names on the command line that cannot be opened are reported, one message each, and leave
// no empty window behind; the names that can be opened still are.
TEST_F(MainFormTest, CommandLineNamesThatCannotBeOpenedLeaveNoWindow) {
    fs::create_directory(Dir / "folder");
    // A named pipe exists like a file, but opening it for reading waits until something writes to
    // it. It has to be turned down with a message, or the program would hang at its start.
    ASSERT_EQ(::mkfifo((Dir / "fifo").c_str(), 0600), 0);
    const fs::path good = File("good.txt", "text\r\n");
    // The good name stands between the two bad ones, so it opens only if the first failure does
    // not end the work on the list.
    TMainForm& f = Start({Q(Dir / "fifo"), Q(good), Q(Dir / "folder")});
    Settle();
    ASSERT_EQ(Dialogs->Errors.size(), 2u);
    EXPECT_NE(Dialogs->Errors[0].indexOf("fifo"), -1) << Dialogs->Errors[0].toStdString();
    EXPECT_NE(Dialogs->Errors[1].indexOf("folder"), -1) << Dialogs->Errors[1].toStdString();
    ASSERT_EQ(f.Children().size(), 1u);
    EXPECT_EQ(f.Children()[0]->FileEditor1().FileName(), good.string());
    EXPECT_EQ(f.ActiveChild(), f.Children()[0]);
}

// A name on the command line that no file has yet is a new document of that name, as vim, gedit
// and Kate take it: no error box, the encoding of new documents, written on the first save.
TEST_F(MainFormTest, CommandLineNameOfNoFileIsANewDocument) {
    const fs::path p = Dir / "new.txt";
    TMainForm& f = Start({Q(p)});
    Settle();
    EXPECT_TRUE(Dialogs->Errors.empty());
    ASSERT_EQ(f.Children().size(), 1u);
    TMDIChild& c = *f.Children()[0];
    EXPECT_EQ(c.windowTitle(), DocumentCaption(Q(p)));
    EXPECT_TRUE(c.Editor1().Encoding().IsUtf8());
    QTest::sendKeyEvent(QTest::Click, c.Editor1Widget(), Qt::Key_unknown,
                        QString::fromUtf8("\u00e9"), {});
    Settle();
    f.Save1->trigger();
    Settle();
    EXPECT_EQ(ReadFile(p), "\xC3\xA9\n");
    // There was no earlier file to keep, so the first save makes no backup.
    EXPECT_FALSE(fs::exists(Dir / "new.txt.BAK"));
}

TEST_F(MainFormTest, TheLoadReportIsShownOnceAndSaveErrorsChangeNothing) {
    const fs::path odd = File("odd.txt", std::string("a\0b\r\nc\r\n", 8));
    TMainForm& f = Start();
    f.OpenFiles({Q(odd)});
    // The zero byte makes the load report a loss, which is told as information and not as an
    // error, since the file did open.
    EXPECT_EQ(Dialogs->Infos.size(), 1u);
    EXPECT_TRUE(Dialogs->Errors.empty());
    TMDIChild* c = f.ActiveChild();
    ASSERT_NE(c, nullptr);

    // Save As into a folder that does not exist fails: reported, name and caption stay.
    Dialogs->SaveAnswers.push_back(Q(Dir / "no" / "such" / "x.txt"));
    f.SaveAs1Click();
    ASSERT_EQ(Dialogs->Errors.size(), 1u);
    EXPECT_FALSE(Dialogs->Errors[0].isEmpty());
    EXPECT_EQ(c->windowTitle(), DocumentCaption(Q(odd)) + " (incomplete)"); // a NUL cut a line
    EXPECT_EQ(c->FileEditor1().FileName(), odd.string());
}

TEST_F(MainFormTest, PopupBookmarksAndTheWindowMenu) {
    TMainForm& f = Start();
    TMDIChild& a = NewDoc();
    Type(a.Editor1Widget(), "one\ntwo\nthree");
    a.Editor1().SetCaretPosition(2, 2);
    a.SetBookmarkMenu->actions().at(5)->trigger();
    a.Editor1().SetCaretPosition(3, 1);
    a.GotoBookmarkMenu->actions().at(5)->trigger();
    std::int16_t col = 0;
    EXPECT_EQ(a.Editor1().GetCaretPosition(col), 2);
    EXPECT_EQ(col, 2);
    a.rmClearMarks->trigger();
    a.Editor1().SetCaretPosition(3, 1);
    a.GotoBookmarkMenu->actions().at(5)->trigger(); // cleared: nothing happens
    EXPECT_EQ(a.Editor1().GetCaretPosition(col), 3);

    TMDIChild& b = NewDoc();
    // The list of windows is rebuilt when the menu opens, so the signal is sent before the items
    // are read.
    emit f.Window1->aboutToShow();
    QStringList listed;
    // The window entries are the checkable items other than Split and Tabs. The star added here
    // marks the checked entry, which is the active window.
    for (QAction* act : f.Window1->actions())
        if (act->isCheckable() && act != f.Split1 && act != f.Tabs1)
            listed << act->text() + (act->isChecked() ? "*" : "");
    EXPECT_EQ(listed, QStringList({"&1 NONAME1", "&2 NONAME2*"}));
    EXPECT_TRUE(f.Split1->isEnabled());
    EXPECT_FALSE(f.Split1->isChecked());

    // From the last window F6 goes round to the first.
    QTest::keyClick(b.Editor1Widget(), Qt::Key_F6);
    Settle();
    EXPECT_EQ(f.ActiveChild(), &a);
    a.Editor1().SetModified(false);
    b.Editor1().SetModified(false);
}

TEST_F(MainFormTest, PopupHintsOffSwallowsToolTipsButNotTheHintPanel) {
    TMainForm& f = Start();
    // Changed in the running form without applying the configuration: the flag is looked up when a
    // tool tip is due.
    f.ConfigRec.PopupHints = false;
    QHelpEvent help(QEvent::ToolTip, QPoint(3, 3), f.OpenBtn->mapToGlobal(QPoint(3, 3)));
    // A true result means the event was handled before the button could show its tip. The status
    // tip is an event of its own and still gets through.
    EXPECT_TRUE(QApplication::sendEvent(f.OpenBtn, &help));
    QStatusTipEvent tip(f.OpenBtn->statusTip());
    QApplication::sendEvent(f.OpenBtn, &tip);
    EXPECT_EQ(f.HintPanel->text(), " Open a file");
}

// ---- Window commands ------------------------------------------------------------------------

TEST_F(MainFormTest, TileMakesWindowsWideRatherThanTall) {
    // With two windows, tiling gives each the full width and stacks them in the order of
    // Children().
    TMainForm& f = Start();
    NewDoc();
    NewDoc();
    f.Tile1Click();
    const auto kids = f.Children();
    for (TMDIChild* c : kids) {
        EXPECT_EQ(c->width(), f.MDIArea()->viewport()->width());
        EXPECT_GT(c->width(), c->height());
    }
    EXPECT_LT(kids[0]->y(), kids[1]->y());
}

TEST_F(MainFormTest, NewWindowsAndCascadeOverlapLeavingEveryCaptionVisible) {
    TMainForm& f = Start();
    const QRect area = f.MDIArea()->viewport()->rect();
    NewDoc();
    NewDoc();
    NewDoc();
    auto kids = f.Children();
    for (TMDIChild* c : kids) {
        // The 1 allows for rounding when three quarters of the width is not a whole number.
        EXPECT_GE(c->width(), area.width() * 3 / 4 - 1);
        EXPECT_GE(c->Client()->height(), area.height() / 2);
    }
    EXPECT_LT(kids[0]->y(), kids[1]->y());
    EXPECT_LT(kids[1]->x(), kids[2]->x());

    // Tiling first takes the windows out of their staggered places, so the checks below see what
    // Cascade does and not what was left from their opening.
    f.Tile1Click();
    f.Cascade1Click();
    kids = f.Children();
    // The offset between neighbours has to be the same down and across and from one pair to the
    // next, and more than 10 pixels so that part of each covered window stays in sight.
    const int step = kids[1]->y() - kids[0]->y();
    EXPECT_GT(step, 10);
    EXPECT_EQ(kids[2]->y() - kids[1]->y(), step);
    EXPECT_EQ(kids[1]->x() - kids[0]->x(), step);
    for (TMDIChild* c : kids) {
        EXPECT_EQ(c->size(), kids[0]->size());
        EXPECT_TRUE(area.contains(c->geometry()));
    }
    EXPECT_GE(kids[0]->width(), area.width() * 3 / 4);
}

TEST_F(MainFormTest, MinimizeAllAndArrangeIconsLineThemUpAtTheBottom) {
    TMainForm& f = Start();
    NewDoc();
    NewDoc();
    f.MinimizeAll1Click();
    Settle();
    const auto kids = f.Children();
    const int bottom = f.MDIArea()->viewport()->height();
    for (TMDIChild* c : kids) {
        EXPECT_TRUE(c->isMinimized());
        // bottom() is the last row inside the window, so one more gives the viewport's height when
        // the window rests on the lower edge.
        EXPECT_EQ(c->geometry().bottom() + 1, bottom);
    }
    EXPECT_LT(kids[0]->x(), kids[1]->x());
}

TEST_F(MainFormTest, DoubleClickOnTheMenuBarBoxClosesAMaximisedWindow) {
    TMainForm& f = Start();
    TMDIChild& c = NewDoc();
    c.showMaximized();
    Settle();
    // While a document is maximised its window box sits at the left end of the menu bar, where
    // this point falls. The document is unmodified, so it closes without a question.
    QTest::mouseDClick(f.menuBar(), Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
    Settle();
    EXPECT_TRUE(f.Children().empty());
}

} // namespace
} // namespace vantel
