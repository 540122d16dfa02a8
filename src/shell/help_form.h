#pragma once

#include <QDialog>
#include <QPixmap>
#include <QStringList>

#include <functional>

class QPushButton;
class QStackedWidget;
class QTabBar;
class QScrollArea;

namespace vantel {

// Places a window so that it stands centred over another one, with the integer division the
// program has always used for it (top-left may land off screen for a tiny main window).
void CentreOver(QWidget& window, const QWidget& over);

// The picture of speed button `index` (0 = Exit ... 15 = Split, in speedbar order). The main
// window hands in the same function that draws its own buttons, so help and speedbar agree.
using TButtonPictureFn = std::function<QPixmap(int index)>;

// The help screen: static pages behind a tab bar, shown modeless and reused.
class TdbHelpScrn : public QDialog {
    Q_OBJECT
public:
    explicit TdbHelpScrn(QWidget* parent = nullptr, TButtonPictureFn pictures = {});

    // HelpScreen1Click and the options dialog's HelpBtnClick: centre over `mainWindow`, show
    // and raise. `overModal` is set when a modal dialog is open and the help must stay usable.
    void ShowOver(const QWidget& mainWindow, bool overModal = false);

    static const QStringList& PageNames();
    static constexpr int kSpeedbarRows = 16;

    QTabBar* TabSet() const { return FTabSet; }
    QStackedWidget* Notebook() const { return FNotebook; }
    QPushButton* OKBtn() const { return FOKBtn; }
    QScrollArea* SpeedbarBox() const { return FSpeedbarBox; }
    QScrollArea* KeyboardBox() const { return FKeyboardBox; }

    // The rows of the speedbar and keyboard pages, as (left column, right column).
    static const std::vector<std::pair<QString, QString>>& KeyboardRows();
    static const QStringList& SpeedbarTexts();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();
    void TabSetClick(int index);
    void OKBtnClick();

    QWidget* MakeGeneralPage();
    QWidget* MakeLicensePage();
    QWidget* MakeSpeedbarPage();
    QWidget* MakeStatusPage();
    QWidget* MakeBookmarksPage();
    QWidget* MakeScreenPage();
    QWidget* MakeKeyboardPage();

    TButtonPictureFn FPictures;
    QTabBar* FTabSet = nullptr;
    QStackedWidget* FNotebook = nullptr;
    QPushButton* FOKBtn = nullptr;
    QScrollArea* FSpeedbarBox = nullptr;
    QScrollArea* FKeyboardBox = nullptr;
    int FKeepPage = -1; // page to restore when a re-show only changes the modality
};

} // namespace vantel
