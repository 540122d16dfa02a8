/*
 * Tests the Options dialog against the configuration record, the help screen it opens, and the
 * font dialog with its record conversions. The Options tests share a fixture with a main window, a
 * help screen and a dialog whose modal loop is replaced by a callback. A typical test fills a
 * record, sets the callback to work the controls, calls Configure and then compares the record
 * with what was done. One test enters the real modal loop instead and drives it with timers queued
 * beforehand. The font tests need no fixture. A QApplication has to exist before any of these
 * tests builds its widgets.
 */
#include "shell/help_form.h"
#include "shell/options_dialog.h"
#include "shell/settings.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDialog>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace vantel {
namespace {

// Runs a script in place of the modal loop: the script plays the user and returns the result.
class ScriptedOptions : public TdbOptions {
public:
    using TdbOptions::TdbOptions;
    std::function<int(ScriptedOptions&)> script;

protected:
    // The dialog is really shown and pending events are handled first, so a script can rely on
    // visibility and enabled states and send clicks. An empty script counts as a rejected dialog.
    // Hiding afterwards lets the same object be configured again within one test.
    int RunModal() override {
        show();
        QApplication::processEvents();
        const int r = script ? script(*this) : QDialog::Rejected;
        hide();
        return r;
    }
};

class OptionsTest : public ::testing::Test {
protected:
    // The geometry asked for differs from the record's defaults, for example width 700 against
    // 600, so a test can tell stored window bounds from untouched ones.
    OptionsTest() {
        main.setGeometry(120, 90, 700, 480);
        main.show();
        QApplication::processEvents();
    }

    // The click is handled before mouseClick returns, so result() already holds what the button
    // set. Being static, the function can serve as a whole script or as the last step of a longer
    // one.
    static int Ok(ScriptedOptions& d) {
        QTest::mouseClick(d.OKBtn, Qt::LeftButton);
        return d.result();
    }

