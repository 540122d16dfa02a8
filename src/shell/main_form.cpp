#include "shell/main_form.h"

#include "editor/custom_editor.h"
#include "editor/fixed_font.h"
#include "keyboard/builtin_tables.h"
#include "keyboard/command_processor.h"
#include "keyboard/controller.h"
#include "platform/editor_widget.h"
#include "platform/qt_canvas.h"
#include "shell/about_box.h"
#include "shell/disk_state.h"
#include "shell/help_form.h"
#include "shell/keyboard_scheme.h"
#include "shell/load_progress.h"
#include "shell/mdi_child.h"
#include "shell/options_dialog.h"
#include "shell/print.h"
#include "shell/recovery.h"
#include "shell/search_dialogs.h"
#include "shell/speedbar_pictures.h"
#include "shell/window_bounds.h"
#include "store/para_list.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QProxyStyle>
#include <QScreen>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace vantel {

namespace {

// The property a status panel keeps its classic width in.
constexpr const char* kClassicWidth = "classicWidth";

// Pop-up hints appear almost at once: the speed buttons carry no captions, the hint is how a
// user learns them.
class THintStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* ret) const override {
        if (hint == SH_ToolTip_WakeUpDelay)
            return 10;
        return QProxyStyle::styleHint(hint, option, widget, ret);
    }
};

void InstallHintDelay() {
    if (!dynamic_cast<THintStyle*>(QApplication::style()))
        QApplication::setStyle(new THintStyle(QApplication::style()->name()));
}

struct TButtonSpec {
    int X;
    const char* PopUp;
    const char* Status;
    bool Enabled;
};

constexpr TButtonSpec kButtons[SpeedButtonCount] = {
    {5, "Exit", "Exit Vantel", true},
    {36, "New", "Create a new file", true},
    {60, "Open", "Open a file", true},
    {84, "Save", "Save current file", true},
    {115, "Print", "Print current file", false},
    {146, "Undo", "Undo last change", false},
    {170, "Redo", "Cancel last undo", false},
    {201, "Cut", "Cut selected text to clipboard", true},
    {225, "Copy", "Copy selected text to clipboard", true},
    {249, "Paste", "Paste text from clipboard", true},
    {280, "Search", "Search for a text string", false},
    {304, "Repeat search", "Search again", false},
    {335, "Cascade", "Arrange windows to overlap", true},
    {359, "Tile", "Arrange windows without overlap", true},
    {383, "Next", "Go to next window", true},
    {414, "Toggle split", "Split/Unsplit editor window", true},
};

QKeySequence KeyOf(const QKeyEvent& e) {
    const Qt::KeyboardModifiers mods = e.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier |
                                                        Qt::AltModifier | Qt::MetaModifier);
    int key = e.key();
    // Shift+Tab arrives as Backtab; no short-cut uses either.
    if (key == Qt::Key_unknown || key == 0)
        return {};
    return QKeySequence(QKeyCombination(mods, static_cast<Qt::Key>(key)));
}

} // namespace

TMainForm::TMainForm(TStartup startup, QWidget* parent)
    : QMainWindow(parent), FStartup(std::move(startup)), FDialogs(FStartup.Dialogs),
      FMainController(std::make_unique<TVanController>()) {
    if (!FDialogs)
        FDialogs = std::make_shared<TUserDialogs>();
    setWindowTitle("Vantel");
    setWindowIcon(VantelIcon());

    // ApplyConfig then makes "WordStar" or "Standard" the active one of the two.
    FMainController->EntryCommands().ReplaceTables(MainWindowTables());

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    CreateSpeedBar();
    SpeedBar->setParent(central);
    layout->addWidget(SpeedBar);
    FMDIArea = new QMdiArea(central);
    FMDIArea->setBackground(palette().brush(QPalette::Dark));
    FMDIArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    FMDIArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    layout->addWidget(FMDIArea, 1);
    setCentralWidget(central);
    CreateStatusBar();
    CreateMenus();

    connect(FMDIArea, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* w) {
        if (auto* child = qobject_cast<TMDIChild*>(w))
            child->FormActivate();
        UpdateButtons();
    });
    menuBar()->installEventFilter(this);
    qApp->installEventFilter(this);
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this,
            [this] { FClipboardKnown = false; });

    FormCreate();
    CreateDialogs();
    CreateDesktopCommands();
    InstallDiskWatch(*this);
    InstallRecovery(*this);
    UpdateButtons();
}

TMainForm::~TMainForm() {
    qApp->removeEventFilter(this);
    // The editor windows go before the controller they all refer to, those waiting for their
    // deferred deletion included.
    for (QMdiSubWindow* w : FMDIArea->subWindowList())
        delete w;
}

// The record's defaults, but for the window: where no record is, it opens at three quarters of
// the screen, centred, as desktop programs do; the record written then keeps those bounds.
static TConfigRec DefaultsForThisScreen(int dpi) {
    TConfigRec rec = DefaultConfig(dpi);
    if (const QScreen* s = QGuiApplication::primaryScreen()) {
        const QRect b = FirstStartBounds(s->availableGeometry());
        auto field = [](int v) { return static_cast<std::int16_t>(std::clamp(v, -32768, 32767)); };
        rec.Left = field(b.left());
        rec.Top = field(b.top());
        rec.Width = field(b.width());
        rec.Height = field(b.height());
    }
    return rec;
}

void TMainForm::FormCreate() {
    ConfigFileName = ConfigFilePath(FStartup.ExeDir, FStartup.UserConfigDir);
    int dpi = 96;
    if (const QScreen* s = QGuiApplication::primaryScreen())
        dpi = static_cast<int>(std::lround(s->logicalDotsPerInchY()));
    const TConfigReadResult read =
        ReadConfigFile(ConfigFileName, ConfigRec, DefaultsForThisScreen(dpi));
    if (read.Error) {
        // Reported once; start-up goes on with the defaults and leaves the file as it is.
        FDialogs->Error(this, QString::fromStdString(*read.Error) + "\n\n" +
                                  QString::fromStdString(ConfigFileName.string()));
    }
    ApplyConfig();
    InstallHintDelay();
    // Bounds saved on a larger or another screen must not put the window where no screen
    // shows it.
    QList<QRect> screens;
    for (const QScreen* screen : QGuiApplication::screens())
        screens << screen->availableGeometry();
    const QRect bounds =
        FitToScreens(QRect(ConfigRec.Left, ConfigRec.Top, std::max<int>(ConfigRec.Width, 200),
                           std::max<int>(ConfigRec.Height, 150)),
                     screens);
    move(bounds.topLeft());
    resize(bounds.size());
    setAcceptDrops(true);
    FNonameNumbers.reset();
}

