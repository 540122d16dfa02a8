#include "private_home.h"

#include <QApplication>
#include <gtest/gtest.h>

// Widget tests need one application object for the whole run; the offscreen platform
// lets them paint and receive events without a display.
int main(int argc, char** argv) {
    const vantel::testing::TPrivateHome home;
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
