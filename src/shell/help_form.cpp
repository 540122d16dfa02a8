/*
 * Builds a fixed-size help dialog whose static pages sit in a stacked widget, with a tab bar below
 * them to choose the page and an OK button at the right. The constructor makes all the pages once;
 * tabs and pages are matched by index alone, so PageNames and the order in which pages are added
 * must agree. ShowOver is the way in: it sets the modality, shows the dialog and then centres it.
 * Each show passes through FormShow, which refills the tabs and goes to the first page, or to the
 * page kept in FKeepPage when the dialog was hidden just to change its modality. OK hides the
 * dialog, so the same object can be shown again.
 */
#include "shell/help_form.h"

#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

#include <algorithm>

namespace vantel {

namespace {

// The least client width: less the 85 of the button panel it leaves 422 for the pages, and less a
// margin of 11 on both sides that gives the 400 of a page's box.
constexpr int kClientWidth = 507;
constexpr int kClientHeight = 288;
constexpr int kButtonPanelWidth = 85;
constexpr int kTabSetHeight = 21;
constexpr int kSpeedbarStep = 30;
constexpr int kKeyboardStep = 20;
// The content heights of the two tables. They must cover rows times step: 16 rows of 30 take 480
// of the 495, and 29 rows of 20 take 580 of the 612. A 31st keyboard row would need 620 and no
// longer fit.
constexpr int kSpeedbarRange = 495;
constexpr int kKeyboardRange = 612;

QFont PageFont() {
    QFont f;
    f.setPointSize(8);
    return f;
}

QLabel* TextLine(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(PageFont());
    label->setWordWrap(true);
    QPalette p = label->palette();
    // The text colour is set here and so does not follow the desktop's palette.
    p.setColor(QPalette::WindowText, Qt::black);
    label->setPalette(p);
    return label;
}

// The teal bar that separates a page's closing line from the rest.
QFrame* Rule(QWidget* parent) {
    auto* bar = new QFrame(parent);
    bar->setFixedHeight(4);
    // Without this the frame would not paint its own background, and the teal set in the palette
    // below would not show.
    bar->setAutoFillBackground(true);
    QPalette p = bar->palette();
    p.setColor(QPalette::Window, QColor(0, 128, 128));
    bar->setPalette(p);
    return bar;
}

QLabel* HeadingPanel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont f = PageFont();
    f.setBold(true);
    label->setFont(f);
    label->setFrameStyle(QFrame::Panel | QFrame::Raised);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, QColor(0, 0, 128));
    label->setPalette(p);
    return label;
}

// A page: one group box at (11, 11), 400 by 240, captioned with the page's name.
QGroupBox* PageBox(QWidget* page, const QString& caption) {
    auto* box = new QGroupBox(caption, page);
    // The width is a starting value: the constructor sets it again once it knows how wide the tab
    // bar is. Position and height stay as given here.
    box->setGeometry(11, 11, 400, 240);
    box->setFont(PageFont());
    return box;
}

// Stacks one wrapped label per entry of lines inside a captioned box. An empty closing leaves out
// both the teal bar and the last line. The page is returned without a parent; the stacked widget
// takes ownership when the constructor adds it.
QWidget* TextPage(const QString& caption, const QStringList& lines, const QString& closing) {
    auto* page = new QWidget;
    auto* box = PageBox(page, caption);
    auto* layout = new QVBoxLayout(box);
    layout->setSpacing(4);
    for (const QString& line : lines) {
        layout->addWidget(TextLine(line, box));
    }
    // Takes up the spare height, which keeps the lines at the top and pushes the closing line to
    // the bottom of the box.
    layout->addStretch(1);
    if (!closing.isEmpty()) {
        layout->addWidget(Rule(box));
        layout->addWidget(TextLine(closing, box));
    }
    return page;
}