void TMainForm::ApplyConfig() {
    const TConfigRec& r = ConfigRec;
    EditorSettings.AutoIndent = r.AutoIndent;
    EditorSettings.MakeBackup = r.MakeBackup;
    EditorSettings.SpaceTabs = r.SpaceTabs;
    EditorSettings.RealTabs = r.RealTabs;
    EditorSettings.SmartTabs = r.SmartTabs;
    EditorSettings.TabSize = r.TabSize;
    EditorSettings.WordWrap = r.WordWrap;
    EditorSettings.WrapToColumn = r.WrapToColumn;
    EditorSettings.WrapToWindow = r.WrapToWindow;
    EditorSettings.WrapColumn = r.WrapColumn;
    EditorSettings.Top = r.Top;
    EditorSettings.Left = r.Left;
    EditorSettings.Height = r.Height;
    EditorSettings.Width = r.Width;

    // Where the configured face is not installed (or not fixed pitch) the system's fixed-pitch
    // font stands in on screen; the record keeps the name the user chose.
    BuildFixedFontList();
    DisplayFont = ConfigFont(r);
    if (!IsFixedFont(DisplayFont.family().toStdString())) {
        QString standIn = QFontInfo(QFontDatabase::systemFont(QFontDatabase::FixedFont)).family();
        if (!IsFixedFont(standIn.toStdString()) && !FixedFontList().empty())
            standIn = QString::fromStdString(FixedFontList().front());
        DisplayFont.setFamily(standIn);
    }
    DisplayFontColor = r.FontColor;

    ApplyKeyboardScheme(FMainController->EntryCommands(), AppSettings().KeyboardScheme());
    ShowSchemeKeysInMenus();
}

void TMainForm::ApplyConfigToAll() {
    for (TMDIChild* child : Children())
        child->ApplyConfigToEditors();
}

bool TMainForm::SaveConfig() {
    try {
        WriteConfigFile(ConfigFileName, ConfigRec);
        return true;
    } catch (const std::exception& e) {
        FDialogs->Error(this, QString::fromStdString(e.what()) + "\n\n" +
                                  QString::fromStdString(ConfigFileName.string()));
        return false;
    }
}

void TMainForm::ShowError(const std::exception& e) {
    FDialogs->Error(this, QString::fromLocal8Bit(e.what()));
}

// ---------------------------------------------------------------------------------------------
// Controls

void TMainForm::CreateSpeedBar() {
    SpeedBar = new QWidget;
    SpeedBar->setObjectName("SpeedBar");
    SpeedBar->setFixedHeight(30);
    SpeedBar->setAutoFillBackground(true);
    QToolButton** named[SpeedButtonCount] = {&ExitBtn,    &NewBtn,   &OpenBtn,    &SaveBtn,
                                             &PrintBtn,   &UndoBtn,  &RedoBtn,    &CutBtn,
                                             &CopyBtn,    &PasteBtn, &SearchBtn,  &SearchAgainBtn,
                                             &CascadeBtn, &TileBtn,  &NextWinBtn, &SplitBtn};
    static const char* names[SpeedButtonCount] = {
        "ExitBtn",    "NewBtn",  "OpenBtn",    "SaveBtn",  "PrintBtn",  "UndoBtn",
        "RedoBtn",    "CutBtn",  "CopyBtn",    "PasteBtn", "SearchBtn", "SearchAgainBtn",
        "CascadeBtn", "TileBtn", "NextWinBtn", "SplitBtn"};
    for (int i = 0; i < SpeedButtonCount; ++i) {
        auto* b = new QToolButton(SpeedBar);
        b->setObjectName(names[i]);
        b->setGeometry(kButtons[i].X, 2, 25, 25);
        b->setIcon(SpeedButtonIcon(i));
        b->setIconSize(QSize(18, 18));
        b->setAutoRaise(false);
        b->setFocusPolicy(Qt::NoFocus);
        b->setToolTip(kButtons[i].PopUp);
        b->setStatusTip(kButtons[i].Status);
        b->setEnabled(kButtons[i].Enabled);
        *named[i] = b;
        SpeedButtons[static_cast<std::size_t>(i)] = b;
    }
    connect(ExitBtn, &QToolButton::clicked, this, [this] { Exit1Click(); });
    connect(NewBtn, &QToolButton::clicked, this, [this] { New1Click(); });
    connect(OpenBtn, &QToolButton::clicked, this, [this] { Open1Click(); });
    connect(SaveBtn, &QToolButton::clicked, this, [this] { Save1Click(); });
    connect(PrintBtn, &QToolButton::clicked, this, [this] { Print1Click(); });
    connect(UndoBtn, &QToolButton::clicked, this, [this] { UndoClick(); });
    connect(RedoBtn, &QToolButton::clicked, this, [this] { RedoClick(); });
    connect(CutBtn, &QToolButton::clicked, this, [this] { CutClick(); });
    connect(CopyBtn, &QToolButton::clicked, this, [this] { CopyClick(); });
    connect(PasteBtn, &QToolButton::clicked, this, [this] { PasteClick(); });
    connect(SearchBtn, &QToolButton::clicked, this, [this] { Find1Click(); });
    connect(SearchAgainBtn, &QToolButton::clicked, this, [this] { FindNext1Click(); });
    connect(CascadeBtn, &QToolButton::clicked, this, [this] { Cascade1Click(); });
    connect(TileBtn, &QToolButton::clicked, this, [this] { Tile1Click(); });
    connect(NextWinBtn, &QToolButton::clicked, this, [this] { NextWinBtnClick(); });
    connect(SplitBtn, &QToolButton::clicked, this, [this] { Split1Click(); });
}

