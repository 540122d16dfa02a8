#include "editor/text_file_editor.h"

#include "editor_test_util.h"
#include "fake_host.h"
#include "file_bytes.h"
#include "keyboard/controller.h"
#include "store/para_list.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include <sys/mount.h>
#include <unistd.h>

using namespace vantel;
using namespace vantel::test;
namespace fs = std::filesystem;

namespace {

using vantel::testfiles::ReadFile;
using vantel::testfiles::WriteFile;

class TextFileEditor : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "vantel-tfe-XXXXXX").string();
        Dir = ::mkdtemp(tmpl.data());
        Host.OnPaint = [this] { Editor.PaintFinished(); };
        Host.Connect(Editor);
        Editor.SetController(&Controller);
        Editor.SetTrimWhiteSpace(false); // as the program's editor windows have it
        Editor.CreateWnd();
        Host.DeliverPosted();
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(Dir, ec);
    }
    std::string File(const std::string& name, const std::string& bytes) {
        WriteFile(Dir / name, bytes);
        return (Dir / name).string();
    }
    void ExpectBusyBalanced() { EXPECT_EQ(Host.BusyBegun, Host.BusyEnded); }

    fs::path Dir;
    TVanController Controller;
    TFakeHost Host;
    TVanTextFileEditor Editor;
};

TEST_F(TextFileEditor, StartsClosedWithItsDefaults) {
    EXPECT_EQ(Editor.BackupExt(), "BAK");
    EXPECT_FALSE(Editor.MakeBackup);
    EXPECT_FALSE(Editor.IsOpen());
    EXPECT_EQ(Editor.FileName(), "");
    EXPECT_EQ(Editor.LineEnd(), TLineEnd::leLf);
    Editor.SetBackupExt("BACKUP");
    EXPECT_EQ(Editor.BackupExt(), "BAC");
    // Without a name IsOpen stays False, and empty names load and save nothing.
    Editor.SetIsOpen(true);
    EXPECT_FALSE(Editor.IsOpen());
    Editor.LoadFile("");
    Editor.SaveFile("");
    EXPECT_EQ(Host.BusyBegun, 0);
}

TEST_F(TextFileEditor, OpensAndSavesBackByteForByte) {
    struct Case {
        std::string bytes;
        std::string text; // paragraphs joined by \n, the empty last one included
        std::string saved;
        bool reported;
    };
    for (const Case& c : {
             Case{"", "", "", false},
             // Without a final line end: silent, and saved back without one.
             Case{"abc", "abc\n", "abc", false},
             Case{"one\r\ntwo", "one\ntwo\n", "one\r\ntwo", false},
             // A Ctrl-Z is text like any other.
             Case{"a\x1a"
                  "b\n\x1a",
                  "a\x1a"
                  "b\n\x1a\n",
                  "a\x1a"
                  "b\n\x1a",
                  false},
             Case{"abc\r\n\r\n", "abc\n\n", "abc\r\n\r\n", false},
             Case{"one\ntwo\n", "one\ntwo\n", "one\ntwo\n", false},
             Case{"a\rb\r", "a\nb\n", "a\rb\r", false},
             Case{"a\nb\r\n", "a\nb\n", "a\nb\n", true},
             Case{"x\ty   \r\n", "x\ty   \n", "x\ty   \r\n", false},
         }) {
        SCOPED_TRACE(c.bytes);
        const std::string name = File("in.txt", c.bytes);
        Editor.SetFileName(name);
        Editor.SetIsOpen(true);
        ASSERT_TRUE(Editor.IsOpen());
        EXPECT_FALSE(Editor.Modified());
        EXPECT_FALSE(Editor.CanUndo());
        EXPECT_EQ(TextOf(Editor), c.text);
        EXPECT_EQ(!Editor.LoadReport().Silent(), c.reported);
        Editor.SaveFile((Dir / "out.txt").string());
        EXPECT_EQ(ReadFile(Dir / "out.txt"), c.saved);
        EXPECT_EQ(Editor.FileName(), name); // saving does not rename
        EXPECT_TRUE(Editor.IsOpen());
        Editor.SetIsOpen(false);
        EXPECT_EQ(TextOf(Editor), "");
    }
    ExpectBusyBalanced();
}

