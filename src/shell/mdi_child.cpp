#include "shell/mdi_child.h"

#include "editor/caret_shapes.h"
#include "editor/custom_editor.h"
#include "editor/fixed_font.h"
#include "editor/text_file_editor.h"
#include "keyboard/controller.h"
#include "platform/editor_widget.h"
#include "shell/disk_state.h"
#include "shell/main_form.h"
#include "shell/settings.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QStatusTipEvent>

#include <algorithm>
#include <cmath>
#include <utility>

namespace vantel {

namespace {

constexpr int kSplitBarHeight = 5;
// The undo history's allowance beyond the text's own size. The block grows as the history does,
// so the budget costs memory only when a change needs it.
constexpr std::uint32_t kUndoBufferSize = 64u << 20;

// The record keeps the colour as the font dialog gave it: red in the low byte, blue in the third.
TColor RecordColorToEditor(std::uint32_t v) {
    return RGBColor(static_cast<std::uint8_t>(v & 0xFF), static_cast<std::uint8_t>((v >> 8) & 0xFF),
                    static_cast<std::uint8_t>((v >> 16) & 0xFF));
}

TFontStyles StylesOf(const QFont& f) {
    TFontStyles s = 0;
    if (f.bold())
        s |= fsBold;
    if (f.italic())
        s |= fsItalic;
    if (f.underline())
        s |= fsUnderline;
    if (f.strikeOut())
        s |= fsStrikeOut;
    return s;
}

} // namespace

TMDIChild::TMDIChild(TMainForm& mainForm) : QMdiSubWindow(nullptr), FMain(mainForm) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowIcon(mainForm.windowIcon());
    // The system menu of an MDI child takes Ctrl+W as Close: that key is WordStar's scroll-up,
    // and closing stays with the File menu's Ctrl+F4.
    if (QMenu* sys = systemMenu())
        for (QAction* a : sys->actions())
            a->setShortcuts({});

    FClient = new QWidget(this);
    FClient->installEventFilter(this);
    setWidget(FClient);

    FPopupMenu = new QMenu(this);
    Savefile1 = FPopupMenu->addAction("Save file");
    Savefile1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    Savefile1->setStatusTip("Save current file");
    connect(Savefile1, &QAction::triggered, this, [this] { FMain.Save1Click(); });
    rmClose = FPopupMenu->addAction("Close");
    rmClose->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F4));
    rmClose->setStatusTip("Close current file");
    connect(rmClose, &QAction::triggered, this, [this] { rmCloseClick(); });
    FPopupMenu->addSeparator();
    rmSplit = FPopupMenu->addAction("Toggle editor split");
    rmSplit->setStatusTip("Split/Unsplit editor window");
    connect(rmSplit, &QAction::triggered, this, [this] { ToggleSplit(); });
    FPopupMenu->addSeparator();
    SetBookmarkMenu = FPopupMenu->addMenu("Set bookmark");
    SetBookmarkMenu->menuAction()->setStatusTip("Set a bookmark at the cursor position");
    GotoBookmarkMenu = FPopupMenu->addMenu("Go to bookmark");
    GotoBookmarkMenu->menuAction()->setStatusTip("Go to an existing bookmark");
    for (int n = 0; n <= 9; ++n) {
        QAction* set = SetBookmarkMenu->addAction(QString("Bookmark &%1").arg(n));
        set->setObjectName(QString("Bookmark%11").arg(n));
        set->setStatusTip(QString("Set bookmark %1").arg(n));
        connect(set, &QAction::triggered, this, [this, n] { SetBookmark(n); });
        QAction* go = GotoBookmarkMenu->addAction(QString("Bookmark &%1").arg(n));
        go->setObjectName(QString("Bookmark%12").arg(n));
        go->setStatusTip(QString("Go to bookmark %1").arg(n));
        connect(go, &QAction::triggered, this, [this, n] { GotoBookmark(n); });
    }
    rmClearMarks = FPopupMenu->addAction("Clear all bookmarks");
    rmClearMarks->setStatusTip("Remove any existing bookmarks");
    connect(rmClearMarks, &QAction::triggered, this, [this] { rmClearMarksClick(); });
    // The pop-up's short-cuts are offered by the main window before its own menu's.
    for (QAction* a : FPopupMenu->actions())
        a->setShortcutContext(Qt::WidgetShortcut);
    // A pop-up menu is a window of its own: its items' hints are passed to the hint panel here.
    for (QMenu* m : {FPopupMenu, SetBookmarkMenu, GotoBookmarkMenu})
        m->installEventFilter(this);

    // FormCreate: the controller is set before the editor's window exists.
    FEditor1 = MakePane();
    TVanCustomEditor& e1 = Editor1();
    e1.SetBorderStyle(bsNone);
    e1.SetRightMargin(5);
    e1.SetTrimWhiteSpace(false);
    e1.SetUndoBufferSize(kUndoBufferSize);
    e1.SetWantTab(true);
    e1.SetHideSelection(!FMain.SearchDialogShown());
    FileEditor1().SetBackupExt("BAK");
    auto insCaret = std::make_shared<TVanCaret>();
    insCaret->SetShape(csHorzLine);
    insCaret->SetAlign(caBottom);
    insCaret->SetCaretHeight(2);
    insCaret->SetCaretWidth(10);
    e1.SetCaretIns(insCaret);
    auto ovrCaret = std::make_shared<TVanCaret>();
    ovrCaret->SetShape(csBlock);
    e1.SetCaretOvr(ovrCaret);
    FEditor1->setFocusPolicy(Qt::StrongFocus);
    IsSplit = false;
    SavedClientHeight = static_cast<std::int16_t>(FClient->height());
    ActiveEditor = &e1;
    Dragging = false;
    DragLineShown = false;
    ApplyConfigToEditors();
    LayoutPanes();
}

