#include "private_home.h"
#include "shell/application.h"
#include "shell/settings.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Widget tests need one application object for the whole run; the offscreen platform
// lets them paint and receive events without a display.
int main(int argc, char** argv) {
    const vantel::testing::TPrivateHome home;
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    vantel::TVanApplication app(argc, argv);
    // The tests' settings go to a folder of their own, never to the user's.
    QTemporaryDir settingsDir;
    vantel::UseSettingsFile(QFile::encodeName(settingsDir.filePath("settings.ini")).toStdString());
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    vantel::UseSettingsFile({});
    return result;
}