// Which encoding a file opens in, whether its byte-order mark is kept apart from the text, and
// that saving writes every byte back.
TEST_F(TextFileEditor, EncodingOnLoadAndSavedBackByteForByte) {
    struct Case {
        const char* name;
        std::string bytes;
        TTextEncoding encoding;
        bool bom;
        std::string text;
    } cases[] = {
        {"ascii", "plain\n", kUtf8, false, "plain\n"},
        {"utf-8", "caf\xC3\xA9 \xE6\x9D\xB1\n", kUtf8, false, "caf\xC3\xA9 \xE6\x9D\xB1\n"},
        {"utf-8 with bom",
         "\xEF\xBB\xBF"
         "caf\xC3\xA9\r\n",
         kUtf8, true, "caf\xC3\xA9\n"},
        {"only a bom", "\xEF\xBB\xBF", kUtf8, true, ""},
        {"latin-1", "caf\xE9\n", kWindows1252, false, "caf\xE9\n"},
        {"utf-8 cut at the end", "ok\n\xE6\x9D\n", kWindows1252, false, "ok\n\xE6\x9D\n"},
        {"bom then invalid", "\xEF\xBB\xBF\xE9\n", kUtf8, true, "\xE9\n"},
        {"half a bom", "\xEF\xBB\n", kWindows1252, false, "\xEF\xBB\n"},
        {"empty", "", kUtf8, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Editor.LoadFile(File("in.txt", c.bytes));
        EXPECT_EQ(Editor.Encoding(), c.encoding);
        EXPECT_EQ(Editor.Utf8Bom(), c.bom);
        EXPECT_EQ(TextOf(Editor), c.text);
        Editor.SaveFile((Dir / "out.txt").string());
        EXPECT_EQ(ReadFile(Dir / "out.txt"), c.bytes);
    }
    // Reopened in the other encoding: the same bytes, read as the other characters.
    Editor.LoadFile(File("in.txt", "caf\xC3\xA9\n"), kWindows1252);
    EXPECT_EQ(Editor.Encoding(), kWindows1252);
    Editor.LoadFile(Editor.FileName(), kUtf8);
    EXPECT_EQ(Editor.Encoding(), kUtf8);
    EXPECT_EQ(TextOf(Editor), "caf\xC3\xA9\n");
}

TEST_F(TextFileEditor, PaintsAFewTimesPerLoadNotPerLine) {
    auto paintsFor = [this](int lines) {
        std::string bytes;
        for (int i = 0; i < lines; ++i)
            bytes += "line " + std::to_string(i) + "\n";
        Host.ClearRecords();
        Editor.LoadFile(File("many.txt", bytes));
        EXPECT_EQ(Editor.ParaCount(), lines + 1);
        return Host.Paints;
    };
    const int few = paintsFor(100);
    EXPECT_GE(few, 1);
    EXPECT_LE(few, 6);
    EXPECT_EQ(paintsFor(20000), few);
    ExpectBusyBalanced();
}

TEST_F(TextFileEditor, LoadReportOfALossyFile) {
    const std::string nul(1, '\0');
    Editor.SetParaLengthLimit(1000);
    Editor.LoadFile(
        File("lossy.txt", std::string(40000, 'w') + "\n" + "a" + nul + "b\n" + "end\x1a" + "tail"));
    const TLoadReport& r = Editor.LoadReport();
    ASSERT_FALSE(r.Silent());
    EXPECT_EQ(r.LinesSplit, 1);
    EXPECT_EQ(r.LinesCutAtNul, 1);
    EXPECT_FALSE(Editor.FinalLineEnd());
    EXPECT_TRUE(Editor.Incomplete());
    EXPECT_EQ(Editor.ParaCount(), 40 + 2 + 1); // all 40000 characters kept, the Ctrl-Z too
    EXPECT_EQ(Editor.Paras().ByteCount, 40000 + 40 * 2 + 1 + 2 + 8 + 2);
    EXPECT_EQ(Editor.LoadReport().LinesSplit, 1);
}

TEST_F(TextFileEditor, FileNameSetter) {
    const std::string name = File("Doc.txt", "text\n");
    Editor.SetFileName(name + ".");
    EXPECT_EQ(Editor.FileName(), name);
    Editor.SetIsOpen(true);
    ASSERT_TRUE(Editor.IsOpen());
    Editor.SetFileName(name); // the same name: nothing
    EXPECT_TRUE(Editor.IsOpen());
    // Another letter case is another file here: the binding goes, the text stays.
    std::string upper = name;
    upper.replace(upper.size() - 7, 7, "DOC.txt");
    Editor.SetFileName(upper);
    EXPECT_FALSE(Editor.IsOpen());
    EXPECT_EQ(Editor.FileName(), upper);
    EXPECT_EQ(TextOf(Editor), "text\n");
    Editor.SetFileName(".");
    EXPECT_EQ(Editor.FileName(), ".");
    // Names are not cut.
    const std::string longName = "/" + std::string(300, 'n') + "/" + std::string(200, 'm');
    Editor.SetFileName(longName);
    EXPECT_EQ(Editor.FileName(), longName);
}

TEST_F(TextFileEditor, FailedLoadsLeaveTheEditorClosedAndEmpty) {
    struct Case {
        std::string name;
        std::string message;
    };
    std::vector<Case> cases = {
        {(Dir / "missing.txt").string(),
         "Cannot open “" + (Dir / "missing.txt").string() + "”: the file does not exist"},
        {Dir.string(), "Cannot open “" + Dir.string() + "”: it is a folder"},
        // Opens, then fails on the first read: the error comes after the text was emptied.
        {"/proc/self/mem",
         "Cannot read “/proc/self/mem”: the device reported an input/output error"},
        {"/dev/zero", "Cannot open “/dev/zero”: it is not a regular file"},
    };
    const std::string locked = File("locked.txt", "secret\n");
    fs::permissions(locked, fs::perms::none);
    if (::geteuid() != 0) // root reads whatever the permission bits say
        cases.push_back({locked, "Cannot open “" + locked + "”: permission denied"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Editor.SetFileName(File("good.txt", "good\n"));
        Editor.SetIsOpen(true);
        ASSERT_TRUE(Editor.IsOpen());
        Editor.SetFileName(c.name);
        try {
            Editor.SetIsOpen(true);
            ADD_FAILURE() << "loaded";
        } catch (const EVanException& e) {
            EXPECT_EQ(e.what(), c.message);
        }
        EXPECT_FALSE(Editor.IsOpen());
        EXPECT_EQ(TextOf(Editor), "");
        EXPECT_EQ(Editor.FileName(), c.name);
    }
    ExpectBusyBalanced();

    // A direct LoadFile that cannot open its file leaves a text that was not from a file.
    Editor.SetFileName("");
    LoadParas(Editor, {"typed"});
    EXPECT_THROW(Editor.LoadFile((Dir / "missing.txt").string()), EInOutError);
    EXPECT_EQ(TextOf(Editor), "typed");
}

TEST_F(TextFileEditor, SavingClearsModifiedAndKeepsTheLineEnds) {
    Editor.SetFileName(File("lf.txt", "a\nb\n"));
    Editor.SetIsOpen(true);
    Editor.SetCaretPosition(1, 2);
    Editor.InsertChar('X');
    EXPECT_TRUE(Editor.Modified());
    Editor.MakeBackup = true;
    Editor.SaveFile(Editor.FileName());
    EXPECT_FALSE(Editor.Modified());
    EXPECT_EQ(ReadFile(Dir / "lf.txt"), "aX\nb\n");
    EXPECT_EQ(ReadFile(Dir / "lf.txt.BAK"), "a\nb\n");
    EXPECT_TRUE(Editor.CanUndo()); // the history stays, marked as saved

    // A new document saves with LF.
    Editor.SetFileName((Dir / "new.txt").string());
    Editor.SetIsOpen(false);
    LoadParas(Editor, {"n1", "n2"});
    Editor.SaveFile(Editor.FileName());
    EXPECT_EQ(ReadFile(Dir / "new.txt"), "n1\nn2\n");
    ExpectBusyBalanced();
}

TEST_F(TextFileEditor, FailedSaveKeepsModifiedAndTheOldFile) {
    const std::string name = File("keep.txt", "old\r\n");
    Editor.SetFileName(name);
    Editor.SetIsOpen(true);
    Editor.InsertChar('Z');
    ASSERT_TRUE(Editor.Modified());
    for (const std::string& target :
         {std::string("/dev/full"), Dir.string(), (Dir / "no" / "such.txt").string()}) {
        EXPECT_THROW(Editor.SaveFile(target), EInOutError) << target;
        EXPECT_TRUE(Editor.Modified());
    }
    EXPECT_EQ(ReadFile(name), "old\r\n");
    ExpectBusyBalanced();
}

TEST_F(TextFileEditor, SaveOntoAFullFileSystem) {
    const fs::path mnt = Dir / "mnt";
    fs::create_directory(mnt);
    if (::mount("tmpfs", mnt.c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "cannot mount a small file system here: " << std::strerror(errno);
    struct TUnmount {
        fs::path p;
        ~TUnmount() { ::umount2(p.c_str(), MNT_DETACH); }
    } unmount{mnt};
    WriteFile(mnt / "doc.txt", "first\n");
    WriteFile(mnt / "doc.txt.BAK", "older\n");
    Editor.SetFileName((mnt / "doc.txt").string());
    Editor.SetIsOpen(true);
    Editor.MakeBackup = true;
    std::string text;
    for (int i = 0; i < 1000; ++i)
        text += std::string(100, 'x') + "\r\n";
    ASSERT_EQ(Editor.InsertString(text.c_str()), 0);
    ASSERT_TRUE(Editor.Modified());
    try {
        Editor.SaveFile(Editor.FileName());
        ADD_FAILURE() << "saved";
    } catch (const EInOutError& e) {
        EXPECT_EQ(e.what(), "Cannot save “" + (mnt / "doc.txt").string() + "”: the disk is full");
    }
    EXPECT_TRUE(Editor.Modified());
    EXPECT_EQ(ReadFile(mnt / "doc.txt"), "first\n");
    EXPECT_EQ(ReadFile(mnt / "doc.txt.BAK"), "older\n");
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(mnt))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"doc.txt", "doc.txt.BAK"}));
    ExpectBusyBalanced();
}

