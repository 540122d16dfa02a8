#pragma once

// Recovery copies of unsaved text, so that a crash or a kill loses nothing that was typed.
//
// Each run of the program holds a session folder under $XDG_STATE_HOME/vantel/recovery/ (by
// default ~/.local/state/vantel/recovery/), locked for as long as the program lives. A few
// seconds after the last change, every modified document is copied there (mode 0600): the
// text is taken as a snapshot on the GUI thread and written to the disk by a worker thread, so
// typing never waits for the disk. A copy goes when its document is saved or closed, and the
// whole folder on a normal exit. At start-up, folders whose lock nobody holds are what a run
// that ended unexpectedly left: the user may recover them (each opens as a modified document
// under its file name), discard them, or decide later.

#include "editor/text_encoding.h"
#include "textfile/file_io.h"

#include <QObject>

#include <array>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class QTimer;

namespace vantel {

class TMainForm;
class TMDIChild;

// What a recovery copy says about its document besides the text.
struct TRecoveryInfo {
    std::string FileName; // bytes; an untitled document's caption
    bool Untitled = false;
    TLineEnd LineEnd = TLineEnd::leLf;
    bool FinalLineEnd = true;
    bool Utf8Bom = false;
    bool Incomplete = false; // the text lacks part of its file (a save over it asks first)
    // The document's encoding; none in a copy written before it was recorded, which is then read
    // as a file is.
    std::optional<TTextEncoding> Encoding;
    TFileState DiskState; // the file as the document last read or wrote it

    friend bool operator==(const TRecoveryInfo&, const TRecoveryInfo&) = default;
};

// The copy's description as text and back; false for anything that is not one of ours.
std::string FormatRecoveryInfo(const TRecoveryInfo& Info);
bool ParseRecoveryInfo(const std::string& Text, TRecoveryInfo& Info);

// A copy found at start-up: its text file and its description.
struct TFoundCopy {
    std::filesystem::path TextFile;
    TRecoveryInfo Info;
};

// The copies of the sessions that ended unexpectedly under Root, and those sessions' folders.
struct TDeadSessions {
    std::vector<std::filesystem::path> Folders;
    std::vector<TFoundCopy> Copies;
};
TDeadSessions FindDeadSessions(const std::filesystem::path& Root);

// The default root: UserStateDir()/recovery.
std::filesystem::path DefaultRecoveryRoot();

class TRecovery;
// The main window's recovery, made by InstallRecovery (under DefaultRecoveryRoot()).
void InstallRecovery(TMainForm& Form);
TRecovery* RecoveryOf(TMainForm& Form);

class TRecovery : public QObject {
public:
    // Takes a session folder under Root (none when it cannot be made: the program goes on
    // without copies).
    TRecovery(TMainForm& Form, std::filesystem::path Root);
    // A normal end: the copies and the session folder go.
    ~TRecovery() override;
    TRecovery(const TRecovery&) = delete;
    TRecovery& operator=(const TRecovery&) = delete;

    const std::filesystem::path& SessionFolder() const { return FSession; }
    // Seconds without a change before a modified document is copied.
    void SetIdleSeconds(double Seconds) { FIdleMs = static_cast<std::int64_t>(Seconds * 1000); }

    // Looks at every window now: copies what is due, removes the copies of saved documents.
    void Tick();
    // Waits until the worker has written everything asked of it so far.
    void Flush();

    // Offers the copies left by sessions that ended unexpectedly (queued after start-up).
    void OfferDeadSessions();

    // For tests: lets go of the session as a killed program would, leaving its copies.
    void Abandon();

private:
    struct TDoc {
        int Id = 0;
        bool Dirty = true;    // changed since its copy was written
        bool Written = false; // a copy exists (or is queued)
        std::int64_t LastChangeMs = 0;
        std::array<std::int64_t, 4> Print{-1, -1, -1, -1}; // sizes and undo counts last seen
    };
    struct TJob {
        int Id = 0;
        bool Remove = false;
        std::string Text;
        std::string Info;
    };

    TDoc& DocOf(TMDIChild& Child);
    void Watch(TMDIChild& Child);
    void Queue(TJob Job);
    void Work();
    void Recover(const TDeadSessions& Dead);

    TMainForm& FForm;
    std::filesystem::path FRoot;
    std::filesystem::path FSession;
    int FLockFd = -1;
    std::map<const TMDIChild*, TDoc> FDocs;
    int FNextId = 1;
    std::int64_t FIdleMs = 2000;
    QTimer* FTimer = nullptr;

    std::mutex FMutex;
    std::condition_variable FWake;
    std::condition_variable FIdle;
    std::deque<TJob> FJobs;
    bool FBusy = false;
    bool FStop = false;
    std::thread FWorker;
};

} // namespace vantel
