// Recovery copies through the real main window: written for modified documents, gone when they
// are saved or closed, left behind by a program that was killed, and offered to the next one.

#include "editor/text_file_editor.h"
#include "platform/editor_widget.h"
#include "shell/main_form.h"
#include "shell/mdi_child.h"
#include "shell/recovery.h"
#include "shell_test_util.h"

#include <QApplication>
#include <QMdiArea>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace vantel {
namespace {

using shelltest::ReadFile;
using shelltest::Settle;
constexpr auto TextOf = shelltest::ParagraphsOf;
using shelltest::TScriptedDialogs;
using shelltest::WriteFile;

std::vector<std::string> Entries(const fs::path& dir) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class RecoveryTest : public ::testing::Test {
protected:
    void SetUp() override {
        Dir = shelltest::MakeProgramDir("recovery");
        ASSERT_FALSE(Dir.empty());
        ::setenv("XDG_STATE_HOME", (Dir / "state").c_str(), 1);
        Root = Dir / "state" / "vantel" / "recovery";
    }
    void TearDown() override {
        Form.reset();
        std::error_code ec;
        fs::remove_all(Dir, ec);
    }

    TMainForm& Start() {
        TStartup s = shelltest::StartupIn(Dir, Dialogs);
        Form = std::make_unique<TMainForm>(std::move(s));
        Form->show();
        Settle();
        Recovery = RecoveryOf(*Form);
        EXPECT_NE(Recovery, nullptr);
        Recovery->SetIdleSeconds(0);
        return *Form;
    }

    static void Type(TMDIChild& c, const QString& text) {
        c.Editor1Widget()->setFocus();
        QTest::keyClicks(c.Editor1Widget(), text);
        Settle();
    }

    // Lets the copies be written now.
    void Copy() {
        Recovery->Tick();
        Recovery->Flush();
    }

    // Ends the session as a kill would, once its copies are written: no clean-up, the lock let
    // go. Closing the window then answers No to the Unsaved questions (one per document).
    void Kill(std::size_t Unsaved) {
        Copy();
        Recovery->Abandon();
        Dialogs->Answers.assign(Unsaved, TUserDialogs::TAnswer::No);
        Form.reset();
    }

    std::shared_ptr<TScriptedDialogs> Dialogs = std::make_shared<TScriptedDialogs>();
    std::unique_ptr<TMainForm> Form;
    TRecovery* Recovery = nullptr;
    fs::path Dir, Root;
};

TEST(RecoveryInfo, DescriptionRoundTripsAndOnlyOursParse) {
    TRecoveryInfo info;
    info.FileName = "/home/u/caf\xE9 notes.txt\n";
    info.LineEnd = TLineEnd::leCrLf;
    info.FinalLineEnd = false;
    info.Utf8Bom = true;
    info.Incomplete = true;
    info.Encoding = TTextEncoding(TEncodingKind::Windows1252);
    info.DiskState = {true, 2049, 123456, 77, 1700000000, 999999999};
    TRecoveryInfo back;
    ASSERT_TRUE(ParseRecoveryInfo(FormatRecoveryInfo(info), back));
    EXPECT_EQ(back, info);
    for (const char* junk :
         {"", "vantel-recovery 1\n", "something else\nname=41\n", "vantel-recovery 1\nname=4\n",
          "vantel-recovery 1\nname=zz\n", "vantel-recovery 1\nname=41\ndisk=1 2\n"})
        EXPECT_FALSE(ParseRecoveryInfo(junk, back)) << junk;
}

// A modified document has a private copy that follows its changes; a save, a close without
// saving and a normal exit each take it away.
TEST_F(RecoveryTest, CopiesFollowTheDocumentsAndGoWhenTheyAreSaved) {
    WriteFile(Dir / "a.txt", "disk\n");
    TMainForm& f = Start();
    const fs::path session = Recovery->SessionFolder();
    ASSERT_FALSE(session.empty());
    EXPECT_EQ(session.parent_path(), Root);
    f.OpenFileNames({(Dir / "a.txt").string()});
    Settle();
    TMDIChild& a = *f.ActiveChild();
    Copy();
    EXPECT_EQ(Entries(session), std::vector<std::string>{"lock"}); // nothing unsaved yet
    Type(a, "typed ");
    Copy();
    ASSERT_EQ((Entries(session)), (std::vector<std::string>{"doc-1.info", "doc-1.txt", "lock"}));
    EXPECT_EQ(ReadFile(session / "doc-1.txt"), "typed disk\n");
    struct stat st {};
    ASSERT_EQ(::stat((session / "doc-1.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    Type(a, "more ");
    Copy();
    EXPECT_EQ(ReadFile(session / "doc-1.txt"), "typed more disk\n");

    f.Save1Click();
    Copy();
    EXPECT_EQ(Entries(session), std::vector<std::string>{"lock"});

    Type(a, "x");
    Copy();
    EXPECT_EQ(Entries(session).size(), 3u);
    Dialogs->Answers = {TUserDialogs::TAnswer::No};
    a.close();
    Settle();
    Recovery->Flush();
    EXPECT_EQ(Entries(session), std::vector<std::string>{"lock"});

    f.New1Click();
    Type(*f.ActiveChild(), "untitled");
    Copy();
    Form.reset(); // a normal end, with nothing asked in the test
    EXPECT_FALSE(fs::exists(session));
}

// A program killed after typing leaves its copies; the next start offers them, and Recover opens
// each as a modified document under its own name, the files on the disk untouched.
TEST_F(RecoveryTest, AKilledSessionIsOfferedAndRecovered) {
    WriteFile(Dir / "kept.txt", "on disk\r\n");
    {
        TMainForm& f = Start();
        f.OpenFileNames({(Dir / "kept.txt").string()});
        Settle();
        Type(*f.ActiveChild(), "unsaved ");
        f.New1Click();
        Type(*f.ActiveChild(), "never saved");
        Kill(2);
    }
    ASSERT_EQ(Entries(Root).size(), 1u);

    // Later: nothing happens, and the copies stay for the next start.
    Dialogs->Choices = {2};
    Start();
    ASSERT_EQ(Dialogs->Questions.size(), 1u);
    EXPECT_EQ(Dialogs->Questions[0], "Vantel found unsaved text of 2 documents from a session "
                                     "that ended unexpectedly");
    // Each button answers to its letter with Alt.
    EXPECT_EQ(Dialogs->ChoiceButtons[0], (QStringList{"&Recover", "&Discard", "&Later"}));
    EXPECT_EQ(Dialogs->ChoiceTitles[0], "Unsaved Text Found");
    EXPECT_TRUE(Form->Children().empty());
    Form.reset();
    EXPECT_EQ(Entries(Root).size(), 1u);

    Dialogs->Choices = {0};
    TMainForm& g = Start();
    ASSERT_EQ(Dialogs->Questions.size(), 2u);
    ASSERT_EQ(g.Children().size(), 2u);
    TVanTextFileEditor& kept = g.Children()[0]->FileEditor1();
    EXPECT_EQ(kept.FileName(), (Dir / "kept.txt").string());
    EXPECT_EQ(TextOf(kept), "unsaved on disk\n");
    EXPECT_TRUE(kept.Modified());
    EXPECT_EQ(kept.LineEnd(), TLineEnd::leCrLf);
    EXPECT_EQ(ReadFile(Dir / "kept.txt"), "on disk\r\n");
    TVanTextFileEditor& untitled = g.Children()[1]->FileEditor1();
    EXPECT_EQ(TextOf(untitled), "never saved"); // no empty line more than was typed
    EXPECT_TRUE(untitled.Modified());
    EXPECT_EQ(g.Children()[1]->windowTitle(), "NONAME1");
    // The old session is gone; the recovered text already has copies of this one.
    EXPECT_EQ(Entries(Root), std::vector<std::string>{Recovery->SessionFolder().filename()});
    EXPECT_EQ(Entries(Recovery->SessionFolder()).size(), 5u);
    // Saving writes the recovered text over the file.
    g.MDIArea()->setActiveSubWindow(g.Children()[0]);
    Settle();
    g.Save1Click();
    EXPECT_EQ(ReadFile(Dir / "kept.txt"), "unsaved on disk\r\n");
    Dialogs->Answers = {TUserDialogs::TAnswer::No};
}

TEST_F(RecoveryTest, DiscardRemovesWhatAKilledSessionLeft) {
    {
        TMainForm& f = Start();
        f.New1Click();
        Type(*f.ActiveChild(), "gone");
        Kill(1);
    }
    Dialogs->Choices = {1};
    Start();
    EXPECT_EQ(Dialogs->Questions.size(), 1u);
    EXPECT_TRUE(Form->Children().empty());
    EXPECT_EQ(Entries(Root), std::vector<std::string>{Recovery->SessionFolder().filename()});
}

} // namespace
} // namespace vantel

namespace vantel {
namespace {

// A text that lacked part of its file still does after recovery: a save over the file asks.
TEST_F(RecoveryTest, ARecoveredIncompleteTextIsStillMarked) {
    WriteFile(Dir / "nul.bin", std::string("a\0b\nc\n", 6));
    {
        TMainForm& f = Start();
        f.OpenFileNames({(Dir / "nul.bin").string()});
        Settle();
        ASSERT_TRUE(f.ActiveChild()->FileEditor1().Incomplete());
        Type(*f.ActiveChild(), "x");
        Kill(1);
    }
    Dialogs->Choices = {0};
    TMainForm& g = Start();
    ASSERT_EQ(g.Children().size(), 1u);
    EXPECT_TRUE(g.Children()[0]->FileEditor1().Incomplete());
    EXPECT_TRUE(g.Children()[0]->windowTitle().endsWith(" (incomplete)"));
    Dialogs->Answers = {TUserDialogs::TAnswer::No, TUserDialogs::TAnswer::No};
    g.Save1Click();
    EXPECT_EQ(ReadFile(Dir / "nul.bin"), std::string("a\0b\nc\n", 6));
}

} // namespace
} // namespace vantel

namespace vantel {
namespace {

// A recovered document comes back as it was before the kill: its lines (no empty one added,
// none lost) and its encoding, even where its bytes alone would be read in the other one.
TEST_F(RecoveryTest, ARecoveredTextKeepsItsLinesAndItsEncoding) {
    const TTextEncoding utf8(TEncodingKind::Utf8), cp1252(TEncodingKind::Windows1252);
    struct TCase {
        const char* Disk;       // the file ("" for an untitled document)
        bool Reopen1252;        // read again as Windows-1252 before typing
        TTextEncoding Encoding; // the document's encoding before and after
        const char* Typed;      // typed at the start, after Ctrl+End when it begins with '>'
        const char* Saved;      // the file written by a save after the recovery
    };
    const TCase cases[] = {
        // A mark and a byte that is not UTF-8: the bytes alone would read as Windows-1252.
        {"\xEF\xBB\xBF"
         "caf\xC3\xA9 \xFF\n",
         false, utf8, "x", "\xEF\xBB\xBFxcaf\xC3\xA9 \xFF\n"},
        // Valid UTF-8 read as Windows-1252 on purpose.
        {"caf\xC3\xA9\n", true, cp1252, "x", "xcaf\xC3\xA9\n"},
        // The empty last line deleted: the text ends in a line of its own.
        {"one\ntwo\n", false, utf8, ">\b", "one\ntwo\n"},
        // No line end after the last line, and none added.
        {"one\ntwo", false, utf8, ">!", "one\ntwo\n!"},
        {"", false, utf8, "a\rb", "a\nb\n"},
    };
    int n = 0;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Disk);
        const fs::path file = Dir / ("case" + std::to_string(++n) + ".txt");
        std::string before;
        {
            TMainForm& f = Start();
            if (*c.Disk) {
                WriteFile(file, c.Disk);
                f.OpenFileNames({file.string()});
            } else {
                f.New1Click();
            }
            Settle();
            TMDIChild& child = *f.ActiveChild();
            if (c.Reopen1252)
                f.ReopenWithEncoding(cp1252);
            std::string typed = c.Typed;
            if (!typed.empty() && typed[0] == '>') {
                child.Editor1Widget()->setFocus();
                QTest::keyClick(child.Editor1Widget(), Qt::Key_End, Qt::ControlModifier);
                typed.erase(0, 1);
            }
            Type(child, QString::fromLatin1(typed.c_str()));
            ASSERT_EQ(child.FileEditor1().Encoding(), c.Encoding);
            before = TextOf(child.FileEditor1());
            Kill(1);
        }
        Dialogs->Choices = {0};
        TMainForm& g = Start();
        ASSERT_EQ(g.Children().size(), 1u);
        TVanTextFileEditor& back = g.Children()[0]->FileEditor1();
        EXPECT_EQ(TextOf(back), before);
        EXPECT_EQ(back.Encoding(), c.Encoding);
        if (*c.Disk) {
            g.Save1Click();
            EXPECT_EQ(ReadFile(file), c.Saved);
        }
        Dialogs->Answers = {TUserDialogs::TAnswer::No};
        Form.reset();
    }
}

} // namespace
} // namespace vantel
