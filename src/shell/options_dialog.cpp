/*
 * Shows the program's options in a modal dialog, offers a font and colour chooser, and translates
 * fonts and colours between the configuration record and Qt. Configure sets the order: it loads
 * the settings and the record into the controls, runs the dialog, and writes both back after
 * acceptance, so a cancelled run changes neither. The controls hold the state between loading and
 * storing. The font chooser follows the same pattern, overwriting the caller's font and colour on
 * acceptance. The conversion functions at the end work in pairs, so the two directions must agree
 * on style bits and byte order.
 */
#include "shell/options_dialog.h"

#include "shell/settings.h"

#include "shell/help_form.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFontInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace vantel {

namespace {

// Bits of the record's font style byte.
constexpr std::uint8_t kBold = 1;
// Each style is one bit, so they combine with OR: bold and underline give 1 | 4 = 5. ConfigFont
// tests the bits that FontToConfig sets, so a changed value would misread records written before
// the change.
constexpr std::uint8_t kItalic = 2;
constexpr std::uint8_t kUnderline = 4;
constexpr std::uint8_t kStrikeOut = 8;

// Two columns of this width fit the dialog: the left runs from 6 to 196, the right from 212 to
// 402, within a width of 409.
constexpr int kGroupWidth = 190;
constexpr int kGroupHeight = 80;

void SetHint(QWidget* w, const QString& hint) {
    w->setToolTip(hint);
    w->setStatusTip(hint);
}

// The parent owns the new box through Qt's object tree. The coordinates are relative to that
// parent, and the size is the common one, which a caller may change afterwards.
QGroupBox* Group(QWidget* parent, const QString& caption, int x, int y, const char* name) {
    auto* group = new QGroupBox(caption, parent);
    group->setObjectName(name);
    group->setGeometry(x, y, kGroupWidth, kGroupHeight);
    // The caption in blue; the controls inside keep black text.
    QPalette blue = group->palette();
    blue.setColor(QPalette::WindowText, Qt::blue);
    // Child widgets inherit this palette, which is why the constructor goes over the controls at
    // its end and sets their text back to black.
    group->setPalette(blue);
    return group;
}

// T needs a constructor taking a caption and a parent, as check boxes, radio buttons and push
// buttons have. The rectangle is in the parent's coordinates, so a control in a group is placed
// from the group's corner.
template <class T>
T* Control(QWidget* parent, const QString& caption, const QString& hint, const char* name,
           QRect where) {
    auto* w = new T(caption, parent);
    w->setObjectName(name);
    w->setGeometry(where);
    SetHint(w, hint);
    return w;
}

// A field that shows an entry in error in black on red, as the program's entry fields do.
QSpinBox* NumberField(QWidget* parent, const char* name, int digits, const QString& hint,
                      QRect where) {
    auto* spin = new QSpinBox(parent);
    spin->setObjectName(name);
    spin->setGeometry(where);
    // The upper limit follows from the digit count: 2 digits give 10^2 - 1 = 99 and 3 give 999,
    // which is also the cap for larger counts.
    spin->setRange(0, std::min(999, static_cast<int>(std::pow(10, digits)) - 1));
    spin->setSingleStep(1);
    spin->setAccelerated(false);
    SetHint(spin, hint);
    // The signal is textChanged because a field can become unacceptable, for instance when
    // emptied, without delivering a new value. An empty style sheet removes the red again. The
    // spin box is also the connection's context, so the connection ends with it.
    QObject::connect(spin, &QSpinBox::textChanged, spin, [spin] {
        spin->setStyleSheet(spin->hasAcceptableInput()
                                ? QString()
                                : QString("QSpinBox { background: red; color: black; }"));
    });
    return spin;
}

// Loading the record may check none of a group: an exclusive group cannot clear its last
// checked button, so the group lets go for the moment of the change.
void SetRadio(QButtonGroup* group, QRadioButton* button, bool on) {
    // Checking needs no special care: the exclusive group unchecks the other buttons itself.
    if (on) {
        button->setChecked(true);
        return;
    }
    // The button must be unchecked between these two calls. While the group is exclusive it would
    // refuse to clear its checked button, and leaving it non-exclusive would let the user check
    // several at once.
    group->setExclusive(false);
    button->setChecked(false);
    group->setExclusive(true);
}

// Clamps before narrowing, so that 40000 is stored as 32767 instead of wrapping round to -25536.
std::int16_t ToInt16(int v) {
    return static_cast<std::int16_t>(std::clamp(v, -32768, 32767));
}

} // namespace

