/*
 * Turns the Search menu's commands and the buttons of two modeless dialogs into calls on whichever
 * editor is current. A dialog only emits signals; TSearchCommands receives them, stores the
 * dialog's options in the shared option byte, fetches a target for that one command, encodes the
 * text for the target's encoding and then searches or replaces. The find dialog holds state for
 * the others too: Find next takes its text, and searches from the replace dialog obey its wrap and
 * highlight boxes. The option byte outlives a command, so Find next repeats the last case, word
 * and direction choices. Messages pass through hooks when these are set and through message boxes
 * otherwise.
 */
#include "shell/search_dialogs.h"

#include "shell/settings.h"

#include "store/van_exception.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace vantel {

namespace {

// Counted in UTF-16 units of the QString, so the encoded search text can be longer than this in
// bytes.
constexpr int kMaxTextLength = 255;

QLineEdit* TextField(QWidget* parent, const char* name) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setMaxLength(kMaxTextLength);
    edit->setMinimumWidth(220);
    return edit;
}

QPushButton* Button(const QString& caption, QWidget* parent, const char* name) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    // A push button in a dialog is auto-default unless told otherwise and would take over Enter
    // when focused. With this off, Enter in a text field keeps going to the one button marked with
    // setDefault.
    button->setAutoDefault(false);
    return button;
}

// The bits both dialogs share; with neither box checked the result is 0. Callers OR in direction
// or replace bits of their own.
std::uint8_t CheckOptions(const QCheckBox* matchCase, const QCheckBox* wholeWord) {
    std::uint8_t options = 0;
    if (matchCase->isChecked())
        options |= soMatchCase;
    if (wholeWord->isChecked())
        options |= soWholeWord;
    return options;
}

} // namespace

// All or nothing: the first character the encoding refuses discards the bytes gathered so far. An
// empty text gives an empty string, not nullopt, so callers can tell "nothing typed" from "cannot
// be encoded".
std::optional<std::string> SearchBytes(const QString& text, TTextEncoding encoding) {
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(text.size()));
    // Going through UTF-32 joins surrogate pairs: U+1F600 is two units in the QString but reaches
    // AppendChar once, as a whole character.
    for (const char32_t code : text.toStdU32String()) {
        if (!encoding.AppendChar(code, bytes)) {
            return std::nullopt;
        }
    }
    return bytes;
}

TFindDialog::TFindDialog(QWidget* parent) : QDialog(parent) {
    setObjectName("FindDialog1");
    setWindowTitle("Find");
    setModal(false);

    auto* label = new QLabel("Fi&nd what:", this);
    FindEdit = TextField(this, "FindEdit");
    label->setBuddy(FindEdit);
    WholeWordCB = new QCheckBox("Match &whole word only", this);
    WholeWordCB->setObjectName("WholeWordCB");
    MatchCaseCB = new QCheckBox("Match &case", this);
    MatchCaseCB->setObjectName("MatchCaseCB");
    WrapAroundCB = new QCheckBox("Wrap ar&ound", this);
    WrapAroundCB->setObjectName("WrapAroundCB");
    // The stored states are loaded before the toggled handlers are connected, so opening the
    // dialog does not write the settings back.
    WrapAroundCB->setChecked(AppSettings().FindWrapAround());
    HighlightAllCB = new QCheckBox("&Highlight all matches", this);
    HighlightAllCB->setObjectName("HighlightAllCB");
    HighlightAllCB->setChecked(AppSettings().FindHighlightAll());
    // Saved at each toggle rather than when the dialog closes. AppSettings() is called afresh each
    // time because a reference kept from construction would dangle after UseSettingsFile.
    connect(WrapAroundCB, &QCheckBox::toggled, this, [](bool on) {
        AppSettings().SetFindWrapAround(on);
        AppSettings().Sync();
    });
    connect(HighlightAllCB, &QCheckBox::toggled, this, [](bool on) {
        AppSettings().SetFindHighlightAll(on);
        AppSettings().Sync();
    });
    auto* direction = new QGroupBox("Direction", this);
    // Radio buttons with the same parent exclude each other, so the group box as parent is what
    // makes Up and Down alternatives.
    UpRB = new QRadioButton("&Up", direction);
    UpRB->setObjectName("UpRB");
    DownRB = new QRadioButton("&Down", direction);
    DownRB->setObjectName("DownRB");
    DownRB->setChecked(true);
    auto* directionLayout = new QHBoxLayout(direction);
    directionLayout->addWidget(UpRB);
    directionLayout->addWidget(DownRB);

    FindNextBtn = Button("&Find Next", this, "FindNextBtn");
    FindNextBtn->setDefault(true);
    CancelBtn = Button("Cancel", this, "CancelBtn");

    auto* grid = new QGridLayout(this);
    grid->addWidget(label, 0, 0);
    grid->addWidget(FindEdit, 0, 1, 1, 2);
    auto* checks = new QVBoxLayout;
    checks->addWidget(WholeWordCB);
    checks->addWidget(MatchCaseCB);
    checks->addWidget(WrapAroundCB);
    checks->addWidget(HighlightAllCB);
    grid->addLayout(checks, 1, 0, 1, 2);
    grid->addWidget(direction, 1, 2);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(FindNextBtn);
    buttons->addWidget(CancelBtn);
    buttons->addStretch(1);
    grid->addLayout(buttons, 0, 3, 2, 1);

    // Follows textChanged, which also fires for SetFindText, so text copied in by a search from
    // the replace dialog enables the button too. The direct call sets the state for the empty
    // field at the start.
    const auto enable = [this] { FindNextBtn->setEnabled(!FindEdit->text().isEmpty()); };
    connect(FindEdit, &QLineEdit::textChanged, this, enable);
    enable();
    connect(FindNextBtn, &QPushButton::clicked, this, &TFindDialog::FindNext);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::close);
}

