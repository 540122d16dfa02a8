#include "textfile/file_io.h"

#include "file_bytes.h"
#include "unprivileged.h"

#include "store/para_list.h"
#include "store/para_node.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

using namespace vantel;
namespace fs = std::filesystem;

namespace {

// ---- Helpers ---------------------------------------------------------------------------------

using vantel::testfiles::ReadFile;
using vantel::testfiles::WriteFile;

std::vector<std::string> Entries(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class TempDir {
public:
    TempDir() {
        std::string tmpl = (fs::temp_directory_path() / "vantel-ff-XXXXXX").string();
        Path = ::mkdtemp(tmpl.data());
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(Path, ec);
    }
    fs::path Path;
};

void SaveBytes(const fs::path& p, const std::string& bytes, const TSaveOptions& o = {}) {
    SaveFileAtomically(
        p.string(), [&](TOutput& out) { out.Write(bytes.data(), bytes.size()); }, o);
}

// Sets or clears the immutable flag of a folder: as root the only way to make it unwritable.
bool SetImmutable(const fs::path& p, bool on) {
    const int fd = ::open(p.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return ok;
}

std::string Quoted(const fs::path& p) {
    return "\u201C" + p.string() + "\u201D";
}

// ---- Names and messages ------------------------------------------------------------------------

TEST(FileNames, BackupNameKeepsTheWholeName) {
    struct Case {
        std::string name, ext, backup;
    };
    for (const Case& c : {
             Case{"/doc/same.txt", "BAK", "/doc/same.txt.BAK"},
             Case{"/doc/same.c", "BAK", "/doc/same.c.BAK"},
             Case{"/doc.v2/README", "BAK", "/doc.v2/README.BAK"},
             Case{"X.BAK", "BAK", "X.BAK.BAK"},
             Case{"/home/u/.profile", "BAK", "/home/u/.profile.BAK"},
             Case{"notes", "OLD", "notes.OLD"},
         })
        EXPECT_EQ(BackupFileName(c.name, c.ext), c.backup) << c.name;
}

TEST(FileNames, OnlyOurOwnStaleTemporaryNames) {
    struct Case {
        const char* entry;
        bool stale;
    };
    for (const Case& c :
         {Case{".a.txt.vantel-save-Ab12Cd", true}, Case{".a.txt.vantel-bak-000000", true},
          Case{".a.txt.vantel-old-Ab12Cd", false}, // may hold the only old text
          Case{".a.txt.vantel-save-Ab12C", false}, Case{".a.txt.vantel-save-Ab12Cd~", false},
          Case{".b.txt.vantel-save-Ab12Cd", false}, Case{".a.txt.Ab12Cd", false},
          Case{"a.txt.vantel-save-Ab12Cd", false}})
        EXPECT_EQ(IsStaleSaveTempName(c.entry, "a.txt"), c.stale) << c.entry;
}

TEST(FileErrors, MessagesNameTheFileAndTheCause) {
    struct Case {
        int error;
        TFileOp op;
        const char* message;
        const char* shortMessage; // what the configuration file reports
    };
    for (const Case& c : {
             Case{ENOENT, TFileOp::foOpen, "Cannot open “f”: the file does not exist",
                  "File not found"},
             Case{ENOENT, TFileOp::foSave, "Cannot save “f”: the folder does not exist",
                  "File not found"},
             Case{ENOTDIR, TFileOp::foOpen, "Cannot open “f”: a part of the path is not a folder",
                  "File not found"},
             Case{EACCES, TFileOp::foSave, "Cannot save “f”: permission denied",
                  "File access denied"},
             Case{EISDIR, TFileOp::foOpen, "Cannot open “f”: it is a folder", "File access denied"},
             Case{EROFS, TFileOp::foSave, "Cannot save “f”: the file system is read-only",
                  "File access denied"},
             Case{ENOSPC, TFileOp::foSave, "Cannot save “f”: the disk is full", "Disk full"},
             Case{EDQUOT, TFileOp::foSave, "Cannot save “f”: the disk is full", "Disk full"},
             Case{ENOMEM, TFileOp::foRead, "Cannot read “f”: there is not enough memory",
                  "Out of memory"},
             Case{EIO, TFileOp::foRead,
                  "Cannot read “f”: the device reported an input/output error", "I/O error 5"},
         }) {
        const EInOutError e(c.error, "f", c.op);
        EXPECT_STREQ(e.what(), c.message);
        EXPECT_EQ(e.ErrorCode(), c.error);
        EXPECT_EQ(EInOutError::MessageFor(c.error), c.shortMessage);
    }
    const EInOutError e(NotRegularFileCause, "/dev/zero", TFileOp::foOpen);
    EXPECT_STREQ(e.what(), "Cannot open “/dev/zero”: it is not a regular file");
    EXPECT_EQ(e.ErrorCode(), 0);
}

// ---- Loading ---------------------------------------------------------------------------------

// Only regular files are loaded; a FIFO without a writer or an endless device is refused at
// once instead of freezing the program.
TEST(FileLoad, WhatCannotBeLoadedIsRefusedAtOnce) {
    TempDir dir;
    struct Case {
        fs::path path;
        std::string cause;
    };
    WriteFile(dir.Path / "locked", "secret\n");
    fs::permissions(dir.Path / "locked", fs::perms::none);
    ASSERT_EQ(::mkfifo((dir.Path / "fifo").c_str(), 0600), 0);
    std::vector<Case> cases = {{dir.Path / "missing.txt", "the file does not exist"},
                               {dir.Path / "no" / "such.txt", "the file does not exist"},
                               {dir.Path, "it is a folder"},
                               {dir.Path / "fifo", NotRegularFileCause},
                               {"/dev/zero", NotRegularFileCause},
                               {"/dev/urandom", NotRegularFileCause}};
    if (::geteuid() != 0) // root reads whatever the permission bits say
        cases.push_back({dir.Path / "locked", "permission denied"});
    for (const Case& c : cases) {
        TParaList list(nullptr, 8192, false);
        try {
            LoadTextFile(c.path.string(), list, false);
            ADD_FAILURE() << c.path << " loaded";
        } catch (const EInOutError& e) {
            EXPECT_EQ(e.what(), "Cannot open " + Quoted(c.path) + ": " + c.cause);
            EXPECT_EQ(e.FileName(), c.path.string());
        }
        EXPECT_EQ(list.ParaCount, 1);
    }
}

TEST(FileLoad, ReadsAFileLargerThanItsBuffer) {
    TempDir dir;
    std::string bytes;
    for (int i = 0; i < 300000; ++i)
        bytes += "line " + std::to_string(i) + (i % 7 == 0 ? "\r\n" : "\r\n");
    WriteFile(dir.Path / "big.txt", bytes);
    TParaList list(nullptr, 8192, false);
    const TLoadReport r = LoadTextFile((dir.Path / "big.txt").string(), list, false);
    EXPECT_TRUE(r.Silent()) << r.KeyValues();
    EXPECT_EQ(list.ParaCount, 300001);
    EXPECT_EQ(FormatText(list, r.LineEnd), bytes);
}

// The state tells a file changed in place (size or time), replaced by another file, or deleted
// from the one that was read.
TEST(FileState, TellsChangedReplacedAndDeleted) {
    TempDir dir;
    const fs::path f = dir.Path / "a.txt";
    WriteFile(f, "one\n");
    TFileState read;
    {
        TInputFile in(f.string());
        read = in.State();
    }
    EXPECT_TRUE(read.Exists);
    EXPECT_EQ(FileStateOf(f.string()), read);

    // The same size within the same second still differs in the nanoseconds (or the inode).
    WriteFile(f, "two\n");
    EXPECT_NE(FileStateOf(f.string()), read);

    const TFileState saved =
        SaveFileAtomically(f.string(), [](TOutput& out) { out.Write("three\n", 6); }, {});
    EXPECT_EQ(FileStateOf(f.string()), saved);
    WriteFile(dir.Path / "other", "three\n");
    fs::rename(dir.Path / "other", f);
    EXPECT_NE(FileStateOf(f.string()), saved); // replaced by rename: another inode

    fs::remove(f);
    EXPECT_FALSE(FileStateOf(f.string()).Exists);
}

// ---- Saving ----------------------------------------------------------------------------------

TEST(FileSave, CreatesAndReplacesKeepingPermissions) {
    TempDir dir;
    const fs::path f = dir.Path / "a.txt";
    SaveBytes(f, "one\n");
    EXPECT_EQ(ReadFile(f), "one\n");
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(fs::status(f).permissions(), static_cast<fs::perms>(0666 & ~mask));

    ::chmod(f.c_str(), 0640);
    struct stat before {};
    ::stat(f.c_str(), &before);
    SaveBytes(f, "two\n");
    struct stat after {};
    ::stat(f.c_str(), &after);
    EXPECT_EQ(ReadFile(f), "two\n");
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    EXPECT_NE(after.st_ino, before.st_ino); // a new file took the old one's place
    EXPECT_EQ(Entries(dir.Path), std::vector<std::string>{"a.txt"});
    SaveBytes(f, "");
    EXPECT_EQ(ReadFile(f), "");
}

TEST(FileSave, Backups) {
    TempDir dir;
    TSaveOptions backup;
    backup.MakeBackup = true;
    const fs::path a = dir.Path / "a.txt", bak = dir.Path / "a.txt.BAK";
    // A backup of the form an older rule made is another file, left alone.
    WriteFile(dir.Path / "a.BAK", "old rule");
    SaveBytes(a, "v1\n", backup); // no old file: no backup
    EXPECT_EQ((Entries(dir.Path)), (std::vector<std::string>{"a.BAK", "a.txt"}));
    SaveBytes(a, "v2\n", backup);
    EXPECT_EQ(ReadFile(bak), "v1\n");
    SaveBytes(a, "v3\n", backup); // an older backup is replaced
    EXPECT_EQ(ReadFile(bak), "v2\n");
    EXPECT_EQ(ReadFile(a), "v3\n");
    SaveBytes(a, "v4\n");
    EXPECT_EQ(ReadFile(bak), "v2\n");
    EXPECT_EQ(ReadFile(dir.Path / "a.BAK"), "old rule");

    // Two files that differ only in their extension keep a backup each.
    const fs::path c = dir.Path / "same.c", t = dir.Path / "same.txt";
    WriteFile(c, "c1");
    WriteFile(t, "t1");
    SaveBytes(c, "c2", backup);
    SaveBytes(t, "t2", backup);
    EXPECT_EQ(ReadFile(dir.Path / "same.c.BAK"), "c1");
    EXPECT_EQ(ReadFile(dir.Path / "same.txt.BAK"), "t1");

    // The backup name is another name of the same file: no backup; the file, having two
    // names, is written in place, so both names show the new text.
    const fs::path b = dir.Path / "b.txt";
    WriteFile(b, "b1");
    fs::create_hard_link(b, dir.Path / "b.txt.BAK");
    SaveBytes(b, "b2", backup);
    EXPECT_EQ(ReadFile(b), "b2");
    EXPECT_EQ(ReadFile(dir.Path / "b.txt.BAK"), "b2");

    // A backup that cannot be made does not stop the save.
    const fs::path d = dir.Path / "d.txt";
    WriteFile(d, "d1");
    fs::create_directory(dir.Path / "d.txt.BAK");
    WriteFile(dir.Path / "d.txt.BAK" / "keep", "k");
    SaveBytes(d, "d2", backup);
    EXPECT_EQ(ReadFile(d), "d2");
    EXPECT_EQ(Entries(dir.Path / "d.txt.BAK"), std::vector<std::string>{"keep"});
    for (const auto& name : Entries(dir.Path))
        EXPECT_NE(name[0], '.') << "left behind: " << name;
}

TEST(FileSave, ThroughSymbolicLinksDanglingOnesToo) {
    TempDir dir;
    TSaveOptions backup;
    backup.MakeBackup = true;
    WriteFile(dir.Path / "real.txt", "old");
    fs::create_symlink("real.txt", dir.Path / "link.txt");
    SaveBytes(dir.Path / "link.txt", "new", backup);
    EXPECT_TRUE(fs::is_symlink(dir.Path / "link.txt"));
    EXPECT_EQ(ReadFile(dir.Path / "real.txt"), "new");
    EXPECT_EQ(ReadFile(dir.Path / "real.txt.BAK"), "old");

    // A link whose file does not exist yet: the file is created where it points.
    fs::create_directory(dir.Path / "sub");
    fs::create_symlink("sub/target.txt", dir.Path / "dangling.txt");
    fs::create_symlink("dangling.txt", dir.Path / "chain.txt");
    SaveBytes(dir.Path / "chain.txt", "made");
    EXPECT_TRUE(fs::is_symlink(dir.Path / "chain.txt"));
    EXPECT_TRUE(fs::is_symlink(dir.Path / "dangling.txt"));
    EXPECT_EQ(ReadFile(dir.Path / "sub" / "target.txt"), "made");
}

// A file with a second name keeps being one file: the save writes it in place, after a copy of
// the old text was put on the disk and removed again.
TEST(FileSave, HardLinkedFileIsWrittenInPlace) {
    TempDir dir;
    const fs::path a = dir.Path / "a.txt", b = dir.Path / "b.txt";
    WriteFile(a, "the old text, longer than the new\n");
    fs::create_hard_link(a, b);
    const auto inode = fs::hard_link_count(a);
    struct stat before {};
    ::stat(a.c_str(), &before);
    const TFileState state =
        SaveFileAtomically(a.string(), [](TOutput& out) { out.Write("new\n", 4); }, {});
    EXPECT_EQ(ReadFile(a), "new\n");
    EXPECT_EQ(ReadFile(b), "new\n");
    EXPECT_EQ(fs::hard_link_count(a), inode);
    EXPECT_EQ(state.Inode, before.st_ino);
    EXPECT_EQ(FileStateOf(a.string()), state);
    EXPECT_EQ((Entries(dir.Path)), (std::vector<std::string>{"a.txt", "b.txt"}));

    // With a backup wanted, the backup is that copy, and it stays.
    TSaveOptions backup;
    backup.MakeBackup = true;
    SaveBytes(a, "newer\n", backup);
    EXPECT_EQ(ReadFile(b), "newer\n");
    EXPECT_EQ(ReadFile(dir.Path / "a.txt.BAK"), "new\n");
}

// The new file keeps the old one's owner, group and extended attributes (ACLs among them).
TEST(FileSave, OwnerGroupAndAttributesAreKept) {
    TempDir dir;
    const fs::path f = dir.Path / "shared.txt";
    WriteFile(f, "old");
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown(f.c_str(), 4321, 4322), 0);
    }
    const char value[] = "kept";
    const bool attributes = ::setxattr(f.c_str(), "user.vantel-test", value, 4, 0) == 0;
    if (!root && !attributes)
        GTEST_SKIP() << "neither another owner nor extended attributes can be set here";
    SaveBytes(f, "new");
    EXPECT_EQ(ReadFile(f), "new");
    struct stat st {};
    ASSERT_EQ(::stat(f.c_str(), &st), 0);
    if (root) {
        EXPECT_EQ(st.st_uid, 4321u);
        EXPECT_EQ(st.st_gid, 4322u);
    }
    if (attributes) {
        char got[16] = {};
        EXPECT_EQ(::getxattr(f.c_str(), "user.vantel-test", got, sizeof got), 4);
        EXPECT_STREQ(got, "kept");
    }
}

// A folder that cannot be written, with a file in it that can: the file is written in place,
// its old text copied to the spare folder first and removed after.
TEST(FileSave, FolderThatCannotBeWrittenIsSavedInPlace) {
    TempDir dir, spare;
    const fs::path sub = dir.Path / "locked";
    fs::create_directory(sub);
    const fs::path f = sub / "a.txt";
    WriteFile(f, "precious\r\n");
    struct stat before {};
    ::stat(f.c_str(), &before);
    bool immutable = false;
    if (::geteuid() == 0) {
        immutable = SetImmutable(sub, true);
        if (!immutable)
            GTEST_SKIP() << "no way to make a folder unwritable for root here";
    } else {
        fs::permissions(sub, fs::perms::owner_read | fs::perms::owner_exec);
    }
    TSaveOptions options;
    options.MakeBackup = true; // cannot be made there: the spare copy stands in
    options.SpareDir = (spare.Path / "state").string();
    EXPECT_NO_THROW(SaveFileAtomically(
        f.string(), [](TOutput& out) { out.Write("new text\n", 9); }, options));
    if (immutable)
        SetImmutable(sub, false);
    else
        fs::permissions(sub, fs::perms::owner_all);
    EXPECT_EQ(ReadFile(f), "new text\n");
    struct stat after {};
    ::stat(f.c_str(), &after);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(Entries(sub), std::vector<std::string>{"a.txt"});
    EXPECT_TRUE(Entries(spare.Path / "state").empty());
}

// A file mounted over another (a bind mount) cannot be renamed over: it is written in place.
TEST(FileSave, BindMountedFileIsWrittenInPlace) {
    TempDir dir;
    const fs::path source = dir.Path / "source.txt", target = dir.Path / "target.txt";
    WriteFile(source, "old");
    WriteFile(target, "");
    if (::mount(source.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) != 0)
        GTEST_SKIP() << "cannot bind-mount here: " << std::strerror(errno);
    struct TUnmount {
        fs::path p;
        ~TUnmount() { ::umount2(p.c_str(), MNT_DETACH); }
    } unmount{target};
    SaveBytes(target, "new");
    EXPECT_EQ(ReadFile(target), "new");
    EXPECT_EQ(ReadFile(source), "new");
}

TEST(FileSave, StaleTemporaryFilesOfOursAreRemoved) {
    TempDir dir;
    const fs::path f = dir.Path / "a.txt";
    WriteFile(f, "old");
    const std::vector<std::string> stale = {".a.txt.vantel-save-Ab12Cd",
                                            ".a.txt.vantel-bak-x1y2z3"};
    // A copy of the old text whose bytes all start the file holds nothing more: it goes too.
    WriteFile(dir.Path / ".a.txt.vantel-old-Prefix", "ol");
    const std::vector<std::string> kept = {".a.txt.vantel-old-Ab12Cd", ".a.txt.vantel-save-busy00",
                                           ".b.txt.vantel-save-Ab12Cd", ".a.txt.Ab12Cd"};
    for (const auto& n : stale)
        WriteFile(dir.Path / n, "half a save");
    for (const auto& n : kept)
        WriteFile(dir.Path / n, "not ours to remove");
    // A save in progress in another program holds its lock.
    const int busy = ::open((dir.Path / ".a.txt.vantel-save-busy00").c_str(), O_RDONLY);
    ASSERT_EQ(::flock(busy, LOCK_EX), 0);
    SaveBytes(f, "new");
    ::close(busy);
    std::vector<std::string> want = kept;
    want.push_back("a.txt");
    std::sort(want.begin(), want.end());
    EXPECT_EQ(Entries(dir.Path), want);
}

// A kill during an in-place save leaves the copy of the old text; the next look at the file
// finds it, beside the file or in the spare folder, and nothing else.
TEST(FileSave, CopiesLeftByInterruptedSavesAreFound) {
    TempDir dir, spare;
    const fs::path f = dir.Path / "a.txt";
    WriteFile(f, "now");
    WriteFile(dir.Path / ".a.txt.vantel-old-Ab12Cd", "before");
    WriteFile(spare.Path / "a.txt.vantel-old-Zz99Yy", "before that");
    WriteFile(dir.Path / ".a.txt.vantel-old-Prefix", "no"); // all of it starts the file
    for (const char* other :
         {".a.txt.vantel-save-Ab12Cd", ".b.txt.vantel-old-Ab12Cd", ".a.txt.vantel-old-Ab12C"})
        WriteFile(dir.Path / other, "not one");
    std::vector<std::string> found = InterruptedSaveCopies(f.string(), spare.Path.string());
    std::sort(found.begin(), found.end());
    std::vector<std::string> want = {(dir.Path / ".a.txt.vantel-old-Ab12Cd").string(),
                                     (spare.Path / "a.txt.vantel-old-Zz99Yy").string()};
    std::sort(want.begin(), want.end());
    EXPECT_EQ(found, want);
    fs::remove(dir.Path / ".a.txt.vantel-old-Ab12Cd");
    fs::remove(spare.Path / "a.txt.vantel-old-Zz99Yy");
    EXPECT_TRUE(InterruptedSaveCopies(f.string(), spare.Path.string()).empty());
}

// What a failed save must leave: the old file and its backup byte for byte, no temporary file,
// and an exception with the message.
void ExpectFailedSave(const fs::path& dir, const fs::path& file, const std::string& body,
                      const std::string& cause) {
    const std::string old = ReadFile(file);
    const fs::path bak = fs::path(BackupFileName(file.string(), "BAK"));
    const std::string oldBackup = ReadFile(bak);
    const auto entries = Entries(dir);
    try {
        TSaveOptions backup;
        backup.MakeBackup = true;
        SaveBytes(file, body, backup);
        ADD_FAILURE() << "saved";
    } catch (const EInOutError& e) {
        EXPECT_EQ(e.what(), "Cannot save " + Quoted(file) + ": " + cause);
    }
    EXPECT_EQ(ReadFile(file), old);
    EXPECT_EQ(ReadFile(bak), oldBackup);
    EXPECT_EQ(Entries(dir), entries);
}

TEST(FileSave, FullFileSystem) {
    // A small file system of its own, filled up: once by the rename path, once in place (a
    // file with two names), where the old text has to be written back over the new.
    TempDir dir;
    const fs::path mnt = dir.Path / "mnt";
    fs::create_directory(mnt);
    if (::mount("tmpfs", mnt.c_str(), "tmpfs", 0, "size=128k") != 0)
        GTEST_SKIP() << "cannot mount a small file system here: " << std::strerror(errno);
    struct TUnmount {
        fs::path p;
        ~TUnmount() { ::umount2(p.c_str(), MNT_DETACH); }
    } unmount{mnt};
    const fs::path f = mnt / "a.txt";
    WriteFile(f, "precious\n");
    WriteFile(mnt / "a.txt.BAK", "older\n");
    ExpectFailedSave(mnt, f, std::string(512 * 1024, 'z'), "the disk is full");

    const fs::path g = mnt / "linked.txt";
    WriteFile(g, std::string(20000, 'p'));
    fs::create_hard_link(g, mnt / "other-name.txt");
    ExpectFailedSave(mnt, g, std::string(512 * 1024, 'z'), "the disk is full");
    EXPECT_EQ(ReadFile(mnt / "other-name.txt"), std::string(20000, 'p'));
}

TEST(FileSave, ReadOnlyFileIsNotReplaced) {
    TempDir dir;
    const fs::path f = dir.Path / "ro.txt";
    WriteFile(f, "keep");
    fs::permissions(f, fs::perms::owner_read);
    // Root may write it anyway: the shell asks first.
    EXPECT_EQ(ReadOnlyButWritable(f.string()), ::geteuid() == 0);
    if (vantel::testing::RerunWithoutRoot())
        return; // root may write any file: the rest is checked as nobody
    ExpectFailedSave(dir.Path, f, "new", "permission denied");
}

// In a sticky folder only a file's owner may replace it, though others may write it: such a
// file is written in place, keeping its owner and inode. Set up as root, saved as nobody.
TEST(FileSave, StickyFolderFileOfAnotherOwnerIsWrittenInPlace) {
    if (::geteuid() == 0) {
        TempDir dir;
        fs::permissions(dir.Path, static_cast<fs::perms>(01777));
        const fs::path f = dir.Path / "shared.txt";
        WriteFile(f, "old");
        fs::permissions(f, static_cast<fs::perms>(0666));
        struct stat before {};
        ASSERT_EQ(::stat(f.c_str(), &before), 0);
        ::setenv("VANTEL_TEST_STICKY_FILE", f.c_str(), 1);
        vantel::testing::RerunWithoutRoot();
        ::unsetenv("VANTEL_TEST_STICKY_FILE");
        struct stat after {};
        ASSERT_EQ(::stat(f.c_str(), &after), 0);
        EXPECT_EQ(ReadFile(f), "new");
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_uid, 0u);
        EXPECT_EQ(Entries(dir.Path), std::vector<std::string>{"shared.txt"});
        return;
    }
    const char* file = std::getenv("VANTEL_TEST_STICKY_FILE");
    if (file == nullptr)
        GTEST_SKIP() << "needs another owner's file, set up by a privileged run";
    SaveBytes(file, "new");
}

