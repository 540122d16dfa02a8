// The document commands of the main window: New, Open, Save, Save As, Close, Exit, files
// dropped from the file manager and files named on the command line, and the numbering of
// untitled documents.

#include "editor/text_file_editor.h"
#include "platform/editor_widget.h"
#include "shell/disk_state.h"
#include "shell/document_caption.h"
#include "shell/load_progress.h"
#include "shell/main_form.h"
#include "shell/mdi_child.h"
#include "shell/settings.h"

#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMdiArea>
#include <QMimeData>
#include <QUrl>

#include <algorithm>
#include <climits>
#include <filesystem>

namespace vantel {

namespace {

const QString kNoname = "NONAME";

bool IsUntitled(const QString& name) {
    return name.startsWith(kNoname);
}

// The number of an untitled document from its caption; 0 when the rest is not a number.
int NonameNumberOf(const QString& caption) {
    if (!IsUntitled(caption))
        return 0;
    bool ok = false;
    const int n = caption.mid(kNoname.size()).toInt(&ok);
    return ok && n >= 1 && n <= 255 ? n : 0;
}

const QStringList& FileTypes() {
    static const QStringList types = {
        "All files (*.*)",   "Text files (*.txt)",   "Doc files (*.doc)", "Batch files (*.bat)",
        "Ini files (*.ini)", "Pascal files (*.pas)", "C files (*.c)",
    };
    return types;
}

// File names are bytes on disk and in the editor; a QString only shows them.
std::string ToFileName(const QString& name) {
    return FileNameBytes(name);
}
QString FromFileName(const std::string& name) {
    return DisplayFileName(name);
}

// The bytes of a dropped file's name, also where they are not valid in any encoding (the URL
// keeps them percent-encoded).
std::string DroppedFileName(const QUrl& url) {
    return QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()).toStdString();
}

bool FileExists(const std::string& name) {
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::path(name), ec);
}

} // namespace

TMDIChild* TMainForm::OpenEditorWindow(const QString& Name, bool IsNew) {
    return OpenFileWindow(ToFileName(Name), IsNew);
}

TMDIChild* TMainForm::OpenFileWindow(const std::string& FileName, bool IsNew) {
    const QString Name = FromFileName(FileName);
    auto* child = new TMDIChild(*this);
    // A new window takes the next place of a cascade, as large as the cascade makes them.
    int others = 0;
    for (TMDIChild* c : Children())
        others += c->isMinimized() ? 0 : 1;
    const bool maximized = ActiveChild() && ActiveChild()->isMaximized();
    FMDIArea->addSubWindow(child);
    child->setWindowTitle(DocumentCaption(Name));
    child->setGeometry(CascadeSlot(others, std::max(others + 1, 4)));
    if (maximized)
        child->showMaximized(); // a maximised window stays so for the next one, as usual
    else
        child->show();
    FMDIArea->setActiveSubWindow(child);
    child->SetEditorFocus();
    TVanTextFileEditor& editor = child->FileEditor1();
    editor.SetFileName(FileName);
    // Loading may raise; the window stays, empty, and the caller reports the error. A large
    // file shows its start at once and goes on loading in the background.
    {
        const TLargeFileInBackground background(*this, editor);
        editor.SetIsOpen(!IsNew);
    }
    if (IsNew)
        editor.SetEncoding(TTextEncoding(AppSettings().NewDocumentEncoding()));
    if (!IsNew) {
        if (!editor.Loading())
            FileLoaded(*child);
        AddInterruptedSaveNotice(*this, FileName);
        child->setWindowTitle(ChildCaption(*child));
        NoteRecentFile(editor.FileName());
    } else if (!IsUntitled(Name)) {
        // A file another program creates meanwhile is not overwritten without a question.
        editor.AcknowledgeDisk();
    }
    UpdateButtons();
    return child;
}