// Builds and wires the controls but loads no values into them; Configure does that for each run.
// The main window is the dialog's parent and also the window whose position and size StoreConfig
// can record.
TdbOptions::TdbOptions(QWidget* mainWindow, TdbHelpScrn* helpScreen)
    : QDialog(mainWindow, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint), FMainWindow(mainWindow),
      FHelpScreen(helpScreen) {
    setObjectName("dbOptions");
    setWindowTitle("Options");
    setFixedSize(409, 323);
    // The font is set before the children are built because they inherit it: the plain labels
    // below are copies of it without bold, and the label widths near the end are measured in it.
    QFont f = font();
    f.setPointSize(8);
    f.setBold(true);
    setFont(f);

    WordWrapGroup = Group(this, "Word wrap", 6, 4, "WordWrapGroup");
    WWEnableCB = Control<QCheckBox>(WordWrapGroup, "&Enable wordwrap", "Toggle word wrapping",
                                    "WWEnableCB", QRect(10, 18, 170, 18));
    WWColumnRB = Control<QRadioButton>(WordWrapGroup, "Wrap to co&lumn", "Wrap at specific column",
                                       "WWColumnRB", QRect(10, 38, 130, 18));
    WWWindowRB = Control<QRadioButton>(WordWrapGroup, "Wrap to wi&ndow", "Wrap at window limit",
                                       "WWWindowRB", QRect(10, 57, 130, 18));
    auto* columnLabel = new QLabel("Col&umn", WordWrapGroup);
    columnLabel->setGeometry(140, 36, 48, 16);
    ColumnEdit =
        NumberField(WordWrapGroup, "ColumnEdit", 3, "Column # to wrap at", QRect(140, 53, 46, 22));
    // Both names point to the same widget, since a spin box contains its own entry field.
    ColumnSpin = ColumnEdit;
    columnLabel->setBuddy(ColumnEdit);
    // The group object has no appearance of its own. It makes the two buttons exclusive, and
    // SetRadio needs it to be able to clear both.
    FWrapGroup = new QButtonGroup(this);
    FWrapGroup->addButton(WWColumnRB);
    FWrapGroup->addButton(WWWindowRB);
    connect(WWEnableCB, &QCheckBox::toggled, this, &TdbOptions::WWEnableCBClick);

    TabsGroup = Group(this, "Tabs", 212, 4, "TabsGroup");
    SpaceTabsRB = Control<QRadioButton>(TabsGroup, "'&Space' tabs", "Use space character",
                                        "SpaceTabsRB", QRect(10, 18, 110, 18));
    RealTabsRB = Control<QRadioButton>(TabsGroup, "&Real tabs", "Use tab character", "RealTabsRB",
                                       QRect(10, 38, 110, 18));
    SmartTabsRB = Control<QRadioButton>(TabsGroup, "S&mart tabs", "Indent to previous line start",
                                        "SmartTabsRB", QRect(10, 57, 110, 18));
    auto* tabLabel = new QLabel("&Tab size", TabsGroup);
    tabLabel->setGeometry(124, 34, 62, 16);
    TabSizeEdit = NumberField(TabsGroup, "TabSizeEdit", 2, "Set tab size", QRect(128, 51, 50, 22));
    TabSpin = TabSizeEdit;
    tabLabel->setBuddy(TabSizeEdit);
    FTabGroup = new QButtonGroup(this);
    FTabGroup->addButton(SpaceTabsRB);
    FTabGroup->addButton(RealTabsRB);
    FTabGroup->addButton(SmartTabsRB);

    MiscGroup = Group(this, "Misc", 6, 91, "MiscGroup");
    AutoIndentCB = Control<QCheckBox>(MiscGroup, "&Auto-Indent", "Line up with previous text",
                                      "AutoIndentCB", QRect(10, 18, 170, 18));
    BackupCB = Control<QCheckBox>(MiscGroup, "Create &backups", "Make *.bak files when saving",
                                  "BackupCB", QRect(10, 38, 170, 18));
    HintCB =
        Control<QCheckBox>(MiscGroup, "&Pop-up hints", "Enable pop-up hints on Speedbar buttons",
                           "HintCB", QRect(10, 57, 170, 18));

    ScreenGroup = Group(this, "Screen", 212, 91, "ScreenGroup");
    int y = 15;
    for (const char* line : {"Click this check box to save", "current screen position and",
                             "size as the start-up default"}) {
        auto* label = new QLabel(line, ScreenGroup);
        QFont plain = label->font();
        plain.setBold(false);
        label->setFont(plain);
        label->setGeometry(10, y, 175, 14);
        // The three lines sit at 15, 29 and 43, so the last ends at 57, just above the check box
        // at 58.
        y += 14;
    }
    SetScreenSizeCB =
        Control<QCheckBox>(ScreenGroup, "Sa&ve screen", "Save current size and position as default",
                           "SetScreenSizeCB", QRect(10, 58, 170, 18));

    // The settings kept beside the record: keys and start-up across the dialog's width.
    DesktopGroup = Group(this, "Display, keys and start-up", 6, 178, "DesktopGroup");
    // This box replaces the common size to span both columns: 6 + 396 = 402, the right edge of the
    // groups above. Its bottom at 178 + 104 = 282 leaves a gap before the buttons at 287.
    DesktopGroup->setFixedWidth(396);
    DesktopGroup->setFixedHeight(104);
    auto* keyboardLabel = new QLabel("&Keyboard", DesktopGroup);
    keyboardLabel->setGeometry(10, 20, 66, 16);
    KeyboardCombo = new QComboBox(DesktopGroup);
    KeyboardCombo->setObjectName("KeyboardCombo");
    KeyboardCombo->setGeometry(80, 16, 210, 22);
    // The order of the entries matters: LoadSettings and StoreSettings take index 1 as the
    // standard keys and index 0 as the WordStar scheme.
    KeyboardCombo->addItem("WordStar and standard keys");
    KeyboardCombo->addItem("Standard keys");
    SetHint(KeyboardCombo,
            "WordStar's control keys beside the usual ones, or the usual ones alone");
    keyboardLabel->setBuddy(KeyboardCombo);
    ReopenSessionCB = Control<QCheckBox>(DesktopGroup, "Reopen last session's files at start-&up",
                                         "Open again the files that were open at the last exit",
                                         "ReopenSessionCB", QRect(10, 38, 300, 18));
    LineNumbersCB =
        Control<QCheckBox>(DesktopGroup, "Line n&umbers", "Show each line's number in the margin",
                           "LineNumbersCB", QRect(10, 57, 170, 18));
    CaretLineCB = Control<QCheckBox>(DesktopGroup, "Highlight the caret &line",
                                     "Show the line of the caret on a background of its own",
                                     "CaretLineCB", QRect(206, 57, 180, 18));
    auto* encodingLabel = new QLabel("&New documents in", DesktopGroup);
    encodingLabel->setGeometry(10, 81, 110, 16);
    NewEncodingCombo = new QComboBox(DesktopGroup);
    NewEncodingCombo->setObjectName("NewEncodingCombo");
    NewEncodingCombo->setGeometry(124, 77, 166, 22);
    // Here too the position carries the meaning: index 0 is UTF-8 and index 1 is Windows-1252 when
    // the settings are loaded and stored.
    NewEncodingCombo->addItem(kUtf8.Name());
    NewEncodingCombo->addItem(kWindows1252.Name());
    SetHint(NewEncodingCombo, "The encoding of the text of new documents");
    encodingLabel->setBuddy(NewEncodingCombo);
    // The two labels take the width their texts need in the font in use; the combos follow.
    const int labelWidth =
        std::max(keyboardLabel->sizeHint().width(), encodingLabel->sizeHint().width());
    // Both combos start 4 pixels after the wider label and shrink if space runs out. A label width
    // of 110 puts them at 124 with 396 - 10 - 124 = 262 to spare, so they keep 210 and 166; a
    // width of 200 leaves 172, and the keyboard combo narrows to that.
    const int comboLeft = 10 + labelWidth + 4;
    const int roomRight = DesktopGroup->width() - 10 - comboLeft;
    keyboardLabel->setGeometry(10, 20, labelWidth, 16);
    KeyboardCombo->setGeometry(comboLeft, 16, std::min(210, roomRight), 22);
    encodingLabel->setGeometry(10, 81, labelWidth, 16);
    NewEncodingCombo->setGeometry(comboLeft, 77, std::min(166, roomRight), 22);

    OKBtn = Control<QPushButton>(this, "&Ok ", "Save settings", "OKBtn", QRect(150, 287, 77, 27));
    OKBtn->setDefault(true);
    CancelBtn = Control<QPushButton>(this, "&Cancel", "Cancel changes", "CancelBtn",
                                     QRect(238, 287, 77, 27));
    HelpBtn = Control<QPushButton>(this, "&Help", "Display help screen", "HelpBtn",
                                   QRect(325, 287, 77, 27));
    // Accept and reject end the modal run with the result that EditConfig tests. Help leaves the
    // dialog open.
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(HelpBtn, &QPushButton::clicked, this, &TdbOptions::HelpBtnClick);

    // Must come after the last control is created, because a control added to a group later would
    // inherit the blue of the caption. The search is recursive, so it also reaches the widgets
    // inside spin boxes and combos.
    for (QGroupBox* group : {WordWrapGroup, TabsGroup, MiscGroup, ScreenGroup, DesktopGroup}) {
        for (QWidget* w : group->findChildren<QWidget*>()) {
            QPalette text = w->palette();
            text.setColor(QPalette::WindowText, Qt::black);
            w->setPalette(text);
        }
    }

    const QWidget* order[] = {AutoIndentCB,    BackupCB,        HintCB,          SpaceTabsRB,
                              RealTabsRB,      SmartTabsRB,     TabSizeEdit,     WWEnableCB,
                              WWWindowRB,      WWColumnRB,      ColumnEdit,      OKBtn,
                              CancelBtn,       HelpBtn,         SetScreenSizeCB, KeyboardCombo,
                              ReopenSessionCB, NewEncodingCombo};
    // Starts at 1 because each step links a widget to the one before it. The pairs must be set in
    // sequence, as each call builds on the chain left by the previous one.
    for (std::size_t i = 1; i < std::size(order); ++i) {
        setTabOrder(const_cast<QWidget*>(order[i - 1]), const_cast<QWidget*>(order[i]));
    }
}

