#pragma once

#include <QMdiSubWindow>
#include <QPoint>

#include <cstdint>
#include <memory>
#include <vector>

class QAction;
class QFrame;
class QMenu;

namespace vantel {

class TMainForm;
class TVanCustomEditor;
class TVanEditorWidget;
class TVanTextFileEditor;

// The window of one open document. It shows the text in Editor1 and, while split, in a second
// pane above it that is attached to the same text.
class TMDIChild : public QMdiSubWindow {
    Q_OBJECT
public:
    explicit TMDIChild(TMainForm& mainForm);
    ~TMDIChild() override;

    TMainForm& MainForm() const { return FMain; }

    // The bottom pane, there for the window's whole life.
    TVanEditorWidget* Editor1Widget() const { return FEditor1; }
    TVanTextFileEditor& FileEditor1() const;
    TVanCustomEditor& Editor1() const;
    // The top pane while split, else null.
    TVanEditorWidget* Editor2Widget() const { return FEditor2; }
    TVanCustomEditor* Editor2() const;
    QFrame* SplitPanel() const { return FSplitPanel; }

    // The pane that last had the focus; Editor1 while not split.
    TVanCustomEditor* ActiveEditor = nullptr;
    bool IsSplit = false;
    std::int16_t SavedClientHeight = 0;
    std::int16_t DragStartY = 0;
    QPoint DragLine;
    bool Dragging = false;
    bool DragLineShown = false;

    QMenu* PopupMenu() const { return FPopupMenu; }
    // The pop-up items that carry short-cuts (Save file, Close): offered before the main menu.
    std::vector<QAction*> PopupShortCuts() const;
    QAction* Savefile1 = nullptr;
    QAction* rmClose = nullptr;
    QAction* rmSplit = nullptr;
    QMenu* SetBookmarkMenu = nullptr;
    QMenu* GotoBookmarkMenu = nullptr;
    QAction* rmClearMarks = nullptr;

    void ApplyConfigToEditor(TVanCustomEditor& editor);
    void ApplyConfigToEditors();
    void ToggleSplit();
    void FormActivate();
    // The close query: true when the window may close (the user may be asked to save).
    bool FormCloseQuery();
    void SetBookmark(int n);
    void GotoBookmark(int n);
    void rmClearMarksClick();
    void rmCloseClick();
    void SetEditorFocus();
    // Gives the undo history a budget of the text's size plus a fixed allowance, so that a
    // change as large as the whole text can be undone; called once a file is loaded (the
    // history is empty then).
    void FitUndoBudget();
    // True from the moment the window has agreed to close until it is gone.
    bool IsClosing() const { return FClosing; }

    // The split bar, in client coordinates of the bar (screen positions are derived).
    void SplitPanelMouseDown(int x, int y);
    void SplitPanelMouseMove(int x, int y);
    void SplitPanelMouseUp();

    // The client area holding the panes.
    QWidget* Client() const { return FClient; }

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TVanEditorWidget* MakePane();
    void FormResize();
    void LayoutPanes();
    void EditorEnter(TVanEditorWidget* pane);
    void EditorShowStatus();
    void ShowDragLine(bool show);
    void KeepShare();
    void WatchPane(TVanEditorWidget* pane);
    // With wrap to window on, the wrap column is the visible width of the narrower pane, taken
    // once the panes have measured their new client area (after every resize of a pane's
    // client area: creation, resizes, maximise and restore, tile and cascade, a split, a scroll
    // bar shown or hidden).
    void QueueWrapFit();
    void FitWrapToWindow();

    TMainForm& FMain;
    QWidget* FClient = nullptr;
    TVanEditorWidget* FEditor1 = nullptr;
    TVanEditorWidget* FEditor2 = nullptr;
    QFrame* FSplitPanel = nullptr;
    // The inverted line of a drag, drawn over the client area.
    QWidget* FDragLineWidget = nullptr;
    QMenu* FPopupMenu = nullptr;
    // Height of the bottom pane; kept as a number so that proportions survive rounding.
    int FEditor1Height = 0;
    // Its share of the client height, taken when the bar was last placed.
    double FEditor1Share = 0.5;
    bool FClosing = false;
    bool FWrapFitQueued = false;
};

} // namespace vantel
