#pragma once

#include <QApplication>

#include <exception>
#include <functional>

namespace vantel {

// The application object. An exception that no command caught must not end the program with
// the user's unsaved texts: it is shown in the application's error box and the event loop goes on.
class TVanApplication : public QApplication {
public:
    using TErrorHandler = std::function<void(const std::exception&)>;

    TVanApplication(int& argc, char** argv);

    // Where uncaught exceptions go; without one they are written to the standard error stream.
    void SetErrorHandler(TErrorHandler handler) { FErrorHandler = std::move(handler); }

    bool notify(QObject* receiver, QEvent* event) override;

private:
    void Report(const std::exception& e);

    TErrorHandler FErrorHandler;
    bool FReporting = false;
};

} // namespace vantel
