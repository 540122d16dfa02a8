// File > Reopen with Encoding and File > Convert to Encoding: the same bytes read as the other
// encoding, or the text's characters rewritten in it.

#include "editor/text_file_editor.h"
#include "shell/disk_state.h"
#include "shell/main_form.h"
#include "shell/mdi_child.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>

namespace vantel {

// Fills the File menu with two submenus, each with one checkable action per encoding, and carries
// out their commands on the active document. Each action's triggered signal goes to
// ReopenWithEncoding or ConvertToEncoding with the encoding captured by value, since the loop
// variable is gone by then. A click checks an action even if the command is then declined or
// fails, so the marks are worked out again from the active editor each time a submenu is about to
// show. With no document open, the handlers return at once and neither mark is set.
void TMainForm::CreateEncodingMenus() {
    ReopenEncoding1 = File1->addMenu("Reopen with &Encoding");
    ReopenEncoding1->setObjectName("ReopenEncoding1");
    ReopenEncoding1->menuAction()->setStatusTip("Read the file again as another encoding");
    ConvertEncoding1 = File1->addMenu("Con&vert to Encoding");
    ConvertEncoding1->setObjectName("ConvertEncoding1");
    ConvertEncoding1->menuAction()->setStatusTip("Write the text's characters in another encoding");
    // Each submenu marks the active document's encoding, one of the two at a time.
    auto* reopenGroup = new QActionGroup(ReopenEncoding1);
    auto* convertGroup = new QActionGroup(ConvertEncoding1);
    for (const TTextEncoding e : {kUtf8, kWindows1252}) {
        const QString name = e.Name();
        const QString id = QString(name).remove('-');
        QAction* reopen = ReopenEncoding1->addAction(name);
        reopen->setObjectName("Reopen" + id);
        reopen->setStatusTip("Read the file again as " + name);
        connect(reopen, &QAction::triggered, this, [this, e] { ReopenWithEncoding(e); });
        QAction* convert = ConvertEncoding1->addAction(name);
        convert->setObjectName("Convert" + id);
        convert->setStatusTip("Write the text in " + name);
        connect(convert, &QAction::triggered, this, [this, e] { ConvertToEncoding(e); });
        for (QAction* a : {reopen, convert}) {
            a->setCheckable(true);
            (a == reopen ? reopenGroup : convertGroup)->addAction(a);
        }
        for (QMenu* menu : {ReopenEncoding1, ConvertEncoding1}) {
            QAction* a = menu == ReopenEncoding1 ? reopen : convert;
            connect(menu, &QMenu::aboutToShow, a, [this, a, e] {
                const TMDIChild* child = ActiveChild();
                a->setChecked(child != nullptr && child->Editor1().Encoding() == e);
            });
        }
    }
}

void TMainForm::ReopenWithEncoding(TTextEncoding Encoding) {
    TMDIChild* child = ActiveChild();
    if (child == nullptr)
        return;
    TVanTextFileEditor& editor = child->FileEditor1();
    if (!editor.DiskState().Exists) {
        // Nothing on the disk yet: the bytes in the window are what is read again.
        editor.SetEncoding(Encoding);
    } else {
        // An unmodified document is reloaded without a question. For a modified one, any answer
        // but Yes returns here, before the reload that would drop the edits.
        if (editor.Modified() &&
            Dialogs().AskYesNoCancel(child, "Information",
                                     "Reopen " + DisplayFileName(editor.FileName()) + " as " +
                                         Encoding.Name() + "? Your changes are lost.") !=
                TUserDialogs::TAnswer::Yes)
            return;
        ReloadChild(*this, *child, Encoding);
    }
    UpdateStatusBar();
    UpdateButtons();
}

void TMainForm::ConvertToEncoding(TTextEncoding Encoding) {
    TMDIChild* child = ActiveChild();
    if (child == nullptr)
        return;
    TVanCustomEditor& editor = *child->ActiveEditor;
    // A result above zero is the line of a character that the target encoding lacks; otherwise
    // there is nothing to report.
    const std::int32_t line = editor.ConvertEncoding(Encoding);
    // The first arg fills both %1 places with the encoding's name, which leaves %2 for the line
    // number.
    if (line > 0)
        Dialogs().Inform(child, "Information",
                         QString("The text cannot be converted to %1: line %2 holds a character "
                                 "that %1 does not have.")
                             .arg(Encoding.Name())
                             .arg(line));
    // Reached after a refused conversion too, so the status bar and buttons are brought up to date
    // either way.
    UpdateStatusBar();
    UpdateButtons();
}

} // namespace vantel