void TMainForm::CreateStatusBar() {
    auto* bar = new QStatusBar(this);
    bar->setSizeGripEnabled(false);
    bar->setFixedHeight(23);
    bar->setContentsMargins(0, 0, 0, 0);
    QFont small = bar->font();
    small.setPointSize(8);
    auto panel = [&](const char* name, int width) {
        auto* l = new QLabel(bar);
        l->setObjectName(name);
        l->setFrameShape(QFrame::Panel);
        l->setFrameShadow(QFrame::Sunken);
        l->setFont(small);
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, QColor(0, 0, 128));
        l->setPalette(p);
        if (width > 0)
            l->setFixedWidth(width);
        l->setProperty(kClassicWidth, width);
        l->setAlignment(width > 0 ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter);
        bar->addWidget(l, width > 0 ? 0 : 1);
        return l;
    };
    PositionPanel = panel("PositionPanel", 132);
    ModPanel = panel("ModPanel", 60);
    ModePanel = panel("ModePanel", 60);
    LnCntPanel = panel("LnCntPanel", 90);
    SizePanel = panel("SizePanel", 90);
    EncodingPanel = panel("EncodingPanel", 90);
    HintPanel = panel("HintPanel", 0);
    HintPanel->setMinimumWidth(20);
    HintPanel->setText(" ");
    setStatusBar(bar);
    InstallLoadProgress(*this);
}

