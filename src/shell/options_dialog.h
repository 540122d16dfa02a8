#pragma once

#include "shell/config.h"

#include <QDialog>
#include <QFont>

class QButtonGroup;
class QComboBox;
class QFontDialog;
class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace vantel {

class TdbHelpScrn;
class TSettings;

// The Options dialog: edits the settings record. The two numeric fields are spin boxes, each
// field and its spinner one widget.
class TdbOptions : public QDialog {
    Q_OBJECT
public:
    // `mainWindow` is the window the dialog centres over and whose bounds "Save screen" stores.
    explicit TdbOptions(QWidget* mainWindow, TdbHelpScrn* helpScreen = nullptr);

    void SetHelpScreen(TdbHelpScrn* helpScreen) { FHelpScreen = helpScreen; }

    // Configure1Click up to the point where the record is written: centre over the main
    // window, edit, and on OK copy the controls into `rec`. Returns true for OK; on Cancel
    // `rec` is untouched.
    bool Configure(TConfigRec& rec);

    // Loads the controls from `rec`, runs the dialog modally, true when closed with OK.
    bool EditConfig(const TConfigRec& rec);
    // Copies the controls into `rec`; the window bounds only when "Save screen" is checked.
    void StoreConfig(TConfigRec& rec) const;
    // The same for the settings kept beside the record (Configure does both).
    void LoadSettings(const TSettings& settings);
    void StoreSettings(TSettings& settings) const;

    void WWEnableCBClick();
    void HelpBtnClick();

    QCheckBox* WWEnableCB = nullptr;
    QRadioButton* WWColumnRB = nullptr;
    QRadioButton* WWWindowRB = nullptr;
    QSpinBox* ColumnEdit = nullptr;
    QSpinBox* ColumnSpin = nullptr; // the same widget as ColumnEdit
    QRadioButton* SpaceTabsRB = nullptr;
    QRadioButton* RealTabsRB = nullptr;
    QRadioButton* SmartTabsRB = nullptr;
    QSpinBox* TabSizeEdit = nullptr;
    QSpinBox* TabSpin = nullptr; // the same widget as TabSizeEdit
    QCheckBox* AutoIndentCB = nullptr;
    QCheckBox* BackupCB = nullptr;
    QCheckBox* HintCB = nullptr;
    QCheckBox* SetScreenSizeCB = nullptr;
    QComboBox* KeyboardCombo = nullptr;
    QCheckBox* ReopenSessionCB = nullptr;
    QCheckBox* LineNumbersCB = nullptr;
    QCheckBox* CaretLineCB = nullptr;
    QComboBox* NewEncodingCombo = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    QPushButton* HelpBtn = nullptr;

    QGroupBox* WordWrapGroup = nullptr;
    QGroupBox* TabsGroup = nullptr;
    QGroupBox* MiscGroup = nullptr;
    QGroupBox* ScreenGroup = nullptr;
    QGroupBox* DesktopGroup = nullptr;

protected:
    // The one modal call, so that tests can drive the dialog without blocking.
    virtual int RunModal() { return exec(); }
    void showEvent(QShowEvent* event) override;

private:
    QWidget* FMainWindow;
    TdbHelpScrn* FHelpScreen;
    QButtonGroup* FWrapGroup = nullptr;
    QButtonGroup* FTabGroup = nullptr;
};

// Font1Click's dialog: fixed-pitch faces only, with the effects (colour, underline and
// strike-out) and no size limits. The platform's font dialog has no colour, so it sits in a
// dialog of ours beside the sixteen colours a font dialog traditionally offers.
class TFontDialog : public QDialog {
    Q_OBJECT
public:
    explicit TFontDialog(QWidget* parent = nullptr);

    void SetCurrent(const QFont& font, const QColor& color);
    QFont CurrentFont() const;
    QColor CurrentColor() const;

    QFontDialog* Fonts = nullptr;
    QComboBox* ColorCombo = nullptr;
};

class TFontChooser {
public:
    virtual ~TFontChooser() = default;
    // Runs the font dialog on `font` and `color`; false on Cancel, when both are untouched.
    virtual bool Choose(QFont& font, QColor& color, QWidget* parent);
};

// Colours as the record keeps them (0x00BBGGRR) and back.
QColor RecordColor(std::uint32_t value);
std::uint32_t RecordColorValue(const QColor& color);

// The display font the record describes (without its colour), and the record fields a chosen
// font sets (face, size, style).
QFont ConfigFont(const TConfigRec& rec);
void FontToConfig(const QFont& font, TConfigRec& rec);

} // namespace vantel