TEST(FileSave, BodyThatRaisesLeavesTheOldFile) {
    TempDir dir;
    const fs::path f = dir.Path / "a.txt";
    WriteFile(f, "old");
    TSaveOptions backup;
    backup.MakeBackup = true;
    EXPECT_THROW(SaveFileAtomically(
                     f.string(),
                     [](TOutput& out) {
                         out.Write("partial", 7);
                         throw EOutOfMemory();
                     },
                     backup),
                 EOutOfMemory);
    EXPECT_EQ(ReadFile(f), "old");
    EXPECT_EQ(Entries(dir.Path), std::vector<std::string>{"a.txt"});
}

// Folders, FIFOs, devices and missing folders are refused; nothing waits on a FIFO.
TEST(FileSave, Refusals) {
    TempDir dir;
    ASSERT_EQ(::mkfifo((dir.Path / "fifo").c_str(), 0600), 0);
    struct Case {
        fs::path path;
        std::string cause;
    };
    for (const Case& c :
         {Case{dir.Path, "it is a folder"},
          Case{dir.Path / "none" / "a.txt", "the folder does not exist"},
          Case{dir.Path / "fifo", NotRegularFileCause}, Case{"/dev/full", NotRegularFileCause},
          Case{"/dev/null", NotRegularFileCause}}) {
        try {
            SaveBytes(c.path, "x");
            ADD_FAILURE() << c.path;
        } catch (const EInOutError& e) {
            EXPECT_EQ(e.what(), "Cannot save " + Quoted(c.path) + ": " + c.cause);
        }
    }
    EXPECT_EQ(Entries(dir.Path), std::vector<std::string>{"fifo"});
}

} // namespace