// The editor knows the file as it read or wrote it, and tells when another program changed,
// replaced or deleted it since.
TEST_F(TextFileEditor, NoticesChangesMadeByOtherPrograms) {
    const std::string name = File("watched.txt", "one\n");
    EXPECT_EQ(Editor.CheckDisk(), TDiskChange::dcNone); // nothing known yet
    Editor.LoadFile(name);
    EXPECT_EQ(Editor.CheckDisk(), TDiskChange::dcNone);
    WriteFile(name, "two\n");
    EXPECT_EQ(Editor.CheckDisk(), TDiskChange::dcChanged);
    Editor.AcknowledgeDisk(); // the user keeps the text: not asked again for this change
    EXPECT_EQ(Editor.CheckDisk(), TDiskChange::dcNone);
    Editor.SaveFile(name);
    EXPECT_EQ(Editor.CheckDisk(), TDiskChange::dcNone);
    fs::remove(name);
    EXPECT_EQ(Editor.CheckDisk(), TDiskChange::dcDeleted);
    // Save As: the file watched from then on is the new one.
    const std::string other = (Dir / "other.txt").string();
    Editor.SaveFile(other);
    Editor.SetFileName(other);
    EXPECT_EQ(Editor.CheckDisk(), TDiskChange::dcNone);
    WriteFile(other, "changed\n");
    EXPECT_EQ(Editor.CheckDisk(), TDiskChange::dcChanged);
}