void TMainForm::CreateMenus() {
    QMenuBar* bar = menuBar();
    auto menu = [&](const char* name, const char* caption, const char* hint) {
        QMenu* m = bar->addMenu(caption);
        m->setObjectName(name);
        m->menuAction()->setStatusTip(hint);
        m->setToolTipsVisible(false);
        return m;
    };
    auto make = [&](QMenu* m, const char* name, const QString& caption, const QKeySequence& key,
                    const char* hint, bool enabled, void (TMainForm::*handler)()) {
        auto* a = new QAction(caption, this);
        a->setObjectName(name);
        if (!key.isEmpty())
            a->setShortcut(key);
        a->setStatusTip(hint);
        a->setEnabled(enabled);
        connect(a, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
        FMenuItems.push_back({a, m});
        return a;
    };
    auto item = [&](QMenu* m, const char* name, const QString& caption, const QKeySequence& key,
                    const char* hint, bool enabled, void (TMainForm::*handler)()) {
        QAction* a = make(m, name, caption, key, hint, enabled, handler);
        m->addAction(a);
        return a;
    };
    // A hidden item is never shown; it carries a second short-cut for its command, so it
    // belongs to the window rather than to the menu.
    auto hidden = [&](QMenu* m, const char* name, const QString& caption, const QKeySequence& key,
                      const char* hint, bool enabled, void (TMainForm::*handler)()) {
        QAction* a = make(m, name, caption, key, hint, enabled, handler);
        addAction(a);
        return a;
    };
    auto separator = [&](QMenu* m, const char* hint) {
        QAction* s = m->addSeparator();
        if (hint)
            s->setStatusTip(hint);
    };
    using K = QKeySequence;

    File1 = menu("File1", "&File", "File related commands");
    New1 = item(File1, "New1", "&New", {}, "Create a new file", true, &TMainForm::New1Click);
    Open1 = item(File1, "Open1", "&Open...", K(Qt::CTRL | Qt::Key_O), "Open a file", true,
                 &TMainForm::Open1Click);
    Save1 = item(File1, "Save1", "&Save", K(Qt::CTRL | Qt::Key_S), "Save current file", false,
                 &TMainForm::Save1Click);
    Save2 = hidden(File1, "Save2", "Save", K(Qt::Key_F2), "", false, &TMainForm::Save1Click);
    SaveAs1 = item(File1, "SaveAs1", "Save &as...", {}, "Save current file under a different name",
                   false, &TMainForm::SaveAs1Click);
    Revert1 = item(File1, "Revert1", "&Revert", {}, "Reload current file, dropping the changes",
                   false, &TMainForm::Revert1Click);
    Close1 = item(File1, "Close1", "&Close", K(Qt::CTRL | Qt::Key_F4), "Close current file", false,
                  &TMainForm::Close1Click);
    CreateEncodingMenus();
    separator(File1, " ");
    Print1 = item(File1, "Print1", "&Print...", K(Qt::CTRL | Qt::Key_P), "Print current file", true,
                  &TMainForm::Print1Click);
    PrintSetup1 = item(File1, "PrintSetup1", "P&rint setup...", {}, "Define printer options", true,
                       &TMainForm::PrintSetup1Click);
    separator(File1, nullptr);
    Exit1 = item(File1, "Exit1", "E&xit", K(Qt::ALT | Qt::Key_F4), "Exit Vantel", true,
                 &TMainForm::Exit1Click);
    Exit2 =
        hidden(File1, "Exit2", "Exit2", K(Qt::ALT | Qt::Key_X), "", true, &TMainForm::Exit1Click);

    Edit1 = menu("Edit1", "&Edit", "Editing commands");
    Undo1 = item(Edit1, "Undo1", "&Undo", K(Qt::CTRL | Qt::Key_Z), "Undo last change", true,
                 &TMainForm::UndoClick);
    Undo2 = hidden(Edit1, "Undo2", "Undo2", K(Qt::ALT | Qt::Key_Backspace), "Undo last change",
                   true, &TMainForm::UndoClick);
    Redo1 = item(Edit1, "Redo1", "&Redo", K(Qt::SHIFT | Qt::CTRL | Qt::Key_Z), "Cancel last undo",
                 true, &TMainForm::RedoClick);
    Redo2 = hidden(Edit1, "Redo2", "Redo2", K(Qt::SHIFT | Qt::ALT | Qt::Key_Backspace),
                   "Cancel last undo", true, &TMainForm::RedoClick);
    separator(Edit1, " ");
    Cut1 = item(Edit1, "Cut1", "Cu&t", K(Qt::CTRL | Qt::Key_X), "Cut selected text to clipboard",
                false, &TMainForm::CutClick);
    Cut2 = hidden(Edit1, "Cut2", "Cut2", K(Qt::SHIFT | Qt::Key_Delete),
                  "Cut selected text to clipboard", true, &TMainForm::CutClick);
    Copy1 = item(Edit1, "Copy1", "&Copy", K(Qt::CTRL | Qt::Key_C),
                 "Copy selected text to clipboard", false, &TMainForm::CopyClick);
    Copy2 = hidden(Edit1, "Copy2", "Copy2", K(Qt::CTRL | Qt::Key_Insert),
                   "Copy selected text to clipboard", true, &TMainForm::CopyClick);
    Paste1 = item(Edit1, "Paste1", "&Paste", K(Qt::CTRL | Qt::Key_V), "Paste text from clipboard",
                  true, &TMainForm::PasteClick);
    Paste2 = hidden(Edit1, "Paste2", "Paste2", K(Qt::SHIFT | Qt::Key_Insert),
                    "Paste text from clipboard", true, &TMainForm::PasteClick);
    Delete1 = item(Edit1, "Delete1", "&Delete", K(Qt::Key_Delete), "Delete selected text", false,
                   &TMainForm::Delete1Click);
    separator(Edit1, " ");
    SelectAll1 = item(Edit1, "SelectAll1", "&Select All", {}, "Select all text", true,
                      &TMainForm::SelectAll1Click);

    Search1 = menu("Search1", "&Search", "Search related commands");
    Find1 = item(Search1, "Find1", "&Find...", {}, "Search for a text string", false,
                 &TMainForm::Find1Click);
    Replace1 = item(Search1, "Replace1", "&Replace...", {}, "Find text in current file and replace",
                    false, &TMainForm::Replace1Click);
    Findnext1 = item(Search1, "Findnext1", "Find &next", K(Qt::Key_F3), "Repeat search", false,
                     &TMainForm::FindNext1Click);
    separator(Search1, " ");
    Gotoline1 = item(Search1, "Gotoline1", "&Go to line...", K(Qt::Key_F4),
                     "Go to specified line in current file", false, &TMainForm::Gotoline1Click);

    Options1 = menu("Options1", "&Options", "Set Vantel options");
    Configure1 = item(Options1, "Configure1", "&Configure...", {}, "Set Vantel options", true,
                      &TMainForm::Configure1Click);
    Font1 = item(Options1, "Font1", "&Font...", {}, "Select display font", true,
                 &TMainForm::Font1Click);

    Window1 = menu("Window1", "&Window", "Window related commands");
    Cascade1 = item(Window1, "Cascade1", "&Cascade", {}, "Arrange windows to overlap", true,
                    &TMainForm::Cascade1Click);
    Tile1 = item(Window1, "Tile1", "&Tile", {}, "Arrange windows without overlap", true,
                 &TMainForm::Tile1Click);
    ArrangeIcons1 =
        item(Window1, "ArrangeIcons1", "&Arrange Icons", {},
             "Arrange icons at bottom of main window", true, &TMainForm::ArrangeIcons1Click);
    MinimizeAll1 = item(Window1, "MinimizeAll1", "&Minimize All", {}, "Minimize all windows", true,
                        &TMainForm::MinimizeAll1Click);
    NextWindow1 = hidden(Window1, "NextWindow1", "Next window", K(Qt::Key_F6), "", true,
                         &TMainForm::NextPaneClick);
    separator(Window1, nullptr);
    Split1 =
        item(Window1, "Split1", "&Split", {}, "Split editor window", true, &TMainForm::Split1Click);
    Split1->setCheckable(true);

    Help1 = menu("Help1", "&Help", "Helps screen and About box");
    HelpScreen1 = item(Help1, "HelpScreen1", "&Help screen...", K(Qt::Key_F1),
                       "Display Help screen", true, &TMainForm::HelpScreen1Click);
    About1 =
        item(Help1, "About1", "&About...", {}, "Display About box", true, &TMainForm::About1Click);

    connect(File1, &QMenu::aboutToShow, this, [this] { File1Click(); });
    connect(Edit1, &QMenu::aboutToShow, this, [this] { Edit1Click(); });
    connect(Search1, &QMenu::aboutToShow, this, [this] { Search1Click(); });
    connect(Window1, &QMenu::aboutToShow, this, [this] {
        Window1Click();
        RebuildWindowList();
    });
    for (QMenu* m : {File1, Edit1, Search1, Options1, Window1, Help1}) {
        // Leaving a menu clears its hint, as leaving a control does.
        connect(m, &QMenu::aboutToHide, this, [this] { AppHint(QString()); });
    }
}

// The list of open editor windows at the end of the Window menu, the active one checked.
void TMainForm::RebuildWindowList() {
    for (QAction* a : FWindowListActions) {
        Window1->removeAction(a);
        a->deleteLater();
    }
    FWindowListActions.clear();
    const std::vector<TMDIChild*> children = Children();
    if (children.empty())
        return;
    QAction* sep = Window1->addSeparator();
    FWindowListActions.push_back(sep);
    TMDIChild* active = ActiveChild();
    int n = 0;
    for (TMDIChild* child : children) {
        ++n;
        QString caption = child->windowTitle();
        caption.replace("&", "&&");
        auto* a = new QAction(n <= 9 ? QString("&%1 %2").arg(n).arg(caption)
                                     : QString("%1 %2").arg(n).arg(caption),
                              this);
        a->setCheckable(true);
        a->setChecked(child == active);
        a->setStatusTip(" ");
        QPointer<TMDIChild> target(child);
        connect(a, &QAction::triggered, this, [this, target] {
            if (!target)
                return;
            if (target->isMinimized())
                target->showNormal();
            FMDIArea->setActiveSubWindow(target);
            target->SetEditorFocus();
        });
        Window1->addAction(a);
        FWindowListActions.push_back(a);
    }
}

// ---------------------------------------------------------------------------------------------
// Editor windows

std::vector<TMDIChild*> TMainForm::Children() const {
    std::vector<TMDIChild*> out;
    for (QMdiSubWindow* w : FMDIArea->subWindowList(QMdiArea::CreationOrder))
        if (auto* c = qobject_cast<TMDIChild*>(w); c && !c->IsClosing())
            out.push_back(c);
    return out;
}

TMDIChild* TMainForm::ActiveChild() const {
    auto* c = qobject_cast<TMDIChild*>(FMDIArea->activeSubWindow());
    if (c && c->IsClosing())
        return nullptr;
    if (!c) {
        // The MDI area forgets its active window while the frame is inactive (a dialog is up);
        // the commands still mean the window that was active.
        c = qobject_cast<TMDIChild*>(FMDIArea->currentSubWindow());
        if (c && c->IsClosing())
            return nullptr;
    }
    return c;
}

TVanCustomEditor* TMainForm::ActiveEditor() const {
    TMDIChild* c = ActiveChild();
    return c ? c->ActiveEditor : nullptr;
}

bool TMainForm::TextPresent() const {
    TMDIChild* c = ActiveChild();
    return c && c->Editor1().TextLength() > 0;
}

bool TMainForm::SelectionPresent() const {
    TVanCustomEditor* e = ActiveEditor();
    if (!e)
        return false;
    std::int32_t bl = 0, el = 0;
    std::int16_t bc = 0, ec = 0;
    return e->GetSelection(bl, bc, el, ec);
}

// Asked on every status report, so on every key: the answer is kept and renewed only when the
// clipboard changes, since asking an X11 clipboard owned by another program is a round trip to
// that program.
bool TMainForm::ClipboardHasText() const {
    if (!FClipboardKnown) {
        const QMimeData* m = QGuiApplication::clipboard()->mimeData();
        FClipboardText = m && m->hasText();
        FClipboardKnown = true;
    }
    return FClipboardText;
}

// ---------------------------------------------------------------------------------------------
// Enabling and the status bar

void TMainForm::UpdateButtons() {
    const bool any = !Children().empty();
    TMDIChild* active = ActiveChild();
    const bool text = TextPresent();
    // A text emptied on purpose is saved empty: Save needs changes or text, not text.
    SaveBtn->setEnabled(text || (active && active->Editor1().Modified()));
    for (QToolButton* b : {TileBtn, NextWinBtn, CascadeBtn, SplitBtn, PrintBtn})
        b->setEnabled(any);
    // Arranging windows means nothing while they are tabs.
    for (QToolButton* b : {TileBtn, CascadeBtn})
        b->setEnabled(any && !TabbedView());
    TVanCustomEditor* e = active ? &active->Editor1() : nullptr;
    UndoBtn->setEnabled(e && e->CanUndo());
    RedoBtn->setEnabled(e && e->CanRedo());
    SearchBtn->setEnabled(text);
    SearchAgainBtn->setEnabled(text && !FindText().isEmpty());
    if (active) {
        const bool sel = SelectionPresent();
        CutBtn->setEnabled(sel);
        CopyBtn->setEnabled(sel);
        PasteBtn->setEnabled(ClipboardHasText());
    } else {
        CutBtn->setEnabled(false);
        CopyBtn->setEnabled(false);
        PasteBtn->setEnabled(false);
    }
    UpdateStatusBar();
    File1Click();
    Search1Click();
}

void TMainForm::ShowInPanel(QLabel* Panel, const QString& Text) {
    // A panel keeps its classic width and widens for a text that needs more ("Chars: 104857630"
    // lost its first letter), back to the classic width when the text is short again: a fixed
    // width fit for the largest values of all would make the main window wider than it starts.
    const int classic = Panel->property(kClassicWidth).toInt();
    const int frame = Panel->width() - Panel->contentsRect().width();
    const int width = std::max(classic, Panel->fontMetrics().horizontalAdvance(Text) + frame + 6);
    if (Panel->width() != width)
        Panel->setFixedWidth(width);
    Panel->setText(Text);
}

void TMainForm::UpdateStatusBar() {
    TMDIChild* active = ActiveChild();
    TVanCustomEditor* e = active ? active->ActiveEditor : nullptr;
    if (!e) {
        for (QLabel* l : {PositionPanel, ModPanel, ModePanel, LnCntPanel, SizePanel, EncodingPanel})
            l->clear();
        return;
    }
    std::int16_t col = 0;
    const std::int32_t line = e->GetCaretPosition(col);
    // The column counts characters, whatever their bytes.
    ShowInPanel(PositionPanel, QString("Ln: %1  Col: %2").arg(line).arg(e->CharColumn(line, col)));
    PositionPanel->repaint();
    ShowInPanel(ModPanel, ModifiedPanelText(*active));
    ShowInPanel(ModePanel, e->InsertMode() ? "Insert" : "Overwrite");
    ShowInPanel(LnCntPanel, QString("Lines: %1").arg(e->LineCount()));
    ShowInPanel(SizePanel, QString("Chars: %1").arg(e->CharCount()));
    ShowInPanel(EncodingPanel, e->Encoding().Name());
    Edit1Click();
}

void TMainForm::File1Click() {
    TMDIChild* child = ActiveChild();
    const bool active = child != nullptr;
    const bool text = TextPresent();
    const bool savable = active && !IsLoading(*child) && (text || child->Editor1().Modified());
    for (QAction* a : {Save1, Save2, SaveAs1})
        a->setEnabled(savable);
    Print1->setEnabled(active && text);
    PrintBtn->setEnabled(active && text);
    Close1->setEnabled(active);
    Revert1->setEnabled(active);
    ReopenEncoding1->setEnabled(active);
    // A text that may not change (one still loading among them) cannot be converted.
    ConvertEncoding1->setEnabled(active && !child->Editor1().GetReadOnly());
}

void TMainForm::Edit1Click() {
    TMDIChild* active = ActiveChild();
    if (!active) {
        for (QAction* a : {Undo1, Undo2, Redo1, Redo2, Copy1, Copy2, Cut1, Cut2, Delete1, Paste1,
                           Paste2, SelectAll1})
            a->setEnabled(false);
        UndoBtn->setEnabled(false);
        RedoBtn->setEnabled(false);
        return;
    }
    TVanCustomEditor& e = active->Editor1();
    const bool undo = e.CanUndo();
    const bool redo = e.CanRedo();
    Undo1->setEnabled(undo);
    Undo2->setEnabled(undo);
    UndoBtn->setEnabled(undo);
    Redo1->setEnabled(redo);
    Redo2->setEnabled(redo);
    RedoBtn->setEnabled(redo);
    const bool sel = SelectionPresent();
    for (QAction* a : {Copy1, Copy2, Cut1, Cut2, Delete1})
        a->setEnabled(sel);
    Paste1->setEnabled(ClipboardHasText());
    Paste2->setEnabled(Paste1->isEnabled());
    SelectAll1->setEnabled(TextPresent());
}

void TMainForm::Search1Click() {
    const bool active = ActiveChild() != nullptr;
    const bool text = active && TextPresent();
    const bool again = text && !FindText().isEmpty();
    Find1->setEnabled(text);
    Replace1->setEnabled(text);
    Gotoline1->setEnabled(text);
    SearchBtn->setEnabled(text);
    Findnext1->setEnabled(again);
    SearchAgainBtn->setEnabled(again);
}

void TMainForm::Window1Click() {
    TMDIChild* active = ActiveChild();
    const bool any = !Children().empty();
    for (QAction* a : {Cascade1, Tile1, ArrangeIcons1, MinimizeAll1})
        a->setEnabled(any);
    Split1->setEnabled(active != nullptr);
    Split1->setChecked(active && active->IsSplit);
}

void TMainForm::AppHint(const QString& hint) {
    HintPanel->setText(" " + hint);
}

// ---------------------------------------------------------------------------------------------
// Edit and window commands

namespace {

// The editor raises what it cannot do (a block too large for the clipboard, a paste that would
// make a paragraph too long). These commands run from menus, buttons and short-cuts, where
// nothing may leave a Qt event handler (the program would end), so the error box shows it here.
template <class F> void Reported(TMainForm& form, F&& command) {
    try {
        command();
    } catch (const std::exception& e) {
        form.ShowError(e);
    }
}

} // namespace

void TMainForm::UndoClick() {
    if (TVanCustomEditor* e = ActiveEditor())
        Reported(*this, [e] { e->Undo(); });
}

void TMainForm::RedoClick() {
    if (TVanCustomEditor* e = ActiveEditor())
        Reported(*this, [e] { e->Redo(); });
}

void TMainForm::CutClick() {
    if (TVanCustomEditor* e = ActiveEditor())
        Reported(*this, [e] { e->CutToClipboard(); });
}

void TMainForm::CopyClick() {
    if (TVanCustomEditor* e = ActiveEditor())
        Reported(*this, [e] { e->CopyToClipboard(); });
}

void TMainForm::PasteClick() {
    if (TVanCustomEditor* e = ActiveEditor())
        Reported(*this, [e] { e->PasteFromClipboard(); });
}

void TMainForm::Delete1Click() {
    if (SelectionPresent())
        Reported(*this, [this] { ActiveEditor()->DeleteSelection(); });
}

void TMainForm::SelectAll1Click() {
    if (TVanCustomEditor* e = ActiveEditor())
        e->SelectAll(false); // the caret goes to the start of the text
}

QRect TMainForm::ClientArea() const {
    return FMDIArea->viewport()->rect();
}

// The step between cascaded windows: one title bar, so that every caption stays visible.
int TMainForm::CascadeStep() const {
    return FMDIArea->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, FMDIArea) + 4;
}