void TMainForm::FileLoaded(TMDIChild& child) {
    TVanTextFileEditor& editor = child.FileEditor1();
    child.FitUndoBudget();
    // What the load could not keep exactly as it was, in one message once the files are open.
    // A load stopped by the user is only marked incomplete: the user knows why.
    const TLoadReport& report = editor.LoadReport();
    if (editor.IsOpen() && !report.Silent() && report.Bytes == editor.DiskState().Size)
        AddLoadNotice(*this, editor.FileName(), report);
    child.setWindowTitle(ChildCaption(child));
    UpdateButtons();
}

void TMainForm::New1Click() {
    for (int n = 1; n <= 255; ++n) {
        if (FNonameNumbers[static_cast<std::size_t>(n)])
            continue;
        FNonameNumbers.set(static_cast<std::size_t>(n));
        try {
            OpenEditorWindow(kNoname + QString::number(n), true);
        } catch (const std::exception& e) {
            ShowError(e);
        }
        return;
    }
    FDialogs->Inform(this, "Information",
                     "There are 255 untitled documents open already. Save or close one of them "
                     "before creating another.");
}

void TMainForm::ReleaseNonameNumber(const QString& caption) {
    if (const int n = NonameNumberOf(caption))
        FNonameNumbers.reset(static_cast<std::size_t>(n));
}

void TMainForm::OpenFiles(const QStringList& names, bool CreateMissing) {
    std::vector<std::string> files;
    for (const QString& name : names)
        files.push_back(ToFileName(name));
    OpenFileNames(files, CreateMissing);
}

void TMainForm::OpenFileNames(const std::vector<std::string>& names, bool CreateMissing) {
    const TLoadNoticeBatch notices(*this);
    for (const std::string& name : names) {
        bool found = false;
        for (TMDIChild* child : Children()) {
            // The caption is only the name and its folder: the whole path, as bytes, decides.
            if (child->FileEditor1().FileName() == name) {
                found = true;
                if (child->isMinimized())
                    child->showNormal();
                FMDIArea->setActiveSubWindow(child);
                child->raise();
                child->SetEditorFocus();
            }
        }
        if (found)
            continue;
        try {
            OpenFileWindow(name, CreateMissing && !FileExists(name));
        } catch (const std::exception& e) {
            // The window made for the file stays; the files after it are not opened.
            ShowError(e);
            return;
        }
    }
}

void TMainForm::Open1Click() {
    TUserDialogs::TFileDialogRequest request;
    request.Filters = FileTypes();
    const QStringList names = FDialogs->OpenFileNames(this, request);
    if (names.isEmpty())
        return;
    OpenFiles(names, true);
}

bool TMainForm::SaveChild(TMDIChild& child) {
    TVanTextFileEditor& editor = child.FileEditor1();
    if (IsUntitled(FromFileName(editor.FileName())))
        return SaveChildAs(child);
    if (!ConfirmSaveOverFile(*this, child))
        return false;
    try {
        const TSaveProgressScope progress(*this, editor);
        editor.SaveFile(editor.FileName());
    } catch (const std::exception& e) {
        ShowError(e);
        return false;
    }
    child.setWindowTitle(ChildCaption(child));
    UpdateStatusBar();
    UpdateButtons();
    return true;
}

void TMainForm::Save1Click() {
    if (TMDIChild* child = ActiveChild())
        SaveChild(*child);
}

bool TMainForm::SaveChildAs(TMDIChild& child) {
    TVanTextFileEditor& editor = child.FileEditor1();
    const QString fileName = FromFileName(editor.FileName());
    TUserDialogs::TFileDialogRequest request;
    request.Title = "Save " + QFileInfo(fileName).fileName() + " As";
    request.Filters = FileTypes();
    int n = 0;
    if (IsUntitled(fileName))
        n = NonameNumberOf(child.windowTitle());
    else
        request.InitialName = fileName; // the whole name: a shortened path names another file
    const QString chosen = FDialogs->SaveFileName(this, request);
    if (chosen.isEmpty())
        return false;
    if (ToFileName(chosen) == editor.FileName() && !ConfirmSaveOverFile(*this, child))
        return false;
    try {
        const TSaveProgressScope progress(*this, editor);
        editor.SaveFile(ToFileName(chosen));
    } catch (const std::exception& e) {
        ShowError(e);
        return false;
    }
    editor.SetFileName(ToFileName(chosen));
    child.setWindowTitle(ChildCaption(child));
    NoteRecentFile(editor.FileName());
    if (!IsUntitled(chosen) && n != 0)
        FNonameNumbers.reset(static_cast<std::size_t>(n));
    UpdateButtons();
    return true;
}

