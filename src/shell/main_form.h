#pragma once

#include "editor/text_encoding.h"

#include "shell/command_line.h"
#include "shell/config.h"
#include "shell/user_dialogs.h"

#include <QFont>
#include <QMainWindow>
#include <QStringList>

#include <array>
#include <bitset>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

class QAction;
class QKeySequence;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QToolButton;
class QWidget;

namespace vantel {

class TMDIChild;
class TVanController;
class TVanCustomEditor;
class TSearchCommands;
class TPrintCommands;
class TdbOptions;
class TdbHelpScrn;
class TdbAboutBox;
class TFontChooser;

// The editor fields of the configuration record and the window bounds, as the editor windows
// read them (ApplyConfigToEditor).
struct TEditorSettings {
    bool AutoIndent = false;
    bool MakeBackup = true;
    bool SpaceTabs = true;
    bool RealTabs = false;
    bool SmartTabs = false;
    std::int16_t TabSize = 8;
    bool WordWrap = false;
    bool WrapToColumn = true;
    bool WrapToWindow = false;
    std::int16_t WrapColumn = 80;
    std::int16_t Top = 10, Left = 10, Height = 400, Width = 600;
};

// How the program was started: where the configuration lives and which files to open.
struct TStartup {
    // The folder of the executable; the configuration file is looked for there first.
    std::filesystem::path ExeDir;
    // The user's configuration folder, used when ExeDir cannot take the file.
    std::filesystem::path UserConfigDir = vantel::UserConfigDir();
    // Files named on the command line, opened when the window is first shown, each with the
    // place its caret goes to.
    std::vector<TFileToOpen> Files;
    // Answers the questions and shows the messages; the platform's boxes when null.
    std::shared_ptr<TUserDialogs> Dialogs;
};

// The status bar's words for the matches a search counted (count -1: not known).
QString MatchCountText(const QString& text, std::int32_t count, bool wrapped);

// The frame window: menus, speedbar, status bar and the MDI area holding the editor windows.
class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TMainForm(TStartup startup, QWidget* parent = nullptr);
    ~TMainForm() override;

    // ---- Configuration ----
    TConfigRec ConfigRec;
    std::filesystem::path ConfigFileName;
    TEditorSettings EditorSettings;
    // The font dialog's current font: every editor takes its font from it. FontName keeps the
    // record's face even where the system lacks it; DisplayFont is what is drawn.
    QFont DisplayFont;
    std::uint32_t DisplayFontColor = 0;
    void ApplyConfig();
    void ApplyConfigToAll();
    // Rewrites vantel.cfg from ConfigRec; reports a failure and returns false.
    bool SaveConfig();

    TVanController& MainController() { return *FMainController; }
    TUserDialogs& Dialogs() { return *FDialogs; }

    // ---- Editor windows ----
    QMdiArea* MDIArea() const { return FMDIArea; }
    // The editor windows in the order they were created.
    std::vector<TMDIChild*> Children() const;
    TMDIChild* ActiveChild() const;
    // The pane of the active editor window that last had the focus, or null.
    TVanCustomEditor* ActiveEditor() const;

    TMDIChild* OpenEditorWindow(const QString& Name, bool IsNew);
    // The same for a file name as bytes, as the system has it.
    TMDIChild* OpenFileWindow(const std::string& FileName, bool IsNew);
    // After a window's file is in it (at once, or at the end of a load in the background).
    void FileLoaded(TMDIChild& child);
    // Open the files as the Open command does: a name already shown by a window brings that
    // window to the front; the others open. Stops at the first file that fails to load.
    // With CreateMissing (the Open dialog, which has asked), a name no file has yet opens as a
    // new, empty document under that name; saving it creates the file.
    void OpenFiles(const QStringList& names, bool CreateMissing = false);
    void OpenFileNames(const std::vector<std::string>& names, bool CreateMissing = false);
    void ReleaseNonameNumber(const QString& caption);
    bool NonameInUse(int n) const { return FNonameNumbers[static_cast<std::size_t>(n)]; }
    // Saves the window's document (Save As for an untitled one). False when it was not saved.
    bool SaveChild(TMDIChild& child);
    bool SaveChildAs(TMDIChild& child);
    // Shows what went wrong in the application's error box; the program goes on.
    void ShowError(const std::exception& e);

