#include "textfile/file_io.h"

#include "store/para_list.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace vantel {
namespace {

// Writes all of Len bytes, through interruptions and short writes; raises on an error.
void WriteAll(int Fd, const char* Data, std::size_t Len, const std::string& FileName) {
    while (Len > 0) {
        const ssize_t n = ::write(Fd, Data, Len);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw EInOutError(errno, FileName, TFileOp::foSave);
        }
        if (n == 0)
            throw EInOutError(ENOSPC, FileName, TFileOp::foSave);
        Data += n;
        Len -= static_cast<std::size_t>(n);
    }
}

// A buffered writer on a file descriptor.
class TFdOutput : public TOutput {
public:
    TFdOutput(int Fd, const std::string& FileName) : FFd(Fd), FFileName(FileName) {
        // The buffer only saves system calls: without memory for it, write as it comes.
        for (std::size_t size : {std::size_t{1} << 20, std::size_t{8192}}) {
            FBuffer.reset(new (std::nothrow) char[size]);
            if (FBuffer) {
                FCap = size;
                break;
            }
        }
    }
    void Write(const char* Data, std::size_t Len) override {
        if (FUsed + Len > FCap) {
            Flush();
            if (Len >= FCap) {
                WriteAll(FFd, Data, Len, FFileName);
                FTotal += Len;
                StartWriteBack(Len);
                return;
            }
        }
        std::memcpy(FBuffer.get() + FUsed, Data, Len);
        FUsed += Len;
        FTotal += Len;
    }
    // Every byte given to Write, flushed or not.
    std::uint64_t Total() const { return FTotal; }
    void Flush() {
        if (FUsed > 0) {
            const std::size_t n = FUsed;
            FUsed = 0;
            WriteAll(FFd, FBuffer.get(), n, FFileName);
            StartWriteBack(n);
        }
    }

private:
    // The save ends with an fsync that waits for every byte to reach the disk. Asking the kernel
    // to start writing each few megabytes as soon as they are written lets the disk work while
    // the rest of the text is formatted, instead of after it (a 100 MB save about 15 % faster).
    // Only a hint: errors are ignored here, the fsync reports them.
    void StartWriteBack(std::size_t Len) {
        constexpr std::size_t Step = std::size_t{2} << 20;
        FUnstarted += Len;
        if (FUnstarted < Step)
            return;
        (void)::sync_file_range(FFd, FStarted, static_cast<off_t>(FUnstarted),
                                SYNC_FILE_RANGE_WRITE);
        FStarted += static_cast<off_t>(FUnstarted);
        FUnstarted = 0;
    }

    int FFd;
    const std::string& FFileName;
    std::unique_ptr<char[]> FBuffer;
    std::size_t FCap = 0;
    std::size_t FUsed = 0;
    off_t FStarted = 0;         // bytes from the start whose write-back was started
    std::size_t FUnstarted = 0; // bytes written after them
    std::uint64_t FTotal = 0;
};

// A file descriptor closed with the object.
class TFd {
public:
    TFd() = default;
    explicit TFd(int Fd) : FFd(Fd) {}
    ~TFd() { Reset(); }
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
    int Get() const { return FFd; }
    void Reset(int Fd = -1) {
        if (FFd >= 0)
            ::close(FFd);
        FFd = Fd;
    }
    // Closes it and answers the error of the close, or 0.
    int Close() {
        const int fd = std::exchange(FFd, -1);
        return fd >= 0 && ::close(fd) != 0 ? errno : 0;
    }

private:
    int FFd = -1;
};

TFileState StateOf(const struct stat& St) {
    TFileState s;
    s.Exists = true;
    s.Device = static_cast<std::uint64_t>(St.st_dev);
    s.Inode = static_cast<std::uint64_t>(St.st_ino);
    s.Size = static_cast<std::int64_t>(St.st_size);
    s.ModifiedSec = static_cast<std::int64_t>(St.st_mtim.tv_sec);
    s.ModifiedNsec = static_cast<std::int64_t>(St.st_mtim.tv_nsec);
    return s;
}

TFileState StateOfFd(int Fd, const std::string& FileName) {
    struct stat st {};
    if (::fstat(Fd, &st) != 0)
        throw EInOutError(errno, FileName, TFileOp::foSave);
    return StateOf(st);
}

std::string DirectoryOf(const std::string& Path) {
    const auto slash = Path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return Path.substr(0, slash);
}

