/*
 * Compares the open documents with their files and settles what happens when the two differ. A
 * save goes through ConfirmSaveOverFile and an activation through CheckFileOnDisk; both ask the
 * editor's CheckDisk, and the user's answer leads to ReloadChild, to AcknowledgeDisk or to a stop.
 * Load notices take a separate path: they pile up while a TLoadNoticeBatch is open and come out in
 * one box when the last one closes. What has to outlive a single call sits in one TDiskWatch
 * object owned by the main window and reached through Watch.
 */
#include "shell/disk_state.h"

#include "editor/text_file_editor.h"
#include "shell/document_caption.h"
#include "shell/load_progress.h"
#include "shell/main_form.h"
#include "shell/mdi_child.h"
#include "textfile/file_io.h"

#include <QFile>
#include <QGuiApplication>
#include <QMdiArea>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <map>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>

namespace vantel {

namespace {

const char* const kWatchName = "vantelDiskWatch";

// What the checks remember for the main window: the disk state each window was last asked
// about (not to ask again for the same change on every activation), and the notices of an open
// batch.
class TDiskWatch : public QObject {
public:
    explicit TDiskWatch(QObject* Parent) : QObject(Parent) { setObjectName(kWatchName); }

    // The window pointers serve as keys for identity and are not followed. An entry goes when
    // ReloadChild succeeds, so a later change is asked about afresh.
    std::map<const TMDIChild*, TFileState> Asked;
    // Counts the TLoadNoticeBatch objects alive; notices wait while it is above zero.
    int BatchDepth = 0;
    std::vector<QString> Notices;
    bool Asking = false; // a question is on the screen: activations meanwhile are its own
};

// Finds the form's watch or makes it on first use. The form is its QObject parent and deletes it.
// TDiskWatch has no Q_OBJECT macro, so the search goes by object name and the result is cast: no
// other direct child of the form may carry kWatchName.
TDiskWatch& Watch(TMainForm& Form) {
    if (auto* w = Form.findChild<QObject*>(kWatchName, Qt::FindDirectChildrenOnly))
        return *static_cast<TDiskWatch*>(w);
    return *new TDiskWatch(&Form);
}

QString Quoted(const std::string& FileName) {
    return QString::fromUtf8("\u201C") + DisplayFileName(FileName) + QString::fromUtf8("\u201D");
}

// All three tests count: a document read from a file called NONAME1 has a disk state that exists,
// and /home/u/NONAME1 fails the prefix test because it starts with a slash.
bool IsUntitledDocument(const TVanTextFileEditor& Editor) {
    // An untitled document's name is its caption, with no file behind it yet.
    return !Editor.DiskState().Exists && Editor.FileName().rfind("NONAME", 0) == 0 &&
           Editor.FileName().find('/') == std::string::npos;
}

// Guards the "a question is on the screen" flag.
class TAsking {
public:
    // The destructor lowers the flag without restoring an earlier value, so scopes must not be
    // nested. Keep one just around the dialog call.
    explicit TAsking(TDiskWatch& W) : FWatch(W) { FWatch.Asking = true; }
    ~TAsking() { FWatch.Asking = false; }
    TAsking(const TAsking&) = delete;
    TAsking& operator=(const TAsking&) = delete;

private:
    TDiskWatch& FWatch;
};

enum class TChangedAnswer { caReload, caKeep, caCancel };

TChangedAnswer AskAboutChange(TMainForm& Form, TMDIChild& Child) {
    TDiskWatch& w = Watch(Form);
    const TAsking asking(w);
    const int answer = Form.Dialogs().AskChoice(
        &Child, "Information",
        Quoted(Child.FileEditor1().FileName()) + " was changed by another program.",
        {"Reload it (your changes are lost)", "Keep yours (save overwrites it)", "Cancel"});
    // The numbers are positions in the list of choices above, so the two must change together. Any
    // result other than 0 or 1 counts as Cancel, which changes nothing.
    if (answer == 0)
        return TChangedAnswer::caReload;
    if (answer == 1)
        return TChangedAnswer::caKeep;
    return TChangedAnswer::caCancel;
}

void TellDeleted(TMainForm& Form, TMDIChild& Child) {
    TVanTextFileEditor& editor = Child.FileEditor1();
    {
        // The inner block lowers the flag as soon as the box is closed, before the editor and the
        // buttons are updated.
        const TAsking asking(Watch(Form));
        Form.Dialogs().Inform(&Child, "Information",
                              Quoted(editor.FileName()) +
                                  " was deleted by another program. Its text stays here, marked "
                                  "as modified: Save writes it again.");
    }
    editor.SetModified(true);
    editor.AcknowledgeDisk();
    Form.UpdateStatusBar();
    Form.UpdateButtons();
}

QString NoticeFor(const std::string& FileName, const TLoadReport& Report) {
    return Quoted(FileName) + ":\n" + QString::fromLocal8Bit(Report.Message());
}

void ShowNotices(TMainForm& Form) {
    TDiskWatch& w = Watch(Form);
    if (w.Notices.empty())
        return;
    // One notice stands alone; two or more get a heading with their number and a blank line
    // between them.
    QString text =
        w.Notices.size() == 1
            ? QString()
            : QString("%1 files could not be kept exactly as they are.\n\n").arg(w.Notices.size());
    for (std::size_t i = 0; i < w.Notices.size(); ++i)
        text += (i > 0 ? "\n\n" : "") + w.Notices[i];
    // Emptied before the box opens: a notice that arrives while it is on the screen then starts a
    // list of its own instead of being wiped or shown twice.
    w.Notices.clear();
    Form.Dialogs().Inform(&Form, "Information", text);
}

} // namespace

// For display only. Bytes that do not decode are lost here, so a shown name has to go through
// FileNameBytes before it is used to open a file.
QString DisplayFileName(const std::string& FileName) {
    return QFile::decodeName(QByteArray::fromStdString(FileName));
}

namespace {

// The entry of Dir whose shown name is Shown, when exactly one is; empty otherwise.
std::string EntryShownAs(const std::string& Dir, const QString& Shown) {
    DIR* d = ::opendir(Dir.empty() ? "." : Dir.c_str());
    if (!d)
        return {};
    std::string found;
    int matches = 0;
    while (const dirent* e = ::readdir(d)) {
        const std::string entry = e->d_name;
        if (QFile::decodeName(QByteArray::fromStdString(entry)) == Shown) {
            found = entry;
            ++matches;
        }
    }
    ::closedir(d);
    // Two entries with different bad bytes can look the same once decoded. Nothing tells which one
    // was meant, so neither is picked and the caller falls back on the plain encoding.
    return matches == 1 ? found : std::string();
}

bool Exists(const std::string& Path) {
    struct stat st;
    // lstat does not follow links, so a symbolic link whose target is gone still counts as an
    // existing name.
    return ::lstat(Path.c_str(), &st) == 0;
}

} // namespace

std::string FileNameBytes(const QString& Name) {
    std::string bytes = QFile::encodeName(Name).toStdString();
    if (bytes.empty() || Exists(bytes))
        return bytes;
    // A name that is not valid UTF-8 comes back from a file dialog with its bad bytes replaced,
    // so its plain encoding names no file: find the entries the dialog showed, one path
    // component at a time, and keep their real bytes. A component with no such entry (a new
    // file's name) is taken as encoded.
    const QStringList parts = Name.split('/');
    std::string path;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (i > 0)
            path += '/';
        const std::string plain = QFile::encodeName(parts[i]).toStdString();
        // Empty parts come from a leading or doubled slash and are kept. "/home/u/x" splits into
        // "", "home", "u" and "x": the first adds nothing and the next step puts the slash before
        // "home".
        if (parts[i].isEmpty() || Exists(path + plain)) {
            path += plain;
            continue;
        }
        const std::string real = EntryShownAs(path, parts[i]);
        path += real.empty() ? plain : real;
    }
    return path;
}

