/*
 * Drives the help window and the About box as real widgets, shown over a main window and worked
 * with simulated clicks. The fixture builds one help screen for each test and records which
 * picture indexes it asks for; tests open it with ShowOver where visibility or position matters
 * and read tabs, pages and geometry back through its accessors. A separate test feeds the keyboard
 * page's rows through the key tables into an editor. The About box runs with its modal loop
 * replaced by a scripted one, which notes focus and position before it clicks OK.
 */
#include "editor/custom_editor.h"
#include "keyboard/command_processor.h"
#include "keyboard/virtual_keys.h"
#include "shell/about_box.h"
#include "shell/help_form.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabBar>
#include <QTest>

#include <gtest/gtest.h>

#include <set>

namespace vantel {
namespace {

class HelpScreenTest : public ::testing::Test {
protected:
    // Members are built before this body runs, so the help screen is constructed while main is
    // still hidden. The geometry is set before show() and gives the centring tests a known frame.
    HelpScreenTest() {
        main.setGeometry(100, 80, 800, 600);
        main.show();
    }
    ~HelpScreenTest() override { help.hide(); }

    QString PageCaption(int page) const {
        return help.Notebook()->widget(page)->findChild<QGroupBox*>()->title();
    }

    QWidget main;
    std::set<int> askedPictures;
    // Must stay declared after askedPictures: the callback already runs during construction, as
    // the speedbar test finds the set filled without showing the window. The red value carries the
    // index, so picture 3 is filled with (30, 0, 0).
    TdbHelpScrn help{&main, [this](int index) {
                         askedPictures.insert(index);
                         QPixmap pm(25, 25);
                         pm.fill(QColor(index * 10, 0, 0));
                         return pm;
                     }};
};

TEST_F(HelpScreenTest, OpensAtGeneralWithOneTabPerPage) {
    help.ShowOver(main);
    ASSERT_TRUE(help.isVisible());
    EXPECT_EQ(help.windowTitle(), "Vantel Help");
    ASSERT_EQ(help.TabSet()->count(), 7);
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(help.TabSet()->tabText(i), TdbHelpScrn::PageNames().at(i));
        // Every tab in sight, none behind the scroll buttons.
        EXPECT_LE(help.TabSet()->tabRect(i).right(), help.TabSet()->width()) << i;
    }
    EXPECT_EQ(help.TabSet()->currentIndex(), 0);
    EXPECT_EQ(help.Notebook()->currentIndex(), 0);
    const QStringList captions = {" General ",   " License ", " Speedbar ", " Status Line",
                                  " Bookmarks ", " Screen ",  " Keyboard "};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(PageCaption(i), captions.at(i));
    }
}

// The paragraph about file sizes flows as one text: as three word-wrapped labels it broke in
// the middle of its sentences. It says what the editor takes today: large files, two encodings.
TEST_F(HelpScreenTest, GeneralPageKeepsTheSizeParagraphWhole) {
    help.ShowOver(main);
    QGroupBox* box = help.Notebook()->widget(0)->findChild<QGroupBox*>();
    ASSERT_NE(box, nullptr);
    int holding = 0;
    for (const QLabel* l : box->findChildren<QLabel*>()) {
        if (l->text().contains("large text files") && l->text().contains("UTF-8") &&
            l->text().endsWith("line ends."))
            ++holding;
        EXPECT_FALSE(l->text().contains("megabytes in size")) << l->text().toStdString();
        EXPECT_FALSE(l->text().contains("it's")) << l->text().toStdString();
        EXPECT_LE(l->geometry().right(), box->contentsRect().right()) << l->text().toStdString();
    }
    EXPECT_EQ(holding, 1);
}

TEST_F(HelpScreenTest, TabClickShowsItsPage) {
    help.ShowOver(main);
    help.TabSet()->setCurrentIndex(6);
    EXPECT_EQ(help.Notebook()->currentIndex(), 6);
    help.TabSet()->setCurrentIndex(3);
    EXPECT_EQ(help.Notebook()->currentIndex(), 3);
}