TMDIChild::~TMDIChild() {
    FClosing = true;
    // The top pane leaves the ring of views before the bottom one, which holds the text last.
    // Each is forgotten before it goes, so that the events it sends on its way find no pane.
    std::unique_ptr<TVanEditorWidget> top(std::exchange(FEditor2, nullptr));
    top.reset();
    std::unique_ptr<TVanEditorWidget> bottom(std::exchange(FEditor1, nullptr));
    ActiveEditor = nullptr;
    bottom.reset();
}

TVanEditorWidget* TMDIChild::MakePane() {
    auto* pane = new TVanEditorWidget(&FMain.MainController(), FClient,
                                      std::make_unique<TVanTextFileEditor>());
    pane->setCursor(Qt::IBeamCursor);
    pane->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(pane, &QWidget::customContextMenuRequested, this, [this, pane](const QPoint& at) {
        EditorEnter(pane);
        FPopupMenu->popup(pane->mapToGlobal(at));
    });
    connect(pane, &TVanEditorWidget::ShowStatus, this, [this](int, int) { EditorShowStatus(); });
    connect(pane, &TVanEditorWidget::UserCommand, this,
            [this](int command) { FMain.RunUserCommand(command); });
    WatchPane(pane);
    return pane;
}

void TMDIChild::WatchPane(TVanEditorWidget* pane) {
    pane->installEventFilter(this);
    pane->viewport()->installEventFilter(this);
}

void TMDIChild::QueueWrapFit() {
    if (FWrapFitQueued || !FMain.EditorSettings.WrapToWindow)
        return;
    FWrapFitQueued = true;
    // Queued: the pane measures its new client area in its own handler of the same event.
    QMetaObject::invokeMethod(
        this, [this] { FitWrapToWindow(); }, Qt::QueuedConnection);
}

void TMDIChild::FitWrapToWindow() {
    FWrapFitQueued = false;
    if (!FMain.EditorSettings.WrapToWindow || FClosing)
        return;
    int columns = 0;
    for (TVanEditorWidget* p : {FEditor1, FEditor2}) {
        if (!p)
            continue;
        p->Editor().MeasureWindow(); // the client area of now, whatever the pane measured last
        const int c = p->Editor().VisibleColumns();
        columns = columns == 0 ? c : std::min(columns, c);
    }
    if (columns > 0 && columns != Editor1().WrapColumn())
        Editor1().SetWrapColumn(static_cast<std::int16_t>(std::min(columns, 32767)));
}

TVanTextFileEditor& TMDIChild::FileEditor1() const {
    return static_cast<TVanTextFileEditor&>(FEditor1->Editor());
}

TVanCustomEditor& TMDIChild::Editor1() const {
    return FEditor1->Editor();
}

