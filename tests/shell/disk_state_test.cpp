// The editor windows against the files on the disk, through the real main window: changes made
// by other programs, deleted files, Revert, read-only and incomplete files, the notices after
// opening, and file names that are bytes.

#include "editor/text_file_editor.h"
#include "platform/editor_widget.h"
#include "shell/disk_state.h"
#include "shell/document_caption.h"
#include "shell/main_form.h"
#include "shell/mdi_child.h"
#include "shell_test_util.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMimeData>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;

namespace vantel {
namespace {

using shelltest::ReadFile;
using shelltest::Settle;
constexpr auto TextOf = shelltest::ParagraphsOf;
using shelltest::TScriptedDialogs;
using shelltest::WriteFile;

class DiskStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        Dir = shelltest::MakeProgramDir("disk");
        ASSERT_FALSE(Dir.empty());
        TStartup s = shelltest::StartupIn(Dir, Dialogs);
        Form = std::make_unique<TMainForm>(std::move(s));
        Form->show();
        Settle();
    }
    void TearDown() override {
        Form.reset();
        std::error_code ec;
        fs::remove_all(Dir, ec);
    }

    TMDIChild& Open(const std::string& name, const std::string& bytes) {
        WriteFile(Dir / name, bytes);
        Form->OpenFileNames({(Dir / name).string()});
        Settle();
        TMDIChild* c = Form->ActiveChild();
        EXPECT_NE(c, nullptr);
        return *c;
    }

    static void Type(TMDIChild& c, const QString& text) {
        c.Editor1Widget()->setFocus();
        QTest::keyClicks(c.Editor1Widget(), text);
        Settle();
    }

    void Activate(TMDIChild& c) {
        Form->MDIArea()->setActiveSubWindow(&c);
        Settle();
    }

    std::string Name(const std::string& file) const { return (Dir / file).string(); }
    static QString Quoted(const std::string& s) {
        return "\u201C" + QString::fromStdString(s) + "\u201D";
    }

    std::shared_ptr<TScriptedDialogs> Dialogs = std::make_shared<TScriptedDialogs>();
    std::unique_ptr<TMainForm> Form;
    fs::path Dir;
};

// Before a save the file is compared with what was read: changed, the user chooses; the three
// answers each do what they say.
TEST_F(DiskStateTest, SavingOverAFileAnotherProgramChangedAsksFirst) {
    struct Case {
        int choice;
        std::string file, text;
        bool modified;
    };
    const QString question = Quoted(Name("a.txt")) + " was changed by another program.";
    for (const Case& c : {Case{0, "theirs\n", "theirs\n", false}, // reload: ours are lost
                          Case{1, "mine\n", "mine\n", false},     // keep ours: saved over
                          Case{2, "theirs\n", "mine\n", true}}) { // cancel: nothing happens
        SCOPED_TRACE(c.choice);
        TMDIChild& child = Open("a.txt", "\n");
        Type(child, "mine");
        WriteFile(Dir / "a.txt", "theirs\n");
        Dialogs->Questions.clear();
        Dialogs->Choices = {c.choice};
        Form->Save1Click();
        Settle();
        ASSERT_EQ(Dialogs->Questions.size(), 1u);
        EXPECT_EQ(Dialogs->Questions[0], question);
        EXPECT_EQ(Dialogs->ChoiceButtons.back(),
                  (QStringList{"Reload it (your changes are lost)",
                               "Keep yours (save overwrites it)", "Cancel"}));
        EXPECT_EQ(ReadFile(Dir / "a.txt"), c.file);
        EXPECT_EQ(TextOf(child.Editor1()), c.text);
        EXPECT_EQ(child.Editor1().Modified(), c.modified);
        // Unchanged since: the next save asks nothing.
        if (c.choice != 2) {
            Type(child, "x");
            Form->Save1Click();
            EXPECT_EQ(Dialogs->Questions.size(), 1u);
        }
        Dialogs->Answers = {TUserDialogs::TAnswer::No};
        child.close();
        Settle();
    }
}

