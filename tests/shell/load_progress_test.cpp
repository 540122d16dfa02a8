// A large file through the real main window: it shows at once and loads in the background with
// a progress bar, read-only meanwhile; Esc or Cancel stops it, leaving an incomplete text that
// Save asks about; closing a window or the program during a load stops it cleanly.

#include "editor/text_file_editor.h"
#include "platform/editor_widget.h"
#include "shell/load_progress.h"
#include "shell/main_form.h"
#include "shell/mdi_child.h"
#include "shell_test_util.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace vantel {
namespace {

using shelltest::ReadFile;
using shelltest::Settle;
using shelltest::TScriptedDialogs;
using shelltest::WriteFile;

// Tens of megabytes of numbered lines: several hundred pieces of the reading thread.
const std::string& LargeText() {
    static const std::string text = [] {
        std::string s;
        s.reserve(std::size_t{25} << 20);
        for (int i = 0; s.size() < (std::size_t{24} << 20); ++i)
            s += "line " + std::to_string(i) + " of a file large enough to load in pieces\n";
        return s;
    }();
    return text;
}

class LoadProgressTest : public ::testing::Test {
protected:
    void SetUp() override {
        Dir = shelltest::MakeProgramDir("load");
        ASSERT_FALSE(Dir.empty());
        Form = std::make_unique<TMainForm>(shelltest::StartupIn(Dir, Dialogs));
        Form->show();
        Form->activateWindow();
        Settle();
        WriteFile(Dir / "large.txt", LargeText());
    }
    void TearDown() override {
        Form.reset();
        std::error_code ec;
        fs::remove_all(Dir, ec);
    }
    // Opens the large file; the load is still running when this returns (the window takes
    // what has arrived only from its timer).
    TMDIChild& OpenLarge() {
        Form->OpenFileNames({(Dir / "large.txt").string()});
        TMDIChild* child = Form->ActiveChild();
        EXPECT_NE(child, nullptr);
        EXPECT_TRUE(IsLoading(*child));
        return *child;
    }
    void WaitForLoad(TMDIChild& child) {
        QElapsedTimer clock;
        clock.start();
        while (IsLoading(child) && clock.elapsed() < 60000)
            QTest::qWait(5);
        ASSERT_FALSE(IsLoading(child));
    }
    TLoadProgress& Progress() const { return *LoadProgressOf(*Form); }