    // ---- Command handlers ----
    void New1Click();
    void Open1Click();
    void Save1Click();
    void SaveAs1Click();
    void Revert1Click();
    void Close1Click();
    void Exit1Click();
    void UndoClick();
    void RedoClick();
    void CutClick();
    void CopyClick();
    void PasteClick();
    void Delete1Click();
    void SelectAll1Click();
    void Cascade1Click();
    void Tile1Click();
    void ArrangeIcons1Click();
    void MinimizeAll1Click();
    void NextWinBtnClick();
    void NextPaneClick();
    void Split1Click();
    // The commands of the search, print, options and help dialogs.
    void Print1Click();
    void PrintSetup1Click();
    void Find1Click();
    void Replace1Click();
    void FindNext1Click();
    void Gotoline1Click();
    void Configure1Click();
    void Font1Click();
    void HelpScreen1Click();
    void About1Click();
    // The find dialog's search text: Find next is offered only when it is not empty.
    QString FindText() const;
    // A find or replace dialog is open: the editors show their block without the focus, so
    // that the match a search found is seen.
    bool SearchDialogShown() const;

    // File > Reopen with Encoding, File > Convert to Encoding (encoding_commands.cpp).
    void CreateEncodingMenus();
    void ReopenWithEncoding(TTextEncoding Encoding);
    void ConvertToEncoding(TTextEncoding Encoding);

    // ---- Enabling and the status bar ----
    void UpdateButtons();
    void UpdateStatusBar();
    void ShowInPanel(QLabel* Panel, const QString& Text);
    void File1Click();
    void Edit1Click();
    void Search1Click();
    void Window1Click();
    void AppHint(const QString& hint);

    // ---- Controls (form names) ----
    QWidget* SpeedBar = nullptr;
    QToolButton *ExitBtn = nullptr, *NewBtn = nullptr, *OpenBtn = nullptr, *SaveBtn = nullptr,
                *PrintBtn = nullptr, *UndoBtn = nullptr, *RedoBtn = nullptr, *CutBtn = nullptr,
                *CopyBtn = nullptr, *PasteBtn = nullptr, *SearchBtn = nullptr,
                *SearchAgainBtn = nullptr, *CascadeBtn = nullptr, *TileBtn = nullptr,
                *NextWinBtn = nullptr, *SplitBtn = nullptr;
    std::array<QToolButton*, 16> SpeedButtons{};
    QLabel *PositionPanel = nullptr, *ModPanel = nullptr, *ModePanel = nullptr,
           *LnCntPanel = nullptr, *SizePanel = nullptr, *HintPanel = nullptr,
           *EncodingPanel = nullptr;
    QMenu *ReopenEncoding1 = nullptr, *ConvertEncoding1 = nullptr;
    QMenu *File1 = nullptr, *Edit1 = nullptr, *Search1 = nullptr, *Options1 = nullptr,
          *Window1 = nullptr, *Help1 = nullptr;
    QAction *New1 = nullptr, *Open1 = nullptr, *Save1 = nullptr, *Save2 = nullptr,
            *SaveAs1 = nullptr, *Revert1 = nullptr, *Close1 = nullptr, *Print1 = nullptr,
            *PrintSetup1 = nullptr, *Exit1 = nullptr, *Exit2 = nullptr;
    QAction *Undo1 = nullptr, *Undo2 = nullptr, *Redo1 = nullptr, *Redo2 = nullptr, *Cut1 = nullptr,
            *Cut2 = nullptr, *Copy1 = nullptr, *Copy2 = nullptr, *Paste1 = nullptr,
            *Paste2 = nullptr, *Delete1 = nullptr, *SelectAll1 = nullptr;
    QAction *Find1 = nullptr, *Replace1 = nullptr, *Findnext1 = nullptr, *Gotoline1 = nullptr;
    QAction *Configure1 = nullptr, *Font1 = nullptr;
    QAction *Cascade1 = nullptr, *Tile1 = nullptr, *ArrangeIcons1 = nullptr,
            *MinimizeAll1 = nullptr, *NextWindow1 = nullptr, *Split1 = nullptr;
    QAction *HelpScreen1 = nullptr, *About1 = nullptr;