bool ConfirmSaveOverFile(TMainForm& Form, TMDIChild& Child) {
    TVanTextFileEditor& editor = Child.FileEditor1();
    // Only a changed file is asked about here; for a deleted one the save simply goes on to the
    // checks below.
    if (editor.CheckDisk() == TDiskChange::dcChanged) {
        switch (AskAboutChange(Form, Child)) {
        case TChangedAnswer::caReload:
            ReloadChild(Form, Child);
            return false;
        case TChangedAnswer::caKeep:
            editor.AcknowledgeDisk();
            // Keeping the text does not end the matter: the read-only and incomplete questions can
            // still follow, and a refusal of either stops the save.
            break;
        case TChangedAnswer::caCancel:
            // Noted so that the next activation does not repeat the question for this same state.
            // Another save does ask again, since this function never reads Asked.
            Watch(Form).Asked[&Child] = FileStateOf(editor.FileName());
            return false;
        }
    }
    const QString name = Quoted(editor.FileName());
    if (ReadOnlyButWritable(editor.FileName())) {
        const TAsking asking(Watch(Form));
        if (Form.Dialogs().AskYesNoCancel(&Child, "Information",
                                          name + " is read-only. Save anyway?") !=
            TUserDialogs::TAnswer::Yes)
            return false;
    }
    // Without a file known on the disk there is no remainder to lose, so the question is skipped.
    if (editor.Incomplete() && editor.DiskState().Exists) {
        const TAsking asking(Watch(Form));
        if (Form.Dialogs().AskYesNoCancel(
                &Child, "Information",
                name + " was not loaded completely. Saving writes only what was loaded over the "
                       "file, and the rest of it is lost. Save anyway?") !=
            TUserDialogs::TAnswer::Yes)
            return false;
    }
    return true;
}

