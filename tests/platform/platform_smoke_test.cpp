/*
 * Checks that a QWidget can be created and resized unshown.
 */
#include <QWidget>
#include <gtest/gtest.h>
TEST(PlatformSmoke, WidgetCreates) {
    QWidget w;
    w.resize(100, 100);
    EXPECT_EQ(w.width(), 100);
}