// Coming back to a window whose file was replaced (as editors and version control do, by a
// rename) asks once; a deleted file keeps its text as modified.
TEST_F(DiskStateTest, ActivationTellsOfReplacedAndDeletedFilesOnce) {
    TMDIChild& a = Open("a.txt", "one\n");
    TMDIChild& b = Open("b.txt", "two\n");
    WriteFile(Dir / "new", "replaced\n");
    fs::rename(Dir / "new", Dir / "a.txt");
    Dialogs->Choices = {0};
    Activate(a);
    ASSERT_EQ(Dialogs->Questions.size(), 1u);
    EXPECT_EQ(TextOf(a.Editor1()), "replaced\n");
    Activate(b);
    Activate(a);
    EXPECT_EQ(Dialogs->Questions.size(), 1u);

    fs::remove(Dir / "b.txt");
    Activate(b);
    ASSERT_EQ(Dialogs->Infos.size(), 1u);
    EXPECT_TRUE(Dialogs->Infos[0].startsWith(Quoted(Name("b.txt")) + " was deleted"))
        << Dialogs->Infos[0].toStdString();
    EXPECT_TRUE(b.Editor1().Modified());
    EXPECT_EQ(TextOf(b.Editor1()), "two\n");
    Activate(a);
    Activate(b);
    EXPECT_EQ(Dialogs->Infos.size(), 1u);
    Form->Save1Click();
    EXPECT_EQ(ReadFile(Dir / "b.txt"), "two\n");
    EXPECT_EQ(Dialogs->Questions.size(), 1u);
    EXPECT_TRUE(Dialogs->Errors.empty());
}

TEST_F(DiskStateTest, RevertReloadsAfterAQuestion) {
    TMDIChild& child = Open("r.txt", "disk\n");
    Type(child, "typed ");
    ASSERT_TRUE(Form->Revert1 != nullptr);
    Dialogs->Answers = {TUserDialogs::TAnswer::No};
    Form->Revert1->trigger();
    EXPECT_EQ(TextOf(child.Editor1()), "typed disk\n");
    Dialogs->Answers = {TUserDialogs::TAnswer::Yes};
    Form->Revert1->trigger();
    Settle();
    EXPECT_EQ(TextOf(child.Editor1()), "disk\n");
    EXPECT_FALSE(child.Editor1().Modified());
    EXPECT_EQ(Dialogs->Questions.size(), 2u);
}

// A text that lacks part of its file says so in the caption and the status bar, and a save over
// that file asks first.
TEST_F(DiskStateTest, AnIncompleteTextIsMarkedAndSaveAsks) {
    const std::string bytes = std::string("a\0b\nc\n", 6);
    TMDIChild& child = Open("nul.bin", bytes);
    ASSERT_EQ(Dialogs->Infos.size(), 1u);
    EXPECT_TRUE(Dialogs->Infos[0].startsWith(Quoted(Name("nul.bin")) + ":\n"));
    EXPECT_EQ(child.windowTitle(),
              DocumentCaption(QString::fromStdString(Name("nul.bin"))) + " (incomplete)");
    Form->UpdateStatusBar();
    EXPECT_EQ(Form->ModPanel->text(), "Incomplete");
    Dialogs->Answers = {TUserDialogs::TAnswer::No};
    Form->Save1Click();
    ASSERT_EQ(Dialogs->Questions.size(), 1u);
    EXPECT_TRUE(Dialogs->Questions[0].contains("was not loaded completely"));
    EXPECT_EQ(ReadFile(Dir / "nul.bin"), bytes);
    Dialogs->Answers = {TUserDialogs::TAnswer::Yes};
    Form->Save1Click();
    EXPECT_EQ(ReadFile(Dir / "nul.bin"), "a\nc\n");
    EXPECT_EQ(child.windowTitle(), DocumentCaption(QString::fromStdString(Name("nul.bin"))));
    EXPECT_EQ(Form->ModPanel->text(), "");
}

TEST_F(DiskStateTest, AReadOnlyFileThatCouldBeWrittenAnywayAsks) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "only a privileged program may write a read-only file";
    TMDIChild& child = Open("ro.txt", "keep\n");
    fs::permissions(Dir / "ro.txt", fs::perms::owner_read | fs::perms::group_read);
    Type(child, "x");
    Dialogs->Answers = {TUserDialogs::TAnswer::No};
    Form->Save1Click();
    ASSERT_EQ(Dialogs->Questions.size(), 1u);
    EXPECT_EQ(Dialogs->Questions[0], Quoted(Name("ro.txt")) + " is read-only. Save anyway?");
    EXPECT_EQ(ReadFile(Dir / "ro.txt"), "keep\n");
    Dialogs->Answers = {TUserDialogs::TAnswer::Yes};
    Form->Save1Click();
    EXPECT_EQ(ReadFile(Dir / "ro.txt"), "xkeep\n");
}

