#include "textfile/file_io.h"

#include "store/para_list.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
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
            throw EInOutError(errno, FileName);
        }
        if (n == 0)
            throw EInOutError(ENOSPC, FileName);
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
                StartWriteBack(Len);
                return;
            }
        }
        std::memcpy(FBuffer.get() + FUsed, Data, Len);
        FUsed += Len;
    }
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
};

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

// A hidden file beside Path that no other file has: "<dir>/.<name>.<Tag>XXXXXX", opened.
int MakeTempBeside(const std::string& Path, const char* Tag, std::string& TempName) {
    std::string name = DirectoryOf(Path) + "/." + BaseOf(Path).substr(0, 200) + "." + Tag;
    name += "XXXXXX";
    std::vector<char> buf(name.begin(), name.end());
    buf.push_back('\0');
    const int fd = ::mkostemp(buf.data(), O_CLOEXEC);
    if (fd >= 0)
        TempName.assign(buf.data());
    return fd;
}

mode_t CurrentUmask() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

// The previous version of Target under a fresh temporary name, ready to be renamed to the backup
// name: a second link to the same file where the file system allows, else a copy. Empty when it
// cannot be made.
std::string PrepareBackup(const std::string& Target, const struct stat& St) {
    std::string temp;
    int fd = MakeTempBeside(Target, "bak", temp);
    if (fd < 0)
        return {};
    ::close(fd);
    ::unlink(temp.c_str());
    if (::link(Target.c_str(), temp.c_str()) == 0)
        return temp;

    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return {};
    bool ok = false;
    const int in = ::open(Target.c_str(), O_RDONLY | O_CLOEXEC);
    if (in >= 0) {
        std::vector<char> buf(1 << 16);
        ok = true;
        for (;;) {
            const ssize_t n = ::read(in, buf.data(), buf.size());
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                ok = n == 0;
                break;
            }
            try {
                WriteAll(fd, buf.data(), static_cast<std::size_t>(n), temp);
            } catch (const EInOutError&) {
                ok = false;
                break;
            }
        }
        ::close(in);
    }
    if (ok) {
        (void)::fchown(fd, St.st_uid, St.st_gid);
        ok = ::fchmod(fd, St.st_mode & 07777) == 0;
    }
    if (::close(fd) != 0)
        ok = false;
    if (!ok) {
        ::unlink(temp.c_str());
        return {};
    }
    return temp;
}

void SyncDirectory(const std::string& Dir) {
    const int fd = ::open(Dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        (void)::fsync(fd);
        ::close(fd);
    }
}

// Writes a device or other non-regular file in place: there is nothing to rename over.
void SaveInPlace(const std::string& Target, const std::function<void(TOutput&)>& Body) {
    const int fd = ::open(Target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0)
        throw EInOutError(errno, Target);
    try {
        TFdOutput out(fd, Target);
        Body(out);
        out.Flush();
    } catch (...) {
        ::close(fd);
        throw;
    }
    if (::close(fd) != 0)
        throw EInOutError(errno, Target);
}

} // namespace

// ---- Errors ----------------------------------------------------------------------------------

EInOutError::EInOutError(int ErrorCode, std::string FileName)
    : EVanException(MessageFor(ErrorCode)), FErrorCode(ErrorCode), FFileName(std::move(FileName)) {}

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

