#pragma once

// What the shell's tests share: a user who answers the program's questions from a script, the
// folders a test program starts in, letting posted events arrive, and whole-file reads and writes.

#include "editor/custom_editor.h"
#include "shell/main_form.h"
#include "shell/user_dialogs.h"

#include "file_bytes.h"

#include <QApplication>

#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <stdlib.h>

namespace vantel::shelltest {

// Plays the user: answers in the order queued, records what the program said.
class TScriptedDialogs : public TUserDialogs {
public:
    std::vector<QString> Errors, Infos, Questions;
    std::deque<TAnswer> Answers;
    std::deque<int> Choices; // AskChoice: the index of the button pressed
    std::vector<QStringList> ChoiceButtons;
    std::vector<QString> ChoiceTitles;
    std::deque<QStringList> OpenAnswers;
    std::deque<QString> SaveAnswers;
    std::vector<TFileDialogRequest> SaveSpecs, OpenSpecs;

    std::function<void()> OnMessage; // called as each error or information box would show

    void Error(QWidget*, const QString& m) override {
        Errors.push_back(m);
        if (OnMessage)
            OnMessage();
    }
    void Inform(QWidget*, const QString&, const QString& m) override {
        Infos.push_back(m);
        if (OnMessage)
            OnMessage();
    }
    TAnswer AskYesNoCancel(QWidget*, const QString&, const QString& m) override {
        Questions.push_back(m);
        return Next(Answers, TAnswer::Cancel);
    }
    int AskChoice(QWidget*, const QString& t, const QString& m, const QStringList& b) override {
        Questions.push_back(m);
        ChoiceTitles.push_back(t);
        ChoiceButtons.push_back(b);
        return Next(Choices, static_cast<int>(b.size()) - 1);
    }
    QStringList OpenFileNames(QWidget*, const TFileDialogRequest& request) override {
        OpenSpecs.push_back(request);
        return Next(OpenAnswers, QStringList{});
    }
    QString SaveFileName(QWidget*, const TFileDialogRequest& request) override {
        SaveSpecs.push_back(request);
        return Next(SaveAnswers, QString{});
    }

private:
    // The next queued answer, or the answer of a user who cancels.
    template <class T> static T Next(std::deque<T>& queue, T cancel) {
        if (queue.empty())
            return cancel;
        T a = std::move(queue.front());
        queue.pop_front();
        return a;
    }
};

// The paragraphs of an editor joined by line feeds, the empty last one included.
inline std::string ParagraphsOf(TVanCustomEditor& e) {
    std::string out;
    for (std::int32_t p = 1; p <= e.ParaCount(); ++p) {
        std::int16_t len = 0;
        const char* s = e.GetPara(p, len);
        if (p > 1)
            out += '\n';
        out.append(s, static_cast<std::size_t>(len));
    }
    return out;
}

using testfiles::ReadFile;
using testfiles::WriteFile;

// A fresh folder under /tmp holding an empty bin/ for the program; empty when none could be made.
inline std::filesystem::path MakeProgramDir(const std::string& Tag) {
    std::string tmpl = "/tmp/vantel-" + Tag + "-XXXXXX";
    if (!::mkdtemp(tmpl.data()))
        return {};
    std::filesystem::create_directory(std::filesystem::path(tmpl) / "bin");
    return tmpl;
}

// How a test starts the main window: the program in Dir/bin, the user's folder Dir/user.
inline TStartup StartupIn(const std::filesystem::path& Dir, std::shared_ptr<TUserDialogs> Dialogs) {
    TStartup s;
    s.ExeDir = Dir / "bin";
    s.UserConfigDir = Dir / "user";
    s.Dialogs = std::move(Dialogs);
    return s;
}

// Lets posted events (status reports, queued repaints, posted scroll-bar updates) and deferred
// deletes arrive, as the event loop would between two user actions.
inline void Settle() {
    for (int i = 0; i < 4; ++i) {
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

} // namespace vantel::shelltest