void TMainForm::SaveAs1Click() {
    if (TMDIChild* child = ActiveChild())
        SaveChildAs(*child);
}

void TMainForm::Close1Click() {
    if (TMDIChild* child = ActiveChild())
        child->close();
}

void TMainForm::Exit1Click() {
    close();
}

// Every editor window is asked in turn; the first refusal keeps the program running. The
// windows are not closed one by one, so no untitled number is given back.
void TMainForm::closeEvent(QCloseEvent* event) {
    for (TMDIChild* child : Children()) {
        if (!child->FormCloseQuery()) {
            event->ignore();
            return;
        }
    }
    RememberSession();
    FClosing = true;
    event->accept();
}

void TMainForm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!FShown) {
        FShown = true;
        // The show event comes before the window is on the screen; a message about a file
        // named on the command line would stand alone there, so the files open just after.
        QMetaObject::invokeMethod(this, &TMainForm::FormShow, Qt::QueuedConnection);
    }
}

// Files named on the command line open without looking for a window that shows them already;
// a name that fails is reported and the others still open.
void TMainForm::FormShow() {
    const TLoadNoticeBatch notices(*this);
    ReopenSession();
    // A file of the last session named again on the command line is not opened twice.
    const std::vector<TMDIChild*> session = Children();
    for (const TFileToOpen& file : FStartup.Files) {
        std::error_code ec;
        std::filesystem::path path = std::filesystem::absolute(file.Name, ec);
        if (ec)
            path = file.Name;
        const std::vector<TMDIChild*> before = Children();
        try {
            const std::string name = path.lexically_normal().native();
            TMDIChild* child = nullptr;
            for (TMDIChild* c : session)
                if (c->FileEditor1().FileName() == name)
                    child = c;
            if (child)
                FMDIArea->setActiveSubWindow(child);
            else // a name no file has yet is a new document of that name, as in other editors
                child = OpenFileWindow(name, !FileExists(name));
            if (file.Line > 0)
                PlaceCaret(*child, file.Line, file.Column);
        } catch (const std::exception& e) {
            // A name the user typed that cannot be opened (a FIFO, a folder) leaves no empty
            // window behind its message.
            for (TMDIChild* c : Children())
                if (std::find(before.begin(), before.end(), c) == before.end())
                    delete c;
            ShowError(e);
        }
    }
    const std::vector<TMDIChild*> children = Children();
    if (children.size() == 1)
        children.front()->showMaximized();
}

// A place beyond the text stops at its last line, or at the end of the line.
void TMainForm::PlaceCaret(TMDIChild& child, int line, int column) {
    TVanTextFileEditor& editor = child.FileEditor1();
    const std::int32_t lines = std::max<std::int32_t>(editor.LineCount(), 1);
    const std::int32_t l = std::clamp<std::int32_t>(line, 1, lines);
    const int c = std::clamp(column, 1, static_cast<int>(INT16_MAX));
    editor.SetCaretPosition(l, static_cast<std::int16_t>(c));
}

void TMainForm::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls()) {
        for (const QUrl& url : event->mimeData()->urls()) {
            if (url.isLocalFile()) {
                event->acceptProposedAction();
                return;
            }
        }
    }
    QMainWindow::dragEnterEvent(event);
}

void TMainForm::dropEvent(QDropEvent* event) {
    std::vector<std::string> names;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile())
            names.push_back(DroppedFileName(url));
    if (names.empty()) {
        QMainWindow::dropEvent(event);
        return;
    }
    event->acceptProposedAction();
    OpenFileNames(names);
    if (isMinimized())
        showNormal();
    else
        raise();
    activateWindow();
}

} // namespace vantel