// Returns true when the user accepted and both the record and the settings were stored. On false
// the caller's record is unchanged.
bool TdbOptions::Configure(TConfigRec& rec) {
    if (FMainWindow != nullptr) {
        CentreOver(*this, *FMainWindow);
    }
    // Loaded anew for each run, so that choices left in the controls by a cancelled run do not
    // reappear.
    LoadSettings(AppSettings());
    if (!EditConfig(rec)) {
        return false;
    }
    StoreConfig(rec);
    StoreSettings(AppSettings());
    return true;
}

// A keyboard scheme or encoding other than the one tested for selects the first entry of its
// combo.
void TdbOptions::LoadSettings(const TSettings& settings) {
    KeyboardCombo->setCurrentIndex(settings.KeyboardScheme() == TKeyboardScheme::Standard ? 1 : 0);
    ReopenSessionCB->setChecked(settings.ReopenSession());
    LineNumbersCB->setChecked(settings.LineNumbers());
    CaretLineCB->setChecked(settings.HighlightCaretLine());
    NewEncodingCombo->setCurrentIndex(
        settings.NewDocumentEncoding() == TEncodingKind::Windows1252 ? 1 : 0);
}

// The inverse of LoadSettings; a setting added to one needs its counterpart in the other, or the
// dialog would show or save it wrongly.
void TdbOptions::StoreSettings(TSettings& settings) const {
    settings.SetKeyboardScheme(KeyboardCombo->currentIndex() == 1
                                   ? TKeyboardScheme::Standard
                                   : TKeyboardScheme::WordStarAndStandard);
    settings.SetReopenSession(ReopenSessionCB->isChecked());
    settings.SetLineNumbers(LineNumbersCB->isChecked());
    settings.SetHighlightCaretLine(CaretLineCB->isChecked());
    settings.SetNewDocumentEncoding(
        NewEncodingCombo->currentIndex() == 1 ? TEncodingKind::Windows1252 : TEncodingKind::Utf8);
    settings.Sync();
}