TVanCustomEditor* TMDIChild::Editor2() const {
    return FEditor2 ? &FEditor2->Editor() : nullptr;
}

std::vector<QAction*> TMDIChild::PopupShortCuts() const {
    return {Savefile1, rmClose};
}

// ---------------------------------------------------------------------------------------------
// Settings

void TMDIChild::ApplyConfigToEditor(TVanCustomEditor& editor) {
    const TEditorSettings& s = FMain.EditorSettings;
    const auto tab = static_cast<std::uint8_t>(s.TabSize & 0xFF);
    if (tab != 0)
        editor.SetTabSize(tab);
    editor.SetWordWrap(s.WordWrap);
    TFont font;
    font.Name = FMain.DisplayFont.family().toStdString();
    font.Size = FMain.DisplayFont.pointSize() > 0 ? FMain.DisplayFont.pointSize() : 10;
    font.Style = StylesOf(FMain.DisplayFont);
    font.Color = RecordColorToEditor(FMain.DisplayFontColor);
    TVanEditorWidget* pane = (&editor == &Editor1()) ? FEditor1 : FEditor2;
    try {
        editor.FixedFont().Assign(&font);
    } catch (const EFixedFontError&) {
        // A face the editor does not take: it keeps its face, the rest still applies.
        editor.FixedFont().SetSize(font.Size);
        editor.FixedFont().SetStyle(font.Style);
        editor.FixedFont().SetColor(font.Color);
    }
    if (s.WrapColumn > 0)
        editor.SetWrapColumn(s.WrapColumn);
    editor.SetAutoIndent(s.AutoIndent);
    if (auto* fe = dynamic_cast<TVanTextFileEditor*>(&editor))
        fe->MakeBackup = s.MakeBackup;
    if (s.SpaceTabs)
        editor.SetTabType(ttFixed);
    if (s.RealTabs)
        editor.SetTabType(ttReal);
    if (s.SmartTabs)
        editor.SetTabType(ttSmart);
    if (s.WrapToWindow && pane) {
        editor.SetWrapColumn(editor.VisibleColumns());
        QueueWrapFit();
    }
    editor.SetShowLineNumbers(AppSettings().LineNumbers());
    editor.SetHighlightCaretLine(AppSettings().HighlightCaretLine());
}

void TMDIChild::ApplyConfigToEditors() {
    ApplyConfigToEditor(Editor1());
    if (TVanCustomEditor* e2 = Editor2())
        ApplyConfigToEditor(*e2);
}

// ---------------------------------------------------------------------------------------------
// Events of the panes

void TMDIChild::EditorEnter(TVanEditorWidget* pane) {
    ActiveEditor = &pane->Editor();
    FMain.UpdateStatusBar();
}

void TMDIChild::EditorShowStatus() {
    if (FClosing)
        return;
    FMain.UpdateStatusBar();
    FMain.UpdateButtons();
}

void TMDIChild::FormActivate() {
    FMain.Split1->setChecked(IsSplit);
}

void TMDIChild::SetEditorFocus() {
    TVanEditorWidget* pane =
        (FEditor2 && ActiveEditor == &FEditor2->Editor()) ? FEditor2 : FEditor1;
    pane->setFocus(Qt::OtherFocusReason);
}

// ---------------------------------------------------------------------------------------------
// Split

void TMDIChild::FitUndoBudget() {
    TVanCustomEditor& e = Editor1();
    const std::int64_t budget = std::int64_t(e.TextLength()) + kUndoBufferSize;
    e.SetUndoBufferSize(static_cast<std::uint32_t>(std::min<std::int64_t>(budget, UINT32_MAX)));
}

