#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace vantel {

// Every place where the application asks or tells the user goes through this object, so that the
// widget tests can answer instead of a person and nothing modal blocks them. The default
// implementation uses the platform's message boxes and file dialogs.
class TUserDialogs {
public:
    enum class TAnswer { Yes, No, Cancel };

    struct TFileDialogRequest {
        QString Title;       // empty: the platform's default title
        QStringList Filters; // "All files (*.*)" etc., the first selected at start
        QString InitialName; // the file-name field
        QString Directory;   // empty: the platform's default
    };

    virtual ~TUserDialogs() = default;

    // The application's error box: the message of what went wrong; the program goes on.
    virtual void Error(QWidget* parent, const QString& message);
    // An information box with an OK button.
    virtual void Inform(QWidget* parent, const QString& title, const QString& message);
    // An information box with Yes, No and Cancel; closing the box counts as Cancel.
    virtual TAnswer AskYesNoCancel(QWidget* parent, const QString& title, const QString& message);
    // A warning box asking a question, with buttons of its own (an & marks a button's key), the
    // last of them the one that cancels (also closing the box). Answers the index of the button
    // pressed.
    virtual int AskChoice(QWidget* parent, const QString& title, const QString& message,
                          const QStringList& buttons);
    // Open dialog with several files allowed; an empty list means Cancel.
    virtual QStringList OpenFileNames(QWidget* parent, const TFileDialogRequest& request);
    // Save dialog that asks before overwriting; an empty name means Cancel.
    virtual QString SaveFileName(QWidget* parent, const TFileDialogRequest& request);
};

} // namespace vantel