    // The order matters: help and dialog take the address of main, and dialog that of help.
    // Members are destroyed in reverse, so main goes last; a QWidget deletes the children it still
    // has, which must not happen to objects that are members here.
    QWidget main;
    TdbHelpScrn help{&main};
    ScriptedOptions dialog{&main, &help};
};

TEST_F(OptionsTest, OkWithoutChangesKeepsEveryRecordAndTheBounds) {
    TConfigRec a;
    TConfigRec b;
    b.AutoIndent = true;
    b.MakeBackup = false;
    b.PopupHints = false;
    b.SpaceTabs = false;
    b.SmartTabs = true;
    b.TabSize = 4;
    b.WordWrap = true;
    b.WrapToColumn = false;
    b.WrapToWindow = true;
    b.WrapColumn = 132;
    b.Top = 3, b.Left = 4, b.Height = 300, b.Width = 500;
    TConfigRec none; // no tab flag and no wrap flag set: the dialog must show none checked
    none.SpaceTabs = false;
    none.WrapToColumn = false;
    // One dialog serves all three records, so state left by the previous run would show. After b,
    // SmartTabs and WrapToWindow are checked, and loading none has to clear them although
    // exclusive radio buttons normally keep one checked.
    for (const TConfigRec& start : {a, b, none}) {
        TConfigRec rec = start;
        dialog.script = Ok;
        ASSERT_TRUE(dialog.Configure(rec));
        EXPECT_EQ(rec, start);
    }
}

TEST_F(OptionsTest, OkStoresTheControls) {
    TConfigRec rec;
    dialog.script = [](ScriptedOptions& d) {
        d.AutoIndentCB->setChecked(true);
        d.RealTabsRB->setChecked(true);
        d.TabSizeEdit->setValue(3);
        // The record starts with word wrap off, so a single click turns it on.
        QTest::mouseClick(d.WWEnableCB, Qt::LeftButton);
        d.WWWindowRB->setChecked(true);
        d.ColumnEdit->setValue(0); // accepted and stored; the editors ignore it
        return Ok(d);
    };
    ASSERT_TRUE(dialog.Configure(rec));
    EXPECT_TRUE(rec.AutoIndent);
    EXPECT_FALSE(rec.SpaceTabs);
    EXPECT_TRUE(rec.RealTabs);
    EXPECT_EQ(rec.TabSize, 3);
    EXPECT_TRUE(rec.WordWrap);
    EXPECT_TRUE(rec.WrapToWindow);
    EXPECT_FALSE(rec.WrapToColumn);
    EXPECT_EQ(rec.WrapColumn, 0);
    // The screen size box was not checked, so the bounds keep their defaults, 10 and 600, rather
    // than taking those of the main window.
    EXPECT_EQ(rec.Top, 10);
    EXPECT_EQ(rec.Width, 600);
}

TEST_F(OptionsTest, SaveScreenStoresTheMainWindowsBoundsAndStartsUncheckedNextTime) {
    TConfigRec rec;
    dialog.script = [](ScriptedOptions& d) {
        EXPECT_FALSE(d.SetScreenSizeCB->isChecked());
        d.SetScreenSizeCB->setChecked(true);
        return Ok(d);
    };
    ASSERT_TRUE(dialog.Configure(rec));
    EXPECT_EQ(rec.Top, main.y());
    EXPECT_EQ(rec.Left, main.x());
    EXPECT_EQ(rec.Height, main.height());
    EXPECT_EQ(rec.Width, main.width());
    bool uncheckedAgain = false;
    dialog.script = [&](ScriptedOptions& d) {
        // Read on the second opening of the same dialog, after the box was left checked at the
        // first OK.
        uncheckedAgain = !d.SetScreenSizeCB->isChecked();
        return Ok(d);
    };
    TConfigRec second;
    dialog.Configure(second);
    EXPECT_TRUE(uncheckedAgain);
    // With the box unchecked again, OK leaves the second record's default bounds alone.
    EXPECT_EQ(second.Top, TConfigRec{}.Top);
}

TEST_F(OptionsTest, CancelChangesNothing) {
    TConfigRec rec;
    const TConfigRec before = rec;
    // Changes a check box, a number and the screen size box before cancelling, so a control that
    // wrote to the record at once, and not on OK, would be caught.
    dialog.script = [](ScriptedOptions& d) {
        d.AutoIndentCB->setChecked(true);
        d.TabSizeEdit->setValue(2);
        d.SetScreenSizeCB->setChecked(true);
        QTest::mouseClick(d.CancelBtn, Qt::LeftButton);
        return d.result();
    };
    EXPECT_FALSE(dialog.Configure(rec));
    EXPECT_EQ(rec, before);
}

TEST_F(OptionsTest, WordWrapOffDisablesTheWrapControlsButTheirValuesAreStored) {
    TConfigRec rec;
    rec.WordWrap = true;
    dialog.script = [](ScriptedOptions& d) {
        EXPECT_TRUE(d.WWWindowRB->isEnabled());
        EXPECT_TRUE(d.ColumnEdit->isEnabled());
        d.WWWindowRB->setChecked(true);
        d.ColumnEdit->setValue(72);
        QTest::mouseClick(d.WWEnableCB, Qt::LeftButton);
        EXPECT_FALSE(d.WWWindowRB->isEnabled());
        EXPECT_FALSE(d.WWColumnRB->isEnabled());
        EXPECT_FALSE(d.ColumnEdit->isEnabled());
        EXPECT_FALSE(d.ColumnSpin->isEnabled());
        // Turning word wrap off must not reach the tab controls.
        EXPECT_TRUE(d.SpaceTabsRB->isEnabled());
        return Ok(d);
    };
    ASSERT_TRUE(dialog.Configure(rec));
    EXPECT_FALSE(rec.WordWrap);
    EXPECT_TRUE(rec.WrapToWindow);
    EXPECT_EQ(rec.WrapColumn, 72);

    // Opening with word wrap off starts with the controls disabled.
    dialog.script = [](ScriptedOptions& d) {
        EXPECT_FALSE(d.ColumnEdit->isEnabled());
        return Ok(d);
    };
    dialog.Configure(rec);
}

TEST_F(OptionsTest, FieldsTakeTheirDigitsAndRadioButtonsExcludeEachOther) {
    EXPECT_EQ(dialog.TabSizeEdit->maximum(), 99);
    EXPECT_EQ(dialog.ColumnEdit->maximum(), 999);
    EXPECT_EQ(dialog.ColumnEdit->minimum(), 0);
    EXPECT_EQ(dialog.TabSizeEdit->singleStep(), 1);
    dialog.SpaceTabsRB->setChecked(true);
    dialog.SmartTabsRB->setChecked(true);
    EXPECT_FALSE(dialog.SpaceTabsRB->isChecked());
    dialog.WWColumnRB->setChecked(true);
    dialog.WWWindowRB->setChecked(true);
    EXPECT_FALSE(dialog.WWColumnRB->isChecked());
    EXPECT_TRUE(dialog.SmartTabsRB->isChecked()); // the groups are separate
}

TEST_F(OptionsTest, TabOrderRunsMiscTabsWrapButtonsScreen) {
    const std::vector<QWidget*> order = {
        dialog.AutoIndentCB,  dialog.BackupCB,        dialog.HintCB,
        dialog.SpaceTabsRB,   dialog.RealTabsRB,      dialog.SmartTabsRB,
        dialog.TabSizeEdit,   dialog.WWEnableCB,      dialog.WWWindowRB,
        dialog.WWColumnRB,    dialog.ColumnEdit,      dialog.OKBtn,
        dialog.CancelBtn,     dialog.HelpBtn,         dialog.SetScreenSizeCB,
        dialog.KeyboardCombo, dialog.ReopenSessionCB, dialog.NewEncodingCombo};
    // Each step starts from the expected control, not from the one just found, so a single
    // misplaced control does not shift the comparisons after it.
    for (std::size_t i = 1; i < order.size(); ++i) {
        QWidget* next = order[i - 1]->nextInFocusChain();
        // A spin box's inner line edit and the group boxes (which take no focus) sit between
        // the controls in the chain.
        while (next != nullptr &&
               (next->parentWidget() == order[i - 1] || next->focusPolicy() == Qt::NoFocus)) {
            next = next->nextInFocusChain();
        }
        EXPECT_EQ(next, order[i]) << "after " << order[i - 1]->objectName().toStdString();
    }
}

// The encoding of new documents is a setting beside the record: the combo shows it and stores
// the choice.
TEST_F(OptionsTest, NewDocumentEncodingGoesToTheSettings) {
    // The new directory holds no settings file yet, so the first load shows the default encoding.
    QTemporaryDir dir;
    TSettings settings(std::filesystem::path(dir.filePath("settings.ini").toStdString()));
    dialog.LoadSettings(settings);
    EXPECT_EQ(dialog.NewEncodingCombo->currentText(), "UTF-8");
    dialog.NewEncodingCombo->setCurrentIndex(1);
    dialog.StoreSettings(settings);
    EXPECT_EQ(settings.NewDocumentEncoding(), TEncodingKind::Windows1252);
    // Moves the combo off the stored choice; otherwise the last check would pass even if
    // LoadSettings did nothing.
    dialog.NewEncodingCombo->setCurrentIndex(0);
    dialog.LoadSettings(settings);
    EXPECT_EQ(dialog.NewEncodingCombo->currentText(), "Windows-1252");
}

// Every caption shows whole: no label, check box or radio button is narrower than its text or
// runs under a control beside it, and each lies inside its group.
TEST_F(OptionsTest, EveryCaptionHasRoomForItsText) {
    dialog.show();
    QApplication::processEvents();
    for (QWidget* w : dialog.findChildren<QWidget*>()) {
        if (!qobject_cast<QLabel*>(w) && !qobject_cast<QAbstractButton*>(w))
            continue;
        // Push buttons are abstract buttons too, so they have to be left out explicitly.
        if (qobject_cast<QPushButton*>(w))
            continue;
        const QString text = qobject_cast<QLabel*>(w) ? qobject_cast<QLabel*>(w)->text()
                                                      : qobject_cast<QAbstractButton*>(w)->text();
        SCOPED_TRACE(text.toStdString());
        EXPECT_GE(w->width(), w->sizeHint().width());
        EXPECT_TRUE(w->parentWidget()->rect().contains(w->geometry()));
        // Geometry is relative to the parent, so rectangles can be compared between siblings only.
        // Hidden siblings are passed over, since they cover nothing.
        for (QWidget* other :
             w->parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (other != w && other->isVisible()) {
                EXPECT_FALSE(w->geometry().intersects(other->geometry()))
                    << "runs under " << other->objectName().toStdString();
            }
        }
    }
    dialog.hide();
}

TEST_F(OptionsTest, HelpButtonOpensTheHelpScreenOverTheOpenDialog) {
    TConfigRec rec;
    bool helpShown = false;
    dialog.script = [&](ScriptedOptions& d) {
        QTest::mouseClick(d.HelpBtn, Qt::LeftButton);
        // The click has returned while the help screen is still open, so opening it must not
        // block; both windows have to be visible at this moment.
        helpShown = help.isVisible() && d.isVisible();
        QTest::mouseClick(help.OKBtn(), Qt::LeftButton);
        return Ok(d);
    };
    dialog.Configure(rec);
    EXPECT_TRUE(helpShown);
    EXPECT_FALSE(help.isVisible());
}

// The real modal loop: the help screen opened from it must take clicks while the Options
// dialog still runs, and can be closed before it.
TEST_F(OptionsTest, HelpScreenIsUsableOverTheModalDialog) {
    TdbOptions real(&main, &help);
    bool helpShown = false, helpClosedFirst = false, pageChanged = false;
    // Queued before Configure, the timer fires once the modal loop is running. The inner timer
    // gives that loop another turn before the help screen is used.
    QTimer::singleShot(0, &real, [&] {
        QTest::mouseClick(real.HelpBtn, Qt::LeftButton);
        helpShown = help.isVisible();
        QTimer::singleShot(0, &real, [&] {
            QTest::mouseClick(help.TabSet(), Qt::LeftButton, {},
                              help.TabSet()->tabRect(2).center());
            pageChanged = help.Notebook()->currentIndex() == 2;
            // Through the window system, where a window blocked by a modal one gets nothing.
            QWindow* window = help.windowHandle();
            // The click goes to the window, not the button, so the button's centre is translated
            // into the help screen's coordinates.
            const QPoint ok = help.OKBtn()->mapTo(&help, help.OKBtn()->rect().center());
            QTest::mouseClick(window, Qt::LeftButton, {}, ok);
            QApplication::processEvents();
            helpClosedFirst = !help.isVisible() && real.isVisible();
            // Ends the modal loop; without this click Configure below would not return.
            QTest::mouseClick(real.CancelBtn, Qt::LeftButton);
        });
    });
    TConfigRec rec;
    EXPECT_FALSE(real.Configure(rec));
    EXPECT_TRUE(helpShown);
    EXPECT_TRUE(pageChanged);
    EXPECT_TRUE(helpClosedFirst);
}

TEST(FontConfigTest, FontDialogOffersFixedFacesAndTheSixteenColours) {
    TFontDialog dialog;
    EXPECT_TRUE(dialog.Fonts->testOption(QFontDialog::MonospacedFonts));
    EXPECT_EQ(dialog.ColorCombo->count(), 16);
    QFont font("DejaVu Sans Mono");
    font.setPointSize(12);
    dialog.SetCurrent(font, QColor(0, 0, 0x80));
    EXPECT_EQ(dialog.ColorCombo->currentText(), "Navy");
    EXPECT_EQ(dialog.CurrentFont().family(), "DejaVu Sans Mono");
    EXPECT_EQ(dialog.CurrentFont().pointSize(), 12);
    // The face's upright style, not the first of its list (DejaVu lists Oblique first).
    EXPECT_FALSE(dialog.CurrentFont().italic());
    EXPECT_FALSE(dialog.CurrentFont().bold());
    QFont bold = font;
    bold.setBold(true);
    dialog.SetCurrent(bold, Qt::black);
    EXPECT_TRUE(dialog.CurrentFont().bold());
    EXPECT_FALSE(dialog.CurrentFont().italic());
    dialog.ColorCombo->setCurrentIndex(dialog.ColorCombo->findText("Teal"));
    EXPECT_EQ(dialog.CurrentColor(), QColor(0, 0x80, 0x80));
    // A colour of the record outside the sixteen stays what it is.
    dialog.SetCurrent(font, QColor(1, 2, 3));
    EXPECT_EQ(dialog.CurrentColor(), QColor(1, 2, 3));
    // Red sits in the lowest byte: 1 + (2 << 8) + (3 << 16) gives 0x030201.
    EXPECT_EQ(RecordColorValue(QColor(1, 2, 3)), 0x030201u);
    EXPECT_EQ(RecordColor(0x030201u), QColor(1, 2, 3));
}

TEST(FontConfigTest, FontAndRecordRoundTrip) {
    TConfigRec rec;
    QFont font("DejaVu Sans Mono");
    font.setPointSize(13);
    font.setBold(true);
    font.setUnderline(true);
    FontToConfig(font, rec);
    EXPECT_EQ(rec.FontName, "DejaVu Sans Mono");
    EXPECT_EQ(rec.FontSize, 13);
    // Italic and strike-out stay off, so the sum is exactly 5, and the checks below make sure that
    // reading it back switches on neither of them.
    EXPECT_EQ(rec.FontStyle, 1 | 4); // bold, underline
    const QFont back = ConfigFont(rec);
    EXPECT_EQ(back.family(), font.family());
    EXPECT_EQ(back.pointSize(), 13);
    EXPECT_TRUE(back.bold());
    EXPECT_FALSE(back.italic());
    EXPECT_TRUE(back.underline());
    EXPECT_FALSE(back.strikeOut());
}

} // namespace
} // namespace vantel
