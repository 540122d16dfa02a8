// The search, print, options, font, help and about commands through the main window.
#include "editor/custom_editor.h"
#include "editor/fixed_font.h"
#include "platform/editor_widget.h"
#include "shell/about_box.h"
#include "shell/help_form.h"
#include "shell/main_form.h"
#include "shell/mdi_child.h"
#include "shell/options_dialog.h"
#include "shell/print.h"
#include "shell/search_dialogs.h"
#include "shell_test_util.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <unistd.h>

namespace fs = std::filesystem;

namespace vantel {
namespace {

// Collects the texts of error and notice boxes instead of opening them, so a test neither blocks
// on a box nor misses one.
class RecordingDialogs : public TUserDialogs {
public:
    std::vector<QString> Errors, Infos;
    void Error(QWidget*, const QString& m) override { Errors.push_back(m); }
    void Inform(QWidget*, const QString&, const QString& m) override { Infos.push_back(m); }
};

// Replaces the modal loop of the options dialog by a script that works on the real controls and
// returns the dialog's result code. Without a script the dialog counts as cancelled.
class ScriptedOptions : public TdbOptions {
public:
    using TdbOptions::TdbOptions;
    std::function<int(ScriptedOptions&)> script;

protected:
    int RunModal() override {
        // Shown first, so that the script's mouse clicks meet visible buttons.
        show();
        const int r = script ? script(*this) : QDialog::Rejected;
        hide();
        return r;
    }
};

// Notes the font and colour it was opened with, then either hands back the prepared answer or,
// with none set, returns false and leaves both arguments untouched, as a cancelled dialog would.
class ScriptedFont : public TFontChooser {
public:
    std::optional<QFont> answer;
    QColor answerColor = Qt::black;
    QFont offered;
    QColor offeredColor;
    bool Choose(QFont& font, QColor& color, QWidget*) override {
        offered = font;
        offeredColor = color;
        if (!answer)
            return false;
        font = *answer;
        color = answerColor;
        return true;
    }
};

// Answers the print dialog by itself and sends the output to a PDF file, so that a test can read
// what was printed without a real printer.
class PdfPrintCommands : public TPrintCommands {
public:
    PdfPrintCommands(QWidget* main, QString path) : TPrintCommands(main), Path(std::move(path)) {}
    TPrintRange answer = TPrintRange::prAll;

protected:
    bool RunPrintDialog(QPrinter& printer, bool, TPrintRange& range) override {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(Path);
        range = answer;
        return true;
    }

private:
    QString Path;
};

class DialogsMainFormTest : public ::testing::Test {
protected:
    // The form must exist before its dialogs can be swapped, since the options dialog takes the
    // form as parent and also needs its help screen. The form owns both replacements; Options and
    // Font are plain pointers to them, valid until TearDown destroys the form or a test swaps the
    // dialog again.
    void SetUp() override {
        Dir = shelltest::MakeProgramDir("sh2");
        ASSERT_FALSE(Dir.empty());
        TStartup s = shelltest::StartupIn(Dir, Dialogs);
        Form = std::make_unique<TMainForm>(std::move(s));
        Form->show();
        Settle();
        auto options = std::make_unique<ScriptedOptions>(Form.get(), Form->dbHelpScrn.get());
        Options = options.get();
        Form->dbOptions = std::move(options);
        auto font = std::make_unique<ScriptedFont>();
        Font = font.get();
        Form->FontChooser = std::move(font);
    }
    void TearDown() override {
        // The form goes before its directory, so that no open window still relies on the files.
        // The error code form of remove_all does not throw, so a failed clean-up does not fail the
        // test.
        Form.reset();
        std::error_code ec;
        fs::remove_all(Dir, ec);
    }

    // Several rounds, because handling one event can post others that a single pass might leave
    // waiting.
    static void Settle() {
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
    }

    // Opens a window through the same command as the menu. The caret returns to the start so that
    // searches see the whole text, and UpdateButtons is called directly to bring the enabled state
    // of the commands up to date at once. Without a text the document stays empty.
    TMDIChild& NewDoc(const char* text = nullptr) {
        Form->New1Click();
        TMDIChild* c = Form->ActiveChild();
        EXPECT_NE(c, nullptr);
        if (text != nullptr) {
            EXPECT_EQ(c->Editor1().InsertString(text), 0);
            c->Editor1().SetCaretPosition(1, 1);
        }
        Settle();
        Form->UpdateButtons();
        return *c;
    }

    // Every editor of every window, both panes of a split one.
    std::vector<TVanCustomEditor*> AllEditors() const {
        std::vector<TVanCustomEditor*> all;
        for (TMDIChild* c : Form->Children()) {
            all.push_back(&c->Editor1());
            // There is a second editor only while the window is split.
            if (c->Editor2() != nullptr)
                all.push_back(c->Editor2());
        }
        return all;
    }