TEST_F(HelpScreenTest, ReshowWhileOpenKeepsPageAndRecentres) {
    help.ShowOver(main);
    help.TabSet()->setCurrentIndex(5);
    help.move(0, 0);
    help.ShowOver(main);
    EXPECT_EQ(help.Notebook()->currentIndex(), 5);
    // Both rectangles include the window frame, and the halves are whole pixels: a help frame 501
    // wide over a main frame 800 wide starts (800 - 501) / 2 = 149 pixels in.
    const QRect m = main.frameGeometry();
    const QRect h = help.frameGeometry();
    EXPECT_EQ(h.left(), m.left() + (m.width() - h.width()) / 2);
    EXPECT_EQ(h.top(), m.top() + (m.height() - h.height()) / 2);

    // Over a modal dialog the help screen turns modal itself and still keeps its page.
    help.ShowOver(main, true);
    // The second argument decides the modality at each showing; the OK test below sees the window
    // non-modal when the argument is left out.
    EXPECT_EQ(help.windowModality(), Qt::ApplicationModal);
    EXPECT_EQ(help.Notebook()->currentIndex(), 5);
}

TEST_F(HelpScreenTest, OkClosesAndTheNextShowStartsAtGeneral) {
    help.ShowOver(main);
    help.TabSet()->setCurrentIndex(6);
    // Closing is what resets the page. A second ShowOver without a close keeps it, as the test
    // above checks.
    QTest::mouseClick(help.OKBtn(), Qt::LeftButton);
    EXPECT_FALSE(help.isVisible());
    help.ShowOver(main);
    EXPECT_EQ(help.Notebook()->currentIndex(), 0);
    EXPECT_EQ(help.windowModality(), Qt::NonModal);
}

TEST_F(HelpScreenTest, SpeedbarPageShowsTheMainWindowsPictures) {
    std::set<int> all;
    for (int i = 0; i < TdbHelpScrn::kSpeedbarRows; ++i)
        all.insert(i);
    EXPECT_EQ(askedPictures, all);
    ASSERT_EQ(TdbHelpScrn::SpeedbarTexts().size(), TdbHelpScrn::kSpeedbarRows);
    // Index 3 gives the red value 3 * 10 = 30, which proves that this row shows the picture asked
    // for under its own index and not a neighbour's.
    auto* picture = help.SpeedbarBox()->widget()->findChild<QLabel*>("SpeedbarPicture3");
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->pixmap().toImage().pixelColor(5, 5), QColor(30, 0, 0));
    EXPECT_EQ(help.SpeedbarBox()->verticalScrollBar()->singleStep(), 30);
    EXPECT_EQ(help.KeyboardBox()->verticalScrollBar()->singleStep(), 20);
    EXPECT_EQ(help.SpeedbarBox()->widget()->height(), 495);
    EXPECT_EQ(help.KeyboardBox()->widget()->height(), 612);
}

TEST_F(HelpScreenTest, KeyboardPageListsItsRowsInOrder) {
    const auto& rows = TdbHelpScrn::KeyboardRows();
    ASSERT_EQ(rows.size(), 29u);
    EXPECT_EQ(rows.front().first, "<Ctrl + H>");
    EXPECT_EQ(rows.back().second, "Move to next editor window");
    QStringList shown;
    for (auto* label : help.KeyboardBox()->widget()->findChildren<QLabel*>()) {
        shown << label->text();
    }
    for (const auto& [keys, action] : rows) {
        EXPECT_TRUE(shown.contains(keys)) << keys.toStdString();
        EXPECT_TRUE(shown.contains(action)) << action.toStdString();
    }
}