std::string BaseOf(const std::string& Path) {
    const auto slash = Path.rfind('/');
    return slash == std::string::npos ? Path : Path.substr(slash + 1);
}

// The start of the temporary names of a file: long names are cut so that the whole name stays
// within the file systems' 255 bytes.
std::string TempStem(const std::string& BaseName) {
    return "." + BaseName.substr(0, 200) + ".vantel-";
}

// A new file "<Dir>/<Stem><Tag>-XXXXXX" that no other file has, opened for writing, mode 0600.
int MakeTemp(const std::string& Dir, const std::string& Stem, const char* Tag,
             std::string& TempName) {
    std::string name = Dir + "/" + Stem + Tag + "-XXXXXX";
    std::vector<char> buf(name.begin(), name.end());
    buf.push_back('\0');
    const int fd = ::mkostemp(buf.data(), O_CLOEXEC);
    if (fd >= 0)
        TempName.assign(buf.data());
    return fd;
}

int MakeTempBeside(const std::string& Path, const char* Tag, std::string& TempName) {
    return MakeTemp(DirectoryOf(Path), TempStem(BaseOf(Path)), Tag, TempName);
}

mode_t CurrentUmask() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

void SyncDirectory(const std::string& Dir) {
    const int fd = ::open(Dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        (void)::fsync(fd);
        ::close(fd);
    }
}