void TMDIChild::ToggleSplit() {
    IsSplit = !IsSplit;
    FMain.Split1->setChecked(IsSplit);
    if (IsSplit) {
        FEditor1Height = FClient->height() / 2;
        KeepShare();
        FSplitPanel = new QFrame(FClient);
        FSplitPanel->setObjectName("SplitPanel");
        FSplitPanel->setFrameShape(QFrame::Box);
        FSplitPanel->setLineWidth(1);
        FSplitPanel->setCursor(Qt::SplitVCursor);
        FSplitPanel->setAutoFillBackground(true);
        FSplitPanel->installEventFilter(this);
        FSplitPanel->show();

        FEditor2 = MakePane();
        TVanCustomEditor& e2 = FEditor2->Editor();
        e2.SetShowBookmarks(true);
        e2.SetUndoBufferSize(kUndoBufferSize);
        e2.SetCaretIns(Editor1().CaretIns());
        e2.SetBorderStyle(bsNone);
        e2.SetHideSelection(false);
        // Tab is the editor's tab command in either pane (typing goes on where the user looks);
        // F6 or a click changes panes.
        e2.SetWantTab(true);
        FEditor2->setFocusPolicy(Qt::ClickFocus);
        FEditor2->show();
        LayoutPanes();
        ApplyConfigToEditors();
        e2.Attach(&Editor1());
    } else {
        ActiveEditor = &Editor1();
        const bool hadFocus = FEditor2 && FEditor2->hasFocus();
        // Forgotten before they go, so that nothing they send on the way reaches a dying pane.
        std::unique_ptr<TVanEditorWidget> pane(std::exchange(FEditor2, nullptr));
        std::unique_ptr<QFrame> bar(std::exchange(FSplitPanel, nullptr));
        pane.reset();
        bar.reset();
        LayoutPanes();
        if (hadFocus)
            FEditor1->setFocus(Qt::OtherFocusReason);
    }
    FMain.UpdateStatusBar();
}

void TMDIChild::LayoutPanes() {
    const QRect r = FClient->rect();
    if (!IsSplit || !FEditor2 || !FSplitPanel) {
        FEditor1->setGeometry(r);
        return;
    }
    const int h = std::clamp(FEditor1Height, 0, std::max(0, r.height() - kSplitBarHeight));
    FEditor1->setGeometry(0, r.height() - h, r.width(), h);
    FSplitPanel->setGeometry(0, r.height() - h - kSplitBarHeight, r.width(), kSplitBarHeight);
    FEditor2->setGeometry(0, 0, r.width(), std::max(0, r.height() - h - kSplitBarHeight));
}

// The panes take their new sizes first, so that the wrap to the window's width measures the
// pane as it now is.
void TMDIChild::FormResize() {
    const int newHeight = FClient->height();
    // A minimised window reports no client area; the panes keep their share for the restore.
    if (newHeight > 0) {
        // The share is kept as a fraction taken when the bar was last placed, so that many
        // resizes in a row (a border dragged) do not add up their rounding.
        if (IsSplit && SavedClientHeight > 0)
            FEditor1Height = static_cast<int>(std::lround(FEditor1Share * newHeight));
        SavedClientHeight = static_cast<std::int16_t>(std::min(newHeight, 32767));
    }
    LayoutPanes();
    if (FMain.EditorSettings.WrapToWindow) {
        Editor1().SetWrapColumn(Editor1().VisibleColumns());
        QueueWrapFit(); // the panes' own measuring of this resize may still be to come
    }
}

void TMDIChild::KeepShare() {
    const int h = FClient->height();
    FEditor1Share = h > 0 ? static_cast<double>(FEditor1Height) / h : 0.5;
}

