#include "shell/window_bounds.h"

#include <gtest/gtest.h>

using namespace vantel;

TEST(WindowBounds, FirstStartTakesThreeQuartersCentred) {
    EXPECT_EQ(FirstStartBounds(QRect(0, 0, 1600, 1000)), QRect(200, 125, 1200, 750));
    // A panel on the left: centred on what is left of the screen.
    EXPECT_EQ(FirstStartBounds(QRect(64, 0, 1856, 1080)), QRect(296, 135, 1392, 810));
}

TEST(WindowBounds, RecordsAreLimitedToWhatTheScreensShow) {
    const QList<QRect> one = {QRect(0, 0, 1600, 1000)};
    const QList<QRect> two = {QRect(0, 0, 1600, 1000), QRect(1600, 200, 1280, 800)};
    struct Case {
        QRect Bounds;
        QList<QRect> Screens;
        QRect Want;
    };
    const Case cases[] = {
        {{10, 10, 600, 400}, one, {10, 10, 600, 400}},         // fits: stays as it is
        {{30000, -20000, 600, 400}, one, {1000, 0, 600, 400}}, // off every screen
        {{1400, 900, 600, 400}, one, {1000, 600, 600, 400}},   // sticks out: moved in
        {{-50, 10, 2400, 1500}, one, {0, 0, 1600, 1000}},      // larger: cut to the screen
        {{1700, 300, 600, 400}, two, {1700, 300, 600, 400}},   // on the second screen
        {{1500, 300, 600, 400}, two, {1600, 300, 600, 400}},   // mostly there: moved onto it
        {{10, 10, 600, 400}, {}, {10, 10, 600, 400}},          // no screen known
    };
    for (const Case& c : cases)
        EXPECT_EQ(FitToScreens(c.Bounds, c.Screens), c.Want) << c.Bounds.x() << "," << c.Bounds.y();
}
