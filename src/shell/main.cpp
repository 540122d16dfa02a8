#include "shell/application.h"
#include "shell/command_line.h"
#include "shell/main_form.h"

#include <QApplication>
#include <QFile>
#include <QIcon>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

int main(int argc, char* argv[]) {
    // The command line is read before any window-system connection: --help, --version and a
    // mistyped option answer on the terminal, also where no display is reachable.
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i)
        args.emplace_back(argv[i]);
    const vantel::TCommandLine command = vantel::ParseCommandLine(args);
    switch (command.Action) {
    case vantel::TCommandLine::TAction::Help:
    case vantel::TCommandLine::TAction::Version:
        std::fputs(command.Output.c_str(), stdout);
        return 0;
    case vantel::TCommandLine::TAction::Error:
        std::fputs(command.Output.c_str(), stderr);
        return 2;
    case vantel::TCommandLine::TAction::Run:
        break;
    }

    // The application sees only the program's name: a file called "-reverse" or "-style" after
    // "--" is a file, not one of the toolkit's own options.
    int appArgc = 1;
    char* appArgv[] = {argv[0], nullptr};
    vantel::TVanApplication app(appArgc, appArgv);
    // The title the program is known by, shown also while its window is minimised.
    QApplication::setApplicationName("Vantel");
    QApplication::setApplicationVersion(VANTEL_VERSION);
    QGuiApplication::setDesktopFileName(VANTEL_APP_ID);

    vantel::TStartup startup;
    // The executable's folder as the system names it, bytes and all.
    std::error_code ec;
    startup.ExeDir = std::filesystem::read_symlink("/proc/self/exe", ec).parent_path();
    if (ec)
        startup.ExeDir = QFile::encodeName(QApplication::applicationDirPath()).toStdString();
    startup.Files = command.Files;

    vantel::TMainForm mainForm(std::move(startup));
    app.SetErrorHandler([&mainForm](const std::exception& e) { mainForm.ShowError(e); });
    // Installed, the window shows the icon the desktop shows for the program; from the build
    // tree (no such icon in the theme) it keeps the one drawn in code.
    if (QIcon::hasThemeIcon(VANTEL_APP_ID))
        mainForm.setWindowIcon(QIcon::fromTheme(VANTEL_APP_ID));
    mainForm.show();
    return app.exec();
}