// The size of a window in the cascade: the area less the steps of the others, but never below
// three quarters of it (more windows than that wrap round to the top-left corner).
QRect TMainForm::CascadeSlot(int index, int count) const {
    const QRect area = ClientArea();
    const int step = CascadeStep();
    const int minW = area.width() * 3 / 4;
    const int minH = area.height() * 3 / 4;
    const int w = std::max(minW, area.width() - (count - 1) * step);
    const int h = std::max(minH, area.height() - (count - 1) * step);
    const int fit =
        std::max(1, std::min((area.width() - w) / step, (area.height() - h) / step) + 1);
    const int k = index % fit;
    return QRect(area.left() + k * step, area.top() + k * step, std::max(w, 200), std::max(h, 120));
}

// Overlapping, each window one title bar below and right of the one before, the active one on
// top; minimised windows stay in their row.
void TMainForm::Cascade1Click() {
    std::vector<TMDIChild*> open;
    for (TMDIChild* c : Children())
        if (!c->isMinimized())
            open.push_back(c);
    TMDIChild* active = ActiveChild();
    const int n = static_cast<int>(open.size());
    for (int i = 0; i < n; ++i) {
        TMDIChild* w = open[static_cast<std::size_t>(i)];
        if (w->isMaximized())
            w->showNormal();
        w->setGeometry(CascadeSlot(i, n));
        w->raise();
    }
    if (active && !active->isMinimized())
        active->raise();
    ArrangeIcons1Click();
}