// Copies the whole of In (from its start) to Out (from its start) and flushes Out to the disk.
// Answers 0 or the error.
int CopyContents(int In, int Out) {
    std::vector<char> buf(std::size_t{1} << 16);
    off_t at = 0;
    for (;;) {
        const ssize_t n = ::pread(In, buf.data(), buf.size(), at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            break;
        std::size_t done = 0;
        while (done < static_cast<std::size_t>(n)) {
            const ssize_t w = ::pwrite(Out, buf.data() + done, static_cast<std::size_t>(n) - done,
                                       at + static_cast<off_t>(done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                return w < 0 ? errno : ENOSPC;
            done += static_cast<std::size_t>(w);
        }
        at += n;
    }
    if (::ftruncate(Out, at) != 0 || ::fsync(Out) != 0)
        return errno;
    return 0;
}

// The file a name stands for through symbolic links, also when the last link dangles: the
// file a save creates or replaces, while the links stay.
std::string ResolveTarget(const std::string& Name) {
    std::string path = Name;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat lst {};
        if (::lstat(path.c_str(), &lst) != 0 || !S_ISLNK(lst.st_mode))
            return path;
        std::vector<char> buf(PATH_MAX + 1);
        const ssize_t n = ::readlink(path.c_str(), buf.data(), buf.size());
        if (n <= 0 || static_cast<std::size_t>(n) >= buf.size())
            return path;
        const std::string link(buf.data(), static_cast<std::size_t>(n));
        path = link.front() == '/' ? link : DirectoryOf(path) + "/" + link;
    }
    throw EInOutError(ELOOP, Name, TFileOp::foSave);
}

// Extended attributes (ACLs among them) of the file From onto the open file To. Answers 0, or
// the error that kept one from being copied.
int CopyAttributes(const std::string& From, int To) {
    ssize_t len = ::listxattr(From.c_str(), nullptr, 0);
    if (len < 0)
        return errno == ENOTSUP ? 0 : errno;
    if (len == 0)
        return 0;
    std::vector<char> names(static_cast<std::size_t>(len));
    len = ::listxattr(From.c_str(), names.data(), names.size());
    if (len < 0)
        return errno;
    for (std::size_t at = 0; at < static_cast<std::size_t>(len);) {
        const char* name = names.data() + at;
        at += std::strlen(name) + 1;
        ssize_t vlen = ::getxattr(From.c_str(), name, nullptr, 0);
        if (vlen < 0)
            return errno;
        std::vector<char> value(static_cast<std::size_t>(vlen) + 1);
        vlen = ::getxattr(From.c_str(), name, value.data(), value.size());
        if (vlen < 0)
            return errno;
        if (::fsetxattr(To, name, value.data(), static_cast<std::size_t>(vlen), 0) != 0)
            return errno;
    }
    return 0;
}

// Temporary files of earlier saves of Target that were left by a crash or a kill. A save in
// progress holds a lock on its file, so that another program's save is not disturbed.
// True when the copy of the old text that an interrupted in-place save left holds nothing the
// file does not: its bytes are the start of the file (a kill while the copy was made, or before
// the overwrite changed anything, or an overwrite that only added to the end). No save in
// progress holds its lock.
bool OldCopyIsRedundant(const std::string& Copy, const std::string& Target) {
    const TFd copy(::open(Copy.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    const TFd file(::open(Target.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat cs {
    }, fs{};
    if (copy.Get() < 0 || file.Get() < 0 || ::fstat(copy.Get(), &cs) != 0 ||
        ::fstat(file.Get(), &fs) != 0 || !S_ISREG(cs.st_mode) || !S_ISREG(fs.st_mode) ||
        cs.st_size > fs.st_size || ::flock(copy.Get(), LOCK_EX | LOCK_NB) != 0)
        return false;
    std::vector<char> a(std::size_t{1} << 16), b(a.size());
    for (off_t at = 0; at < cs.st_size;) {
        const ssize_t n = ::pread(copy.Get(), a.data(), a.size(), at);
        if (n <= 0)
            return false;
        const ssize_t m = ::pread(file.Get(), b.data(), static_cast<std::size_t>(n), at);
        if (m != n || std::memcmp(a.data(), b.data(), static_cast<std::size_t>(n)) != 0)
            return false;
        at += n;
    }
    return true;
}

void RemoveStaleTemps(const std::string& Target) {
    const std::string dir = DirectoryOf(Target);
    const std::string base = BaseOf(Target);
    DIR* d = ::opendir(dir.c_str());
    if (d == nullptr)
        return;
    const int dirFd = ::dirfd(d);
    const std::string oldStem = TempStem(base) + "old-";
    while (const dirent* e = ::readdir(d)) {
        const std::string entry = e->d_name;
        if (entry.size() == oldStem.size() + 6 && entry.compare(0, oldStem.size(), oldStem) == 0) {
            if (OldCopyIsRedundant(dir + "/" + entry, Target))
                (void)::unlinkat(dirFd, e->d_name, 0);
            continue;
        }
        if (!IsStaleSaveTempName(e->d_name, base))
            continue;
        TFd fd(::openat(dirFd, e->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat st {};
        if (fd.Get() < 0 || ::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode) ||
            st.st_uid != ::geteuid())
            continue;
        if (::flock(fd.Get(), LOCK_EX | LOCK_NB) == 0)
            (void)::unlinkat(dirFd, e->d_name, 0);
    }
    ::closedir(d);
}

// The previous version of Target under a fresh temporary name, ready to be renamed to the backup
// name: a second link to the same file where the file system allows, else a copy. Empty when it
// cannot be made.
std::string PrepareBackup(const std::string& Target, const struct stat& St) {
    std::string temp;
    TFd fd(MakeTempBeside(Target, "bak", temp));
    if (fd.Get() < 0)
        return {};
    fd.Reset();
    ::unlink(temp.c_str());
    if (::link(Target.c_str(), temp.c_str()) == 0)
        return temp;

    fd.Reset(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (fd.Get() < 0)
        return {};
    const TFd in(::open(Target.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    bool ok = in.Get() >= 0 && CopyContents(in.Get(), fd.Get()) == 0;
    if (ok) {
        (void)::fchown(fd.Get(), St.st_uid, St.st_gid);
        ok = ::fchmod(fd.Get(), St.st_mode & 07777) == 0;
    }
    if (fd.Close() != 0)
        ok = false;
    if (!ok) {
        ::unlink(temp.c_str());
        return {};
    }
    return temp;
}

// Removes a temporary file on every way out unless told it is in its place.
struct TTempFile {
    std::string Name;
    TFd Fd;
    bool Keep = false;
    ~TTempFile() {
        Fd.Reset();
        if (!Keep && !Name.empty())
            ::unlink(Name.c_str());
    }
};

std::string Quoted(const std::string& Name) {
    return "\u201C" + Name + "\u201D";
}

// A complete copy of the old file, flushed to the disk, before it is overwritten: beside the
// file where its folder takes it, else in the spare folder. Answers the copy's name.
std::string CopyOldFile(const std::string& FileName, const std::string& Target, int TargetFd,
                        const TSaveOptions& Options) {
    std::vector<std::pair<std::string, std::string>> places = {
        {DirectoryOf(Target), TempStem(BaseOf(Target))}};
    const std::string spare = Options.SpareDir.empty() ? UserStateDir() : Options.SpareDir;
    if (!spare.empty())
        places.push_back({spare, BaseOf(Target).substr(0, 200) + ".vantel-"});
    int error = 0;
    for (const auto& [dir, stem] : places) {
        if (dir == spare) {
            // The state folder may not exist yet; its parents are made as needed.
            for (std::size_t at = 1; at <= dir.size(); ++at)
                if (at == dir.size() || dir[at] == '/')
                    (void)::mkdir(dir.substr(0, at).c_str(), 0700);
        }
        TTempFile temp;
        temp.Fd.Reset(MakeTemp(dir, stem, "old", temp.Name));
        if (temp.Fd.Get() < 0) {
            error = errno;
            continue;
        }
        error = CopyContents(TargetFd, temp.Fd.Get());
        if (error == 0)
            error = temp.Fd.Close();
        if (error == 0) {
            temp.Keep = true;
            SyncDirectory(dir);
            return temp.Name;
        }
    }
    throw EInOutError(EInOutError(error, FileName, TFileOp::foSave),
                      "No copy of the old file could be made to keep it safe while it is "
                      "overwritten; it was left as it was.");
}

// Overwrites the file where it is, after a copy of the old file has been put on the disk; on
// failure the old text is written back, and where that fails too the message says where it is.
TFileState SaveInPlace(const std::string& FileName, const std::string& Target,
                       const std::function<void(TOutput&)>& Body, const TSaveOptions& Options) {
    TFd fd(::open(Target.c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.Get() < 0)
        throw EInOutError(errno, FileName, TFileOp::foSave);
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0)
        throw EInOutError(errno, FileName, TFileOp::foSave);
    if (!S_ISREG(st.st_mode))
        throw EInOutError(NotRegularFileCause, FileName, TFileOp::foSave);

    const std::string old = CopyOldFile(FileName, Target, fd.Get(), Options);
    // Held while the file is overwritten: a save running meanwhile leaves the copy alone.
    const TFd oldLock(::open(old.c_str(), O_RDONLY | O_CLOEXEC));
    if (oldLock.Get() >= 0)
        (void)::flock(oldLock.Get(), LOCK_EX);
    TFileState state;
    try {
        TFdOutput out(fd.Get(), FileName);
        if (::lseek(fd.Get(), 0, SEEK_SET) != 0)
            throw EInOutError(errno, FileName, TFileOp::foSave);
        try {
            Body(out);
        } catch (const EInOutError&) {
            throw;
        } catch (const std::exception& e) {
            throw EInOutError(e.what(), FileName, TFileOp::foSave);
        }
        out.Flush();
        if (::ftruncate(fd.Get(), static_cast<off_t>(out.Total())) != 0 || ::fsync(fd.Get()) != 0)
            throw EInOutError(errno, FileName, TFileOp::foSave);
        state = StateOfFd(fd.Get(), FileName);
        if (const int error = fd.Close())
            throw EInOutError(error, FileName, TFileOp::foSave);
    } catch (const EInOutError& e) {
        // The file's own blocks were never given up, so the old text fits back in them.
        const TFd copy(::open(old.c_str(), O_RDONLY | O_CLOEXEC));
        const TFd file(fd.Get() >= 0 ? ::dup(fd.Get())
                                     : ::open(Target.c_str(), O_WRONLY | O_CLOEXEC));
        if (copy.Get() >= 0 && file.Get() >= 0 && CopyContents(copy.Get(), file.Get()) == 0) {
            ::unlink(old.c_str());
            throw;
        }
        throw EInOutError(e, "The old text is in " + Quoted(old) + ".");
    }
    // The copy becomes the backup when one is wanted (where it lies beside the file), else it
    // goes.
    bool kept = false;
    if (Options.MakeBackup) {
        const std::string backup = BackupFileName(Target, Options.BackupExt);
        if (backup != Target && !SameFile(backup, Target)) {
            (void)::chown(old.c_str(), st.st_uid, st.st_gid);
            (void)::chmod(old.c_str(), st.st_mode & 07777);
            kept = ::rename(old.c_str(), backup.c_str()) == 0;
        }
    }
    if (!kept)
        ::unlink(old.c_str());
    SyncDirectory(DirectoryOf(old));
    return state;
}

enum class TRenameOutcome : std::uint8_t { roSaved, roInPlace };

// The save through a temporary file renamed over the target. Answers roInPlace, having left
// everything as it was, where a rename cannot keep the file what it is.
TRenameOutcome SaveByRename(const std::string& FileName, const std::string& Target, bool Exists,
                            const struct stat& St, const std::function<void(TOutput&)>& Body,
                            const TSaveOptions& Options, TFileState& State) {
    TTempFile temp;
    temp.Fd.Reset(MakeTempBeside(Target, "save", temp.Name));
    if (temp.Fd.Get() < 0) {
        const int error = errno;
        // A folder we may not write, or a sticky one, with a file in it that we may write.
        if (Exists && (error == EACCES || error == EPERM))
            return TRenameOutcome::roInPlace;
        throw EInOutError(error, FileName, TFileOp::foSave);
    }
    // Held while the file is written: a later save knows it from a file a crash left.
    (void)::flock(temp.Fd.Get(), LOCK_EX);
    const int fd = temp.Fd.Get();
    if (Exists) {
        // Owner first: changing it may clear the set-id bits that the mode then restores.
        if ((St.st_uid != ::geteuid() || St.st_gid != ::getegid()) &&
            ::fchown(fd, St.st_uid, St.st_gid) != 0)
            return TRenameOutcome::roInPlace;
        if (CopyAttributes(Target, fd) != 0 || ::fchmod(fd, St.st_mode & 07777) != 0)
            return TRenameOutcome::roInPlace;
    } else {
        (void)::fchmod(fd, static_cast<mode_t>(Options.NewFileMode) & 07777 & ~CurrentUmask());
    }
    {
        TFdOutput out(fd, FileName);
        Body(out);
        out.Flush();
    }
    if (::fsync(fd) != 0)
        throw EInOutError(errno, FileName, TFileOp::foSave);
    State = StateOfFd(fd, FileName);
    if (const int error = temp.Fd.Close())
        throw EInOutError(error, FileName, TFileOp::foSave);

    std::string backup, backupTemp;
    if (Options.MakeBackup && Exists) {
        backup = BackupFileName(Target, Options.BackupExt);
        if (backup != Target && !SameFile(backup, Target))
            backupTemp = PrepareBackup(Target, St);
    }
    if (::rename(temp.Name.c_str(), Target.c_str()) != 0) {
        const int error = errno;
        if (!backupTemp.empty())
            ::unlink(backupTemp.c_str());
        // A file mounted in its place, or a sticky folder that keeps us from replacing it.
        if (Exists && (error == EBUSY || error == EPERM || error == EACCES))
            return TRenameOutcome::roInPlace;
        throw EInOutError(error, FileName, TFileOp::foSave);
    }
    temp.Keep = true;
    if (!backupTemp.empty() && ::rename(backupTemp.c_str(), backup.c_str()) != 0)
        ::unlink(backupTemp.c_str());
    SyncDirectory(DirectoryOf(Target));
    return TRenameOutcome::roSaved;
}

} // namespace

// ---- Errors ----------------------------------------------------------------------------------

namespace {

std::string OpText(TFileOp Op) {
    switch (Op) {
    case TFileOp::foOpen:
        return "Cannot open ";
    case TFileOp::foRead:
        return "Cannot read ";
    case TFileOp::foSave:
        break;
    }
    return "Cannot save ";
}

} // namespace

EInOutError::EInOutError(int ErrorCode, std::string FileName, TFileOp Op)
    : EVanException(OpText(Op) + Quoted(FileName) + ": " + CauseFor(ErrorCode, Op)),
      FErrorCode(ErrorCode), FFileName(std::move(FileName)), FOp(Op) {}

EInOutError::EInOutError(std::string Cause, std::string FileName, TFileOp Op)
    : EVanException(OpText(Op) + Quoted(FileName) + ": " + Cause), FErrorCode(0),
      FFileName(std::move(FileName)), FOp(Op) {}

EInOutError::EInOutError(const EInOutError& Error, const std::string& Addition)
    : EVanException(std::string(Error.what()) + ". " + Addition), FErrorCode(Error.FErrorCode),
      FFileName(Error.FFileName), FOp(Error.FOp) {}

std::string EInOutError::MessageFor(int ErrorCode) {
    switch (ErrorCode) {
    case ENOENT:
    case ENOTDIR:
        return "File not found";
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
    case ETXTBSY:
        return "File access denied";
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return "Disk full";
    case ENOMEM:
        return "Out of memory";
    default:
        return "I/O error " + std::to_string(ErrorCode);
    }
}

std::string EInOutError::CauseFor(int ErrorCode, TFileOp Op) {
    switch (ErrorCode) {
    case ENOENT:
        return Op == TFileOp::foSave ? "the folder does not exist" : "the file does not exist";
    case ENOTDIR:
        return "a part of the path is not a folder";
    case EACCES:
    case EPERM:
        return "permission denied";
    case EISDIR:
        return "it is a folder";
    case EROFS:
        return "the file system is read-only";
    case ETXTBSY:
        return "the file is in use by a running program";
    case ENOSPC:
    case EDQUOT:
        return "the disk is full";
    case EFBIG:
        return "the file is too large for the file system";
    case ENOMEM:
        return "there is not enough memory";
    case ENAMETOOLONG:
        return "the name is too long";
    case ELOOP:
        return "there are too many symbolic links in the path";
    case EIO:
        return "the device reported an input/output error";
    case EBUSY:
        return "the file is busy";
    default:
        break;
    }
    std::string text = std::strerror(ErrorCode);
    if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z')
        text[0] = static_cast<char>(text[0] - 'A' + 'a');
    return text + " (error " + std::to_string(ErrorCode) + ")";
}

// ---- The state of a file ---------------------------------------------------------------------

TFileState FileStateOf(const std::string& FileName) {
    struct stat st {};
    if (::stat(FileName.c_str(), &st) != 0)
        return {};
    return StateOf(st);
}

// ---- Reading ---------------------------------------------------------------------------------

TInputFile::TInputFile(const std::string& FileName) : FFileName(FileName) {
    // Without waiting: opening a FIFO that has no writer would block for ever.
    FFd = ::open(FileName.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (FFd < 0)
        throw EInOutError(errno, FileName, TFileOp::foOpen);
    struct stat st {};
    const int got = ::fstat(FFd, &st);
    const int error = got != 0 ? errno : 0;
    if (got != 0 || !S_ISREG(st.st_mode)) {
        ::close(FFd);
        FFd = -1;
        if (got != 0)
            throw EInOutError(error, FileName, TFileOp::foOpen);
        if (S_ISDIR(st.st_mode))
            throw EInOutError(EISDIR, FileName, TFileOp::foOpen);
        throw EInOutError(NotRegularFileCause, FileName, TFileOp::foOpen);
    }
    FState = StateOf(st);
    (void)::posix_fadvise(FFd, 0, 0, POSIX_FADV_SEQUENTIAL);
}

TInputFile::~TInputFile() {
    if (FFd >= 0)
        ::close(FFd);
}

TLoadReport TInputFile::ReadAll(TLineSink& Sink, TReadOptions Options) {
    return ReadAll(Sink, Options, {});
}

TLoadReport TInputFile::ReadAll(TLineSink& Sink, TReadOptions Options,
                                const std::function<bool(std::int64_t)>& Continue) {
    // The buffer is kept small enough to stay in the processor's cache while the text store is
    // filled: a larger one saves a few system calls but makes the kernel's copy into it and the
    // scan after it go to main memory (64 KB read a 100 MB file 4 to 6 times faster than 1 MB).
    // Without the memory a smaller one does the same work.
    std::size_t size = std::size_t{1} << 16;
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[size]);
    if (!buffer) {
        size = 4096;
        buffer = std::make_unique<char[]>(size);
    }
    TTextReader reader(Sink, Options);
    std::int64_t read = 0;
    for (;;) {
        const ssize_t n = ::read(FFd, buffer.get(), size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw EInOutError(errno, FFileName, TFileOp::foRead);
        }
        if (n == 0)
            break;
        reader.FeedInPlace(buffer.get(), static_cast<std::size_t>(n));
        read += n;
        if (Continue && !Continue(read))
            break;
    }
    return reader.Finish();
}

void TInputFile::Close() {
    if (FFd < 0)
        return;
    const int fd = FFd;
    FFd = -1;
    if (::close(fd) != 0)
        throw EInOutError(errno, FFileName, TFileOp::foRead);
}

TLoadReport LoadTextFile(const std::string& FileName, TParaList& List, bool TrimWhiteSpace) {
    TInputFile file(FileName);
    TParaListSink sink(List, TrimWhiteSpace);
    TLoadReport report = file.ReadAll(sink, TReadOptions{List.ParaLengthLimit, TrimWhiteSpace});
    file.Close();
    return report;
}

std::string BackupFileName(const std::string& FileName, const std::string& Ext) {
    return FileName + "." + Ext;
}

bool SameFile(const std::string& A, const std::string& B) {
    struct stat a {
    }, b{};
    return ::stat(A.c_str(), &a) == 0 && ::stat(B.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

bool ReadOnlyButWritable(const std::string& FileName) {
    struct stat st {};
    return ::stat(FileName.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 0222) == 0 &&
           ::access(FileName.c_str(), W_OK) == 0;
}

std::string UserStateDir() {
    const char* xdg = std::getenv("XDG_STATE_HOME");
    // A relative XDG_STATE_HOME is invalid by the base-directory rules and is ignored.
    if (xdg != nullptr && *xdg == '/')
        return std::string(xdg) + "/vantel";
    const char* home = std::getenv("HOME");
    if (home != nullptr && *home != '\0')
        return std::string(home) + "/.local/state/vantel";
    return {};
}

bool IsStaleSaveTempName(const std::string& Entry, const std::string& BaseName) {
    const std::string stem = TempStem(BaseName);
    if (Entry.compare(0, stem.size(), stem) != 0)
        return false;
    const std::string rest = Entry.substr(stem.size());
    std::size_t tag = 0;
    if (rest.compare(0, 5, "save-") == 0)
        tag = 5;
    else if (rest.compare(0, 4, "bak-") == 0)
        tag = 4;
    else
        return false;
    if (rest.size() != tag + 6)
        return false;
    for (std::size_t i = tag; i < rest.size(); ++i) {
        const char c = rest[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')))
            return false;
    }
    return true;
}

std::vector<std::string> InterruptedSaveCopies(const std::string& FileName,
                                               const std::string& SpareDir) {
    const std::string target = ResolveTarget(FileName);
    const std::string base = BaseOf(target);
    const std::string spare = SpareDir.empty() ? UserStateDir() : SpareDir;
    std::vector<std::pair<std::int64_t, std::string>> found;
    for (const auto& [dir, stem] : {std::pair{DirectoryOf(target), TempStem(base) + "old-"},
                                    std::pair{spare, base.substr(0, 200) + ".vantel-old-"}}) {
        if (dir.empty())
            continue;
        DIR* d = ::opendir(dir.c_str());
        if (d == nullptr)
            continue;
        while (const dirent* e = ::readdir(d)) {
            const std::string entry = e->d_name;
            struct stat st {};
            const std::string path = dir + "/" + entry;
            if (entry.size() == stem.size() + 6 && entry.compare(0, stem.size(), stem) == 0 &&
                ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
                !OldCopyIsRedundant(path, target))
                found.push_back({static_cast<std::int64_t>(st.st_mtim.tv_sec), path});
        }
        ::closedir(d);
    }
    std::sort(found.begin(), found.end());
    std::vector<std::string> names;
    for (const auto& f : found)
        names.push_back(f.second);
    return names;
}

TFileState SaveFileAtomically(const std::string& FileName,
                              const std::function<void(TOutput&)>& Body,
                              const TSaveOptions& Options) {
    const std::string target = ResolveTarget(FileName);
    RemoveStaleTemps(target);

    struct stat st {};
    bool exists = false;
    if (::stat(target.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            throw EInOutError(EISDIR, FileName, TFileOp::foSave);
        if (!S_ISREG(st.st_mode))
            throw EInOutError(NotRegularFileCause, FileName, TFileOp::foSave);
        // A file the user may not write stays unwritten, as writing it in place would: the new
        // file must not slip past its permissions by taking its place in the folder.
        if (::access(target.c_str(), W_OK) != 0)
            throw EInOutError(errno, FileName, TFileOp::foSave);
        exists = true;
    } else if (errno != ENOENT) {
        throw EInOutError(errno, FileName, TFileOp::foSave);
    }

    // A second link would keep the old text under a rename.
    if (!exists || st.st_nlink <= 1) {
        TFileState state;
        if (SaveByRename(FileName, target, exists, st, Body, Options, state) ==
            TRenameOutcome::roSaved)
            return state;
    }
    return SaveInPlace(FileName, target, Body, Options);
}

TFileState SaveTextFile(const std::string& FileName, const TParaList& List, TLineEnd Style,
                        const TSaveOptions& Options) {
    return SaveFileAtomically(
        FileName,
        [&](TOutput& Out) { WriteText(List, Style, Out, Options.Utf8Bom, Options.FinalLineEnd); },
        Options);
}

} // namespace vantel