// A scrolling two-column table below two heading panels.
QScrollArea* ScrollingTable(QGroupBox* box, QVBoxLayout* layout, const QString& leftHeading,
                            int leftWidth, const QString& rightHeading, int rowHeight, int rowCount,
                            int contentHeight,
                            const std::function<QWidget*(int row, QWidget* parent)>& leftCell,
                            const std::function<QString(int row)>& rightText) {
    // The headings go into the box's layout and not into the scrolled content, so they stay in
    // sight while the rows move.
    auto* headings = new QHBoxLayout;
    headings->setSpacing(2);
    auto* left = HeadingPanel(leftHeading, box);
    left->setFixedWidth(leftWidth);
    headings->addWidget(left);
    headings->addWidget(HeadingPanel(rightHeading, box), 1);
    layout->addLayout(headings);

    auto* area = new QScrollArea(box);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* content = new QWidget;
    auto* grid = new QGridLayout(content);
    grid->setContentsMargins(2, 0, 2, 0);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(0);
    for (int row = 0; row < rowCount; ++row) {
        // Both callbacks run within this loop and are not kept, so they may capture the caller's
        // locals by reference. The cell must be created with the given parent, and its size is
        // overridden on the next line.
        QWidget* cell = leftCell(row, content);
        // The 8 taken off are the grid's left margin of 2 and its column gap of 6. With a left
        // width of 60 the cell is 52 wide, and the right column starts 2 + 52 + 6 = 60 into the
        // content, roughly below its heading.
        cell->setFixedSize(leftWidth - 8, rowHeight);
        grid->addWidget(cell, row, 0);
        auto* text = TextLine(rightText(row), content);
        text->setFixedHeight(rowHeight);
        grid->addWidget(text, row, 1);
    }
    grid->setColumnStretch(1, 1);
    // Rows count from 0, so rowCount is the index of an empty row after the last one. It takes the
    // height left over, and the real rows stay packed at the top.
    grid->setRowStretch(rowCount, 1);
    // The box scrolls over the table's height and a little room below its last row.
    content->setFixedHeight(contentHeight);
    // The scroll area takes ownership of the content here. The grid has to be installed on the
    // content before this call, as it is above.
    area->setWidget(content);
    // Lets the content follow the width of the viewport, so the right column's text wraps instead
    // of running out of sight; the fixed height still makes it scroll vertically.
    area->setWidgetResizable(true);
    // One click on a scroll arrow moves the table by exactly one row.
    area->verticalScrollBar()->setSingleStep(rowHeight);
    layout->addWidget(area, 1);
    return area;
}

// Drawn only when the main window gives no pictures (the help screen on its own in a test).
QPixmap PlainButtonPicture() {
    QPixmap pm(25, 25);
    pm.fill(Qt::lightGray);
    QPainter p(&pm);
    p.setPen(Qt::darkGray);
    // An outline drawn with a one-pixel pen covers one pixel more than the given size, so 24 by 24
    // reaches the last row and column of the 25 by 25 picture.
    p.drawRect(0, 0, 24, 24);
    return pm;
}

} // namespace

void CentreOver(QWidget& window, const QWidget& over) {
    const QRect main = over.frameGeometry();
    QSize own = window.frameGeometry().size();
    // A frame the same size as the window itself means that the window system has not reported the
    // borders yet, so it is treated like a window not yet created.
    if (!window.testAttribute(Qt::WA_WState_Created) || own == window.size()) {
        // Before its first showing a window's frame is not known yet: take the main
        // window's frame as the likely one.
        const QMargins frame(
            over.geometry().left() - main.left(), over.geometry().top() - main.top(),
            main.right() - over.geometry().right(), main.bottom() - over.geometry().bottom());
        own = window.size().grownBy(frame);
    }
    // A window larger than the main one gives a negative half and sticks out on both sides: with
    // the main top at 20 and heights of 200 and 301, -101 / 2 is -50 and the top becomes -30.
    const int top = main.top() + (main.height() - own.height()) / 2;
    const int left = main.left() + (main.width() - own.width()) / 2;
    // For a top-level window, move places the corner of the frame and not of the client area,
    // which is why the sizes above include the frame.
    window.move(left, top);
}

// An entry's position here is both its tab index and its page index. To add, drop or reorder a
// name, make the same change to the addWidget calls in the constructor.
const QStringList& TdbHelpScrn::PageNames() {
    static const QStringList names = {"General",   "License", "Speedbar", "Status Line",
                                      "Bookmarks", "Screen",  "Keyboard"};
    return names;
}

// Row i describes speed button i, the index also passed to the picture function. The list must
// hold at least kSpeedbarRows entries, because the page asks for each index below that number with
// at().
const QStringList& TdbHelpScrn::SpeedbarTexts() {
    static const QStringList texts = {
        "Exit Vantel, prompt for save on modified files",
        "Create a new text file",
        "Open an existing file for editing",
        "Save the current file to disk",
        "Print the current file to the selected printer",
        "Undo last changes in steps",
        "Cancel last undo operation in steps",
        "Cut selected text from file",
        "Copy selected text to clipboard",
        "Paste text from clipboard to cursor position",
        "Search for a specific string of text",
        "Repeat last search",
        "Cascade all editor windows",
        "Tile all editor windows",
        "Cycle through open editor windows",
        "Split current window",
    };
    return texts;
}