    // Reads the file afresh on each call, so the tests compare what is really on the disk and not
    // the form's own copy. The copy is bounded by the smaller size: a short file leaves zeros at
    // the end, and a long one cannot run past the array.
    TConfigRec StoredRecord() const {
        std::ifstream in(Form->ConfigFileName, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in),
                                std::istreambuf_iterator<char>()};
        EXPECT_EQ(bytes.size(), ConfigRecSize);
        TConfigBytes b{};
        std::copy_n(bytes.begin(), std::min(bytes.size(), b.size()), b.begin());
        return FromBytes(b);
    }

    std::shared_ptr<RecordingDialogs> Dialogs = std::make_shared<RecordingDialogs>();
    std::unique_ptr<TMainForm> Form;
    ScriptedOptions* Options = nullptr;
    ScriptedFont* Font = nullptr;
    fs::path Dir;
};

// The click closes the dialog through its own handler, which sets the result. That works without a
// modal loop, so the result can be read straight afterwards.
int ClickOk(ScriptedOptions& d) {
    QTest::mouseClick(d.OKBtn, Qt::LeftButton);
    return d.result();
}

TEST_F(DialogsMainFormTest, OptionsOkWritesTheFileAndReachesEveryEditor) {
    NewDoc("first");
    TMDIChild& split = NewDoc("second");
    split.ToggleSplit();
    Settle();
    // One plain window and one split into two panes: 1 + 2 = 3 editors, so the checks below cover
    // a second pane too.
    ASSERT_EQ(AllEditors().size(), 3u);
    const TConfigRec before = StoredRecord();

    Options->script = [](ScriptedOptions& d) {
        d.TabSizeEdit->setValue(4);
        d.WWEnableCB->setChecked(true);
        d.WWColumnRB->setChecked(true);
        d.ColumnEdit->setValue(40);
        d.AutoIndentCB->setChecked(true);
        d.SmartTabsRB->setChecked(true);
        return ClickOk(d);
    };
    Form->Configure1Click();
    const TConfigRec stored = StoredRecord();
    EXPECT_EQ(stored, Form->ConfigRec);
    EXPECT_EQ(stored.TabSize, 4);
    EXPECT_TRUE(stored.WordWrap);
    EXPECT_EQ(stored.WrapColumn, 40);
    // The tab kinds are radio buttons but separate flags in the record, so choosing one has to
    // leave the other off.
    EXPECT_TRUE(stored.SmartTabs);
    EXPECT_FALSE(stored.SpaceTabs);
    // Without "Save screen" the stored bounds stay as they were.
    EXPECT_EQ(stored.Top, before.Top);
    EXPECT_EQ(stored.Width, before.Width);
    for (TVanCustomEditor* e : AllEditors()) {
        EXPECT_EQ(e->TabSize(), 4);
        EXPECT_TRUE(e->WordWrap());
        EXPECT_EQ(e->WrapColumn(), 40);
        EXPECT_TRUE(e->AutoIndent());
        EXPECT_EQ(e->TabType(), ttSmart);
    }
    EXPECT_TRUE(Dialogs->Errors.empty());
}

TEST_F(DialogsMainFormTest, SaveScreenStoresTheWindowAndCancelChangesNothing) {
    Form->move(33, 44);
    Form->resize(700, 520);
    Settle();
    Options->script = [](ScriptedOptions& d) {
        d.SetScreenSizeCB->setChecked(true);
        return ClickOk(d);
    };
    Form->Configure1Click();
    TConfigRec stored = StoredRecord();
    // Compared with where the form really is, since a window manager may not honour the move to
    // 33, 44 exactly.
    EXPECT_EQ(stored.Left, Form->x());
    EXPECT_EQ(stored.Top, Form->y());
    EXPECT_EQ(stored.Width, 700);
    EXPECT_EQ(stored.Height, 520);

    NewDoc("text");
    // Read after the accepted dialog, so it holds the saved bounds. The cancelled dialog below has
    // to leave this record as it is, in the file and in memory.
    const TConfigRec kept = StoredRecord();
    Options->script = [](ScriptedOptions& d) {
        // A real change made before Cancel: had it been applied, the open editor would have tab
        // size 2 and not the 8 checked at the end.
        d.TabSizeEdit->setValue(2);
        d.SetScreenSizeCB->setChecked(true);
        QTest::mouseClick(d.CancelBtn, Qt::LeftButton);
        return d.result();
    };
    Form->Configure1Click();
    EXPECT_EQ(StoredRecord(), kept);
    EXPECT_EQ(Form->ConfigRec, kept);
    EXPECT_EQ(AllEditors().front()->TabSize(), 8);
}

TEST_F(DialogsMainFormTest, NewFontReachesEveryEditorAndTheFile) {
    NewDoc("one");
    TMDIChild& split = NewDoc("two");
    split.ToggleSplit();
    Settle();
    QFont chosen("DejaVu Sans Mono");
    chosen.setPointSize(15);
    chosen.setBold(true);
    Font->answer = chosen;
    Font->answerColor = QColor(0x80, 0, 0); // maroon
    // Copied before the command runs, because accepting the dialog changes the form's display
    // font.
    const QFont current = Form->DisplayFont;
    Form->Font1Click();
    EXPECT_EQ(Font->offered, current) << "the dialog opens on the display font";
    EXPECT_EQ(Font->offeredColor, QColor(Qt::black));
    const TConfigRec stored = StoredRecord();
    // The stored colour has red in its lowest byte: red 0x80 with green and blue 0 gives 0x000080,
    // where the usual RRGGBB notation would be 0x800000.
    EXPECT_EQ(stored.FontColor, 0x000080u);
    EXPECT_EQ(stored.FontName, "DejaVu Sans Mono");
    EXPECT_EQ(stored.FontSize, 15);
    // Bit 0 of the style is bold; the other bits are left out of the comparison.
    EXPECT_EQ(stored.FontStyle & 1, 1);
    for (TVanCustomEditor* e : AllEditors()) {
        EXPECT_EQ(e->FixedFont().Font().Name, "DejaVu Sans Mono");
        EXPECT_EQ(e->FixedFont().Font().Size, 15);
        EXPECT_EQ(e->FixedFont().Font().Style & fsBold, fsBold);
        EXPECT_EQ(e->FixedFont().Font().Color, RGBColor(0x80, 0, 0));
    }
    Form->Font1Click();
    EXPECT_EQ(Font->offeredColor, QColor(0x80, 0, 0)) << "the next dialog opens on that colour";

    // Cancel leaves font and file alone.
    Font->answer.reset();
    // Taken after the second accepted dialog, so any difference could come only from the cancelled
    // one.
    const TConfigRec before = StoredRecord();
    Form->Font1Click();
    EXPECT_EQ(StoredRecord(), before);
}

TEST_F(DialogsMainFormTest, FindAndFindNextThroughTheMenus) {
    NewDoc("alpha beta alpha");
    EXPECT_FALSE(Form->Findnext1->isEnabled()) << "nothing searched yet";
    Form->Find1->trigger();
    TFindDialog& find = *Form->SearchCommands->FindDialog();
    ASSERT_TRUE(find.isVisible());
    find.SetFindText("alpha");
    QTest::mouseClick(find.FindNextBtn, Qt::LeftButton);
    Settle();
    // A successful find hides the find dialog, while the replace dialog stays open after its work.
    EXPECT_FALSE(find.isVisible());
    EXPECT_TRUE(Form->Findnext1->isEnabled());
    Form->Findnext1->trigger();
    std::int32_t l1 = 0, l2 = 0;
    std::int16_t c1 = 0, c2 = 0;
    ASSERT_TRUE(Form->ActiveEditor()->GetSelection(l1, c1, l2, c2));
    // In "alpha beta alpha" the button found the match at column 1. The menu command goes on from
    // there to the second, after 5 + 1 + 4 + 1 = 11 characters, at column 12.
    EXPECT_EQ(c1, 12);
    // No third match exists, so this search ends in a notice, which arrives through the form's own
    // dialogs.
    Form->Findnext1->trigger();
    EXPECT_EQ(Dialogs->Infos, std::vector<QString>{"Search string 'alpha' not found"});
}

// What the editor refuses in a search or replace (here a paragraph grown beyond its limit) is
// shown in the error box; raised through the dialog's button it ended the program.
TEST_F(DialogsMainFormTest, AReplaceTheEditorRefusesIsReported) {
    // Replacing each "a" by four would give 40,000 characters in one paragraph, more than a 16-bit
    // length can count (32,767), so the editor has to refuse partway or before it starts.
    const std::string line(10000, 'a');
    TMDIChild& c = NewDoc(line.c_str());
    Form->Replace1Click();
    TReplaceDialog* d = Form->SearchCommands->ReplaceDialog();
    d->FindEdit->setText("a");
    d->ReplaceEdit->setText("aaaa");
    QTest::mouseClick(d->ReplaceAllBtn, Qt::LeftButton);
    ASSERT_EQ(Dialogs->Errors.size(), 1u);
    EXPECT_TRUE(Dialogs->Errors[0].contains("paragraph")) << Dialogs->Errors[0].toStdString();
    EXPECT_TRUE(d->isVisible());
    // Only a lower bound: each replacement made before the refusal adds three characters, and none
    // may lose text.
    EXPECT_GE(c.Editor1().TextLength(), 10000);
    d->close();
}

TEST_F(DialogsMainFormTest, PrintGoesThroughTheActiveWindow) {
    const QString pdf = QString::fromStdString((Dir / "out.pdf").string());
    // Swapped in before printing, so that the form's print command uses the PDF version.
    Form->PrintCommands = std::make_unique<PdfPrintCommands>(Form.get(), pdf);
    NewDoc("printed text\r\nsecond");
    Form->Print1Click();
    QProcess p;
    // The final "-" makes pdftotext write to its standard output, where the test reads it. If the
    // tool cannot be started, waitForFinished returns false and the test stops there.
    p.start("pdftotext", {"-layout", pdf, "-"});
    ASSERT_TRUE(p.waitForFinished(20000));
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_TRUE(text.contains("printed text"));
    EXPECT_TRUE(text.contains("second"));
    EXPECT_TRUE(Dialogs->Errors.empty());
}

// Ctrl+P on a text reaches the print command, whose dialog a test answers through the hook.
TEST_F(DialogsMainFormTest, CtrlPOnTextAsksThePrintDialogHook) {
    std::vector<bool> offered;
    // Returning false cancels the print, so nothing reaches a printer. The flag recorded tells
    // whether the dialog would offer printing the selection.
    Form->PrintCommands->OnPrintDialog = [&](QPrinter&, bool selection, TPrintRange&) {
        offered.push_back(selection);
        return false;
    };
    TMDIChild& c = NewDoc("some text");
    c.Editor1Widget()->setFocus();
    QTest::keyClick(c.Editor1Widget(), Qt::Key_P, Qt::ControlModifier);
    // Columns 1 to 5 cover "some". The first key press came with no selection and the second with
    // one, hence false and then true.
    c.Editor1().SetSelection(1, 1, 1, 5, true);
    QTest::keyClick(c.Editor1Widget(), Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(offered, (std::vector<bool>{false, true}));
    std::int16_t len = 0;
    // The text is intact: the key neither typed a character nor replaced the selected word.
    EXPECT_EQ(std::string(c.Editor1().GetPara(1, len), 9), "some text");
    EXPECT_EQ(len, 9);
    EXPECT_TRUE(Dialogs->Errors.empty());
}

TEST_F(DialogsMainFormTest, HelpAndAboutAreCreatedHiddenAndShowCentred) {
    ASSERT_NE(Form->dbHelpScrn, nullptr);
    ASSERT_NE(Form->dbAboutBox, nullptr);
    EXPECT_FALSE(Form->dbHelpScrn->isVisible());
    Form->HelpScreen1->trigger();
    TdbHelpScrn& help = *Form->dbHelpScrn;
    EXPECT_TRUE(help.isVisible());
    const QRect m = Form->frameGeometry();
    const QRect h = help.frameGeometry();
    // Centred by the outer frames, with whole-number division: a main window at 100 and 800 wide
    // puts a help window 500 wide at 100 + 300 / 2 = 250.
    EXPECT_EQ(h.left(), m.left() + (m.width() - h.width()) / 2);
    EXPECT_EQ(h.top(), m.top() + (m.height() - h.height()) / 2);
    help.hide();
}

class ScriptedAbout : public TdbAboutBox {
public:
    using TdbAboutBox::TdbAboutBox;
    int runs = 0;

protected:
    // Presses the real OK button in place of the modal loop and counts the calls, so a test can
    // tell that the box ran once and that OK closed it.
    int RunModal() override {
        ++runs;
        show();
        QTest::mouseClick(OKButton(), Qt::LeftButton);
        return result();
    }
};

TEST_F(DialogsMainFormTest, F1OpensTheHelpScreenAndAboutRunsTheBox) {
    Form->activateWindow();
    // Key presses depend on focus, so the window must really be active before F1 is sent.
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
    QTest::keyClick(Form.get(), Qt::Key_F1);
    Settle();
    EXPECT_TRUE(Form->dbHelpScrn->isVisible());
    EXPECT_EQ(Form->dbHelpScrn->Notebook()->currentIndex(), 0);
    Form->dbHelpScrn->hide();

    auto about = std::make_unique<ScriptedAbout>(Form.get());
    // Kept before the move, because about is empty afterwards; the form owns the box from then on.
    ScriptedAbout* box = about.get();
    Form->dbAboutBox = std::move(about);
    Form->About1->trigger();
    EXPECT_EQ(box->runs, 1);
    EXPECT_FALSE(box->isVisible());
}

} // namespace
} // namespace vantel
