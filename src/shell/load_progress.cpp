#include "shell/load_progress.h"

#include "editor/text_file_editor.h"
#include "shell/main_form.h"
#include "shell/mdi_child.h"

#include <QHBoxLayout>
#include <QKeySequence>
#include <QMdiArea>
#include <QProgressBar>
#include <QShortcut>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>

#include <exception>
#include <limits>

namespace vantel {
namespace {

const char* const kLoadProgressName = "LoadProgress";

// Often enough that the window fills as fast as the file is read, seldom enough to cost nothing.
constexpr int kTickMs = 30;
// A save shows its progress once it has taken this long.
constexpr qint64 kSaveShowsAfterMs = 300;

int Permille(std::int64_t Done, std::int64_t Total) {
    if (Total <= 0)
        return 0;
    return static_cast<int>(std::min<std::int64_t>(1000, Done * 1000 / Total));
}

} // namespace

TLoadProgress::TLoadProgress(TMainForm& Form) : QWidget(Form.statusBar()), FForm(Form) {
    setObjectName(kLoadProgressName);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    FBar = new QProgressBar(this);
    FBar->setObjectName("LoadProgressBar");
    FBar->setRange(0, 1000);
    FBar->setFixedWidth(160);
    FBar->setMaximumHeight(18);
    FBar->setTextVisible(true);
    FCancel = new QToolButton(this);
    FCancel->setObjectName("LoadCancelButton");
    FCancel->setText("Cancel");
    FCancel->setToolTip("Stop loading (Esc): the window keeps what it shows, marked incomplete");
    FCancel->setMaximumHeight(18);
    layout->addWidget(FBar);
    layout->addWidget(FCancel);
    connect(FCancel, &QToolButton::clicked, this, [this] { CancelActive(); });
    // Esc stops the load only while one runs in the active window; otherwise it is the
    // editor's key.
    FEscape = new QShortcut(QKeySequence(Qt::Key_Escape), &Form);
    FEscape->setContext(Qt::WindowShortcut);
    FEscape->setEnabled(false);
    connect(FEscape, &QShortcut::activated, this, [this] { CancelActive(); });
    FTimer = new QTimer(this);
    FTimer->setInterval(kTickMs);
    connect(FTimer, &QTimer::timeout, this, [this] { Tick(); });
    // The bar shows the active window's load.
    connect(Form.MDIArea(), &QMdiArea::subWindowActivated, this, [this] { ShowActive(); });
    hide();
}

void TLoadProgress::LoadStarted() {
    if (!FTimer->isActive())
        FTimer->start();
    ShowActive();
}

void TLoadProgress::Tick() {
    bool any = false;
    for (TMDIChild* child : FForm.Children()) {
        TVanTextFileEditor& editor = child->FileEditor1();
        if (!editor.Loading())
            continue;
        try {
            if (editor.PollLoad())
                FForm.FileLoaded(*child);
            else
                any = true;
        } catch (const std::exception& e) {
            // The load failed part way: as when a file cannot be read at all, the window stays,
            // empty, and says why.
            FForm.FileLoaded(*child);
            FForm.ShowError(e);
        }
    }
    if (!any)
        FTimer->stop();
    ShowActive();
    FForm.UpdateStatusBar();
}

void TLoadProgress::CancelActive() {
    TMDIChild* child = FForm.ActiveChild();
    if (child == nullptr || !IsLoading(*child))
        return;
    child->FileEditor1().CancelLoad();
    FForm.FileLoaded(*child);
    ShowActive();
}

void TLoadProgress::ShowActive() {
    if (FSaving)
        return;
    TMDIChild* child = FForm.ActiveChild();
    const bool loading = child != nullptr && IsLoading(*child);
    FEscape->setEnabled(loading);
    if (!loading) {
        hide();
        return;
    }
    const TVanTextFileEditor& editor = child->FileEditor1();
    FBar->setFormat("Loading %p%");
    FBar->setValue(Permille(editor.LoadedBytes(), editor.LoadSize()));
    FCancel->show();
    show();
}

void TLoadProgress::SaveStarted() {
    FSaving = true;
    FSaveClock.start();
}

void TLoadProgress::SaveProgress(std::int64_t Done, std::int64_t Total) {
    if (!FSaving || FSaveClock.elapsed() < kSaveShowsAfterMs)
        return;
    FBar->setFormat("Saving %p%");
    FBar->setValue(Permille(Done, Total));
    FCancel->hide();
    if (isHidden()) {
        show();
        // The status bar places the bar now: the save holds the program's thread, so the
        // layout cannot wait for the next turn of the event loop.
        FForm.statusBar()->layout()->activate();
    }
    // Painted now, for the same reason.
    repaint();
}

void TLoadProgress::SaveEnded() {
    FSaving = false;
    hide();
    ShowActive();
}

TLargeFileInBackground::TLargeFileInBackground(const TMainForm& Form, TVanTextFileEditor& Editor)
    : FForm(Form), FEditor(Editor) {
    FEditor.BackgroundLoadFrom = TLoadProgress::BackgroundFrom;
}

TLargeFileInBackground::~TLargeFileInBackground() {
    FEditor.BackgroundLoadFrom = std::numeric_limits<std::int64_t>::max();
    if (FEditor.Loading())
        if (TLoadProgress* progress = LoadProgressOf(FForm))
            progress->LoadStarted();
}

TSaveProgressScope::TSaveProgressScope(const TMainForm& Form, TVanTextFileEditor& Editor)
    : FProgress(LoadProgressOf(Form)), FEditor(Editor) {
    if (FProgress == nullptr)
        return;
    FProgress->SaveStarted();
    FEditor.OnSaveProgress = [this](std::int64_t Done, std::int64_t Total) {
        FProgress->SaveProgress(Done, Total);
    };
}

TSaveProgressScope::~TSaveProgressScope() {
    if (FProgress == nullptr)
        return;
    FEditor.OnSaveProgress = nullptr;
    FProgress->SaveEnded();
}

void InstallLoadProgress(TMainForm& Form) {
    auto* progress = new TLoadProgress(Form);
    Form.statusBar()->addPermanentWidget(progress);
}

TLoadProgress* LoadProgressOf(const TMainForm& Form) {
    return Form.statusBar()->findChild<TLoadProgress*>(kLoadProgressName);
}

bool IsLoading(const TMDIChild& Child) {
    return Child.FileEditor1().Loading();
}

} // namespace vantel