QString TFindDialog::FindText() const {
    return FindEdit->text();
}

void TFindDialog::SetFindText(const QString& text) {
    FindEdit->setText(text);
}

// Down needs no bit of its own: forward is the absence of soBackward.
std::uint8_t TFindDialog::Options() const {
    std::uint8_t options = CheckOptions(MatchCaseCB, WholeWordCB);
    if (UpRB->isChecked())
        options |= soBackward;
    return options;
}

TReplaceDialog::TReplaceDialog(QWidget* parent) : QDialog(parent) {
    setObjectName("ReplaceDialog1");
    setWindowTitle("Replace");
    setModal(false);

    auto* findLabel = new QLabel("Fi&nd what:", this);
    FindEdit = TextField(this, "FindEdit");
    findLabel->setBuddy(FindEdit);
    auto* replaceLabel = new QLabel("Re&place with:", this);
    ReplaceEdit = TextField(this, "ReplaceEdit");
    replaceLabel->setBuddy(ReplaceEdit);
    WholeWordCB = new QCheckBox("Match &whole word only", this);
    WholeWordCB->setObjectName("WholeWordCB");
    MatchCaseCB = new QCheckBox("Match &case", this);
    MatchCaseCB->setObjectName("MatchCaseCB");

    FindNextBtn = Button("&Find Next", this, "FindNextBtn");
    FindNextBtn->setDefault(true);
    ReplaceBtn = Button("&Replace", this, "ReplaceBtn");
    ReplaceAllBtn = Button("Replace &All", this, "ReplaceAllBtn");
    CancelBtn = Button("Cancel", this, "CancelBtn");

    auto* grid = new QGridLayout(this);
    grid->addWidget(findLabel, 0, 0);
    grid->addWidget(FindEdit, 0, 1);
    grid->addWidget(replaceLabel, 1, 0);
    grid->addWidget(ReplaceEdit, 1, 1);
    auto* checks = new QVBoxLayout;
    checks->addWidget(WholeWordCB);
    checks->addWidget(MatchCaseCB);
    grid->addLayout(checks, 2, 0, 1, 2);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(FindNextBtn);
    buttons->addWidget(ReplaceBtn);
    buttons->addWidget(ReplaceAllBtn);
    buttons->addWidget(CancelBtn);
    buttons->addStretch(1);
    grid->addLayout(buttons, 0, 2, 3, 1);

    // Only the search text matters here. An empty replacement leaves the buttons enabled, since
    // replacing with nothing is a way to delete matches.
    const auto enable = [this] {
        const bool any = !FindEdit->text().isEmpty();
        FindNextBtn->setEnabled(any);
        ReplaceBtn->setEnabled(any);
        ReplaceAllBtn->setEnabled(any);
    };
    connect(FindEdit, &QLineEdit::textChanged, this, enable);
    enable();
    connect(FindNextBtn, &QPushButton::clicked, this, &TReplaceDialog::FindNext);
    // One signal serves both buttons; the flag tells the receiver whether to replace one match or
    // all.
    connect(ReplaceBtn, &QPushButton::clicked, this, [this] { emit Replace(false); });
    connect(ReplaceAllBtn, &QPushButton::clicked, this, [this] { emit Replace(true); });
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::close);
}