// Built on the first call and kept until the program ends, so callers may hold the reference. The
// rows of dots stand for the markers between 0 and 9. The keyboard page takes its row count from
// this list, but its height from kKeyboardRange.
const std::vector<std::pair<QString, QString>>& TdbHelpScrn::KeyboardRows() {
    static const std::vector<std::pair<QString, QString>> rows = {
        {"<Ctrl + H>", "Backspace"},
        {"<Ctrl + G>", "Delete"},
        {"<Ctrl + Q ><Y>", "Delete to end of line"},
        {"<Ctrl + Y>", "Delete line"},
        {"<Ctrl + T>", "Delete word"},
        {"<Ctrl + X>", "Down"},
        {"<Ctrl + Q><D>", "End"},
        {"<Ctrl + Q><0>", "Go to marker 0"},
        {" ...", "..."},
        {"<Ctrl + Q><9>", "Go to marker 9"},
        {"<Ctrl + Q><S>", "Home"},
        {"<Ctrl + R>", "Previous page"},
        {"<Ctrl + D>", "Right"},
        {"<Ctrl + Z>", "Scroll down"},
        {"<Ctrl + W>", "Scroll up"},
        {"<Ctrl + K><0>", "Set marker 0"},
        {" ... ", "..."},
        {"<Ctrl + K><9>", "Set marker 9"},
        {"<Ctrl + E>", "Up"},
        {"<Ctrl + A>", "Word left"},
        {"<Ctrl + F>", "Word right"},
        {"<F2>", "Save"},
        {"<Alt + X>", "Exit Vantel"},
        {"<Alt + BkSpc>", "Undo"},
        {"<Shift + Alt + BkSpc>", "Redo"},
        {"<Shift + Del>", "Cut selected text to clipboard"},
        {"<Crtl + Ins>", "Copy selected text to clipboard"},
        {"<Shift + Ins>", "Paste text from clipboard"},
        {"<F6>", "Move to next editor window"},
    };
    return rows;
}

TdbHelpScrn::TdbHelpScrn(QWidget* parent, TButtonPictureFn pictures)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint),
      FPictures(std::move(pictures)) {
    setObjectName("dbHelpScrn");
    setWindowTitle("Vantel Help");
    setModal(false);

    FTabSet = new QTabBar(this);
    FTabSet->setObjectName("TabSet");
    FTabSet->setShape(QTabBar::RoundedSouth);
    FTabSet->setExpanding(false);
    FTabSet->setUsesScrollButtons(true);
    FTabSet->setDrawBase(false);
    QFont tabFont = PageFont();
    FTabSet->setFont(tabFont);
    FTabSet->setStyleSheet("QTabBar::tab { color: navy; }");
    // Every tab in sight: the pages widen with the tab bar where the fonts make it wider.
    for (const QString& name : PageNames()) {
        // The tabs are needed already here, for the width measured below; FormShow removes and
        // adds them again at each show.
        FTabSet->addTab(name);
    }
    // A tab bar hint of 400 leaves the usual 422, while a hint of 450 gives 458, a client width of
    // 543 and page boxes 436 wide.
    const int notebookWidth =
        std::max(kClientWidth - kButtonPanelWidth, FTabSet->sizeHint().width() + 8);
    const int clientWidth = notebookWidth + kButtonPanelWidth;
    setFixedSize(clientWidth, kClientHeight);
    const int pageWidth = notebookWidth - 22;

    FNotebook = new QStackedWidget(this);
    FNotebook->setObjectName("Notebook");
    FNotebook->setGeometry(0, 0, notebookWidth, kClientHeight - kTabSetHeight);
    // The pages go in by the order of PageNames, since the tab index is used unchanged as the page
    // index.
    FNotebook->addWidget(MakeGeneralPage());
    FNotebook->addWidget(MakeLicensePage());
    FNotebook->addWidget(MakeSpeedbarPage());
    FNotebook->addWidget(MakeStatusPage());
    FNotebook->addWidget(MakeBookmarksPage());
    FNotebook->addWidget(MakeScreenPage());
    FNotebook->addWidget(MakeKeyboardPage());

    // The search goes down through the children, so it finds the box inside each page. It has to
    // come after all the pages are added, or a later page would keep the width of 400.
    for (QGroupBox* box : FNotebook->findChildren<QGroupBox*>()) {
        box->setFixedWidth(pageWidth);
    }
    FTabSet->raise();
    FTabSet->setGeometry(0, kClientHeight - kTabSetHeight, notebookWidth, kTabSetHeight);
    // Connected after the tabs are filled: the first addTab changes the current tab, and
    // TabSetClick would then have run before FNotebook was created.
    connect(FTabSet, &QTabBar::currentChanged, this, &TdbHelpScrn::TabSetClick);

    auto* panel = new QFrame(this);
    panel->setGeometry(notebookWidth, 0, kButtonPanelWidth, kClientHeight);
    FOKBtn = new QPushButton("&Ok", panel);
    FOKBtn->setObjectName("OKBtn");
    FOKBtn->setToolTip("Close help");
    FOKBtn->setStatusTip("Close help");
    FOKBtn->setGeometry(6, 14, kButtonPanelWidth - 12, 27);
    FOKBtn->setDefault(true);
    connect(FOKBtn, &QPushButton::clicked, this, &TdbHelpScrn::OKBtnClick);
}

