#pragma once

// The editor bound to a file on disk: it knows the file's name, reads the file into its text store
// line by line, writes the store back as lines (through a temporary file renamed over the old
// one), and can keep the previous version as a backup copy. The format is in
// textfile/text_format.h, the file operations in textfile/file_io.h.

#include "editor/custom_editor.h"
#include "textfile/file_io.h"

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>

namespace vantel {

class TBackgroundLoad;
class TVanCustomTextFileEditor;

// Raised by Attach when the other editor is not bound to a file.
class EInvalidCast : public EVanException {
public:
    EInvalidCast() : EVanException("Invalid class typecast") {}
};

// How the file on the disk stands against what the editor last read or wrote there.
enum class TDiskChange : std::uint8_t {
    dcNone,    // as it was, or nothing known yet (a new document)
    dcChanged, // changed or replaced by another program
    dcDeleted, // gone
};

class TVanCustomTextFileEditor : public TVanCustomEditor {
public:
    static constexpr std::size_t MaxBackupExtLength = 3;

    TVanCustomTextFileEditor();
    // A load still running is stopped.
    ~TVanCustomTextFileEditor() override;

    // The extension of the backup copy, without its dot; longer values are cut to 3 characters.
    const std::string& BackupExt() const { return FBackupExt; }
    void SetBackupExt(const std::string& Value);
    // When set, saving keeps the previous file under the backup name.
    bool MakeBackup = false;

    // The file's name as the caller gave it (path included), without a trailing dot. Setting
    // another name (compared exactly: file names are case-sensitive here) closes the editor's
    // binding (IsOpen becomes False) and leaves the text alone.
    const std::string& FileName() const { return FFileName; }
    void SetFileName(const std::string& Value);

    // True while the text was loaded from FileName. Setting True loads the file; setting False
    // empties the editor. Nothing happens while FileName is empty.
    bool IsOpen() const { return FIsOpen; }
    void SetIsOpen(bool Value);

    // The line end the text is saved with: that of the file it was loaded from, LF for a new one.
    TLineEnd LineEnd() const { return FLineEnd; }
    void SetLineEnd(TLineEnd Value) { FLineEnd = Value; }

    // False for a file whose last line had no line end: it is saved back without one.
    bool FinalLineEnd() const { return FFinalLineEnd; }
    void SetFinalLineEnd(bool Value) { FFinalLineEnd = Value; }

    // True while the text lacks part of the file it was loaded from (a limit refused lines, or
    // lines were cut at a NUL): saving it over that file would lose the rest. A save makes the
    // text and the file one again.
    bool Incomplete() const { return FIncomplete; }
    // For a text restored from elsewhere (a recovery copy) that lacks part of its file.
    void SetIncomplete(bool Value) { FIncomplete = Value; }

    // The file's state on the disk as the last load or save left it.
    const TFileState& DiskState() const { return FDiskState; }
    // Compares the file on the disk with that state.
    TDiskChange CheckDisk() const;
    // Takes the file as it now is as the known state: the user has been told of a change and
    // keeps the text (a save then overwrites the file without asking again).
    void AcknowledgeDisk();
    // Takes State as what the file was when the text was read or written (a recovered text).
    void RememberDiskState(const TFileState& State);

    // The text is saved with a UTF-8 byte-order mark first: the file it came from had one.
    bool Utf8Bom() const { return FUtf8Bom; }
    void SetUtf8Bom(bool Value) { FUtf8Bom = Value; }

    // What the last successful load did to the file's bytes (the shell tells the user of a
    // report that is not silent).
    const TLoadReport& LoadReport() const { return FLoadReport; }

    // Reads the file Name into the editor; nothing for an empty name. Raises EInOutError (or
    // EOutOfMemory); the editor is then not open and holds no partly loaded text. The text is
    // UTF-8 when the file has a UTF-8 byte-order mark or is well-formed UTF-8 throughout (pure
    // ASCII too), Windows-1252 otherwise; Encoding, when given, is taken instead.
    virtual void LoadFile(const std::string& Name);
    void LoadFile(const std::string& Name, std::optional<TTextEncoding> Encoding);
    // Files of more bytes than this are read in the background: LoadFile returns with the
    // start of the file in the text (enough to fill the window), and the rest arrives while the
    // program takes it (PollLoad). Meanwhile the text is read-only, in every view.
    // Off unless set: only an owner that calls PollLoad may set it.
    std::int64_t BackgroundLoadFrom = std::numeric_limits<std::int64_t>::max();
    bool Loading() const { return FLoad != nullptr; }
    // The file's bytes in the text so far, and all of them, while Loading.
    std::int64_t LoadedBytes() const;
    std::int64_t LoadSize() const;
    // Takes what the background load has read since the last call into the text and shows it.
    // True when the load ended with this call: the text is then editable, and LoadReport, the
    // encoding, the line end and Incomplete are those of the whole file. A read error that
    // ends the load is raised here, the editor then not open and empty, as when LoadFile
    // raises.
    bool PollLoad();
    // Stops a background load: the text keeps what it shows, is marked incomplete, and is
    // editable at once. Nothing when no load runs.
    void CancelLoad();
    // Read-only too while the text is being loaded.
    bool GetReadOnly() const override;

    // Writes the text to the file Name (with a backup first when MakeBackup is set) and clears
    // Modified; nothing for an empty name. FileName and IsOpen do not change; the disk state is
    // that of Name afterwards. On failure the old file is left as it was, Modified stays, and
    // EInOutError is raised.
    virtual void SaveFile(const std::string& Name);
    // Told how far a save has come (bytes written of about Total) every few megabytes.
    std::function<void(std::int64_t Done, std::int64_t Total)> OnSaveProgress;

    // Becomes a view of Editor's text, which must be a text-file editor's, and takes its file name
    // and line end (the name without the setter: nothing is loaded).
    void Attach(TVanCustomEditor* Editor) override;

private:
    void EmptyText();
    // Takes the settings of a finished read into the editor.
    void TakeLoadReport(const TLoadReport& Report, bool Whole);
    // Ends a background load: Whole when the text holds the whole file. Raises its error
    // unless Cancelled.
    void EndLoad(bool Cancelled);

    std::unique_ptr<TBackgroundLoad> FLoad;
    // The text the load fills, kept alive until it has adopted the load's nodes.
    std::shared_ptr<TParaList> FLoadInto;
    std::optional<TTextEncoding> FLoadEncoding; // the encoding asked for, if any

    std::string FBackupExt = "BAK";
    std::string FFileName;
    bool FIsOpen = false;
    TLineEnd FLineEnd = TLineEnd::leLf;
    bool FFinalLineEnd = true;
    bool FIncomplete = false;
    // The file DiskState describes; empty when none is known.
    std::string FDiskName;
    TFileState FDiskState;
    bool FUtf8Bom = false;
    TLoadReport FLoadReport;
};

// The same class as a component of the program's windows.
class TVanTextFileEditor : public TVanCustomTextFileEditor {};

// Name without its one trailing dot; a name of just "." stays.
std::string RemoveTrailingDot(const std::string& Name);

} // namespace vantel
