// The platform's dialogs as the program opens them: wide enough for their texts.

#include "shell/search_dialogs.h"
#include "shell/user_dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QHeaderView>
#include <QInputDialog>
#include <QScreen>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

#include <functional>

namespace vantel {
namespace {

// Looks at the modal dialog once it runs, then closes it.
void WhenModal(std::function<void(QDialog&)> look) {
    // A zero timer fires only when an event loop runs, and here that is the loop the modal dialog
    // starts. So WhenModal must be called before the call that opens the dialog, which blocks
    // until it closes.
    QTimer::singleShot(0, [look] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        look(*dialog);
        // A failed ASSERT in look returns from look alone, so the dialog is still rejected and the
        // blocked call can return.
        dialog->reject();
    });
}

class RealQuery : public TSearchCommands {
public:
    using TSearchCommands::InputQuery;
    using TSearchCommands::TSearchCommands;
};

TEST(DialogWidths, TheGoToLineDialogHasRoomForItsCaption) {
    QWidget main;
    main.resize(800, 600);
    main.show();
    std::uint8_t options = 0;
    RealQuery commands(&main, options, [] { return std::unique_ptr<TSearchTarget>(); });
    int width = 0, needed = 0;
    WhenModal([&](QDialog& d) {
        width = d.width();
        needed = d.fontMetrics().horizontalAdvance(d.windowTitle()) + 100;
    });
    EXPECT_EQ(commands.InputQuery("Go to Line Number", "Enter Line Number (1 to 5)", "1"),
              std::nullopt);
    EXPECT_GE(width, needed);
}

TEST(DialogWidths, TheOpenDialogIsWideAndItsColumnsFitTheirTexts) {
    QWidget main;
    main.resize(800, 600);
    main.show();
    TUserDialogs dialogs;
    bool sized = false;
    WhenModal([&](QDialog& d) {
        // For example, an average character of 7 pixels on a 1920 pixel screen gives min(840,
        // 1728) = 840, while an 800 pixel screen caps it at 720.
        const int wanted = std::min(d.fontMetrics().averageCharWidth() * 120,
                                    d.screen()->availableGeometry().width() * 9 / 10);
        EXPECT_GE(d.width(), wanted);
        auto* list = d.findChild<QTreeView*>();
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->header()->sectionResizeMode(3), QHeaderView::ResizeToContents);
        // Set after the ASSERT, so it also proves that the checks above were reached.
        sized = true;
    });
    EXPECT_TRUE(dialogs.OpenFileNames(&main, {}).isEmpty());
    EXPECT_TRUE(sized);
}

} // namespace
} // namespace vantel