bool TdbOptions::EditConfig(const TConfigRec& rec) {
    // Saving the screen position is a request for this run and has no flag in the record. If the
    // tick stayed from an earlier run, the next OK would overwrite the stored position again.
    SetScreenSizeCB->setChecked(false);
    AutoIndentCB->setChecked(rec.AutoIndent);
    BackupCB->setChecked(rec.MakeBackup);
    HintCB->setChecked(rec.PopupHints);
    // A record with none of these flags leaves the group without a checked button. With several
    // set, the last one wins: space and real tabs together end as real tabs, the same outcome as
    // in TMDIChild::ApplyConfigToEditor.
    SetRadio(FTabGroup, SpaceTabsRB, rec.SpaceTabs);
    SetRadio(FTabGroup, RealTabsRB, rec.RealTabs);
    SetRadio(FTabGroup, SmartTabsRB, rec.SmartTabs);
    // The spin box limits what it is given to its range, so a stored 150 shows as 99, and OK then
    // writes 99 back. Zero is accepted here, and ApplyConfigToEditor takes it as no change of tab
    // size.
    TabSizeEdit->setValue(rec.TabSize);
    WWEnableCB->setChecked(rec.WordWrap);
    SetRadio(FWrapGroup, WWColumnRB, rec.WrapToColumn);
    SetRadio(FWrapGroup, WWWindowRB, rec.WrapToWindow);
    ColumnEdit->setValue(rec.WrapColumn);
    // Called directly because setChecked emits toggled only when the state changes. If the box
    // already had the record's state, the slot would not have run.
    WWEnableCBClick();
    AutoIndentCB->setFocus();
    return RunModal() == QDialog::Accepted;
}