void TMDIChild::ShowDragLine(bool show) {
    if (!FDragLineWidget) {
        FDragLineWidget = new QWidget(FClient);
        FDragLineWidget->setAutoFillBackground(true);
        QPalette p = FDragLineWidget->palette();
        p.setColor(QPalette::Window, Qt::black);
        FDragLineWidget->setPalette(p);
        FDragLineWidget->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    if (show) {
        FDragLineWidget->setGeometry(0, DragLine.y(), FClient->width(), 1);
        FDragLineWidget->raise();
        FDragLineWidget->show();
    } else {
        FDragLineWidget->hide();
    }
}

void TMDIChild::SplitPanelMouseDown(int x, int y) {
    Dragging = true;
    DragStartY = static_cast<std::int16_t>(FSplitPanel->mapTo(FClient, QPoint(x, y)).y());
}

// The line follows the mouse only while it stays more than 3 pixels inside the client area;
// releasing moves the bar to where the line was last drawn.
void TMDIChild::SplitPanelMouseMove(int /*x*/, int y) {
    if (!Dragging || !FSplitPanel)
        return;
    const QPoint p = FSplitPanel->mapTo(FClient, QPoint(0, y));
    if (!(p.y() > 3 && p.y() < FClient->height() - 3))
        return;
    DragLine = p;
    DragLineShown = true;
    ShowDragLine(true);
}

void TMDIChild::SplitPanelMouseUp() {
    if (DragLineShown) {
        ShowDragLine(false);
        DragLineShown = false;
        FEditor1Height += DragStartY - DragLine.y();
        KeepShare();
        LayoutPanes();
    }
    Dragging = false;
}

// ---------------------------------------------------------------------------------------------
// Bookmarks

void TMDIChild::SetBookmark(int n) {
    try {
        std::int16_t col = 0;
        const std::int32_t line = ActiveEditor->GetCaretPosition(col);
        const auto index = static_cast<std::uint8_t>(n);
        Editor1().SetMarkerAt(index, line, col);
        if (TVanCustomEditor* e2 = Editor2())
            e2->SetMarkerAt(index, line, col);
    } catch (const std::exception& e) {
        FMain.ShowError(e);
    }
}

void TMDIChild::GotoBookmark(int n) {
    ActiveEditor->GotoMarker(static_cast<std::uint8_t>(n));
}

void TMDIChild::rmClearMarksClick() {
    for (std::uint8_t n = 0; n <= 9; ++n) {
        Editor1().ClearMarker(n);
        if (TVanCustomEditor* e2 = Editor2())
            e2->ClearMarker(n);
    }
}

// ---------------------------------------------------------------------------------------------
// Closing

void TMDIChild::rmCloseClick() {
    close();
    FMain.UpdateStatusBar();
    FMain.UpdateButtons();
}

bool TMDIChild::FormCloseQuery() {
    if (!Editor1().Modified())
        return true;
    const auto answer = FMain.Dialogs().AskYesNoCancel(
        this, "Information",
        // The whole name: the caption shows only the last part first.
        QString("%1 has changed, do you wish to save?")
            .arg(DisplayFileName(FileEditor1().FileName())));
    switch (answer) {
    case TUserDialogs::TAnswer::Yes:
        // A save that fails, or a Save As that is cancelled, keeps the window and its text.
        return FMain.SaveChild(*this);
    case TUserDialogs::TAnswer::No:
        return true;
    case TUserDialogs::TAnswer::Cancel:
        break;
    }
    return false;
}

void TMDIChild::closeEvent(QCloseEvent* event) {
    if (FClosing) {
        QMdiSubWindow::closeEvent(event);
        return;
    }
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    FClosing = true;
    // FormClose: the window goes; an untitled document gives its number back.
    FMain.ReleaseNonameNumber(windowTitle());
    QMdiSubWindow::closeEvent(event);
    if (!event->isAccepted())
        FClosing = false;
}

bool TMDIChild::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::StatusTip &&
        (watched == FPopupMenu || watched == SetBookmarkMenu || watched == GotoBookmarkMenu)) {
        FMain.AppHint(static_cast<QStatusTipEvent*>(event)->tip());
        return true;
    }
    if (!FEditor1)
        return false;
    if (event->type() == QEvent::Resize &&
        (watched == FEditor1->viewport() || (FEditor2 && watched == FEditor2->viewport()))) {
        QueueWrapFit();
        return false;
    }
    if (watched == FClient) {
        if (event->type() == QEvent::Resize)
            FormResize();
        return false;
    }
    if (FSplitPanel && watched == FSplitPanel) {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* me = static_cast<QMouseEvent*>(event);
            if (me->button() == Qt::LeftButton) {
                SplitPanelMouseDown(me->position().toPoint().x(), me->position().toPoint().y());
                return true;
            }
            break;
        }
        case QEvent::MouseMove: {
            auto* me = static_cast<QMouseEvent*>(event);
            SplitPanelMouseMove(me->position().toPoint().x(), me->position().toPoint().y());
            return true;
        }
        case QEvent::MouseButtonRelease:
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
                SplitPanelMouseUp();
                return true;
            }
            break;
        default:
            break;
        }
        return false;
    }
    TVanEditorWidget* pane = nullptr;
    for (TVanEditorWidget* p : {FEditor1, FEditor2})
        if (p && watched == p)
            pane = p;
    if (!pane)
        return false;
    switch (event->type()) {
    case QEvent::FocusIn:
        EditorEnter(pane);
        break;
    case QEvent::KeyPress:
        if (FMain.OfferShortCut(*static_cast<QKeyEvent*>(event), pane))
            return true;
        break;
    default:
        break;
    }
    return false;
}

} // namespace vantel