// Several files opened at once whose loads each have something to say give one box naming them.
TEST_F(DiskStateTest, NoticesOfSeveralFilesComeInOneBox) {
    WriteFile(Dir / "m1.txt", "a\r\nb\n");
    WriteFile(Dir / "m2.txt", std::string("x\0y\n", 4));
    WriteFile(Dir / "plain.txt", "no final line end");
    Form->OpenFileNames({Name("m1.txt"), Name("plain.txt"), Name("m2.txt")});
    Settle();
    EXPECT_EQ(Form->Children().size(), 3u);
    ASSERT_EQ(Dialogs->Infos.size(), 1u);
    const QString& box = Dialogs->Infos[0];
    EXPECT_TRUE(box.contains(Quoted(Name("m1.txt")))) << box.toStdString();
    EXPECT_TRUE(box.contains(Quoted(Name("m2.txt")))) << box.toStdString();
    EXPECT_FALSE(box.contains("plain.txt")) << box.toStdString();
}

// The copy of the old text that an interrupted save left beside the file is named on opening.
TEST_F(DiskStateTest, AnInterruptedSaveIsToldOnOpening) {
    WriteFile(Dir / ".half.txt.vantel-old-Ab12Cd", "the old text\n");
    Open("half.txt", "the new te");
    ASSERT_EQ(Dialogs->Infos.size(), 1u);
    EXPECT_EQ(Dialogs->Infos[0], Quoted(Name("half.txt")) +
                                     ":\nAn earlier save of this file was interrupted. The text "
                                     "from before it is kept in " +
                                     Quoted(Name(".half.txt.vantel-old-Ab12Cd")) + ".");
}

// A name that is not valid UTF-8 opens, shows, and saves under its own bytes, also dropped from
// the file manager; the file without a final line end is written back as it was.
TEST_F(DiskStateTest, FileNamesAreBytes) {
    const std::string name = Name("caf\xE9.txt"); // Latin-1: not UTF-8
    WriteFile(name, "bytes");
    QMimeData mime;
    mime.setUrls({QUrl::fromEncoded(QByteArray("file://") +
                                    QByteArray::fromStdString(name).toPercentEncoding("/"))});
    QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Form->MDIArea()->viewport(), &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(50, 50), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Form->MDIArea()->viewport(), &drop);
    Settle();
    ASSERT_EQ(Form->Children().size(), 1u);
    TMDIChild& child = *Form->Children()[0];
    EXPECT_TRUE(Dialogs->Errors.empty()) << Dialogs->Errors[0].toStdString();
    EXPECT_EQ(child.FileEditor1().FileName(), name);
    EXPECT_EQ(TextOf(child.Editor1()), "bytes\n");
    Type(child, "my ");
    Form->Save1Click();
    EXPECT_EQ(ReadFile(name), "my bytes");
    std::vector<std::string> entries;
    for (const auto& e : fs::directory_iterator(Dir))
        entries.push_back(e.path().filename().string());
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, (std::vector<std::string>{"bin", "caf\xE9.txt", "caf\xE9.txt.BAK", "user"}));
    // Opening the same bytes again finds the window.
    Form->OpenFileNames({name});
    EXPECT_EQ(Form->Children().size(), 1u);
}

// The file dialogs give names as text, with the bytes that are not UTF-8 replaced: the name the
// dialog showed still opens the file under its own bytes, and a new name saved into a folder whose
// name is not UTF-8 lands in that folder.
TEST_F(DiskStateTest, NamesPickedInTheFileDialogsKeepTheirBytes) {
    const std::string name = Name("caf\xE9.txt");
    WriteFile(name, "picked");
    Dialogs->OpenAnswers.push_back({DisplayFileName(name)});
    Form->Open1Click();
    Settle();
    ASSERT_EQ(Form->Children().size(), 1u);
    EXPECT_TRUE(Dialogs->Errors.empty()) << Dialogs->Errors[0].toStdString();
    EXPECT_EQ(Form->Children()[0]->FileEditor1().FileName(), name);
    EXPECT_EQ(TextOf(Form->Children()[0]->Editor1()), "picked\n");

    const std::string folder = Name("d\xFCr");
    fs::create_directory(folder);
    const std::string target = folder + "/new.txt";
    EXPECT_EQ(FileNameBytes(DisplayFileName(target)), target);
    EXPECT_EQ(FileNameBytes(DisplayFileName(name)), name);
    // A name that exists as its plain UTF-8 encoding is that file.
    EXPECT_EQ(FileNameBytes(QString::fromUtf8("/tmp/caf\u00e9")), "/tmp/caf\xC3\xA9");
}

} // namespace
} // namespace vantel
