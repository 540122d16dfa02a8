#include "textfile/file_io.h"
#include "unprivileged.h"

#include "store/para_list.h"
#include "store/para_node.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace vantel;
namespace fs = std::filesystem;

namespace {

// ---- Helpers ---------------------------------------------------------------------------------

std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteFile(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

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

// ---- Names -----------------------------------------------------------------------------------

TEST(FileNames, BackupName) {
    struct Case {
        std::string name, ext, backup;
    };
    for (const Case& c : {
             Case{"/doc/a.txt", "BAK", "/doc/a.BAK"},
             Case{"/doc.v2/README", "BAK", "/doc.v2/README.BAK"},
             Case{"a.tar.gz", "BAK", "a.tar.BAK"},
             Case{"X.BAK", "BAK", "X.BAK"},
             Case{"x.bak", "BAK", "x.BAK"}, // another file on a case-sensitive file system
             Case{"/home/u/.profile", "BAK", "/home/u/.profile.BAK"},
             Case{"notes", "OLD", "notes.OLD"},
             Case{"./b.c", "~", "./b.~"},
         })
        EXPECT_EQ(BackupFileName(c.name, c.ext), c.backup) << c.name;
}

TEST(FileErrors, MessagesFromTheSystemError) {
    struct Case {
        int error;
        const char* message;
    };
    for (const Case& c :
         {Case{ENOENT, "File not found"}, Case{ENOTDIR, "File not found"},
          Case{EACCES, "File access denied"}, Case{EISDIR, "File access denied"},
          Case{EROFS, "File access denied"}, Case{ENOSPC, "Disk full"}, Case{EDQUOT, "Disk full"},
          Case{ENOMEM, "Out of memory"}, Case{EIO, "I/O error 5"}}) {
        const EInOutError e(c.error, "f");
        EXPECT_STREQ(e.what(), c.message);
        EXPECT_EQ(e.ErrorCode(), c.error);
    }
}

// ---- Loading errors --------------------------------------------------------------------------

TEST(FileLoad, MissingFolderAndUnreadable) {
    TempDir dir;
    struct Case {
        fs::path path;
        const char* message;
    };
    WriteFile(dir.Path / "locked", "secret\n");
    fs::permissions(dir.Path / "locked", fs::perms::none);
    std::vector<Case> cases = {{dir.Path / "missing.txt", "File not found"},
                               {dir.Path / "no" / "such.txt", "File not found"},
                               {dir.Path, "File access denied"}};
    if (::geteuid() != 0) // root reads whatever the permission bits say
        cases.push_back({dir.Path / "locked", "File access denied"});
    for (const Case& c : cases) {
        TParaList list(nullptr, 8192, false);
        try {
            LoadTextFile(c.path.string(), list, false);
            ADD_FAILURE() << c.path << " loaded";
        } catch (const EInOutError& e) {
            EXPECT_STREQ(e.what(), c.message) << c.path;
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
    const TSaveOptions backup{true, "BAK"};
    const fs::path a = dir.Path / "a.txt", bak = dir.Path / "a.BAK";
    SaveBytes(a, "v1\n", backup); // no old file: no backup
    EXPECT_EQ(Entries(dir.Path), std::vector<std::string>{"a.txt"});
    SaveBytes(a, "v2\n", backup);
    EXPECT_EQ(ReadFile(bak), "v1\n");
    SaveBytes(a, "v3\n", backup); // an older backup is replaced
    EXPECT_EQ(ReadFile(bak), "v2\n");
    EXPECT_EQ(ReadFile(a), "v3\n");
    SaveBytes(a, "v4\n", {false, "BAK"});
    EXPECT_EQ(ReadFile(bak), "v2\n");
    EXPECT_EQ((Entries(dir.Path)), (std::vector<std::string>{"a.BAK", "a.txt"}));

    // X.BAK is its own backup name: no backup.
    const fs::path x = dir.Path / "X.BAK";
    WriteFile(x, "old");
    SaveBytes(x, "new", backup);
    EXPECT_EQ(ReadFile(x), "new");
    EXPECT_EQ((Entries(dir.Path)), (std::vector<std::string>{"X.BAK", "a.BAK", "a.txt"}));

    // A dot in the folder's name is not an extension.
    fs::create_directory(dir.Path / "doc.v2");
    const fs::path readme = dir.Path / "doc.v2" / "README";
    WriteFile(readme, "r1");
    SaveBytes(readme, "r2", backup);
    EXPECT_EQ(ReadFile(dir.Path / "doc.v2" / "README.BAK"), "r1");

    // The backup name is another name of the same file: no backup, the file saved.
    const fs::path b = dir.Path / "b.txt";
    WriteFile(b, "b1");
    fs::create_hard_link(b, dir.Path / "b.BAK");
    SaveBytes(b, "b2", backup);
    EXPECT_EQ(ReadFile(b), "b2");
    EXPECT_EQ(ReadFile(dir.Path / "b.BAK"), "b1");

    // A backup that cannot be made does not stop the save.
    const fs::path c = dir.Path / "c.txt";
    WriteFile(c, "c1");
    fs::create_directory(dir.Path / "c.BAK");
    WriteFile(dir.Path / "c.BAK" / "keep", "k");
    SaveBytes(c, "c2", backup);
    EXPECT_EQ(ReadFile(c), "c2");
    EXPECT_EQ(Entries(dir.Path / "c.BAK"), std::vector<std::string>{"keep"});
    for (const auto& name : Entries(dir.Path))
        EXPECT_NE(name[0], '.') << "left behind: " << name;
}

TEST(FileSave, ThroughASymbolicLink) {
    TempDir dir;
    WriteFile(dir.Path / "real.txt", "old");
    fs::create_symlink("real.txt", dir.Path / "link.txt");
    SaveBytes(dir.Path / "link.txt", "new", {true, "BAK"});
    EXPECT_TRUE(fs::is_symlink(dir.Path / "link.txt"));
    EXPECT_EQ(ReadFile(dir.Path / "real.txt"), "new");
    EXPECT_EQ(ReadFile(dir.Path / "real.BAK"), "old");
}

// What a failed save must leave: the old file and its backup byte for byte, no temporary file,
// and an exception with the message.
void ExpectFailedSave(const fs::path& dir, const fs::path& file, const std::string& body,
                      const char* message) {
    const std::string old = ReadFile(file);
    const fs::path bak = fs::path(BackupFileName(file.string(), "BAK"));
    const std::string oldBackup = ReadFile(bak);
    const auto entries = Entries(dir);
    try {
        SaveBytes(file, body, {true, "BAK"});
        ADD_FAILURE() << "saved";
    } catch (const EInOutError& e) {
        EXPECT_STREQ(e.what(), message);
    }
    EXPECT_EQ(ReadFile(file), old);
    EXPECT_EQ(ReadFile(bak), oldBackup);
    EXPECT_EQ(Entries(dir), entries);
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

TEST(FileSave, FolderThatCannotBeWritten) {
    TempDir dir;
    const fs::path f = dir.Path / "a.txt";
    WriteFile(f, "precious\r\n");
    WriteFile(dir.Path / "a.BAK", "older\r\n");
    bool immutable = false;
    if (::geteuid() == 0) {
        immutable = SetImmutable(dir.Path, true);
        if (!immutable)
            GTEST_SKIP() << "no way to make a folder unwritable for root here";
    } else {
        fs::permissions(dir.Path, fs::perms::owner_read | fs::perms::owner_exec);
    }
    ExpectFailedSave(dir.Path, f, "new text\n",
                     immutable ? "File access denied" : "File access denied");
    if (immutable)
        SetImmutable(dir.Path, false);
    else
        fs::permissions(dir.Path, fs::perms::owner_all);
}

TEST(FileSave, FullFileSystem) {
    // A device that is always full, written in place: there is nothing to rename over.
    try {
        SaveBytes("/dev/full", "x");
        ADD_FAILURE() << "saved to /dev/full";
    } catch (const EInOutError& e) {
        EXPECT_STREQ(e.what(), "Disk full");
    }

    // A small file system of its own, filled up.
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
    WriteFile(mnt / "a.BAK", "older\n");
    ExpectFailedSave(mnt, f, std::string(512 * 1024, 'z'), "Disk full");
}

TEST(FileSave, ReadOnlyFileIsNotReplaced) {
    if (vantel::testing::RerunWithoutRoot())
        return; // root may write any file
    TempDir dir;
    const fs::path f = dir.Path / "ro.txt";
    WriteFile(f, "keep");
    fs::permissions(f, fs::perms::owner_read);
    ExpectFailedSave(dir.Path, f, "new", "File access denied");
}

TEST(FileSave, BodyThatRaisesLeavesTheOldFile) {
    TempDir dir;
    const fs::path f = dir.Path / "a.txt";
    WriteFile(f, "old");
    EXPECT_THROW(SaveFileAtomically(f.string(),
                                    [](TOutput& out) {
                                        out.Write("partial", 7);
                                        throw EOutOfMemory();
                                    },
                                    {true, "BAK"}),
                 EOutOfMemory);
    EXPECT_EQ(ReadFile(f), "old");
    EXPECT_EQ(Entries(dir.Path), std::vector<std::string>{"a.txt"});
}

TEST(FileSave, Refusals) {
    TempDir dir;
    struct Case {
        fs::path path;
        const char* message;
    };
    for (const Case& c : {Case{dir.Path, "File access denied"},
                          Case{dir.Path / "none" / "a.txt", "File not found"}}) {
        try {
            SaveBytes(c.path, "x");
            ADD_FAILURE() << c.path;
        } catch (const EInOutError& e) {
            EXPECT_STREQ(e.what(), c.message) << c.path;
        }
    }
    EXPECT_TRUE(Entries(dir.Path).empty());
}

} // namespace