// Wide rather than tall: the windows are stacked in rows, as many columns as the square root
// of their number allows, so that lines of text keep as much width as possible.
void TMainForm::Tile1Click() {
    std::vector<TMDIChild*> open;
    for (TMDIChild* c : Children())
        if (!c->isMinimized())
            open.push_back(c);
    if (open.empty())
        return;
    const int n = static_cast<int>(open.size());
    QRect area = ClientArea();
    // Leave the row of minimised windows free.
    const std::vector<TMDIChild*> all = Children();
    const bool icons =
        std::any_of(all.begin(), all.end(), [](TMDIChild* c) { return c->isMinimized(); });
    if (icons)
        area.setBottom(area.bottom() - open.front()->minimumSizeHint().height());
    const int cols = std::max(1, static_cast<int>(std::floor(std::sqrt(n))));
    const int baseRows = n / cols;
    const int extra = n % cols; // the last `extra` columns get one more row
    int i = 0;
    const int colWidth = area.width() / cols;
    for (int c = 0; c < cols; ++c) {
        const int rows = baseRows + (c >= cols - extra ? 1 : 0);
        const int rowHeight = area.height() / std::max(1, rows);
        for (int r = 0; r < rows && i < n; ++r, ++i) {
            TMDIChild* w = open[static_cast<std::size_t>(i)];
            if (w->isMaximized())
                w->showNormal();
            const int x = area.left() + c * colWidth;
            const int y = area.top() + r * rowHeight;
            const int wdt = (c == cols - 1) ? area.right() + 1 - x : colWidth;
            const int hgt = (r == rows - 1) ? area.bottom() + 1 - y : rowHeight;
            w->setGeometry(x, y, wdt, hgt);
        }
    }
    ArrangeIcons1Click();
}

