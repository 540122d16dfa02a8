#include "shell/application.h"
#include "shell/main_form.h"

#include <QApplication>
#include <QStringList>

#include <filesystem>

int main(int argc, char* argv[]) {
    vantel::TVanApplication app(argc, argv);
    // The title the program is known by, shown also while its window is minimised.
    QApplication::setApplicationName("Vantel");

    vantel::TStartup startup;
    startup.ExeDir = std::filesystem::path(QApplication::applicationDirPath().toStdString());
    const QStringList args = QApplication::arguments();
    for (int i = 1; i < args.size(); ++i)
        startup.Files << args[i];

    vantel::TMainForm mainForm(std::move(startup));
    app.SetErrorHandler([&mainForm](const std::exception& e) { mainForm.ShowError(e); });
    mainForm.show();
    return app.exec();
}
