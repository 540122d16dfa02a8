/*
 * Posts events to an object that throws while handling them, and checks that the application's
 * error handler receives the exception each time. The running application object must be a
 * TVanApplication.
 */
#include "shell/application.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

class TThrowingObject : public QObject {
public:
    bool event(QEvent* e) override {
        if (e->type() == QEvent::User)
            throw std::runtime_error("Disk full");
        return QObject::event(e);
    }
};

} // namespace

TEST(Application, AnUncaughtErrorIsShownAndTheEventLoopGoesOn) {
    auto* app = dynamic_cast<vantel::TVanApplication*>(QCoreApplication::instance());
    ASSERT_NE(app, nullptr);
    std::string shown;
    app->SetErrorHandler([&](const std::exception& e) { shown = e.what(); });

    TThrowingObject target;
    // The queue owns and deletes the posted event, hence new; nothing is thrown until
    // processEvents delivers it.
    QCoreApplication::postEvent(&target, new QEvent(QEvent::User));
    QCoreApplication::processEvents();
    EXPECT_EQ(shown, "Disk full");

    // Later events are still delivered.
    shown.clear();
    QCoreApplication::postEvent(&target, new QEvent(QEvent::User));
    QCoreApplication::processEvents();
    EXPECT_EQ(shown, "Disk full");
    // The handler refers to the local string, so it is removed before that string dies.
    app->SetErrorHandler(nullptr);
}