    std::uint8_t SearchOptions = 0;

    // ---- The dialogs of the search, print, options and help commands ----
    // Created hidden with the window and reused; a test may put scripted ones in their place.
    std::unique_ptr<TSearchCommands> SearchCommands;
    std::unique_ptr<TPrintCommands> PrintCommands;
    std::unique_ptr<TdbOptions> dbOptions;
    std::unique_ptr<TdbHelpScrn> dbHelpScrn;
    std::unique_ptr<TdbAboutBox> dbAboutBox;
    std::unique_ptr<TFontChooser> FontChooser;

    // ---- Desktop conveniences (desktop_commands.cpp) ----
    // Documents as tabs (closable, movable) rather than overlapping windows.
    void SetTabbedView(bool on);
    bool TabbedView() const;
    // Puts a file at the head of the recent files (untitled documents are not noted).
    void NoteRecentFile(const std::string& name);
    // The recent files that still exist, most recent first; the gone ones leave the list.
    std::vector<std::string> RecentFiles();
    QAction* Tabs1 = nullptr;

    // A user command of the key tables (find, replace, go to line, ...), run as its menu item.
    void RunUserCommand(int command);

    // Offers a key to the menus before the editor sees it. True when a short-cut took it.
    bool OfferShortCut(const QKeyEvent& key, QWidget* target);
    // The pane's key tables wait for the second key of a two-key command.
    bool SequencePending(QWidget* target) const;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void FormCreate();
    void CreateDialogs();
    void FormShow();
    // Puts the caret of a freshly opened window at a place named on the command line.
    void PlaceCaret(TMDIChild& child, int line, int column);
    void CreateSpeedBar();
    void CreateStatusBar();
    void CreateMenus();
    void RebuildWindowList();
    void CreateDesktopCommands();
    void RebuildRecentFiles();
    // With the standard keys the menus name them beside their items (they are keys of the
    // command tables, not menu short-cuts).
    void ShowSchemeKeysInMenus();
    // The files open at exit, kept for the next start; opened again when the user wants it.
    void RememberSession();
    void ReopenSession();
    // The MDI request's area: the client area of the MDI area.
    QRect ClientArea() const;
    int CascadeStep() const;
    // Where window `index` of `count` stands in a cascade (new windows take the next place).
    QRect CascadeSlot(int index, int count) const;
    bool TextPresent() const;
    bool SelectionPresent() const;
    bool ClipboardHasText() const;
    // Runs the drop handler of the action's top-level menu (the Options, Window and Help menus
    // have none for short-cuts).
    void RunDropHandlerFor(const QAction* action);
    bool IsShortCutKey(const QKeySequence& seq, QWidget* target) const;
    TMDIChild* ChildOf(QWidget* w) const;

    TStartup FStartup;
    std::shared_ptr<TUserDialogs> FDialogs;
    std::unique_ptr<TVanController> FMainController;
    QMdiArea* FMDIArea = nullptr;
    std::bitset<256> FNonameNumbers;
    std::vector<QAction*> FWindowListActions;
    // Every menu item with its top-level menu, hidden ones included, in menu order.
    std::vector<std::pair<QAction*, QMenu*>> FMenuItems;
    mutable bool FClipboardKnown = false;
    mutable bool FClipboardText = false;
    QAction* FRecentSeparator = nullptr;
    std::vector<QAction*> FRecentActions;
    bool FShown = false;
    bool FClosing = false;
};

} // namespace vantel