TEST_F(TextFileEditor, AttachTakesTheFileName) {
    Editor.SetFileName(File("shared.txt", "s\r\n"));
    Editor.SetIsOpen(true);
    TFakeHost host2;
    TVanTextFileEditor second;
    host2.Connect(second);
    second.SetController(&Controller);
    second.CreateWnd();
    second.Attach(&Editor);
    EXPECT_EQ(second.FileName(), Editor.FileName());
    EXPECT_FALSE(second.IsOpen()); // the field only: nothing loaded
    EXPECT_EQ(second.LineEnd(), TLineEnd::leCrLf);
    EXPECT_EQ(&second.Paras(), &Editor.Paras());

    TVanCustomEditor plain;
    TVanTextFileEditor third;
    EXPECT_THROW(third.Attach(&plain), EInvalidCast);
}

} // namespace

// A large file read in the background: LoadFile returns with the start of the file shown, the
// text read-only in every view until the end and with nothing to undo after it; the whole file
// saves back byte for byte, in the encoding its last byte decides. Stopped early, the text keeps
// what it shows, marked incomplete, and is editable at once.
TEST_F(TextFileEditor, LoadsALargeFileInTheBackground) {
    std::string bytes;
    for (int i = 0; bytes.size() < (std::size_t{6} << 20); ++i)
        bytes += "line " + std::to_string(i) + " of the large file\r\n";
    bytes += "caf\xE9\r\n";
    const std::string name = File("large.txt", bytes);
    Editor.BackgroundLoadFrom = 1 << 20;
    const auto waitForEnd = [this] {
        for (int i = 0; i < 20000 && !Editor.PollLoad(); ++i)
            ::usleep(500);
    };

    Editor.LoadFile(name);
    ASSERT_TRUE(Editor.Loading());
    EXPECT_TRUE(Editor.IsOpen());
    EXPECT_TRUE(Editor.ReadOnly());
    EXPECT_GT(Editor.LineCount(), 100);
    EXPECT_TRUE(Editor.Encoding().IsUtf8()); // so far
    EXPECT_GT(Editor.LoadedBytes(), 0);
    EXPECT_EQ(Editor.LoadSize(), static_cast<std::int64_t>(bytes.size()));
    TVanTextFileEditor other;
    other.Attach(&Editor);
    EXPECT_TRUE(other.ReadOnly());
    EXPECT_THROW(Editor.SaveFile((Dir / "early.txt").string()), EInOutError);
    // Wrapping asked for meanwhile applies to the whole text once it is in.
    Editor.SetWordWrap(true);
    Editor.SetWrapColumn(12);
    waitForEnd();
    {
        TVanTextFileEditor atOnce;
        atOnce.SetWordWrap(true);
        atOnce.SetWrapColumn(12);
        atOnce.LoadFile(name);
        EXPECT_EQ(Editor.LineCount(), atOnce.LineCount());
        EXPECT_GT(atOnce.LineCount(), atOnce.ParaCount());
    }
    Editor.SetWordWrap(false);
    ASSERT_FALSE(Editor.Loading());
    EXPECT_FALSE(Editor.ReadOnly());
    EXPECT_FALSE(other.ReadOnly());
    EXPECT_FALSE(Editor.Incomplete());
    EXPECT_FALSE(Editor.Modified());
    EXPECT_FALSE(Editor.CanUndo());
    EXPECT_FALSE(Editor.Encoding().IsUtf8());
    EXPECT_EQ(Editor.LineEnd(), TLineEnd::leCrLf);
    Editor.SaveFile((Dir / "out.txt").string());
    EXPECT_TRUE(ReadFile(Dir / "out.txt") == bytes);

    Editor.LoadFile(name);
    ASSERT_TRUE(Editor.Loading());
    Editor.CancelLoad();
    EXPECT_FALSE(Editor.Loading());
    EXPECT_TRUE(Editor.Incomplete());
    EXPECT_FALSE(Editor.ReadOnly());
    EXPECT_FALSE(Editor.Modified());
    const std::string shown = TextOf(Editor);
    EXPECT_LT(shown.size(), bytes.size());
    Editor.SaveFile((Dir / "part.txt").string());
    const std::string part = ReadFile(Dir / "part.txt");
    EXPECT_GT(part.size(), 0u);
    EXPECT_EQ(bytes.compare(0, part.size(), part), 0);
    ExpectBusyBalanced();
}

