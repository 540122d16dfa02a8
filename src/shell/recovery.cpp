/*
 * Copies each modified window's text into a locked session folder and, at start-up, offers back
 * what dead sessions left. On the GUI thread a timer runs Tick, which compares every window with
 * its TDoc entry and hands snapshots or removals to Queue; the worker in Work takes them from
 * FJobs and touches the disk. FMutex guards FJobs, FBusy and FStop, while FDocs belongs to the GUI
 * thread alone. A copy is a text file plus a description, and FindDeadSessions accepts only
 * complete pairs from folders whose lock is free. Recover loads these into windows and makes fresh
 * copies before the old folders are deleted.
 */
#include "shell/recovery.h"

#include "editor/text_file_editor.h"
#include "platform/editor_widget.h"
#include "shell/disk_state.h"
#include "shell/main_form.h"
#include "shell/mdi_child.h"
#include "store/para_list.h"
#include "store/undo_buffer.h"

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace vantel {

namespace {

// RecoveryOf finds the object by this name, so no other direct child of the main form may carry
// it.
const char* const kRecoveryName = "vantelRecovery";
// Must match the first line of a description exactly, or ParseRecoveryInfo rejects the whole text.
const char* const kMagic = "vantel-recovery 1";

// Milliseconds since the first call, for measuring idle time only. The values mean nothing to
// another run, so they are never written to a copy.
std::int64_t NowMs() {
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return clock.elapsed();
}

// A file name may hold any byte, even a line feed, which would break the one-line-per-key
// description; as hex it cannot. The loop variable is unsigned because a negative char would index
// outside the digits. Example: '/' is byte 47, so 47 >> 4 gives '2' and 47 & 15 gives 'f'.
std::string Hex(const std::string& Bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (const unsigned char c : Bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// Accepts only what Hex writes: pairs of lower-case digits. "2f" becomes 2 * 16 + 15 = 47, while
// "2F" and "2f0" are refused. Empty text succeeds with empty bytes, and after a failure Bytes may
// hold the part already decoded.
bool Unhex(const std::string& Text, std::string& Bytes) {
    if (Text.size() % 2 != 0)
        return false;
    auto value = [](char c) {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        return -1;
    };
    Bytes.clear();
    for (std::size_t i = 0; i < Text.size(); i += 2) {
        const int hi = value(Text[i]), lo = value(Text[i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        Bytes += static_cast<char>(hi * 16 + lo);
    }
    return true;
}

// The words must stay those ParseRecoveryInfo compares with; it reads an unknown word as leLf.
const char* LineEndKey(TLineEnd Style) {
    switch (Style) {
    case TLineEnd::leCrLf:
        return "crlf";
    case TLineEnd::leCr:
        return "cr";
    case TLineEnd::leLf:
        break;
    }
    return "lf";
}

// Id 3 gives "doc-3.txt" and "doc-3.info". FindDeadSessions pairs the two by swapping the
// extension, so both must share the stem.
std::string CopyName(int Id, const char* Ext) {
    return "doc-" + std::to_string(Id) + Ext;
}

// Also writes the document text, whatever its size. There is no result to check: a failure reaches
// Work as an exception.
void WriteSmallFile(const fs::path& File, const std::string& Bytes) {
    TSaveOptions options;
    options.NewFileMode = 0600;
    SaveFileAtomically(
        File.string(), [&](TOutput& Out) { Out.Write(Bytes.data(), Bytes.size()); }, options);
}

// Stops adding once 65536 bytes are held, so a huge file with a matching name cannot fill the
// memory.
bool ReadSmallFile(const fs::path& File, std::string& Bytes) {
    std::FILE* f = std::fopen(File.c_str(), "rb");
    if (f == nullptr)
        return false;
    Bytes.clear();
    char buf[4096];
    std::size_t n = 0;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0 && Bytes.size() < 65536)
        Bytes.append(buf, n);
    std::fclose(f);
    return true;
}

// True when no running program holds the session's lock.
bool SessionIsDead(const fs::path& Folder) {
    // O_NONBLOCK keeps the open from hanging if "lock" is something like a pipe.
    const int fd = ::open((Folder / "lock").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    // A folder without a lock file counts as dead; any other failure, such as a denied permission,
    // proves nothing and counts as alive.
    if (fd < 0)
        return errno == ENOENT;
    // An flock lock belongs to the open file, not the process, so this program's own session also
    // fails the test here and is never offered to itself. The kernel drops the lock when its
    // holder dies, and the close below releases the one taken by this test.
    const bool dead = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return dead;
}

} // namespace

// One key=value line per field, read back by ParseRecoveryInfo; a new field needs a line in both.
std::string FormatRecoveryInfo(const TRecoveryInfo& Info) {
    std::ostringstream s;
    s << kMagic << '\n'
      << "name=" << Hex(Info.FileName) << '\n'
      << "untitled=" << (Info.Untitled ? 1 : 0) << '\n'
      << "line_end=" << LineEndKey(Info.LineEnd) << '\n'
      << "final_line_end=" << (Info.FinalLineEnd ? 1 : 0) << '\n'
      << "utf8_bom=" << (Info.Utf8Bom ? 1 : 0) << '\n'
      << "incomplete=" << (Info.Incomplete ? 1 : 0) << '\n';
    // Left out when unset, so that reading the text back gives an unset encoding again.
    if (Info.Encoding)
        s << "encoding=" << (Info.Encoding->IsUtf8() ? "utf-8" : "windows-1252") << '\n';
    s << "disk=" << (Info.DiskState.Exists ? 1 : 0) << ' ' << Info.DiskState.Device << ' '
      << Info.DiskState.Inode << ' ' << Info.DiskState.Size << ' ' << Info.DiskState.ModifiedSec
      << ' ' << Info.DiskState.ModifiedNsec << '\n';
    return s.str();
}

// Unknown keys are skipped and missing ones keep their defaults, except the name, which is
// required. A line without '=' rejects the text.
bool ParseRecoveryInfo(const std::string& Text, TRecoveryInfo& Info) {
    std::istringstream s(Text);
    std::string line;
    if (!std::getline(s, line) || line != kMagic)
        return false;
    // Filled apart from the caller's Info, which stays untouched unless the whole text is
    // accepted.
    TRecoveryInfo info;
    bool named = false;
    while (std::getline(s, line)) {
        const auto eq = line.find('=');
        if (eq == std::string::npos)
            return false;
        const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        if (key == "name") {
            if (!Unhex(value, info.FileName) || info.FileName.empty())
                return false;
            named = true;
        } else if (key == "untitled") {
            info.Untitled = value == "1";
        } else if (key == "line_end") {
            info.LineEnd = value == "crlf" ? TLineEnd::leCrLf
                           : value == "cr" ? TLineEnd::leCr
                                           : TLineEnd::leLf;
        } else if (key == "final_line_end") {
            // Compared with "0" and not "1", so an odd value falls back to the default, true.
            info.FinalLineEnd = value != "0";
        } else if (key == "utf8_bom") {
            info.Utf8Bom = value == "1";
        } else if (key == "incomplete") {
            info.Incomplete = value == "1";
        } else if (key == "encoding") {
            if (value == "utf-8")
                info.Encoding = TTextEncoding(TEncodingKind::Utf8);
            else if (value == "windows-1252")
                info.Encoding = TTextEncoding(TEncodingKind::Windows1252);
        } else if (key == "disk") {
            std::istringstream d(value);
            int exists = 0;
            TFileState& st = info.DiskState;
            // All six numbers must be read; "1 5 7" fails at the fourth and rejects the
            // description.
            if (!(d >> exists >> st.Device >> st.Inode >> st.Size >> st.ModifiedSec >>
                  st.ModifiedNsec))
                return false;
            st.Exists = exists != 0;
        }
    }
    if (!named)
        return false;
    Info = info;
    return true;
}

// An empty path turns recovery off: the constructor makes no session and FindDeadSessions finds
// nothing.
fs::path DefaultRecoveryRoot() {
    const std::string state = UserStateDir();
    return state.empty() ? fs::path() : fs::path(state) / "recovery";
}

// Folders takes in every dead session, even one without a usable copy, so that the caller can
// clear it away. Copies takes only descriptions that parse and have their text file beside them.
TDeadSessions FindDeadSessions(const fs::path& Root) {
    TDeadSessions dead;
    std::error_code ec;
    if (Root.empty() || !fs::is_directory(Root, ec))
        return dead;
    std::vector<fs::path> folders;
    for (const auto& e : fs::directory_iterator(Root, ec))
        if (e.path().filename().string().rfind("session-", 0) == 0 && e.is_directory(ec))
            folders.push_back(e.path());
    // Directory order is arbitrary; sorting gives the same order each time. It is by text, so
    // "doc-10.info" comes before "doc-2.info".
    std::sort(folders.begin(), folders.end());
    for (const fs::path& folder : folders) {
        if (!SessionIsDead(folder))
            continue;
        dead.Folders.push_back(folder);
        std::vector<fs::path> infos;
        for (const auto& e : fs::directory_iterator(folder, ec))
            if (e.path().extension() == ".info")
                infos.push_back(e.path());
        std::sort(infos.begin(), infos.end());
        for (const fs::path& info : infos) {
            std::string text;
            TFoundCopy copy;
            copy.TextFile = fs::path(info).replace_extension(".txt");
            if (ReadSmallFile(info, text) && ParseRecoveryInfo(text, copy.Info) &&
                fs::is_regular_file(copy.TextFile, ec))
                dead.Copies.push_back(copy);
        }
    }
    return dead;
}

// Null when no recovery was installed. TRecovery has no meta-object of its own, so the search is
// for a plain QObject and the cast relies on the name alone.
TRecovery* RecoveryOf(TMainForm& Form) {
    return static_cast<TRecovery*>(
        Form.findChild<QObject*>(kRecoveryName, Qt::FindDirectChildrenOnly));
}

// The form owns the object as its Qt parent and deletes it with its other children.
void InstallRecovery(TMainForm& Form) {
    new TRecovery(Form, DefaultRecoveryRoot());
}

TRecovery::TRecovery(TMainForm& Form, fs::path Root)
    : QObject(&Form), FForm(Form), FRoot(std::move(Root)) {
    setObjectName(kRecoveryName);
    if (!FRoot.empty()) {
        std::error_code ec;
        fs::create_directories(FRoot, ec);
        ::chmod(FRoot.c_str(), 0700);
        // mkdtemp replaces the X's in this string, so afterwards it holds the real folder name.
        std::string tmpl = (FRoot / "session-XXXXXX").string();
        if (::mkdtemp(tmpl.data()) != nullptr) {
            // O_CLOEXEC keeps a started child program from inheriting the descriptor, which would
            // hold the lock after this program has died.
            const int fd = ::open((fs::path(tmpl) / "lock").c_str(),
                                  O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
                // Set only once the lock is held. An empty FSession means there is no session, and
                // Tick then queues nothing.
                FSession = tmpl;
                FLockFd = fd;
                const std::string pid = std::to_string(::getpid()) + "\n";
                (void)!::write(fd, pid.data(), pid.size());
            } else {
                if (fd >= 0)
                    ::close(fd);
                fs::remove_all(tmpl, ec);
            }
        }
    }
    // Started after FSession is settled, because Work reads it without the mutex. Without a
    // session the thread just sleeps until the destructor stops it.
    FWorker = std::thread([this] { Work(); });
    FTimer = new QTimer(this);
    FTimer->setInterval(500);
    connect(FTimer, &QTimer::timeout, this, [this] { Tick(); });
    if (!FSession.empty())
        FTimer->start();
    // After the start-up: the windows are there when the question comes.
    QTimer::singleShot(0, this, [this] { OfferDeadSessions(); });
}

// The order matters: the worker must be joined before the folder goes, or it could still be
// writing there, and the lock is released last, so no other run takes the half-removed folder for
// a dead session.
TRecovery::~TRecovery() {
    FTimer->stop();
    {
        std::lock_guard<std::mutex> lock(FMutex);
        // Waiting copies are dropped, as their folder is about to be deleted; a job already in
        // hand is finished first.
        FJobs.clear();
        FStop = true;
    }
    FWake.notify_all();
    if (FWorker.joinable())
        FWorker.join();
    if (!FSession.empty()) {
        std::error_code ec;
        fs::remove_all(FSession, ec);
    }
    if (FLockFd >= 0)
        ::close(FLockFd);
}

void TRecovery::Abandon() {
    FTimer->stop();
    // Must come before FStop is set, since Flush returns at once when stopping.
    Flush();
    {
        std::lock_guard<std::mutex> lock(FMutex);
        FStop = true;
    }
    FWake.notify_all();
    if (FWorker.joinable())
        FWorker.join();
    // With the path empty and FLockFd at -1, the destructor neither deletes the folder nor closes
    // the descriptor twice.
    FSession.clear();
    if (FLockFd >= 0)
        ::close(FLockFd);
    FLockFd = -1;
}

// Creates the entry and its connections on first sight of a window. Ids are never reused in a
// session, so two documents cannot share file names. A map reference stays valid when other
// entries are added.
TRecovery::TDoc& TRecovery::DocOf(TMDIChild& Child) {
    auto it = FDocs.find(&Child);
    if (it != FDocs.end())
        return it->second;
    TDoc& doc = FDocs[&Child];
    doc.Id = FNextId++;
    doc.LastChangeMs = NowMs();
    Watch(Child);
    return doc;
}

void TRecovery::Watch(TMDIChild& Child) {
    // Used only as a map key. When destroyed is emitted the TMDIChild part is already gone, so it
    // must not be dereferenced there.
    const TMDIChild* key = &Child;
    // Every operation of the panes reports its status: something may have changed.
    connect(Child.Editor1Widget(), &TVanEditorWidget::ShowStatus, this, [this, key](int, int) {
        if (const auto it = FDocs.find(key); it != FDocs.end()) {
            it->second.Dirty = true;
            it->second.LastChangeMs = NowMs();
        }
    });
    // Closed, saved or not: its copy goes.
    connect(&Child, &QObject::destroyed, this, [this, key] {
        // The entry must go too: a later window could get the same address and would inherit the
        // old id and state.
        if (const auto it = FDocs.find(key); it != FDocs.end()) {
            if (it->second.Written)
                Queue({it->second.Id, true, {}, {}});
            FDocs.erase(it);
        }
    });
}

void TRecovery::Tick() {
    if (FSession.empty())
        return;
    const std::int64_t now = NowMs();
    for (TMDIChild* child : FForm.Children()) {
        if (child->IsClosing())
            continue;
        TDoc& doc = DocOf(*child);
        TVanTextFileEditor& editor = child->FileEditor1();
        // A change another pane made, or one that reported no status: the sizes tell.
        const TParaList& list = editor.Paras();
        // The first comparison always differs, because Print starts at -1 in every place.
        const std::array<std::int64_t, 4> print = {
            list.ByteCount, list.ParaCount, list.UndoBuffer ? list.UndoBuffer->UndoCount() : 0,
            list.UndoBuffer ? list.UndoBuffer->RedoCount() : 0};
        if (print != doc.Print) {
            doc.Print = print;
            doc.Dirty = true;
            doc.LastChangeMs = now;
        }
        if (!editor.Modified()) {
            // Queued once only, as Written is cleared right after.
            if (doc.Written)
                Queue({doc.Id, true, {}, {}});
            doc.Written = false;
            doc.Dirty = true; // the next change makes a copy again
            continue;
        }
        // The wait restarts with every change. With 2000 ms and a last change at 10000, a tick at
        // 11500 skips the document and one at 12000 copies it.
        if (!doc.Dirty || now - doc.LastChangeMs < FIdleMs)
            continue;
        TRecoveryInfo info;
        info.FileName = editor.FileName();
        info.Untitled = child->windowTitle().startsWith("NONAME") &&
                        editor.FileName().find('/') == std::string::npos;
        info.LineEnd = editor.LineEnd();
        info.FinalLineEnd = editor.FinalLineEnd();
        info.Utf8Bom = editor.Utf8Bom();
        info.Incomplete = editor.Incomplete();
        info.Encoding = editor.Encoding();
        info.DiskState = editor.DiskState();
        TJob job;
        job.Id = doc.Id;
        try {
            // The snapshot is the only part on this thread: the disk waits in the worker.
            // A line end after the last line only when the text ends in an empty one, so
            // that the copy tells the two apart (the description keeps the save's choice).
            std::int16_t lastLen = 0;
            // Called for the length alone: paragraphs count from 1, so ParaCount is the last one.
            editor.GetPara(list.ParaCount, lastLen);
            job.Text = FormatText(list, editor.LineEnd(), false, lastLen == 0);
        } catch (const std::bad_alloc&) {
            continue; // no memory for a copy now; the next tick tries again
        }
        job.Info = FormatRecoveryInfo(info);
        Queue(std::move(job));
        // Marked when queued, not when written, so the worker never needs to touch FDocs.
        doc.Dirty = false;
        doc.Written = true;
    }
}

// At most one job per document waits, and a removal likewise replaces a waiting copy. A job the
// worker already holds is unaffected and finishes before this one starts.
void TRecovery::Queue(TJob Job) {
    {
        std::lock_guard<std::mutex> lock(FMutex);
        // A newer copy of the same document makes an older one that is still waiting useless.
        FJobs.erase(std::remove_if(FJobs.begin(), FJobs.end(),
                                   [&](const TJob& j) { return j.Id == Job.Id; }),
                    FJobs.end());
        FJobs.push_back(std::move(Job));
    }
    FWake.notify_all();
}

void TRecovery::Flush() {
    std::unique_lock<std::mutex> lock(FMutex);
    // An empty queue is not enough: the last job leaves it before its files are written, which
    // FBusy covers.
    FIdle.wait(lock, [this] { return (FJobs.empty() && !FBusy) || FStop; });
}

void TRecovery::Work() {
    for (;;) {
        TJob job;
        {
            std::unique_lock<std::mutex> lock(FMutex);
            FWake.wait(lock, [this] { return FStop || !FJobs.empty(); });
            // A stop alone does not end the loop; jobs still queued are done first.
            if (FStop && FJobs.empty())
                break;
            job = std::move(FJobs.front());
            FJobs.pop_front();
            // Set under the same lock as the pop, so Flush never sees an empty queue and an idle
            // worker in between.
            FBusy = true;
        }
        const fs::path text = FSession / CopyName(job.Id, ".txt");
        const fs::path info = FSession / CopyName(job.Id, ".info");
        try {
            if (job.Remove) {
                std::error_code ec;
                // The reverse of the writing order: if the run dies between the two, a lone text
                // remains, which FindDeadSessions ignores.
                fs::remove(info, ec);
                fs::remove(text, ec);
            } else {
                // The text first: a description always has its text beside it.
                WriteSmallFile(text, job.Text);
                WriteSmallFile(info, job.Info);
            }
        } catch (const std::exception&) {
            // A full disk or a vanished folder: the document is still in the window; the next
            // change tries again.
        }
        {
            std::lock_guard<std::mutex> lock(FMutex);
            FBusy = false;
        }
        FIdle.notify_all();
    }
    // Wakes a Flush that would otherwise wait on a worker that has ended.
    FIdle.notify_all();
}

void TRecovery::OfferDeadSessions() {
    const TDeadSessions dead = FindDeadSessions(FRoot);
    if (dead.Folders.empty())
        return;
    std::error_code ec;
    if (dead.Copies.empty()) {
        // Sessions that ended with nothing unsaved: nothing to ask about.
        for (const fs::path& folder : dead.Folders)
            fs::remove_all(folder, ec);
        return;
    }
    const std::size_t n = dead.Copies.size();
    const QString message =
        QString("Vantel found unsaved text of %1 %2 from a session that ended unexpectedly")
            .arg(n)
            .arg(n == 1 ? "document" : "documents");
    const int answer = FForm.Dialogs().AskChoice(&FForm, "Unsaved Text Found", message,
                                                 {"&Recover", "&Discard", "&Later"});
    // 0 and 1 are the first two buttons. Any other answer leaves the folders for the next start to
    // offer again.
    if (answer == 0)
        Recover(dead);
    else if (answer == 1)
        for (const fs::path& folder : dead.Folders)
            fs::remove_all(folder, ec);
}

// Each copy has its own try, so one failure does not stop the rest. It does keep all the old
// folders, including those of copies that were recovered.
void TRecovery::Recover(const TDeadSessions& Dead) {
    bool all = true;
    for (const TFoundCopy& copy : Dead.Copies) {
        try {
            TMDIChild* child = nullptr;
            if (copy.Info.Untitled) {
                FForm.New1Click();
                child = FForm.ActiveChild();
            } else {
                child = FForm.OpenFileWindow(copy.Info.FileName, true);
            }
            if (child == nullptr) {
                all = false;
                continue;
            }
            TVanTextFileEditor& editor = child->FileEditor1();
            // Kept because the load reads the copy's file; putting the name back makes a later
            // save go to the document. An untitled document keeps the new window's name, not the
            // recorded one.
            const std::string name = editor.FileName();
            editor.LoadFile(copy.TextFile.string(), copy.Info.Encoding);
            // A text read always ends in an empty line (the place after the last line end); a
            // copy without a line end after its last line comes from a text that had none.
            TParaList& paras = editor.Paras();
            std::int16_t lastLen = 0;
            editor.GetPara(paras.ParaCount, lastLen);
            // For a copy "a", line end, "b", the load gives "a", "b" and an empty third line,
            // which is deleted here. A single empty line stays, as it is the whole text.
            if (!editor.FinalLineEnd() && paras.ParaCount > 1 && lastLen == 0) {
                paras.DeletePara(nullptr, paras.ParaCount);
                if (paras.UndoBuffer)
                    paras.UndoBuffer->Clear();
            }
            editor.SetFileName(name);
            editor.SetLineEnd(copy.Info.LineEnd);
            editor.SetFinalLineEnd(copy.Info.FinalLineEnd);
            editor.SetUtf8Bom(copy.Info.Utf8Bom);
            editor.SetIncomplete(copy.Info.Incomplete);
            // The file as the document knew it: a change made since is asked about on saving.
            editor.RememberDiskState(copy.Info.DiskState);
            // Tick copies only modified documents, so without this the text would have no new copy
            // when the old folder is deleted.
            editor.SetModified(true);
            child->setWindowTitle(ChildCaption(*child));
        } catch (const std::exception& e) {
            all = false;
            FForm.ShowError(e);
        }
    }
    // Copies of our own are on the disk before the old ones go.
    const std::int64_t idle = FIdleMs;
    // With no idle time every changed document is due, so this Tick queues them all, and Flush
    // then waits for the worker.
    FIdleMs = 0;
    Tick();
    FIdleMs = idle;
    Flush();
    if (all) {
        std::error_code ec;
        for (const fs::path& folder : Dead.Folders)
            fs::remove_all(folder, ec);
    }
    FForm.UpdateStatusBar();
    FForm.UpdateButtons();
}

} // namespace vantel