    std::shared_ptr<TScriptedDialogs> Dialogs = std::make_shared<TScriptedDialogs>();
    std::unique_ptr<TMainForm> Form;
    fs::path Dir;
};

TEST_F(LoadProgressTest, ShowsAtOnceIsReadOnlyWhileLoadingThenEditable) {
    TMDIChild& child = OpenLarge();
    TVanTextFileEditor& editor = child.FileEditor1();
    // The start is there, and nothing may change it yet.
    EXPECT_GT(editor.LineCount(), 100);
    EXPECT_TRUE(editor.ReadOnly());
    QTest::keyClicks(child.Editor1Widget(), "typed");
    EXPECT_FALSE(editor.Modified());
    EXPECT_TRUE(Progress().isVisible());
    EXPECT_TRUE(Progress().Bar()->format().startsWith("Loading"));
    EXPECT_LT(Progress().Bar()->value(), 1000);
    Form->File1Click();
    EXPECT_FALSE(Form->Save1->isEnabled());
    EXPECT_FALSE(Form->ConvertEncoding1->isEnabled()); // it would change nothing
    // Scrolling what has arrived while the rest comes.
    QTest::keyClick(child.Editor1Widget(), Qt::Key_PageDown);
    int lines = editor.LineCount();
    Progress().Tick();
    EXPECT_GE(editor.LineCount(), lines);

    WaitForLoad(child);
    EXPECT_FALSE(Progress().isVisible());
    EXPECT_FALSE(editor.ReadOnly());
    EXPECT_FALSE(editor.Incomplete());
    EXPECT_FALSE(editor.Modified());
    EXPECT_TRUE(Dialogs->Infos.empty());
    EXPECT_EQ(
        Form->LnCntPanel->text(),
        QString("Lines: %1").arg(std::count(LargeText().begin(), LargeText().end(), '\n') + 1));
    // Editable at once; the load itself is not an edit that undo could take back.
    editor.SetCaretPosition(1, 1);
    QTest::keyClicks(child.Editor1Widget(), "X");
    EXPECT_TRUE(editor.Modified());
    editor.Undo();
    EXPECT_FALSE(editor.CanUndo());
    QTest::keyClicks(child.Editor1Widget(), "X");
    Form->File1Click();
    EXPECT_TRUE(Form->Save1->isEnabled());
    EXPECT_TRUE(Form->ConvertEncoding1->isEnabled());
    Form->Save1Click();
    EXPECT_TRUE(Dialogs->Errors.empty());
    EXPECT_TRUE(ReadFile(Dir / "large.txt") == "X" + LargeText());
}

TEST_F(LoadProgressTest, EscapeOrCancelStopsWithAnIncompleteText) {
    for (const bool escape : {true, false}) {
        SCOPED_TRACE(escape ? "Esc" : "Cancel");
        TMDIChild& child = OpenLarge();
        TVanTextFileEditor& editor = child.FileEditor1();
        if (escape)
            QTest::keyClick(child.Editor1Widget(), Qt::Key_Escape);
        else
            Progress().CancelButton()->click();
        ASSERT_FALSE(IsLoading(child));
        EXPECT_TRUE(editor.Incomplete());
        EXPECT_FALSE(editor.ReadOnly());
        EXPECT_FALSE(Progress().isVisible());
        EXPECT_TRUE(child.windowTitle().endsWith(" (incomplete)"));
        EXPECT_LT(editor.TextLength(), static_cast<std::int32_t>(LargeText().size()));
        // Save asks before writing the part over the whole file.
        Dialogs->Answers = {TUserDialogs::TAnswer::No};
        Form->Save1Click();
        ASSERT_EQ(Dialogs->Questions.size(), 1u);
        EXPECT_TRUE(Dialogs->Questions[0].contains("was not loaded completely"));
        EXPECT_TRUE(ReadFile(Dir / "large.txt") == LargeText());
        Dialogs->Questions.clear();
        child.close();
        Settle();
    }
}

// What the load could not keep exactly as it was is told when the load ends, naming the file.
TEST_F(LoadProgressTest, TheNoticeOfALossyFileComesAtTheEnd) {
    WriteFile(Dir / "large.txt", LargeText() + "a last line with another line end\r\n");
    TMDIChild& child = OpenLarge();
    EXPECT_TRUE(Dialogs->Infos.empty());
    WaitForLoad(child);
    ASSERT_EQ(Dialogs->Infos.size(), 1u);
    EXPECT_TRUE(Dialogs->Infos[0].contains("large.txt"));
    EXPECT_TRUE(Dialogs->Infos[0].contains("more than one way"));
}

// Revert reads a large file again the same way, the second pane showing the new text.
TEST_F(LoadProgressTest, RevertLoadsALargeFileInTheBackgroundToo) {
    TMDIChild& child = OpenLarge();
    WaitForLoad(child);
    child.ToggleSplit();
    QTest::keyClicks(child.Editor1Widget(), "X");
    Dialogs->Answers = {TUserDialogs::TAnswer::Yes};
    Form->Revert1Click();
    ASSERT_TRUE(IsLoading(child));
    EXPECT_FALSE(child.Editor1().Modified());
    ASSERT_NE(child.Editor2(), nullptr);
    EXPECT_TRUE(child.Editor2()->ReadOnly());
    EXPECT_TRUE(Progress().isVisible());
    WaitForLoad(child);
    EXPECT_FALSE(child.Editor2()->ReadOnly());
    EXPECT_EQ(child.Editor2()->LineCount(), child.Editor1().LineCount());
    EXPECT_FALSE(child.FileEditor1().Incomplete());
    child.FileEditor1().SaveFile((Dir / "again.txt").string());
    EXPECT_TRUE(ReadFile(Dir / "again.txt") == LargeText());
}

TEST_F(LoadProgressTest, ClosingDuringTheLoadStopsIt) {
    TMDIChild& child = OpenLarge();
    child.close();
    Settle();
    EXPECT_TRUE(Form->Children().empty());
    EXPECT_FALSE(Progress().isVisible());
    // And the program closing with a load running (TearDown).
    OpenLarge();
}

} // namespace
} // namespace vantel
