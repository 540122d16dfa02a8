// The main window's conveniences of a desktop editor: documents as tabs, the list of recently
// used files in the File menu, and the files of the last session opened again at start-up.
// Their settings live in the settings file, not in the configuration record.

#include "editor/text_file_editor.h"
#include "shell/disk_state.h"
#include "shell/main_form.h"
#include "shell/mdi_child.h"
#include "shell/search_dialogs.h"
#include "shell/settings.h"

#include <QAction>
#include <QMdiArea>
#include <QMenu>
#include <QTabBar>
#include <QToolButton>

#include <algorithm>
#include <filesystem>

namespace vantel {

namespace {

bool IsAFile(const std::string& name) {
    std::error_code ec;
    return std::filesystem::is_regular_file(name, ec);
}

// Names of documents that have a file: untitled ones have no folder in their name.
bool HasAFile(const std::string& name) {
    return name.find('/') != std::string::npos;
}

} // namespace

QString MatchCountText(const QString& text, std::int32_t count, bool wrapped) {
    if (count < 0)
        return wrapped ? QString("Search wrapped around") : QString();
    const QString quoted = QString::fromUtf8("\u201C") + text + QString::fromUtf8("\u201D");
    QString message = count == 0   ? "No matches of " + quoted
                      : count == 1 ? "1 match of " + quoted
                                   : QString("%1 matches of ").arg(count) + quoted;
    if (wrapped)
        message += QString::fromUtf8(" \u2014 search wrapped around");
    return message;
}

void TMainForm::CreateDesktopCommands() {
    Tabs1 = new QAction("Ta&bs", this);
    Tabs1->setObjectName("Tabs1");
    Tabs1->setCheckable(true);
    Tabs1->setStatusTip("Show the documents as tabs instead of overlapping windows");
    Window1->insertAction(Cascade1, Tabs1);
    Window1->insertSeparator(Cascade1);
    connect(Tabs1, &QAction::toggled, this, [this](bool on) {
        SetTabbedView(on);
        AppSettings().SetTabbedView(on);
        AppSettings().Sync();
    });

    // The recent files stand between Print setup and Exit, after a separator of their own.
    FRecentSeparator = File1->insertSeparator(Exit1);
    connect(File1, &QMenu::aboutToShow, this, [this] { RebuildRecentFiles(); });
    RebuildRecentFiles();

    // The count of matches after each search, in the status bar's message panel.
    SearchCommands->OnMatchCount = [this](const QString& text, std::int32_t count, bool wrapped) {
        AppHint(MatchCountText(text, count, wrapped));
    };

    const bool tabs = AppSettings().TabbedView();
    Tabs1->setChecked(tabs);
    SetTabbedView(tabs);
}

void TMainForm::ShowSchemeKeysInMenus() {
    // Before the menus exist (the first ApplyConfig) there is nothing to name.
    if (Find1 == nullptr)
        return;
    const bool standard = AppSettings().KeyboardScheme() == TKeyboardScheme::Standard;
    const std::pair<QAction*, const char*> items[] = {
        {Find1, "Ctrl+F"},      {Replace1, "Ctrl+H"}, {Gotoline1, "Ctrl+G"},
        {SelectAll1, "Ctrl+A"}, {Redo1, "Ctrl+Y"},    {Close1, "Ctrl+W"},
    };
    for (const auto& [action, key] : items) {
        QString text = action->text().section('\t', 0, 0);
        // An item with a short-cut of its own shows that one already.
        if (standard && action->shortcut().isEmpty())
            text += QString("\t") + key;
        action->setText(text);
    }
}

void TMainForm::SetTabbedView(bool on) {
    if (on == (FMDIArea->viewMode() == QMdiArea::TabbedView))
        return;
    if (on) {
        FMDIArea->setViewMode(QMdiArea::TabbedView);
        FMDIArea->setTabsClosable(true);
        FMDIArea->setTabsMovable(true);
        FMDIArea->setDocumentMode(true);
        // Long captions would squeeze the tabs; the folder part goes first.
        if (auto* bar = FMDIArea->findChild<QTabBar*>())
            bar->setElideMode(Qt::ElideRight);
    } else {
        FMDIArea->setViewMode(QMdiArea::SubWindowView);
        // Back from tabs every window was maximised: they stand in a cascade again.
        for (TMDIChild* child : Children())
            child->showNormal();
        Cascade1Click();
    }
    if (Tabs1->isChecked() != on)
        Tabs1->setChecked(on);
    // Arranging windows means nothing while they are tabs.
    for (QAction* a : {Cascade1, Tile1, ArrangeIcons1, MinimizeAll1})
        a->setVisible(!on);
    UpdateButtons();
}

bool TMainForm::TabbedView() const {
    return FMDIArea->viewMode() == QMdiArea::TabbedView;
}

void TMainForm::NoteRecentFile(const std::string& name) {
    if (!HasAFile(name))
        return;
    std::vector<std::string> names = AppSettings().RecentFiles();
    names.erase(std::remove(names.begin(), names.end(), name), names.end());
    names.insert(names.begin(), name);
    AppSettings().SetRecentFiles(names);
    AppSettings().Sync();
}

std::vector<std::string> TMainForm::RecentFiles() {
    // A file that has gone since is dropped from the list, for good.
    std::vector<std::string> names = AppSettings().RecentFiles();
    const auto gone = std::remove_if(names.begin(), names.end(),
                                     [](const std::string& n) { return !IsAFile(n); });
    if (gone != names.end()) {
        names.erase(gone, names.end());
        AppSettings().SetRecentFiles(names);
        AppSettings().Sync();
    }
    return names;
}

void TMainForm::RebuildRecentFiles() {
    for (QAction* a : FRecentActions) {
        File1->removeAction(a);
        a->deleteLater();
    }
    FRecentActions.clear();
    const std::vector<std::string> names = RecentFiles();
    int n = 0;
    for (const std::string& name : names) {
        ++n;
        QString shown = DisplayFileName(name);
        shown.replace("&", "&&");
        auto* a = new QAction(QString("&%1 %2").arg(n).arg(shown), this);
        a->setObjectName(QString("RecentFile%1").arg(n));
        a->setStatusTip("Open this file again");
        connect(a, &QAction::triggered, this, [this, name] { OpenFileNames({name}); });
        File1->insertAction(FRecentSeparator, a);
        FRecentActions.push_back(a);
    }
    // The separator before the list stays; the one after it only when there is a list.
    FRecentSeparator->setVisible(!names.empty());
}

void TMainForm::RememberSession() {
    std::vector<std::string> names;
    for (TMDIChild* child : Children()) {
        const std::string& name = child->FileEditor1().FileName();
        if (HasAFile(name))
            names.push_back(name);
    }
    AppSettings().SetSessionFiles(names);
    AppSettings().Sync();
}

void TMainForm::ReopenSession() {
    if (!AppSettings().ReopenSession())
        return;
    std::vector<std::string> names;
    for (const std::string& name : AppSettings().SessionFiles())
        if (IsAFile(name)) // a file removed since is left out without a word
            names.push_back(name);
    OpenFileNames(names);
}

} // namespace vantel
