#include "shell/user_dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QMessageBox>
#include <QPushButton>

#include <QScreen>
#include <QTreeView>
#include <vector>

namespace vantel {

namespace {

// "*.*" matches only names with a dot here; files such as README must still be listed under
// "All files".
QStringList PlatformFilters(const QStringList& filters) {
    QStringList out;
    for (QString f : filters)
        out << f.replace("(*.*)", "(*.* *)");
    return out;
}

void SetFilters(QFileDialog& dlg, const QStringList& filters) {
    const QStringList f = PlatformFilters(filters);
    dlg.setNameFilters(f);
    if (!f.isEmpty())
        dlg.selectNameFilter(f.front());
}

// The toolkit's own file dialog opens just wide enough for its controls, which cuts the file
// list's columns to "24 Dec...:45"; it opens wider, within the screen it appears on.
void SizeForTexts(QFileDialog& dlg, const QWidget* parent) {
    QSize want(dlg.fontMetrics().averageCharWidth() * 120, dlg.fontMetrics().height() * 32);
    const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    if (screen)
        want = want.boundedTo(screen->availableGeometry().size() * 9 / 10);
    dlg.resize(want.expandedTo(dlg.sizeHint()));
    // The list's columns keep their narrow first widths however wide the dialog: size, type
    // and date take what their texts need, the name the rest.
    if (auto* list = dlg.findChild<QTreeView*>()) {
        QHeaderView* header = list->header();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(QHeaderView::ResizeToContents);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
    }
}

// The open dialog lets the user type the name of a file that does not exist yet and offers to
// create it, instead of refusing the name.
class TOpenDialog : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

    void accept() override {
        const QStringList names = selectedFiles();
        QStringList missing;
        for (const QString& name : names)
            if (!QFileInfo::exists(name))
                missing << name;
        if (missing.isEmpty() || names.isEmpty()) {
            QFileDialog::accept();
            return;
        }
        for (const QString& name : missing) {
            const auto b = QMessageBox::question(
                this, windowTitle(),
                name + "\nThis file does not exist.\nDo you want to create it?",
                QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
            if (b != QMessageBox::Yes)
                return; // the dialog stays open for another choice
        }
        QDialog::accept();
    }
};

} // namespace

void TUserDialogs::Error(QWidget* parent, const QString& message) {
    QMessageBox::critical(parent, QApplication::applicationDisplayName(), message);
}

void TUserDialogs::Inform(QWidget* parent, const QString& title, const QString& message) {
    QMessageBox::information(parent, title, message);
}

TUserDialogs::TAnswer TUserDialogs::AskYesNoCancel(QWidget* parent, const QString& title,
                                                   const QString& message) {
    const auto b = QMessageBox::information(
        parent, title, message, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
        QMessageBox::Yes);
    if (b == QMessageBox::Yes)
        return TAnswer::Yes;
    if (b == QMessageBox::No)
        return TAnswer::No;
    return TAnswer::Cancel;
}

int TUserDialogs::AskChoice(QWidget* parent, const QString& title, const QString& message,
                            const QStringList& buttons) {
    // The choices follow something the user did not do (a file changed behind the editor, a
    // session that ended): a warning, not a plain question.
    QMessageBox box(QMessageBox::Warning, title, message, QMessageBox::NoButton, parent);
    std::vector<QAbstractButton*> made;
    for (qsizetype i = 0; i < buttons.size(); ++i) {
        const bool last = i + 1 == buttons.size();
        made.push_back(
            box.addButton(buttons[i], last ? QMessageBox::RejectRole : QMessageBox::AcceptRole));
        if (last)
            box.setEscapeButton(made.back());
    }
    if (!made.empty())
        box.setDefaultButton(qobject_cast<QPushButton*>(made.back()));
    box.exec();
    for (std::size_t i = 0; i < made.size(); ++i)
        if (box.clickedButton() == made[i])
            return static_cast<int>(i);
    return static_cast<int>(buttons.size()) - 1;
}

QStringList TUserDialogs::OpenFileNames(QWidget* parent, const TFileDialogRequest& request) {
    TOpenDialog dlg(parent, request.Title, request.Directory);
    // Our own dialog, so that a typed name of a missing file reaches the question above.
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setFileMode(QFileDialog::ExistingFiles);
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    SetFilters(dlg, request.Filters);
    dlg.selectFile(request.InitialName);
    SizeForTexts(dlg, parent);
    if (dlg.exec() != QDialog::Accepted)
        return {};
    return dlg.selectedFiles();
}

QString TUserDialogs::SaveFileName(QWidget* parent, const TFileDialogRequest& request) {
    QFileDialog dlg(parent, request.Title, request.Directory);
    dlg.setFileMode(QFileDialog::AnyFile);
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    SetFilters(dlg, request.Filters);
    if (!request.InitialName.isEmpty())
        dlg.selectFile(request.InitialName);
    SizeForTexts(dlg, parent);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return {};
    return dlg.selectedFiles().front();
}

} // namespace vantel