// A background load that fails part way (here: no memory for a paragraph) ends as a load that
// raises: the editor is not open, holds no part of the file, and can be used again.
TEST_F(TextFileEditor, ABackgroundLoadThatFailsLeavesNoPartOfTheText) {
    std::string bytes;
    for (int i = 0; bytes.size() < (std::size_t{3} << 20); ++i)
        bytes += "line " + std::to_string(i) + "\n";
    const std::string name = File("large.txt", bytes);
    Editor.BackgroundLoadFrom = 1 << 20;
    // Enough for the first piece, not for the rest.
    TBlockPool::FailAllocationsAfter(30000);
    Editor.LoadFile(name);
    ASSERT_TRUE(Editor.Loading());
    ::usleep(300000); // the reading thread meets the failure meanwhile
    TBlockPool::FailAllocationsAfter(-1);
    bool raised = false;
    for (int i = 0; i < 20000 && !raised; ++i) {
        try {
            if (Editor.PollLoad())
                break;
        } catch (const EOutOfMemory&) {
            raised = true;
        }
        ::usleep(500);
    }
    EXPECT_TRUE(raised);
    EXPECT_FALSE(Editor.Loading());
    EXPECT_FALSE(Editor.IsOpen());
    EXPECT_FALSE(Editor.ReadOnly());
    EXPECT_EQ(TextOf(Editor), "");
    Editor.LoadFile(name);
    for (int i = 0; i < 20000 && !Editor.PollLoad(); ++i)
        ::usleep(500);
    Editor.SaveFile((Dir / "out.txt").string());
    EXPECT_TRUE(ReadFile(Dir / "out.txt") == bytes);
}