// With the dialog already visible in the wanted modality, show() brings no new show event, so the
// reader's page stays and the window is just centred and brought to the front. From hidden, the
// show event starts it at the first page.
void TdbHelpScrn::ShowOver(const QWidget& mainWindow, bool overModal) {
    // A window opened while a modal dialog runs is blocked unless it is modal itself; the
    // modality of a window can only change while it is hidden, so a re-show keeps the page.
    const Qt::WindowModality wanted = overModal ? Qt::ApplicationModal : Qt::NonModal;
    if (windowModality() != wanted) {
        if (isVisible()) {
            // Noted before hiding, because the show below runs FormShow, which would otherwise go
            // back to the first page. With page 3 open, FKeepPage becomes 3 and FormShow selects
            // page 3 again.
            FKeepPage = FTabSet->currentIndex();
            hide();
        }
        setWindowModality(wanted);
    }
    // Shown first, so that the frame's size is known when it is centred.
    show();
    CentreOver(*this, mainWindow);
    raise();
    activateWindow();
}

void TdbHelpScrn::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

void TdbHelpScrn::FormShow() {
    // Removing and adding tabs changes the current index several times. With the signals blocked
    // TabSetClick does not follow those changes, so the notebook's page has to be set by hand at
    // the end.
    const QSignalBlocker block(FTabSet);
    while (FTabSet->count() > 0) {
        FTabSet->removeTab(0);
    }
    for (const QString& name : PageNames()) {
        FTabSet->addTab(name);
    }
    const int page = FKeepPage >= 0 ? FKeepPage : 0;
    // The kept page counts for one show; -1 makes the next one start at the first page again.
    FKeepPage = -1;
    FTabSet->setCurrentIndex(page);
    FNotebook->setCurrentIndex(page);
}

void TdbHelpScrn::TabSetClick(int index) {
    // The tab bar reports -1 when it has no current tab, and the notebook is then left on its
    // page.
    if (index >= 0 && index < FNotebook->count()) {
        FNotebook->setCurrentIndex(index);
    }
}

void TdbHelpScrn::OKBtnClick() {
    // Hiding leaves the pages and the dialog in place for the next ShowOver.
    hide();
}

QWidget* TdbHelpScrn::MakeGeneralPage() {
    return TextPage(
        " General ",
        {"Vantel is a simple text editor for the Linux desktop, with search and replace, "
         "cut, copy and paste.",
         "It is an MDI application: it holds many files at once, each in an editor "
         "window of its own. Files dragged as a group from the file manager and "
         "dropped on the main window each open in an editor window.",
         // One label: three lines of their own wrap in the box at odd places.
         "Vantel's greatest strength is its ability to handle large text files: files of "
         "hundreds of megabytes open, edit, search and save without effort. It reads and "
         "writes UTF-8 and Windows-1252 text, and saves each file back in its own encoding "
         "and line ends."},
        "Vantel was written in C++ on the Qt toolkit.");
}

QWidget* TdbHelpScrn::MakeLicensePage() {
    return TextPage(" License ",
                    {"Vantel is free software. You may use it for any purpose, at home or at "
                     "work, for as long as you like, without paying anything.",
                     "You may copy it and pass it on to others, as long as you pass it on whole "
                     "and ask nothing for it.",
                     "Vantel comes without any warranty: you use it at your own risk."},
                    "Vantel belongs to its authors, who give it to everyone free of charge.");
}