QString TReplaceDialog::FindText() const {
    return FindEdit->text();
}

QString TReplaceDialog::ReplaceText() const {
    return ReplaceEdit->text();
}

std::uint8_t TReplaceDialog::Options() const {
    return CheckOptions(MatchCaseCB, WholeWordCB);
}

// The dialogs have the main window as Qt parent but belong to the unique_ptrs. This object
// therefore has to be destroyed before the main window deletes its children, or they would be
// deleted twice.
TSearchCommands::TSearchCommands(QWidget* mainWindow, std::uint8_t& searchOptions, TTargetFn target)
    : FMainWindow(mainWindow), FSearchOptions(searchOptions), FTarget(std::move(target)),
      FFindDialog(std::make_unique<TFindDialog>(mainWindow)),
      FReplaceDialog(std::make_unique<TReplaceDialog>(mainWindow)) {
    TFindDialog* find = FFindDialog.get();
    TReplaceDialog* replace = FReplaceDialog.get();
    // Each lambda passes its own dialog, which is how FindDialog1Find knows whose fields to read.
    // The dialog is also the connection's context, so the captured pointers are not used after it
    // has gone.
    QObject::connect(find, &TFindDialog::FindNext, find, [this, find] { FindDialog1Find(find); });
    QObject::connect(replace, &TReplaceDialog::FindNext, replace,
                     [this, replace] { FindDialog1Find(replace); });
    QObject::connect(replace, &TReplaceDialog::Replace, replace,
                     [this](bool all) { ReplaceDialog1Replace(all); });
    // Switched off, the marks go at once from the editor in front.
    QObject::connect(find->HighlightAllCB, &QCheckBox::toggled, find, [this](bool on) {
        if (on)
            return;
        if (std::unique_ptr<TSearchTarget> current = FTarget ? FTarget() : nullptr)
            current->MarkMatches({}, 0);
    });
}

TSearchCommands::~TSearchCommands() = default;

// The dialog has to be shown before KeepOffTheMatch, which does nothing for a hidden one. Each
// call starts again from the fixed position, wherever the user had dragged the dialog, and moves
// on only if that would cover the match.
void TSearchCommands::PlaceAndShow(QDialog& dialog, QLineEdit& findEdit) {
    dialog.move(150, 150);
    dialog.show();
    dialog.raise();
    dialog.activateWindow();
    // Wherever the focus was left, a new search text can be typed at once over the last one.
    findEdit.setFocus(Qt::OtherFocusReason);
    findEdit.selectAll();
    if (std::unique_ptr<TSearchTarget> target = FTarget ? FTarget() : nullptr)
        KeepOffTheMatch(dialog, *target);
}

// Prefers the space directly below the match rows, then directly above. With a screen 0..1079,
// rows 200..259 and an overlapping frame 200 high, below is 260 and the frame ends at 460, so top
// becomes 260. For rows 1000..1059, below would end at 1260, so top becomes 1000 - 200 = 800. A
// dialog that does not touch the rows stays where it is.
void TSearchCommands::KeepOffTheMatch(QDialog& dialog, const TSearchTarget& target) {
    const std::optional<QRect> rows = target.MatchRowsOnScreen();
    if (!rows || !dialog.isVisible())
        return;
    QRect frame = dialog.frameGeometry();
    // Just after the first show the window manager may not have framed the dialog yet: allow
    // for a title bar.
    constexpr int kTitleAllowance = 32;
    // Equal rectangles mean no frame is known yet. Moving the top edge also makes the rectangle
    // taller: a dialog at y 150 and 168 high is treated as 118..317, height 200.
    if (frame == dialog.geometry())
        frame.setTop(frame.top() - kTitleAllowance);
    if (!frame.intersects(*rows))
        return;
    // The screen showing the match decides, not the one the dialog is on; the dialog's own is used
    // when the rows' centre lies on none.
    const QScreen* screen = QGuiApplication::screenAt(rows->center());
    if (screen == nullptr)
        screen = dialog.screen();
    const QRect avail = screen->availableGeometry();
    // QRect::bottom() is the last row inside the rectangle, so the first free row, and the end of
    // the available area below, need + 1.
    const int below = rows->bottom() + 1;
    const int above = rows->top() - frame.height();
    int top = below;
    if (below + frame.height() > avail.bottom() + 1) {
        // No room below: above, or where the most of the screen is when neither side has room.
        top = above >= avail.top() || rows->top() - avail.top() > avail.bottom() - rows->bottom()
                  ? std::max(above, avail.top())
                  : std::min(below, avail.bottom() + 1 - frame.height());
    }
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp
    // requires. A dialog wider than the screen is thus aligned with its left edge.
    const int left = std::clamp(frame.left(), avail.left(),
                                std::max(avail.left(), avail.right() + 1 - frame.width()));
    // A window's position is its frame's, so a title bar added later still fits above.
    dialog.move(left, top);
}