TInputFile::TInputFile(const std::string& FileName) : FFileName(FileName) {
    FFd = ::open(FileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (FFd < 0)
        throw EInOutError(errno, FileName);
    struct stat st {};
    if (::fstat(FFd, &st) != 0 || S_ISDIR(st.st_mode)) {
        const int error = S_ISDIR(st.st_mode) ? EISDIR : errno;
        ::close(FFd);
        FFd = -1;
        throw EInOutError(error, FileName);
    }
    (void)::posix_fadvise(FFd, 0, 0, POSIX_FADV_SEQUENTIAL);
}

TInputFile::~TInputFile() {
    if (FFd >= 0)
        ::close(FFd);
}

TLoadReport TInputFile::ReadAll(TLineSink& Sink, TReadOptions Options) {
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
    for (;;) {
        const ssize_t n = ::read(FFd, buffer.get(), size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw EInOutError(errno, FFileName);
        }
        if (n == 0)
            break;
        reader.FeedInPlace(buffer.get(), static_cast<std::size_t>(n));
    }
    return reader.Finish();
}

void TInputFile::Close() {
    if (FFd < 0)
        return;
    const int fd = FFd;
    FFd = -1;
    if (::close(fd) != 0)
        throw EInOutError(errno, FFileName);
}

TLoadReport LoadTextFile(const std::string& FileName, TParaList& List, bool TrimWhiteSpace) {
    TInputFile file(FileName);
    TParaListSink sink(List, TrimWhiteSpace);
    TLoadReport report = file.ReadAll(sink, TReadOptions{List.ParaLengthLimit, TrimWhiteSpace});
    file.Close();
    return report;
}

std::string BackupFileName(const std::string& FileName, const std::string& Ext) {
    const auto slash = FileName.rfind('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const auto dot = FileName.rfind('.');
    // A dot that starts the name (".profile") does not begin an extension.
    const bool hasExt = dot != std::string::npos && dot > nameStart;
    return (hasExt ? FileName.substr(0, dot) : FileName) + "." + Ext;
}

bool SameFile(const std::string& A, const std::string& B) {
    struct stat a {
    }, b{};
    return ::stat(A.c_str(), &a) == 0 && ::stat(B.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

void SaveFileAtomically(const std::string& FileName, const std::function<void(TOutput&)>& Body,
                        const TSaveOptions& Options) {
    // Through a symbolic link, replace the file it names and keep the link.
    std::string target = FileName;
    struct stat lst {};
    if (::lstat(FileName.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode)) {
        if (char* real = ::realpath(FileName.c_str(), nullptr)) {
            target = real;
            std::free(real);
        }
    }

    struct stat st {};
    bool exists = false;
    if (::stat(target.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            throw EInOutError(EISDIR, FileName);
        if (!S_ISREG(st.st_mode)) {
            SaveInPlace(target, Body);
            return;
        }
        // A file the user may not write stays unwritten, as writing it in place would: the new
        // file must not slip past its permissions by taking its place in the folder.
        if (::access(target.c_str(), W_OK) != 0)
            throw EInOutError(errno, FileName);
        exists = true;
    } else if (errno != ENOENT) {
        throw EInOutError(errno, FileName);
    }

    std::string temp;
    int fd = MakeTempBeside(target, "", temp);
    if (fd < 0)
        throw EInOutError(errno, FileName);
    std::string backupTemp;
    // Whatever fails from here on, the temporary files go and the target stays as it was.
    struct TCleanup {
        int& fd;
        std::string& temp;
        std::string& backupTemp;
        bool armed = true;
        ~TCleanup() {
            if (!armed)
                return;
            if (fd >= 0)
                ::close(fd);
            ::unlink(temp.c_str());
            if (!backupTemp.empty())
                ::unlink(backupTemp.c_str());
        }
    } cleanup{fd, temp, backupTemp};

    {
        TFdOutput out(fd, FileName);
        Body(out);
        out.Flush();
    }
    if (exists) {
        // Owner first: changing it may clear the set-id bits that the mode then restores.
        (void)::fchown(fd, st.st_uid, st.st_gid);
        (void)::fchmod(fd, st.st_mode & 07777);
    } else {
        (void)::fchmod(fd, 0666 & ~CurrentUmask());
    }
    if (::fsync(fd) != 0)
        throw EInOutError(errno, FileName);
    const int closing = fd;
    fd = -1;
    if (::close(closing) != 0)
        throw EInOutError(errno, FileName);

    std::string backup;
    if (Options.MakeBackup && exists) {
        backup = BackupFileName(target, Options.BackupExt);
        if (backup != target && !SameFile(backup, target))
            backupTemp = PrepareBackup(target, st);
    }

    if (::rename(temp.c_str(), target.c_str()) != 0)
        throw EInOutError(errno, FileName);
    cleanup.armed = false;
    if (!backupTemp.empty() && ::rename(backupTemp.c_str(), backup.c_str()) != 0)
        ::unlink(backupTemp.c_str());
    SyncDirectory(DirectoryOf(target));
}

void SaveTextFile(const std::string& FileName, const TParaList& List, TLineEnd Style,
                  const TSaveOptions& Options) {
    SaveFileAtomically(
        FileName, [&](TOutput& Out) { WriteText(List, Style, Out, Options.Utf8Bom); }, Options);
}

} // namespace vantel