// Minimised windows in a row along the bottom of the client area, left to right in window
// order, starting a new row above when one is full.
void TMainForm::ArrangeIcons1Click() {
    const QRect area = ClientArea();
    int x = area.left();
    int y = -1;
    for (TMDIChild* c : Children()) {
        if (!c->isMinimized())
            continue;
        const QSize s = c->size();
        if (y < 0)
            y = area.bottom() + 1 - s.height();
        if (x > area.left() && x + s.width() > area.right() + 1) {
            x = area.left();
            y -= s.height();
        }
        c->move(x, y);
        x += s.width();
    }
}

void TMainForm::MinimizeAll1Click() {
    const std::vector<TMDIChild*> children = Children();
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        (*it)->showMinimized();
    ArrangeIcons1Click();
}

void TMainForm::NextWinBtnClick() {
    FMDIArea->activateNextSubWindow();
    if (TMDIChild* c = ActiveChild())
        c->SetEditorFocus();
}

// F6 walks the panes: in a split window from the top pane to the bottom one, from there (or
// from a window that is not split) to the next window, arriving in its top pane when it is split.
void TMainForm::NextPaneClick() {
    TMDIChild* c = ActiveChild();
    if (c && c->IsSplit && c->Editor2Widget()) {
        if (c->ActiveEditor == c->Editor2()) {
            c->Editor1Widget()->setFocus(Qt::OtherFocusReason);
            return;
        }
        if (Children().size() == 1) {
            c->Editor2Widget()->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    FMDIArea->activateNextSubWindow();
    if (TMDIChild* next = ActiveChild()) {
        if (next->IsSplit && next->Editor2Widget())
            next->Editor2Widget()->setFocus(Qt::OtherFocusReason);
        else
            next->SetEditorFocus();
    }
}

void TMainForm::Split1Click() {
    if (TMDIChild* c = ActiveChild())
        c->ToggleSplit();
}

// ---- Search, print, options and help ----

void TMainForm::CreateDialogs() {
    SearchCommands = std::make_unique<TSearchCommands>(
        this, SearchOptions, [this]() -> std::unique_ptr<TSearchTarget> {
            TVanCustomEditor* editor = ActiveEditor();
            if (editor == nullptr)
                return nullptr;
            // The pane that shows the editor, so the dialogs can keep off its match.
            const QWidget* view = nullptr;
            for (TVanEditorWidget* pane :
                 {ActiveChild()->Editor1Widget(), ActiveChild()->Editor2Widget()})
                if (pane != nullptr && &pane->Editor() == editor)
                    view = pane->viewport();
            return std::make_unique<TEditorSearchTarget<TVanCustomEditor>>(*editor, view);
        });
    SearchCommands->OnSearchDone = [this] { Search1Click(); };
    SearchCommands->OnInform = [this](const QString& message) {
        FDialogs->Inform(this, "Information", message);
    };
    SearchCommands->OnError = [this](const QString& message) { FDialogs->Error(this, message); };
    for (QDialog* d : std::initializer_list<QDialog*>{SearchCommands->FindDialog(),
                                                      SearchCommands->ReplaceDialog()})
        d->installEventFilter(this);
    PrintCommands = std::make_unique<TPrintCommands>(this);
    PrintCommands->OnError = [this](const QString& message) { FDialogs->Error(this, message); };
    dbAboutBox = std::make_unique<TdbAboutBox>(this);
    dbHelpScrn = std::make_unique<TdbHelpScrn>(
        this, [](int index) { return SpeedButtonPicture(index, true); });
    dbOptions = std::make_unique<TdbOptions>(this, dbHelpScrn.get());
    FontChooser = std::make_unique<TFontChooser>();
}

void TMainForm::Print1Click() {
    TMDIChild* child = ActiveChild();
    if (child == nullptr || child->ActiveEditor == nullptr)
        return;
    // Lines come from the first pane, the block from the pane the user works in; both show
    // one text with one wrapping.
    const TEditorPrintSource<TVanCustomEditor> source(child->Editor1(), *child->ActiveEditor);
    PrintCommands->Print1Click(source, DisplayFont, RecordColor(DisplayFontColor));
}

void TMainForm::PrintSetup1Click() {
    PrintCommands->PrintSetup1Click();
}

void TMainForm::Find1Click() {
    SearchCommands->Find1Click();
}

void TMainForm::Replace1Click() {
    SearchCommands->Replace1Click();
}

void TMainForm::FindNext1Click() {
    SearchCommands->FindNext1Click();
}

void TMainForm::Gotoline1Click() {
    SearchCommands->Gotoline1Click();
}

void TMainForm::Configure1Click() {
    dbOptions->SetHelpScreen(dbHelpScrn.get());
    if (!dbOptions->Configure(ConfigRec))
        return;
    // A failed write is reported and leaves the new settings in the record, not yet applied.
    if (!SaveConfig())
        return;
    ApplyConfig();
    ApplyConfigToAll();
}

void TMainForm::Font1Click() {
    QFont font = DisplayFont;
    QColor color = RecordColor(DisplayFontColor);
    if (!FontChooser->Choose(font, color, this))
        return;
    DisplayFont = font;
    DisplayFontColor = RecordColorValue(color);
    FontToConfig(font, ConfigRec);
    ConfigRec.FontColor = DisplayFontColor;
    ApplyConfigToAll();
    SaveConfig();
}

void TMainForm::HelpScreen1Click() {
    dbHelpScrn->ShowOver(*this);
}

void TMainForm::About1Click() {
    dbAboutBox->ShowOver(*this);
}

QString TMainForm::FindText() const {
    return SearchCommands ? SearchCommands->FindText() : QString();
}

// ---------------------------------------------------------------------------------------------
// Keys, hints, drops

void TMainForm::RunDropHandlerFor(const QAction* action) {
    for (const auto& [a, menu] : FMenuItems) {
        if (a != action)
            continue;
        if (menu == File1)
            File1Click();
        else if (menu == Edit1)
            Edit1Click();
        else if (menu == Search1)
            Search1Click();
        return;
    }
}

bool TMainForm::IsShortCutKey(const QKeySequence& seq, QWidget* target) const {
    for (const auto& entry : FMenuItems)
        if (entry.first->shortcut() == seq)
            return true;
    if (TMDIChild* child = ChildOf(target))
        for (QAction* a : child->PopupShortCuts())
            if (a->shortcut() == seq)
                return true;
    return false;
}

// The program's commands reached through the key tables run as their menu items do: the menu's
// drop handler decides whether the item is enabled. After the key event that asked for them,
// since closing a window must not happen inside that window's own key handling.
void TMainForm::RunUserCommand(int command) {
    QAction* action = nullptr;
    switch (command) {
    case ucFind:
        action = Find1;
        break;
    case ucReplace:
        action = Replace1;
        break;
    case ucFindNext:
        action = Findnext1;
        break;
    case ucGotoLine:
        action = Gotoline1;
        break;
    case ucSelectAll:
        action = SelectAll1;
        break;
    case ucCloseWindow:
        action = Close1;
        break;
    default:
        return;
    }
    QMetaObject::invokeMethod(
        this,
        [this, action] {
            RunDropHandlerFor(action);
            if (action->isEnabled())
                action->trigger();
        },
        Qt::QueuedConnection);
}

TMDIChild* TMainForm::ChildOf(QWidget* w) const {
    for (; w; w = w->parentWidget())
        if (auto* child = qobject_cast<TMDIChild*>(w))
            return child;
    return nullptr;
}

// A short-cut takes its key only when its item is enabled once its menu's drop handler has
// run; otherwise the key goes on to the editor, whose command tables may bind it (with the
// WordStar table Ctrl+X moves the caret down when there is nothing to cut).
bool TMainForm::SequencePending(QWidget* target) const {
    auto* pane = qobject_cast<TVanEditorWidget*>(target);
    const TVanController* c = pane ? pane->Editor().Controller() : nullptr;
    return c && c->EntryCommands().State() != TVanCommandProcessor::psIdle;
}

bool TMainForm::OfferShortCut(const QKeyEvent& key, QWidget* target) {
    const QKeySequence seq = KeyOf(key);
    if (seq.isEmpty())
        return false;
    // While the first key of a two-key command waits for its second (Ctrl+Q, then Ctrl+S with
    // Ctrl still held), the key is the editor's: its tables come first.
    if (SequencePending(target))
        return false;
    std::vector<QAction*> candidates;
    // The editor's pop-up menu comes first, then the main menu.
    if (TMDIChild* child = ChildOf(target))
        for (QAction* a : child->PopupShortCuts())
            candidates.push_back(a);
    for (const auto& entry : FMenuItems)
        candidates.push_back(entry.first);
    for (QAction* a : candidates) {
        if (a->shortcut() != seq)
            continue;
        RunDropHandlerFor(a);
        if (!a->isEnabled())
            continue;
        a->trigger();
        return true;
    }
    return false;
}

bool TMainForm::event(QEvent* e) {
    if (e->type() == QEvent::StatusTip) {
        AppHint(static_cast<QStatusTipEvent*>(e)->tip());
        return true;
    }
    return QMainWindow::event(e);
}

bool TMainForm::SearchDialogShown() const {
    return SearchCommands && (SearchCommands->FindDialog()->isVisible() ||
                              SearchCommands->ReplaceDialog()->isVisible());
}

bool TMainForm::eventFilter(QObject* watched, QEvent* e) {
    if ((e->type() == QEvent::Show || e->type() == QEvent::Hide) && SearchCommands &&
        (watched == SearchCommands->FindDialog() || watched == SearchCommands->ReplaceDialog())) {
        const bool shown = e->type() == QEvent::Show || SearchDialogShown();
        for (TMDIChild* c : Children())
            c->Editor1().SetHideSelection(!shown);
        return false;
    }
    switch (e->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        // The multi-document area takes Ctrl+Tab for switching windows before the focused
        // widget sees it; in an editor it is the tab command of the key tables (the next window
        // is F6), so the editor gets it straight away.
        auto* key = static_cast<QKeyEvent*>(e);
        auto* pane = qobject_cast<TVanEditorWidget*>(watched);
        if (pane && (key->modifiers() & Qt::ControlModifier) &&
            (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)) {
            static_cast<QObject*>(pane)->event(e);
            return true;
        }
        break;
    }
    case QEvent::ShortcutOverride: {
        // In an editor pane every key a menu item carries is claimed, so that it arrives at the
        // pane as a key press and the pane's filter offers it (OfferShortCut). Elsewhere Qt's
        // own short-cuts serve.
        auto* w = qobject_cast<QWidget*>(watched);
        if (!w || w->window() != this || !qobject_cast<TVanEditorWidget*>(w) || !ChildOf(w))
            break;
        const QKeySequence seq = KeyOf(*static_cast<QKeyEvent*>(e));
        if (!seq.isEmpty() && IsShortCutKey(seq, w)) {
            e->accept();
            return true;
        }
        // The second key of a pending two-key command is the editor's, whatever else would
        // claim it (the menu bar's Alt letters).
        if (SequencePending(w)) {
            e->accept();
            return true;
        }
        break;
    }
    case QEvent::ToolTip:
        // With pop-up hints off no control of the program shows one; the hint panel still
        // follows the mouse.
        if (!ConfigRec.PopupHints)
            return true;
        break;
    case QEvent::MouseButtonDblClick:
        if (watched == menuBar()) {
            // The maximised editor window's system box sits at the left end of the menu bar.
            auto* me = static_cast<QMouseEvent*>(e);
            TMDIChild* c = ActiveChild();
            if (me->button() == Qt::LeftButton && c && c->isMaximized() &&
                me->position().x() < menuBar()->height()) {
                c->close();
                return true;
            }
        }
        break;
    default:
        break;
    }
    return QMainWindow::eventFilter(watched, e);
}

} // namespace vantel