void TSearchCommands::Find1Click() {
    PlaceAndShow(*FFindDialog, *FFindDialog->FindEdit);
}

void TSearchCommands::Replace1Click() {
    PlaceAndShow(*FReplaceDialog, *FReplaceDialog->FindEdit);
}

QString TSearchCommands::FindText() const {
    return FFindDialog->FindText();
}

void TSearchCommands::NotFound(const QString& text) {
    Inform("Search string '" + text + "' not found");
}

// Catches what derives from std::exception; anything else still passes through. A throw ends the
// whole command, so the steps after it inside the lambda, such as a not-found message, are
// skipped.
template <class F> void TSearchCommands::Reported(F&& command) {
    try {
        command();
    } catch (const std::exception& e) {
        const QString message = QString::fromLocal8Bit(e.what());
        if (OnError) {
            OnError(message);
        } else {
            QMessageBox::critical(FMainWindow, "Error", message, QMessageBox::Ok);
        }
    }
}

// A sender other than the find dialog is taken to be the replace dialog. The options are
// overwritten as a whole, which also clears replace bits left by an earlier command. Without an
// editor nothing is searched, but the text is still carried over and OnSearchDone still runs.
void TSearchCommands::FindDialog1Find(QDialog* sender) {
    const bool fromFind = sender == FFindDialog.get();
    QString text;
    if (fromFind) {
        // Closed once this search is over, so that a not-found box still has it behind it.
        QMetaObject::invokeMethod(FFindDialog.get(), &QDialog::close, Qt::QueuedConnection);
        FSearchOptions = FFindDialog->Options();
        text = FFindDialog->FindText();
    } else {
        FSearchOptions = FReplaceDialog->Options();
        text = FReplaceDialog->FindText();
    }
    if (std::unique_ptr<TSearchTarget> target = FTarget ? FTarget() : nullptr) {
        const std::optional<std::string> bytes = SearchBytes(text, target->Encoding());
        Reported([&] {
            // Text that cannot be encoded counts as not found without asking the editor. The short
            // circuit also keeps *bytes from being read when empty, and leaves the marks and the
            // reported count as they were.
            if (!bytes || !SearchAndCount(*target, text, *bytes)) {
                NotFound(text);
            }
        });
    }
    // Find next reads its text from the find dialog, so a search from the replace dialog has to
    // leave its text there.
    if (!fromFind) {
        FFindDialog->SetFindText(text);
    }
    if (OnSearchDone) {
        OnSearchDone();
    }
}

// Exactly one of the two replace bits is added to the dialog's options. They stay in the shared
// byte afterwards, which is why FindNext1Click masks them out.
void TSearchCommands::ReplaceDialog1Replace(bool all) {
    FSearchOptions =
        static_cast<std::uint8_t>(FReplaceDialog->Options() | (all ? soReplaceAll : soReplaceOne));
    std::unique_ptr<TSearchTarget> target = FTarget ? FTarget() : nullptr;
    if (!target) {
        return;
    }
    const QString text = FReplaceDialog->FindText();
    // Both texts are encoded before the editor is touched, so a refused replacement leaves the
    // document unchanged.
    const std::optional<std::string> find = SearchBytes(text, target->Encoding());
    const std::optional<std::string> replacement =
        SearchBytes(FReplaceDialog->ReplaceText(), target->Encoding());
    if (!find) {
        NotFound(text);
        return;
    }
    if (!replacement) {
        // The document could not hold the replacement: say so rather than insert something
        // else in its place.
        Inform("The replacement text holds characters a text file cannot store");
        return;
    }
    Reported([&] {
        // A result of -1 means not found. A successful single replacement gives no message; only
        // Replace All reports its count. The dialog is moved before any message appears, so the
        // affected rows are already uncovered.
        const std::int32_t count = target->Replace(*find, *replacement, FSearchOptions);
        KeepOffTheMatch(*FReplaceDialog, *target);
        if (count == -1) {
            NotFound(text);
        } else if (all && count > 0) {
            // A change all over the text: the user learns how large it was.
            Inform(count == 1 ? QString("1 replacement made")
                              : QString("%1 replacements made").arg(count));
        }
    });
}

