#pragma once

// The file operations behind loading and saving a document: reading a file through the text
// reader, saving it so that a save that fails part way leaves the old text whole, backups, the
// state of a file on the disk (to notice changes made by other programs), and the errors a user
// is shown.
//
// File names are bytes, passed on to the system as they are.
//
// No Qt here: this file needs only the text format, the text store and POSIX.

#include "store/van_exception.h"
#include "textfile/text_format.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vantel {

// What was being done with the file when it failed: the start of the message.
enum class TFileOp : std::uint8_t { foOpen, foRead, foSave };

// A failed file operation. The message names the file and the cause, such as
// "Cannot save “/home/u/notes/x.txt”: the folder does not exist".
class EInOutError : public EVanException {
public:
    EInOutError(int ErrorCode, std::string FileName, TFileOp Op);
    // A cause that has no system error number ("it is not a regular file"); ErrorCode is 0.
    EInOutError(std::string Cause, std::string FileName, TFileOp Op);
    // The same error with a sentence added, such as where the old text was kept.
    EInOutError(const EInOutError& Error, const std::string& Addition);

    int ErrorCode() const { return FErrorCode; }
    const std::string& FileName() const { return FFileName; }
    TFileOp Op() const { return FOp; }

    // The short message for a system error: "File not found", "File access denied", "Disk full",
    // "Out of memory" or "I/O error N".
    static std::string MessageFor(int ErrorCode);
    // The cause for the long message: "the file does not exist", "permission denied", ...
    static std::string CauseFor(int ErrorCode, TFileOp Op);

private:
    int FErrorCode;
    std::string FFileName;
    TFileOp FOp;
};

// The cause given for a FIFO, a device or a socket, which are neither loaded nor saved.
inline constexpr const char* NotRegularFileCause = "it is not a regular file";

// What a file on the disk is and how it stands: enough to notice that another program changed,
// replaced or deleted it since it was read or written.
struct TFileState {
    bool Exists = false;
    std::uint64_t Device = 0;
    std::uint64_t Inode = 0;
    std::int64_t Size = 0;
    std::int64_t ModifiedSec = 0;
    std::int64_t ModifiedNsec = 0;

    friend bool operator==(const TFileState&, const TFileState&) = default;
};

// The state of the file FileName names (through symbolic links); Exists is false when there is
// none or it cannot be examined.
TFileState FileStateOf(const std::string& FileName);

// A regular file opened for reading; closed with the object. Anything else (a folder, a FIFO, a
// device) is refused without waiting on it.
class TInputFile {
public:
    // Raises EInOutError when it cannot be opened or is not a regular file.
    explicit TInputFile(const std::string& FileName);
    ~TInputFile();
    TInputFile(const TInputFile&) = delete;
    TInputFile& operator=(const TInputFile&) = delete;

    // The file as it was opened.
    const TFileState& State() const { return FState; }
    // The whole file through the reader; raises EInOutError on a read error.
    TLoadReport ReadAll(TLineSink& Sink, TReadOptions Options);
    // The same, asking Continue(bytes read so far) after every piece: when it answers false the
    // reading stops there, and the report is that of the bytes read.
    TLoadReport ReadAll(TLineSink& Sink, TReadOptions Options,
                        const std::function<bool(std::int64_t)>& Continue);
    // Raises EInOutError when closing reports an error.
    void Close();

private:
    std::string FFileName;
    int FFd = -1;
    TFileState FState;
};

// Reads a file into a store holding one empty paragraph (a fresh one, as the editor has).
TLoadReport LoadTextFile(const std::string& FileName, TParaList& List, bool TrimWhiteSpace);

struct TSaveOptions {
    bool MakeBackup = false;
    std::string BackupExt = "BAK";
    bool Utf8Bom = false;     // the text begins with the UTF-8 byte-order mark
    bool FinalLineEnd = true; // false: the last line is written without a line end
    // The permissions of a file the save creates (less the umask); a file that exists keeps its
    // own.
    std::uint32_t NewFileMode = 0666;
    // Where an in-place save keeps its copy of the old file when the file's own folder cannot
    // take it; empty: UserStateDir().
    std::string SpareDir;
};

// Saves a regular file so that a failure at any point leaves the old text whole.
//
// Usually through a hidden temporary file in the same folder, flushed to the disk and renamed
// over the target; it takes the permissions, owner, group and extended attributes (ACLs
// included) of the file it replaces. Where a rename cannot keep the file what it is (more than
// one link, an owner or group or attributes that cannot be given to a new file, a folder that
// cannot be written, a file mounted in its place) the file is written in place instead: first a
// complete copy of the old file is put on the disk (the backup when MakeBackup is set, else a
// temporary copy beside the file or in SpareDir), then the file is overwritten and flushed, and
// only then is the temporary copy removed. A failure says where the old text is when it is no
// longer in the file.
//
// With MakeBackup the previous file is kept as BackupFileName (an older backup replaced); a
// backup that cannot be made does not stop a rename save. A symbolic link is followed, also a
// dangling one (its target is created); the link stays. A FIFO, a device or a folder is
// refused. Stale temporary files of earlier saves of the same file are removed. Raises
// EInOutError; answers the state of the saved file.
TFileState SaveFileAtomically(const std::string& FileName,
                              const std::function<void(TOutput&)>& Body,
                              const TSaveOptions& Options);
TFileState SaveTextFile(const std::string& FileName, const TParaList& List, TLineEnd Style,
                        const TSaveOptions& Options);

// The backup name: the whole name followed by "." and Ext, so that "same.c" and "same.txt" keep
// backups of their own: "/doc/a.txt" -> "/doc/a.txt.BAK", "README" -> "README.BAK".
std::string BackupFileName(const std::string& FileName, const std::string& Ext);
// True when both names exist and are one file (same device and inode).
bool SameFile(const std::string& A, const std::string& B);
// True for an existing file that grants no one write permission although this process may
// write it anyway (it runs as root): a save should ask first.
bool ReadOnlyButWritable(const std::string& FileName);

// The program's own state folder: $XDG_STATE_HOME/vantel, else ~/.local/state/vantel.
std::string UserStateDir();

// The hidden temporary names a save uses beside a file, recognisably the program's own:
// ".NAME.vantel-save-XXXXXX" (the new text being written), ".NAME.vantel-bak-XXXXXX" (the old
// version becoming the backup) and ".NAME.vantel-old-XXXXXX" (the old text while a file is
// overwritten in place; removed as stale only when its bytes are all at the start of the file,
// else it may be the only copy left of the old text).
bool IsStaleSaveTempName(const std::string& Entry, const std::string& BaseName);

// The copies of the old text that in-place saves of FileName left when they were interrupted
// (".NAME.vantel-old-XXXXXX" beside the file, or in SpareDir, default UserStateDir()), oldest
// first: the only record of the text before a save that did not finish. A copy whose bytes are
// all at the start of the file holds nothing more and is not listed; a save removes such copies
// beside the file.
std::vector<std::string> InterruptedSaveCopies(const std::string& FileName,
                                               const std::string& SpareDir = {});

} // namespace vantel