QWidget* TdbHelpScrn::MakeSpeedbarPage() {
    auto* page = new QWidget;
    auto* box = PageBox(page, " Speedbar ");
    auto* layout = new QVBoxLayout(box);
    layout->setSpacing(2);
    layout->addWidget(TextLine("The Speedbar below the menu gives quick access to the "
                               "commands used most.",
                               box));
    layout->addWidget(TextLine("Rest the mouse on a button to see what it does.", box));
    layout->addWidget(
        TextLine("Here is a description of the Speedbar buttons and their functions:", box));
    // The scroll area is kept in a member so that SpeedbarBox() can hand it out.
    FSpeedbarBox = ScrollingTable(
        box, layout, " Button", 60, " Action", kSpeedbarStep, kSpeedbarRows, kSpeedbarRange,
        [this](int row, QWidget* parent) {
            auto* picture = new QLabel(parent);
            // Called once per row, 0 to 15, while the constructor runs; the labels keep these
            // pictures from then on. FPictures is set in the initializer list, so it is ready by
            // now, and an empty function falls back to the plain picture.
            picture->setPixmap(FPictures ? FPictures(row) : PlainButtonPicture());
            picture->setAlignment(Qt::AlignCenter);
            picture->setObjectName(QString("SpeedbarPicture%1").arg(row));
            return picture;
        },
        [](int row) { return SpeedbarTexts().at(row); });
    return page;
}

QWidget* TdbHelpScrn::MakeStatusPage() {
    // The empty last argument leaves this page without a teal bar and closing line.
    return TextPage(" Status Line",
                    {"The status line at the bottom of the main window has seven panels.",
                     "The first shows the cursor position in the format Ln: (line) and Col: "
                     "(column).",
                     "The second shows the word \"Modified\" when the file has changed since it "
                     "was opened or last saved, and is blank otherwise.",
                     "The third shows whether the editor is in Overwrite or Insert mode.",
                     "The fourth shows the number of lines in the file.",
                     "The fifth shows the number of characters in the file.",
                     "The sixth shows the encoding of the text: UTF-8 or Windows-1252.",
                     "The seventh shows helpful hints about the command under the mouse.",
                     "While a large file loads, a bar at the right end shows how far it has "
                     "come; Cancel or Esc stops the loading, and the window keeps what it shows, "
                     "marked incomplete."},
                    {});
}

QWidget* TdbHelpScrn::MakeBookmarksPage() {
    return TextPage(" Bookmarks ",
                    {"Bookmarks mark places in a file, so that you can jump between them.",
                     "To set a bookmark with the keyboard, press Ctrl + Shift + N, where N is a "
                     "number from 0 to 9. The bookmark's number is shown in the left margin.",
                     "To jump to a bookmark, press Ctrl + N.",
                     "With the mouse, use the editor's pop-up menu (right button) to set, jump "
                     "to or clear bookmarks.",
                     "Bookmarks can also be used with WordStar commands."},
                    {});
}

QWidget* TdbHelpScrn::MakeScreenPage() {
    return TextPage(" Screen ",
                    {"Vantel can start at the place and size you like best.",
                     "Move and size the main window as you want it, then choose \"Configure...\" "
                     "from the Options menu and click the \"Save screen\" check box.",
                     "The next time Vantel starts, it uses that position and size."},
                    {});
}

QWidget* TdbHelpScrn::MakeKeyboardPage() {
    auto* page = new QWidget;
    auto* box = PageBox(page, " Keyboard ");
    auto* layout = new QVBoxLayout(box);
    layout->setSpacing(2);
    // One paragraph split by hand over five labels, so its breaks fall at these places; a change
    // of wording may mean moving words between labels.
    layout->addWidget(TextLine("Besides the usual keys, Vantel understands several", box));
    layout->addWidget(TextLine("'Wordstar' style control key commands, active unless the", box));
    layout->addWidget(
        TextLine("options choose \"Standard keys\" (Ctrl+F find, Ctrl+H replace,", box));
    layout->addWidget(
        TextLine("Ctrl+G go to line, Ctrl+A select all, Ctrl+Y redo, Ctrl+W close,", box));
    layout->addWidget(
        TextLine("F3 find next). Below, the WordStar keys and the editor's others.", box));
    // The lambdas below hold this reference, which stays valid because the list is static.
    const auto& rows = KeyboardRows();
    FKeyboardBox = ScrollingTable(
        box, layout, " Control keys", 140, " Action", kKeyboardStep, static_cast<int>(rows.size()),
        kKeyboardRange,
        [&rows](int row, QWidget* parent) { return TextLine(rows.at(row).first, parent); },
        [&rows](int row) { return rows.at(row).second; });
    return page;
}

} // namespace vantel