// Repeats the last search without a dialog: the text comes from the find dialog, while the options
// are those of the last command, not the boxes' present state.
void TSearchCommands::FindNext1Click() {
    // After a Replace All with Match case, this drops soReplaceAll and keeps soMatchCase. The cast
    // is needed because the bit operators promote to int.
    FSearchOptions = static_cast<std::uint8_t>(FSearchOptions & ~(soReplaceOne | soReplaceAll));
    std::unique_ptr<TSearchTarget> target = FTarget ? FTarget() : nullptr;
    if (!target) {
        return;
    }
    const QString text = FFindDialog->FindText();
    const std::optional<std::string> bytes = SearchBytes(text, target->Encoding());
    Reported([&] {
        if (!bytes || !SearchAndCount(*target, text, *bytes)) {
            NotFound(text);
        }
    });
}

// A second pass runs only if the first fails, wrapping is on and the options do not already ask
// for the entire text. When Search throws, neither marks nor count are updated. The move of the
// replace dialog has no effect while that dialog is hidden.
bool TSearchCommands::SearchAndCount(TSearchTarget& target, const QString& text,
                                     const std::string& bytes) {
    bool found = target.Search(bytes, FSearchOptions);
    bool wrapped = false;
    if (!found && FFindDialog->WrapAroundCB->isChecked() && (FSearchOptions & soEntire) == 0) {
        // soEntire is added for this pass alone; stored in FSearchOptions it would make each later
        // Find next start over instead of going on from the caret.
        found = target.Search(bytes, static_cast<std::uint8_t>(FSearchOptions | soEntire));
        wrapped = found;
    }
    // Done after a failed search as well, so marks of an earlier text do not linger. The empty
    // string clears them when highlighting is off.
    target.MarkMatches(FFindDialog->HighlightAllCB->isChecked() ? bytes : std::string(),
                       FSearchOptions);
    // The find dialog closes after its search; the replace dialog stays for the next step.
    if (found)
        KeepOffTheMatch(*FReplaceDialog, target);
    if (OnMatchCount) {
        // Counts with the user's options, without the retry's soEntire, and reports failed
        // searches too.
        OnMatchCount(text, target.CountMatches(bytes, FSearchOptions), wrapped);
    }
    return found;
}

// The target is fetched before the prompt because the prompt shows its line count; the same target
// and count then serve to check and carry out the answer.
void TSearchCommands::Gotoline1Click() {
    std::unique_ptr<TSearchTarget> target = FTarget ? FTarget() : nullptr;
    if (!target) {
        return;
    }
    const std::int32_t lines = target->LineCount();
    const std::optional<QString> answer =
        InputQuery("Go to Line Number", QString("Enter Line Number (1 to %1)").arg(lines), "1");
    if (!answer) {
        return;
    }
    bool ok = false;
    // Surrounding blanks are accepted, so " 12 " gives 12. Empty text, "12a" or a number too large
    // for int clears ok.
    const int line = answer->trimmed().toInt(&ok);
    // A bad answer is refused without a word: the user just asked again or gave up.
    if (!ok || line < 1 || line > lines) {
        return;
    }
    try {
        // Column 1 is the start of the line. If the editor still refuses with an EVanException,
        // the command ends quietly, unlike searches, whose errors are reported.
        target->SetCaretPosition(line, 1);
    } catch (const EVanException&) {
    }
}

void TSearchCommands::Inform(const QString& message) {
    if (OnInform) {
        OnInform(message);
        return;
    }
    QMessageBox::information(FMainWindow, "Information", message, QMessageBox::Ok);
}

// Blocks until the user answers. OK on an emptied field returns an empty string, which is distinct
// from the nullopt of Cancel.
std::optional<QString> TSearchCommands::InputQuery(const QString& caption, const QString& prompt,
                                                   const QString& initial) {
    QInputDialog dlg(FMainWindow);
    dlg.setWindowTitle(caption);
    dlg.setLabelText(prompt);
    dlg.setTextValue(initial);
    // The dialog sizes itself to its prompt; its caption in the title bar (with the frame's
    // buttons) needs room as well, or the window manager shortens it. The dialog's layout sets
    // its size from its fields, so the room goes to the entry field.
    if (auto* edit = dlg.findChild<QLineEdit*>()) {
        edit->setMinimumWidth(dlg.fontMetrics().horizontalAdvance(caption) + 140);
    }
    if (dlg.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return dlg.textValue();
}

} // namespace vantel
