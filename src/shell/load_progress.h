#pragma once

// The status bar's progress of long file operations: a bar and a Cancel button at its right end.
//
// Loading: a large file is read in the background (the editor shows its start at once); a timer
// takes what has arrived into every loading window, shows the active window's share in the bar,
// and finishes each load on the program's thread. Esc or Cancel stops the active window's load,
// which keeps what it shows, marked incomplete.
//
// Saving runs on the program's thread; a save that takes more than a moment shows its progress
// in the same bar, painted while the save goes on (it cannot be cancelled).

#include <QElapsedTimer>
#include <QWidget>

#include <cstdint>

class QProgressBar;
class QShortcut;
class QTimer;
class QToolButton;

namespace vantel {

class TMainForm;
class TMDIChild;
class TVanTextFileEditor;

class TLoadProgress : public QWidget {
    Q_OBJECT
public:
    // Files of more bytes than this open in the background.
    static constexpr std::int64_t BackgroundFrom = std::int64_t{4} << 20;

    explicit TLoadProgress(TMainForm& Form);

    // Follows the loads that are running (a window opened one).
    void LoadStarted();
    // Stops the active window's load.
    void CancelActive();

    // Around a save: the bar shows from the moment it has taken long enough.
    void SaveStarted();
    void SaveProgress(std::int64_t Done, std::int64_t Total);
    void SaveEnded();

    QProgressBar* Bar() const { return FBar; }
    QToolButton* CancelButton() const { return FCancel; }

    // Takes what has arrived into every loading window and finishes ended loads (the timer's
    // work; tests call it to step).
    void Tick();

private:
    void ShowActive();

    TMainForm& FForm;
    QProgressBar* FBar = nullptr;
    QToolButton* FCancel = nullptr;
    QShortcut* FEscape = nullptr;
    QTimer* FTimer = nullptr;
    QElapsedTimer FSaveClock;
    bool FSaving = false;
};

// For the time of one load of Editor's file: a large file is read in the background, and the
// form's bar follows it (the form's FileLoaded is called when it ends).
class TLargeFileInBackground {
public:
    TLargeFileInBackground(const TMainForm& Form, TVanTextFileEditor& Editor);
    ~TLargeFileInBackground();
    TLargeFileInBackground(const TLargeFileInBackground&) = delete;
    TLargeFileInBackground& operator=(const TLargeFileInBackground&) = delete;

private:
    const TMainForm& FForm;
    TVanTextFileEditor& FEditor;
};

// For the time of a save of Editor's text: its progress goes to the form's bar.
class TSaveProgressScope {
public:
    TSaveProgressScope(const TMainForm& Form, TVanTextFileEditor& Editor);
    ~TSaveProgressScope();
    TSaveProgressScope(const TSaveProgressScope&) = delete;
    TSaveProgressScope& operator=(const TSaveProgressScope&) = delete;

private:
    TLoadProgress* FProgress;
    TVanTextFileEditor& FEditor;
};

// The main window's progress, made by InstallLoadProgress in its status bar.
void InstallLoadProgress(TMainForm& Form);
TLoadProgress* LoadProgressOf(const TMainForm& Form);

// While a window loads its file: read-only, not savable, and not the file's whole text yet.
bool IsLoading(const TMDIChild& Child);

} // namespace vantel
