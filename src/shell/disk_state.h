#pragma once

// The editor windows against the files on the disk: what other programs did to a file since it
// was read or written (asked about before a save and whenever a window or the program becomes
// active again), saving over a file that was not loaded completely or is read-only, File >
// Revert, and the notices shown after files were opened. File names are bytes, converted only
// for display.

#include "editor/text_encoding.h"

#include <QString>

#include <optional>
#include <string>

namespace vantel {

class TMainForm;
class TMDIChild;
struct TLoadReport;

// A file name as the user reads it, and the bytes of a name the user chose or dropped.
QString DisplayFileName(const std::string& FileName);
std::string FileNameBytes(const QString& Name);

// Before a save writes the window's text over its own file: asks about a file another program
// changed (a reload answers false), a read-only file the program may write anyway, and a text
// that lacks part of the file. False when the save must not go on.
bool ConfirmSaveOverFile(TMainForm& Form, TMDIChild& Child);

// Compares the window's file with the disk and tells the user of a change once: a changed file
// may be reloaded or kept, a deleted one keeps its text as modified.
void CheckFileOnDisk(TMainForm& Form, TMDIChild& Child);

// Reads the window's file again, the caret kept where the text allows; reports a failure.
// With Encoding the bytes are read as that encoding instead of the one they suggest.
bool ReloadChild(TMainForm& Form, TMDIChild& Child,
                 std::optional<TTextEncoding> Encoding = std::nullopt);

// The caption and status texts that show a text lacking part of its file.
QString ChildCaption(const TMDIChild& Child);
QString ModifiedPanelText(const TMDIChild& Child);

// Notices about what a load could not keep exactly as it was, gathered while a batch is open
// and shown in one box, naming each file, when the outermost batch closes.
class TLoadNoticeBatch {
public:
    explicit TLoadNoticeBatch(TMainForm& Form);
    ~TLoadNoticeBatch();
    TLoadNoticeBatch(const TLoadNoticeBatch&) = delete;
    TLoadNoticeBatch& operator=(const TLoadNoticeBatch&) = delete;

private:
    TMainForm& FForm;
};
void AddLoadNotice(TMainForm& Form, const std::string& FileName, const TLoadReport& Report);
// Tells of the copies of the old text that interrupted saves of the file left beside it.
void AddInterruptedSaveNotice(TMainForm& Form, const std::string& FileName);

// Checks the active window's file when a window or the program becomes active again.
void InstallDiskWatch(TMainForm& Form);

} // namespace vantel
