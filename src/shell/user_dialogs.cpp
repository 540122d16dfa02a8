#include "shell/user_dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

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

QStringList TUserDialogs::OpenFileNames(QWidget* parent, const TFileDialogRequest& request) {
    QFileDialog dlg(parent, request.Title, request.Directory);
    dlg.setFileMode(QFileDialog::ExistingFiles);
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    SetFilters(dlg, request.Filters);
    dlg.selectFile(request.InitialName);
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
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return {};
    return dlg.selectedFiles().front();
}

} // namespace vantel
