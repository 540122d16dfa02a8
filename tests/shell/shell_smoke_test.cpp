/*
 * Checks that a QMainWindow can be created and keeps its title.
 */
#include <QMainWindow>
#include <gtest/gtest.h>
TEST(ShellSmoke, MainWindowCreates) {
    QMainWindow w;
    w.setWindowTitle("Vantel");
    EXPECT_EQ(w.windowTitle(), QString("Vantel"));
}