void CheckFileOnDisk(TMainForm& Form, TMDIChild& Child) {
    TDiskWatch& w = Watch(Form);
    // The dialog's own opening and closing can activate windows; without this test a second
    // question could open on top of the first.
    if (w.Asking || Child.IsClosing())
        return;
    TVanTextFileEditor& editor = Child.FileEditor1();
    const TDiskChange change = editor.CheckDisk();
    if (change == TDiskChange::dcNone)
        return;
    const TFileState now = FileStateOf(editor.FileName());
    // The same change is reported once. If the file is written again its state differs from the
    // remembered one, and the user is asked anew.
    if (const auto it = w.Asked.find(&Child); it != w.Asked.end() && it->second == now)
        return;
    // Stored before the dialog, so that Cancel too leaves the state marked as asked.
    w.Asked[&Child] = now;
    if (change == TDiskChange::dcDeleted) {
        TellDeleted(Form, Child);
        return;
    }
    switch (AskAboutChange(Form, Child)) {
    case TChangedAnswer::caReload:
        ReloadChild(Form, Child);
        break;
    case TChangedAnswer::caKeep:
        editor.AcknowledgeDisk();
        break;
    case TChangedAnswer::caCancel:
        break; // asked again before a save
    }
}

bool ReloadChild(TMainForm& Form, TMDIChild& Child, std::optional<TTextEncoding> Encoding) {
    TVanTextFileEditor& editor = Child.FileEditor1();
    std::int16_t col = 0;
    // Taken before the load, which replaces the text. The call returns the line and fills in the
    // column.
    const std::int32_t line = editor.GetCaretPosition(col);
    // Holds the notice back until the function returns, when caption, caret and status are up to
    // date; inside a caller's batch it waits for that one to close.
    const TLoadNoticeBatch batch(Form);
    try {
        const TLargeFileInBackground background(Form, editor);
        editor.LoadFile(editor.FileName(), Encoding);
    } catch (const std::exception& e) {
        // Asked keeps its entry on this path, so a failed reload is not followed by the same
        // question at the next activation.
        Form.ShowError(e);
        Child.setWindowTitle(ChildCaption(Child));
        Form.UpdateStatusBar();
        Form.UpdateButtons();
        return false;
    }
    Watch(Form).Asked.erase(&Child);
    // The load made a new text: the second pane shows it too.
    if (TVanCustomEditor* second = Child.Editor2())
        second->Attach(&Child.Editor1());
    const std::int32_t lines = std::max<std::int32_t>(editor.LineCount(), 1);
    // (While a large file still loads: on the last line that has arrived.)
    editor.SetCaretPosition(std::clamp<std::int32_t>(line, 1, lines),
                            std::max<std::int16_t>(col, 1));
    if (!editor.Loading() && !editor.LoadReport().Silent())
        AddLoadNotice(Form, editor.FileName(), editor.LoadReport());
    Child.setWindowTitle(ChildCaption(Child));
    Form.UpdateStatusBar();
    Form.UpdateButtons();
    return true;
}