// Writes just the fields that the dialog shows. The record's font fields are left alone;
// FontToConfig fills those.
void TdbOptions::StoreConfig(TConfigRec& rec) const {
    rec.AutoIndent = AutoIndentCB->isChecked();
    rec.MakeBackup = BackupCB->isChecked();
    rec.PopupHints = HintCB->isChecked();
    rec.SpaceTabs = SpaceTabsRB->isChecked();
    rec.RealTabs = RealTabsRB->isChecked();
    rec.SmartTabs = SmartTabsRB->isChecked();
    rec.TabSize = ToInt16(TabSizeEdit->value());
    rec.WordWrap = WWEnableCB->isChecked();
    // The exclusive group allows at most one of these two flags to be true, and both stay false if
    // neither button was ever checked.
    rec.WrapToColumn = WWColumnRB->isChecked();
    rec.WrapToWindow = WWWindowRB->isChecked();
    rec.WrapColumn = ToInt16(ColumnEdit->value());
    // Without the tick, or without a main window to measure, the record keeps its earlier position
    // and size.
    if (SetScreenSizeCB->isChecked() && FMainWindow != nullptr) {
        // Position of the frame and size of the client area: what move() and resize() take
        // back at the next start.
        rec.Top = ToInt16(FMainWindow->y());
        rec.Left = ToInt16(FMainWindow->x());
        rec.Height = ToInt16(FMainWindow->height());
        rec.Width = ToInt16(FMainWindow->width());
    }
}

// Disabling a control does not clear it. The chosen wrap mode and column are still stored while
// word wrap is off, and come back when it is turned on again.
void TdbOptions::WWEnableCBClick() {
    const bool on = WWEnableCB->isChecked();
    WWWindowRB->setEnabled(on);
    WWColumnRB->setEnabled(on);
    ColumnEdit->setEnabled(on);
}