// Every control key the page lists, translated through the key tables the program has active,
// is a command the editor carries out: a listed key that did nothing (or typed its letter) would
// promise what is not there.
TEST(HelpKeyboardRows, EveryListedControlKeyIsACommandTheEditorCarriesOut) {
    // The using-declaration makes ProcessCommand callable from the test.
    struct TProbe : TVanCustomEditor {
        using TVanCustomEditor::ProcessCommand;
    };
    TVanCommandProcessor keys;
    keys.TableByName("WordStar")->SetActive(true);
    // Captures one key, or two for a prefix pair: "<Ctrl + H>" gives H and an empty second group,
    // "<Ctrl + K><B>" gives K and B. A space before the first closing bracket is allowed.
    const QRegularExpression form("^<Ctrl \\+ (\\w) ?>(?:<(\\w)>)?$");
    int checked = 0;
    for (const auto& [keyText, action] : TdbHelpScrn::KeyboardRows()) {
        const QRegularExpressionMatch m = form.match(keyText);
        if (!m.hasMatch())
            continue; // menu keys, the "..." rows
        SCOPED_TRACE(keyText.toStdString());
        // Turns the captured character into a key code; '5' becomes vkDigit(5), other characters
        // go to vkLetter.
        const auto vk = [](QString k) {
            const char c = k.at(0).toLatin1();
            return c >= '0' && c <= '9' ? vkDigit(c - '0') : vkLetter(c);
        };
        // The translator keeps state between keys, so a prefix left waiting by one row must not
        // swallow the first key of the next.
        keys.ResetState();
        TCommandCode code = keys.Translate(TVanKeyEvent{vk(m.captured(1)), kmCtrl});
        TVirtualKey last = vk(m.captured(1));
        if (!m.captured(2).isEmpty()) {
            // A prefix alone is no command yet. The second key is then sent without Ctrl, as the
            // page writes it.
            ASSERT_EQ(code, ccAwaitSecondKey);
            last = vk(m.captured(2));
            code = keys.Translate(TVanKeyEvent{last, kmNone});
        }
        // A new editor for each row keeps one command's effect on text or caret from deciding
        // whether the next one is carried out.
        TProbe editor;
        ASSERT_EQ(editor.AppendText("some text\r\nmore"), 0);
        EXPECT_TRUE(editor.ProcessCommand(code, last)) << action.toStdString() << ": " << code;
        ++checked;
    }
    // Guards the loop itself: if the pattern stopped matching the rows, nothing would be checked
    // and the test would otherwise pass.
    EXPECT_EQ(checked, 19);
}

class ScriptedAboutBox : public TdbAboutBox {
public:
    using TdbAboutBox::TdbAboutBox;
    bool focusedOk = false;
    QRect shownAt;

protected:
    // Stands in for the blocking modal loop. Focus and position are noted before the click,
    // because the click hides the box; result() then carries what OK set.
    int RunModal() override {
        show();
        QApplication::processEvents();
        shownAt = frameGeometry();
        // hasFocus() needs an active window, which a test display may not grant; focusWidget()
        // names the child that would get the focus once the window is active.
        focusedOk = OKButton()->hasFocus() || focusWidget() == OKButton();
        QTest::mouseClick(OKButton(), Qt::LeftButton);
        return result();
    }
};

TEST(AboutBoxTest, ShowsTitleAndVersionAndOkCloses) {
    QWidget main;
    main.setGeometry(50, 50, 700, 500);
    ScriptedAboutBox about(&main);
    EXPECT_EQ(about.windowTitle(), "About");
    QStringList texts;
    for (auto* label : about.findChildren<QLabel*>())
        texts << label->text();
    EXPECT_TRUE(texts.contains("Vantel Text Editor"));
    EXPECT_TRUE(texts.contains(QString("Version %1 for Linux").arg(VANTEL_VERSION)));
    // The main window is shown and its events handled first, so that its frame has its final place
    // when the box is centred on it.
    main.show();
    QApplication::processEvents();
    about.ShowOver(main);
    EXPECT_TRUE(about.focusedOk);
    // Centred over the main window already at its first showing.
    const QRect m = main.frameGeometry();
    EXPECT_EQ(about.shownAt.left(), m.left() + (m.width() - about.shownAt.width()) / 2);
    EXPECT_EQ(about.shownAt.top(), m.top() + (m.height() - about.shownAt.height()) / 2);
    EXPECT_FALSE(about.isVisible());
    EXPECT_EQ(about.result(), QDialog::Accepted);
    EXPECT_TRUE(about.OKButton()->toolTip().isEmpty());
}

TEST(AboutBoxTest, IconAndBannerAreDrawn) {
    const QImage icon = AboutIconPixmap(32).toImage();
    EXPECT_EQ(icon.size(), QSize(32, 32));
    EXPECT_EQ(icon.pixelColor(0, 0).alpha(), 0);   // transparent corner
    EXPECT_GT(icon.pixelColor(16, 16).alpha(), 0); // something in the middle
    const QImage banner = AboutBanner(266, 48).toImage();
    EXPECT_EQ(banner.size(), QSize(266, 48));
}

} // namespace
} // namespace vantel
