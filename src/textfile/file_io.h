#pragma once

// The file operations behind loading and saving a document: reading a file through the text
// reader, saving through a temporary file that is flushed to the disk and then renamed over the
// target (so that a save that fails part way leaves the old file as it was), backups, and the
// errors a user is shown.
//
// No Qt here: this file needs only the text format, the text store and POSIX.

#include "store/van_exception.h"
#include "textfile/text_format.h"

#include <functional>
#include <string>

namespace vantel {

// A failed file operation, with a message built from the system's error number.
class EInOutError : public EVanException {
public:
    EInOutError(int ErrorCode, std::string FileName);
    int ErrorCode() const { return FErrorCode; }
    const std::string& FileName() const { return FFileName; }
    // "File not found", "File access denied", "Disk full", "Out of memory" or "I/O error N".
    static std::string MessageFor(int ErrorCode);

private:
    int FErrorCode;
    std::string FFileName;
};

// A file opened for reading; closed with the object.
class TInputFile {
public:
    // Raises EInOutError when it cannot be opened or is a folder.
    explicit TInputFile(const std::string& FileName);
    ~TInputFile();
    TInputFile(const TInputFile&) = delete;
    TInputFile& operator=(const TInputFile&) = delete;

    // The whole file through the reader; raises EInOutError on a read error.
    TLoadReport ReadAll(TLineSink& Sink, TReadOptions Options);
    // Raises EInOutError when closing reports an error.
    void Close();

private:
    std::string FFileName;
    int FFd = -1;
};

// Reads a file into a store holding one empty paragraph (a fresh one, as the editor has).
TLoadReport LoadTextFile(const std::string& FileName, TParaList& List, bool TrimWhiteSpace);

struct TSaveOptions {
    bool MakeBackup = false;
    std::string BackupExt = "BAK";
    bool Utf8Bom = false; // the text begins with the UTF-8 byte-order mark
};

// Writes a file through a temporary file in the same folder, renamed over the target once all is
// on the disk. With MakeBackup the previous file becomes the backup (an older backup replaced);
// a backup that cannot be made does not stop the save. The new file gets the permissions (and,
// where allowed, the owner) of the file it replaces. On failure the target and its backup are left
// as they were, the temporary file is removed, and EInOutError is raised. A target that exists
// and is not a regular file (a device) is written in place. A symbolic link is followed: the file
// it names is replaced and the link stays.
void SaveFileAtomically(const std::string& FileName, const std::function<void(TOutput&)>& Body,
                        const TSaveOptions& Options);
void SaveTextFile(const std::string& FileName, const TParaList& List, TLineEnd Style,
                  const TSaveOptions& Options);

// The backup name: the name up to its last dot when that dot lies in the last path component,
// else the whole name, followed by "." and Ext. "/doc/a.txt" -> "/doc/a.BAK",
// "/doc.v2/README" -> "/doc.v2/README.BAK".
std::string BackupFileName(const std::string& FileName, const std::string& Ext);
// True when both names exist and are one file (same device and inode).
bool SameFile(const std::string& A, const std::string& B);

} // namespace vantel