// The button does nothing if the dialog was built without a help screen or a main window to show
// it over.
void TdbOptions::HelpBtnClick() {
    if (FHelpScreen != nullptr && FMainWindow != nullptr) {
        FHelpScreen->ShowOver(*FMainWindow, true);
    }
}

// EditConfig asks for the focus before the dialog runs; asking again once it is shown makes sure
// that the first check box has it.
void TdbOptions::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    AutoIndentCB->setFocus();
}

namespace {

// Rgb has red in the high byte, 0xRRGGBB, the reverse of the record's colour value. Maroon is
// 0x800000 here and 0x000080 in the record, so the two must go through QColor and not be compared
// as numbers.
struct TNamedColor {
    const char* Name;
    QRgb Rgb;
};

constexpr TNamedColor kFontColors[] = {
    {"Black", 0x000000},  {"Maroon", 0x800000},  {"Green", 0x008000}, {"Olive", 0x808000},
    {"Navy", 0x000080},   {"Purple", 0x800080},  {"Teal", 0x008080},  {"Gray", 0x808080},
    {"Silver", 0xC0C0C0}, {"Red", 0xFF0000},     {"Lime", 0x00FF00},  {"Yellow", 0xFFFF00},
    {"Blue", 0x0000FF},   {"Fuchsia", 0xFF00FF}, {"Aqua", 0x00FFFF},  {"White", 0xFFFFFF},
};

QIcon Swatch(const QColor& color) {
    QPixmap pm(24, 12);
    pm.fill(color);
    return QIcon(pm);
}

} // namespace

TFontDialog::TFontDialog(QWidget* parent) : QDialog(parent) {
    setObjectName("FontDialog1");
    setWindowTitle("Font");
    Fonts = new QFontDialog(this);
    Fonts->setObjectName("Fonts");
    // Plain widget flags turn the font dialog from a window of its own into a child that the
    // layout below can hold.
    Fonts->setWindowFlags(Qt::Widget);
    // A native dialog could not be embedded, so Qt's own is requested. Its buttons are left out
    // because the box below supplies OK and Cancel for font and colour together.
    Fonts->setOptions(QFontDialog::MonospacedFonts | QFontDialog::DontUseNativeDialog |
                      QFontDialog::NoButtons);

    auto* colorLabel = new QLabel("Colo&r:", this);
    ColorCombo = new QComboBox(this);
    ColorCombo->setObjectName("ColorCombo");
    for (const TNamedColor& c : kFontColors) {
        // The colour travels as the entry's data: SetCurrent searches by it and CurrentColor reads
        // it back, while the name is just for display.
        ColorCombo->addItem(Swatch(QColor(c.Rgb)), c.Name, QColor(c.Rgb));
    }
    colorLabel->setBuddy(ColorCombo);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* colorRow = new QHBoxLayout;
    colorRow->addWidget(colorLabel);
    colorRow->addWidget(ColorCombo);
    colorRow->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Fonts);
    layout->addLayout(colorRow);
    layout->addWidget(buttons);
}

void TFontDialog::SetCurrent(const QFont& font, const QColor& color) {
    // The font dialog picks its style by name and falls back to the first of the list, which
    // for some faces is the oblique one: name the face's own style that matches.
    QFont named = font;
    // QFontInfo names the family actually in use, which differs from the requested one when that
    // is not installed. The styles must be looked up for the face that will be shown.
    const QString family = QFontInfo(font).family();
    for (const QString& style : QFontDatabase::styles(family)) {
        // Oblique styles do not count as italic to the database; the style of the font does.
        const QFont candidate = QFontDatabase::font(family, style, 10);
        const bool slanted = candidate.style() != QFont::StyleNormal;
        // The first style that agrees on both counts is taken: for a bold upright font, "Bold
        // Oblique" is passed over and "Bold" chosen. If none agrees, the font goes on as it came.
        if (candidate.bold() == font.bold() && slanted == font.italic()) {
            named.setStyleName(style);
            break;
        }
    }
    Fonts->setCurrentFont(named);
    // The match is on the exact colour. A record value of 0x000080 becomes red 128 through
    // RecordColor and finds Maroon at index 1.
    int index = ColorCombo->findData(color);
    if (index < 0) {
        // A colour of the record outside the sixteen stays choosable as it is.
        ColorCombo->addItem(Swatch(color), color.name(), color);
        // The new entry was appended, so it is the last: index 16 after the sixteen named colours.
        index = ColorCombo->count() - 1;
    }
    ColorCombo->setCurrentIndex(index);
}

