#include "shell/application.h"

#include <cstdio>
#include <stdexcept>

namespace vantel {

TVanApplication::TVanApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TVanApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        Report(e);
    } catch (...) {
        Report(std::runtime_error("Unknown error"));
    }
    return true;
}

void TVanApplication::Report(const std::exception& e) {
    // The error box runs its own event loop; an error raised while it shows is only printed,
    // so that one fault cannot stack boxes without end.
    if (FReporting || !FErrorHandler) {
        std::fprintf(stderr, "vantel: %s\n", e.what());
        return;
    }
    FReporting = true;
    try {
        FErrorHandler(e);
    } catch (...) {
        std::fprintf(stderr, "vantel: %s\n", e.what());
    }
    FReporting = false;
}

} // namespace vantel