QString ChildCaption(const TMDIChild& Child) {
    const TVanTextFileEditor& editor = Child.FileEditor1();
    const QString caption = DocumentCaption(DisplayFileName(editor.FileName()));
    return editor.Incomplete() ? caption + " (incomplete)" : caption;
}

QString ModifiedPanelText(const TMDIChild& Child) {
    const TVanTextFileEditor& editor = Child.FileEditor1();
    if (editor.Incomplete())
        return editor.Modified() ? "Modified (incomplete)" : "Incomplete";
    return editor.Modified() ? "Modified" : "";
}

TLoadNoticeBatch::TLoadNoticeBatch(TMainForm& Form) : FForm(Form) {
    ++Watch(FForm).BatchDepth;
}

TLoadNoticeBatch::~TLoadNoticeBatch() {
    TDiskWatch& w = Watch(FForm);
    // Only the outermost batch shows the box: with two open the count goes from 2 to 1 and nothing
    // happens, then from 1 to 0.
    if (--w.BatchDepth == 0) {
        try {
            ShowNotices(FForm);
        } catch (...) {
            w.Notices.clear(); // a box that cannot be shown must not take the program down
        }
    }
}

void AddLoadNotice(TMainForm& Form, const std::string& FileName, const TLoadReport& Report) {
    TDiskWatch& w = Watch(Form);
    w.Notices.push_back(NoticeFor(FileName, Report));
    if (w.BatchDepth == 0)
        ShowNotices(Form);
}

void AddInterruptedSaveNotice(TMainForm& Form, const std::string& FileName) {
    const std::vector<std::string> copies = InterruptedSaveCopies(FileName);
    if (copies.empty())
        return;
    QString text = Quoted(FileName) + ":\nAn earlier save of this file was interrupted. The text "
                                      "from before it is kept in ";
    // The first copy gets no separator, the last one " and ", those between a comma: three copies
    // read "A, B and C", two read "A and B".
    for (std::size_t i = 0; i < copies.size(); ++i)
        text += (i == 0 ? "" : i + 1 == copies.size() ? " and " : ", ") + Quoted(copies[i]);
    text += ".";
    TDiskWatch& w = Watch(Form);
    w.Notices.push_back(text);
    if (w.BatchDepth == 0)
        ShowNotices(Form);
}

void InstallDiskWatch(TMainForm& Form) {
    Watch(Form);
    QPointer<TMainForm> form(&Form);
    // Queued: the activation finishes first, and a question does not open inside it.
    auto checkActive = [form] {
        // The active window is looked up when the timer fires, not when the signal came, so a
        // window closed in between is not touched. One return to the program may queue two checks;
        // the Asking flag and the Asked entry keep the second from repeating the question.
        QTimer::singleShot(0, form, [form] {
            if (!form)
                return;
            if (TMDIChild* child = form->ActiveChild())
                CheckFileOnDisk(*form, *child);
        });
    };
    QObject::connect(Form.MDIArea(), &QMdiArea::subWindowActivated, &Form,
                     [checkActive](QMdiSubWindow* w) {
                         // Qt sends a null window when none is active any more.
                         if (w != nullptr)
                             checkActive();
                     });
    QObject::connect(qApp, &QGuiApplication::applicationStateChanged, &Form,
                     [checkActive](Qt::ApplicationState state) {
                         if (state == Qt::ApplicationActive)
                             checkActive();
                     });
}

// File > Revert: the file as it is on the disk, the changes dropped after a question.
void TMainForm::Revert1Click() {
    TMDIChild* child = ActiveChild();
    if (child == nullptr)
        return;
    TVanTextFileEditor& editor = child->FileEditor1();
    const QString name = Quoted(editor.FileName());
    // The disk is looked at afresh here, so a file deleted since it was loaded is caught before
    // the user is asked to give up any changes.
    if (IsUntitledDocument(editor) || !FileStateOf(editor.FileName()).Exists) {
        Dialogs().Inform(child, "Information",
                         name + " is not on the disk: there is nothing to revert to.");
        return;
    }
    if (editor.Modified() &&
        Dialogs().AskYesNoCancel(child, "Information",
                                 "Revert " + name +
                                     " to the file on the disk? Your changes "
                                     "are lost.") != TUserDialogs::TAnswer::Yes)
        return;
    ReloadChild(*this, *child);
}

} // namespace vantel