QFont TFontDialog::CurrentFont() const {
    // Bold and italic carry the style from here on; a style name would override them.
    QFont font = Fonts->currentFont();
    const bool bold = font.bold();
    const bool italic = font.italic();
    font.setStyleName(QString());
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}

// SetCurrent must have run first to select the wanted entry. It works for an added colour as well,
// since that entry carries its QColor too.
QColor TFontDialog::CurrentColor() const {
    return ColorCombo->currentData().value<QColor>();
}

// Font and colour are both input and output: they set the starting choice and are replaced when
// the user accepts. On false they are untouched.
bool TFontChooser::Choose(QFont& font, QColor& color, QWidget* parent) {
    TFontDialog dialog(parent);
    dialog.SetCurrent(font, color);
    if (dialog.exec() != QDialog::Accepted) {
        return false;
    }
    font = dialog.CurrentFont();
    color = dialog.CurrentColor();
    return true;
}

// Red is the low byte, then green, then blue: 0xC08040 gives red 64, green 128 and blue 192. The
// top byte is ignored.
QColor RecordColor(std::uint32_t value) {
    return QColor(static_cast<int>(value & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                  static_cast<int>((value >> 16) & 0xFF));
}

// The inverse of RecordColor: 64, 128 and 192 become 0xC08040 again. The alpha of the colour is
// dropped and the top byte of the result is zero.
std::uint32_t RecordColorValue(const QColor& color) {
    return static_cast<std::uint32_t>(color.red()) |
           (static_cast<std::uint32_t>(color.green()) << 8) |
           (static_cast<std::uint32_t>(color.blue()) << 16);
}

QFont ConfigFont(const TConfigRec& rec) {
    QFont font(QString::fromLatin1(rec.FontName.c_str()));
    // If the named face is not installed, the hint steers Qt towards a fixed-width substitute.
    font.setStyleHint(QFont::TypeWriter);
    // Qt takes only positive point sizes; a zero or negative one in the record leaves the default
    // size.
    if (rec.FontSize > 0) {
        font.setPointSize(rec.FontSize);
    }
    font.setBold((rec.FontStyle & kBold) != 0);
    font.setItalic((rec.FontStyle & kItalic) != 0);
    font.setUnderline((rec.FontStyle & kUnderline) != 0);
    font.setStrikeOut((rec.FontStyle & kStrikeOut) != 0);
    return font;
}

// The name is converted to Latin-1 before it is cut, so the limit counts stored bytes.
void FontToConfig(const QFont& font, TConfigRec& rec) {
    // Face names are stored as 8-bit text; a name outside Latin-1 cannot round-trip anyway.
    rec.FontName = font.family().toLatin1().left(ConfigFontNameMax).toStdString();
    // The record holds whole points, so 10.5 is stored as 11. A font sized in pixels reports -1
    // here and is handled by the next step.
    int points = static_cast<int>(std::lround(font.pointSizeF()));
    if (points <= 0 && font.pixelSize() > 0) {
        // Converts at 96 pixels to the inch and 72 points to the inch: 16 pixels become 12 points.
        points = static_cast<int>(std::lround(font.pixelSize() * 72.0 / 96.0));
    }
    // If neither measure gives a size, the record keeps the one it had.
    if (points > 0) {
        rec.FontSize = ToInt16(points);
    }
    // Built up from zero, so that a style the user has switched off also disappears from the
    // record. Bold with strike-out gives 1 | 8 = 9.
    std::uint8_t style = 0;
    if (font.bold())
        style |= kBold;
    if (font.italic())
        style |= kItalic;
    if (font.underline())
        style |= kUnderline;
    if (font.strikeOut())
        style |= kStrikeOut;
    rec.FontStyle = style;
}

} // namespace vantel