// The status bar's character count of a UTF-8 text follows a background load, summed by the
// reading thread, and stays right once the load has ended and the text is edited.
TEST_F(TextFileEditor, TheCharacterCountFollowsABackgroundLoad) {
    std::string bytes;
    for (int i = 0; bytes.size() < (std::size_t{3} << 20); ++i)
        bytes += "ligne " + std::to_string(i) + " \xC3\xA9t\xC3\xA9\n";
    const std::string name = File("utf8.txt", bytes);
    Editor.BackgroundLoadFrom = 1 << 20;
    const auto expected = [this] {
        // Bytes with two for each line end, less one for each two-byte character.
        const std::string text = TextOf(Editor);
        return static_cast<std::int64_t>(Editor.TextLength()) -
               std::count(text.begin(), text.end(), '\xA9');
    };
    Editor.LoadFile(name);
    ASSERT_TRUE(Editor.Loading());
    ASSERT_TRUE(Editor.Encoding().IsUtf8());
    EXPECT_EQ(Editor.CharCount(), expected());
    for (int i = 0; i < 20000 && !Editor.PollLoad(); ++i) {
        if (i % 8 == 0) {
            EXPECT_EQ(Editor.CharCount(), expected());
        }
        ::usleep(500);
    }
    ASSERT_FALSE(Editor.Loading());
    EXPECT_EQ(Editor.CharCount(), expected());
    ASSERT_EQ(Editor.InsertString("\xC3\xA9"), 0);
    EXPECT_TRUE(Editor.Modified());
    EXPECT_EQ(Editor.CharCount(), expected());
}
