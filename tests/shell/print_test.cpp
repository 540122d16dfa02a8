#include "shell/print.h"

#include "editor/block_text.h"

#include <QFile>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>

namespace vantel {
namespace {

// A text of stored lines (word wrap off: a display line is a paragraph) and a block.
class FakeSource : public TPrintSource {
public:
    std::vector<std::string> lines;
    int tabSize = 8;
    TTextEncoding encoding;
    bool hasBlock = false;
    std::int32_t bLine = 0, eLine = 0;
    std::int16_t bCol = 0, eCol = 0;

    std::int32_t LineCount() const override { return static_cast<std::int32_t>(lines.size()); }
    std::string PrintableLine(std::int32_t line) const override {
        return ExpandTabs(lines.at(static_cast<std::size_t>(line - 1)), tabSize, kPrintLineMax,
                          encoding);
    }
    std::string StoredLine(std::int32_t line) const override {
        return lines.at(static_cast<std::size_t>(line - 1));
    }
    int TabSize() const override { return tabSize; }
    TTextEncoding Encoding() const override { return encoding; }
    bool GetSelection(std::int32_t& bl, std::int16_t& bc, std::int32_t& el,
                      std::int16_t& ec) const override {
        if (!hasBlock)
            return false;
        bl = bLine, bc = bCol, el = eLine, ec = eCol;
        return true;
    }
    void Select(std::int32_t l1, std::int16_t c1, std::int32_t l2, std::int16_t c2) {
        hasBlock = true;
        bLine = l1, bCol = c1, eLine = l2, eCol = c2;
    }
};

TEST(PrintLinesTest, ExpandedColumnFollowsTheTabStops) {
    struct Case {
        std::string line;
        int col, expected;
    };
    const Case cases[] = {{"abc", 1, 1},        {"abc", 3, 3},          {"a\tb", 3, 9},
                          {"\tb", 2, 9},        {"\t\tb", 3, 17},       {"abc", 6, 6},
                          {"1234567\tx", 9, 9}, {"12345678\tx", 10, 17}};
    for (const Case& c : cases) {
        EXPECT_EQ(ExpandedColumn(c.line, 8, c.col), c.expected) << c.line << " col " << c.col;
    }
    EXPECT_EQ(ExpandedColumn("\tx", 4, 2), 5);
    // UTF-8: cells, not bytes, before a tab; a byte column inside a character takes it whole.
    const Case utf8[] = {{"\xE6\x9D\xB1\tx", 5, 9}, {"\xE6\x9D\xB1x", 4, 3},
                         {"\xC3\xA9\tx", 4, 9},     {"e\xCC\x81\tx", 5, 9},
                         {"\xE6\x9D\xB1x", 2, 3},   {"\xE6\x9D\xB1", 6, 5}};
    for (const Case& c : utf8)
        EXPECT_EQ(ExpandedColumn(c.line, 8, c.col, kUtf8), c.expected)
            << c.line << " col " << c.col;
    EXPECT_EQ(ExpandedColumn("\xE9\tx", 8, 3, kWindows1252), 9);
}

TEST(PrintLinesTest, AllAndSelectionRanges) {
    FakeSource src;
    src.lines = {"first line", "abcdefghijkl", "third", "fourth line"};
    EXPECT_EQ(PrintLines(src, TPrintRange::prAll), src.lines);

    // Columns 5 to 9 of one line: four blanks, then the four selected characters.
    src.Select(2, 5, 2, 9);
    EXPECT_EQ(PrintLines(src, TPrintRange::prSelection), std::vector<std::string>{"    efgh"});

    // A block over three lines that ends at column 1: its last line prints empty.
    src.Select(1, 7, 3, 1);
    EXPECT_EQ(PrintLines(src, TPrintRange::prSelection),
              (std::vector<std::string>{"      line", "abcdefghijkl", ""}));

    // A block starting beyond the end of its line blanks what there is.
    src.Select(3, 9, 4, 3);
    EXPECT_EQ(PrintLines(src, TPrintRange::prSelection), (std::vector<std::string>{"     ", "fo"}));

    // A tab before the block: the blanking follows the expanded line.
    src.lines = {"a\tbcd"};
    src.Select(1, 3, 1, 5);
    EXPECT_EQ(PrintLines(src, TPrintRange::prSelection), std::vector<std::string>{"        bc"});
}

// Against a model that gives every printed cell the stored character it comes from: the block
// keeps the cells of its own characters, blanks those before it and drops those after it. In
// UTF-8 the characters take their cells (a wide one two, a letter with its mark one), not bytes.
TEST(PrintLinesTest, RandomBlocksAgainstACellModel) {
    std::mt19937 rng(20261222);
    const auto pick = [&](int lo, int hi) { return std::uniform_int_distribution(lo, hi)(rng); };
    struct Piece {
        const char* bytes;
        int cells; // 0: a tab
    };
    const std::vector<Piece> bytePieces = {{"a", 1}, {"b", 1}, {"\t", 0}, {" ", 1}, {"\xE9", 1}};
    const std::vector<Piece> utf8Pieces = {{"a", 1},        {"\t", 0},           {" ", 1},
                                           {"\xC3\xA9", 1}, {"\xE6\x9D\xB1", 2}, {"e\xCC\x81", 1}};
    for (int round = 0; round < 1000; ++round) {
        FakeSource src;
        src.encoding = round % 2 ? kUtf8 : kWindows1252;
        const std::vector<Piece>& alphabet = round % 2 ? utf8Pieces : bytePieces;
        src.tabSize = pick(1, 8);
        const int count = pick(1, 5);
        std::vector<std::vector<Piece>> pieces;
        for (int i = 0; i < count; ++i) {
            std::string line;
            pieces.emplace_back();
            const int len = pick(0, 20);
            for (int k = 0; k < len; ++k) {
                pieces.back().push_back(alphabet[static_cast<std::size_t>(
                    pick(0, static_cast<int>(alphabet.size()) - 1))]);
                line += pieces.back().back().bytes;
            }
            src.lines.push_back(line);
        }
        const int l1 = pick(1, count), l2 = pick(l1, count);
        const int c1 = pick(1, 30);
        const int c2 = l1 == l2 ? pick(c1 + 1, 32) : pick(1, 30);
        src.Select(l1, static_cast<std::int16_t>(c1), l2, static_cast<std::int16_t>(c2));

        std::vector<std::string> expected;
        for (int i = l1; i <= l2; ++i) {
            std::string out;
            int cells = 0;
            int owner = 1; // the byte column the piece starts at
            for (const Piece& piece : pieces[static_cast<std::size_t>(i - 1)]) {
                const bool keep = i != l2 || owner < c2;
                const bool blank = i == l1 && owner < c1;
                const std::size_t before = out.size();
                const int cellsBefore = cells;
                if (piece.cells == 0) {
                    do {
                        out.push_back(' ');
                        ++cells;
                    } while (cells % src.tabSize != 0);
                } else {
                    out += piece.bytes;
                    cells += piece.cells;
                }
                owner += static_cast<int>(std::strlen(piece.bytes));
                if (!keep) {
                    out.resize(before);
                    break;
                }
                if (blank)
                    out.replace(before, out.size() - before,
                                static_cast<std::size_t>(cells - cellsBefore), ' ');
            }
            expected.push_back(out);
        }
        ASSERT_EQ(PrintLines(src, TPrintRange::prSelection), expected)
            << "round " << round << " tab " << src.tabSize << " block " << l1 << ":" << c1 << " - "
            << l2 << ":" << c2;
    }
}

TEST(PrintLinesTest, TheFeedReadsTheTextAsTheJobGoes) {
    struct CountingSource : FakeSource {
        mutable int reads = 0;
        std::string PrintableLine(std::int32_t line) const override {
            ++reads;
            return FakeSource::PrintableLine(line);
        }
    } src;
    src.lines.assign(1000, "line");
    const TLineFeed feed = PrintFeed(src, TPrintRange::prAll);
    std::string line;
    ASSERT_TRUE(feed(line));
    ASSERT_TRUE(feed(line));
    EXPECT_EQ(src.reads, 2);
    // Selection chosen with nothing highlighted: nothing to print.
    const TLineFeed none = PrintFeed(src, TPrintRange::prSelection);
    EXPECT_FALSE(none(line));
}

// Prints through the real printer code into a PDF and reads its text back with pdftotext.
class PdfPrintTest : public ::testing::Test {
protected:
    struct Word {
        int page;
        double xMin, yMin, xMax;
        QString text;
    };

    PdfPrintTest() : printer(QPrinter::HighResolution) {
        EXPECT_TRUE(dir.isValid());
        path = dir.filePath("out.pdf");
        UsePdf(printer);
        font = QFont("DejaVu Sans Mono");
        font.setStyleHint(QFont::TypeWriter);
        font.setPointSize(10);
    }

    void UsePdf(QPrinter& p) const {
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(path);
        p.setPageSize(QPageSize(QPageSize::A4));
    }

    QString Run(const QStringList& args) const {
        QProcess p;
        p.start("pdftotext", args);
        EXPECT_TRUE(p.waitForFinished(20000));
        return QString::fromUtf8(p.readAllStandardOutput());
    }

    // The text of each page, line by line, leading blanks kept.
    std::vector<QStringList> Pages() const {
        std::vector<QStringList> pages;
        for (const QString& page : Run({"-layout", path, "-"}).split('\f')) {
            QStringList lines = page.split('\n');
            while (!lines.isEmpty() && lines.back().trimmed().isEmpty())
                lines.removeLast();
            pages.push_back(lines);
        }
        while (!pages.empty() && pages.back().isEmpty())
            pages.pop_back();
        return pages;
    }

    std::vector<Word> Words() const {
        std::vector<Word> words;
        int page = 0;
        const QRegularExpression word(
            "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\"[^>]*>([^<]*)</word>");
        for (const QString& line : Run({"-bbox", path, "-"}).split('\n')) {
            if (line.contains("<page "))
                ++page;
            const auto m = word.match(line);
            if (m.hasMatch()) {
                words.push_back({page, m.captured(1).toDouble(), m.captured(2).toDouble(),
                                 m.captured(3).toDouble(), m.captured(4)});
            }
        }
        return words;
    }

    QTemporaryDir dir;
    QString path;
    QPrinter printer;
    QFont font;
};

// The commands with the print dialog answered by the test.
class ScriptedPrintCommands : public TPrintCommands {
public:
    using TPrintCommands::TPrintCommands;
    bool cancel = false;
    TPrintRange answer = TPrintRange::prAll;
    std::vector<bool> offered;
    QStringList errors;
    std::function<void(QPrinter&)> setUp;

protected:
    bool RunPrintDialog(QPrinter& printer, bool selectionOffered, TPrintRange& range) override {
        offered.push_back(selectionOffered);
        if (setUp)
            setUp(printer);
        range = answer;
        return !cancel;
    }
    bool RunPageSetupDialog(QPrinter&) override { return true; }
    void ReportError(const QString& message) override { errors << message; }
};

TEST_F(PdfPrintTest, WholeTextThroughThePrintCommand) {
    FakeSource src;
    src.lines = {"Hello printer", "", "a\ttab", "last line"};
    ScriptedPrintCommands commands(nullptr);
    commands.setUp = [this](QPrinter& p) { UsePdf(p); };
    commands.Print1Click(src, font, Qt::black);
    EXPECT_EQ(commands.offered, std::vector<bool>{false});
    EXPECT_TRUE(commands.errors.isEmpty());
    const auto pages = Pages();
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0], (QStringList{"Hello printer", "", "a       tab", "last line"}));
}

TEST_F(PdfPrintTest, SelectionOfFourCharactersKeepsItsPlaceOnTheLine) {
    FakeSource src;
    src.lines = {"first", "abcdefghijkl", "third"};
    src.Select(2, 5, 2, 9);
    ScriptedPrintCommands commands(nullptr);
    commands.setUp = [this](QPrinter& p) { UsePdf(p); };
    commands.answer = TPrintRange::prSelection;
    commands.Print1Click(src, font, Qt::black);
    EXPECT_EQ(commands.offered, std::vector<bool>{true});
    const auto words = Words();
    ASSERT_EQ(words.size(), 1u);
    EXPECT_EQ(words[0].text, "efgh");
    // Four blank cells stand before it: its left edge is four of its own cells from the margin.
    const double left = commands.Printer().pageLayout().paintRect(QPageLayout::Point).left();
    const double cell = (words[0].xMax - words[0].xMin) / 4;
    EXPECT_NEAR((words[0].xMin - left) / cell, 4.0, 0.1);
}

// A block in a UTF-8 line stands in the cells the screen gives it: two for each wide character,
// and tab stops counted in cells, not bytes.
TEST_F(PdfPrintTest, Utf8SelectionKeepsItsCellsOnTheLine) {
    struct Case {
        std::string line;
        std::int16_t c1, c2;
        double cells; // blank cells before the block
    } cases[] = {
        {"\xE6\x9D\xB1\xE4\xBA\xAC\xE6\x9D\xB1\tword", 11, 15, 8.0},
        {"\xE6\x9D\xB1\xE4\xBA\xACword", 7, 11, 4.0},
        {"e\xCC\x81\xC3\xA9word", 6, 10, 2.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        FakeSource src;
        src.encoding = kUtf8;
        src.lines = {c.line};
        src.Select(1, c.c1, 1, c.c2);
        ScriptedPrintCommands commands(nullptr);
        commands.setUp = [this](QPrinter& p) { UsePdf(p); };
        commands.answer = TPrintRange::prSelection;
        commands.Print1Click(src, font, Qt::black);
        const auto words = Words();
        ASSERT_EQ(words.size(), 1u);
        EXPECT_EQ(words[0].text, "word");
        const double left = commands.Printer().pageLayout().paintRect(QPageLayout::Point).left();
        const double cell = (words[0].xMax - words[0].xMin) / 4;
        EXPECT_NEAR((words[0].xMin - left) / cell, c.cells, 0.1);
    }
}

// A whole UTF-8 line is printed on the screen's grid too: after two wide characters and a blank
// the word begins in cell 6, whatever the width of the glyphs the fonts have for them.
TEST_F(PdfPrintTest, Utf8LinesKeepTheScreensColumns) {
    PrintText(printer, {"\xE6\x9D\xB1\xE4\xBA\xAC word", "e\xCC\x81\xC3\xA9 word", "ab word"}, font,
              Qt::black, kUtf8);
    std::vector<Word> found;
    for (const Word& w : Words())
        if (w.text == "word")
            found.push_back(w);
    ASSERT_EQ(found.size(), 3u);
    const double left = printer.pageLayout().paintRect(QPageLayout::Point).left();
    const double cell = (found[2].xMax - found[2].xMin) / 4;
    EXPECT_NEAR((found[0].xMin - left) / cell, 5.0, 0.1);
    EXPECT_NEAR((found[1].xMin - left) / cell, 3.0, 0.1);
    EXPECT_NEAR((found[2].xMin - left) / cell, 3.0, 0.1);
}

// A byte that is not UTF-8 is printed as the screen shows it, its value in hex in its cell, not
// as a replacement character; the rest of the line keeps its cells.
TEST_F(PdfPrintTest, InvalidBytesPrintTheirValueAsOnTheScreen) {
    PrintText(printer, {"ab \xFF word", "\xE6\x9D\xB1 \xE9\x80 word"}, font, Qt::black, kUtf8);
    QStringList texts;
    std::vector<Word> found;
    for (const Word& w : Words()) {
        texts << w.text;
        if (w.text == "word")
            found.push_back(w);
    }
    EXPECT_TRUE(texts.contains("FF")) << texts.join(' ').toStdString();
    // Two cells side by side, read back as one word.
    EXPECT_TRUE(texts.contains("E980")) << texts.join(' ').toStdString();
    EXPECT_FALSE(texts.join(' ').contains(QChar(0xFFFD)));
    ASSERT_EQ(found.size(), 2u);
    const double left = printer.pageLayout().paintRect(QPageLayout::Point).left();
    const double cell = (found[0].xMax - found[0].xMin) / 4;
    EXPECT_NEAR((found[0].xMin - left) / cell, 5.0, 0.1);
    EXPECT_NEAR((found[1].xMin - left) / cell, 6.0, 0.1);
}

TEST_F(PdfPrintTest, SelectionEndingAtColumnOnePrintsTheLastLineEmpty) {
    FakeSource src;
    src.lines = {"one", "two", "three", "four"};
    src.Select(1, 2, 3, 1);
    ScriptedPrintCommands commands(nullptr);
    commands.setUp = [this](QPrinter& p) { UsePdf(p); };
    commands.answer = TPrintRange::prSelection;
    commands.Print1Click(src, font, Qt::black);
    const auto pages = Pages();
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0], (QStringList{" ne", "two"}));
}

TEST_F(PdfPrintTest, OverWideLineContinuesOnTheNextPrintedLine) {
    std::string digits;
    for (int i = 0; i < 40; ++i)
        digits += "0123456789";
    const TPrintResult r = PrintText(printer, {digits, "after"}, font, Qt::black);
    const auto pages = Pages();
    ASSERT_EQ(pages.size(), 1u);
    ASSERT_GE(pages[0].size(), 3);
    EXPECT_EQ(pages[0].back(), "after");
    QString joined;
    for (int i = 0; i + 1 < pages[0].size(); ++i)
        joined += pages[0][i];
    EXPECT_EQ(joined.toStdString(), digits);
    EXPECT_EQ(r.PrintedLines, pages[0].size());
    // Every piece but the last fills the line: as many characters as fit the printable width.
    const QFontMetrics fm(QFont(font, &printer));
    const int width = printer.pageRect(QPrinter::DevicePixel).toRect().width();
    EXPECT_EQ(pages[0][0].size(), width / fm.horizontalAdvance('0'));
}

// An over-wide UTF-8 line continues by cells: a piece holds as many cells as the line has, and
// a wide character that would not fit goes on to the next piece whole.
TEST_F(PdfPrintTest, OverWideUtf8LineContinuesByCells) {
    std::string line;
    for (int i = 0; i < 40; ++i)
        line += "0123456789\xC3\xA9";
    const TPrintResult r = PrintText(printer, {line, "after"}, font, Qt::black, kUtf8);
    const auto pages = Pages();
    ASSERT_EQ(pages.size(), 1u);
    ASSERT_GE(pages[0].size(), 3);
    EXPECT_EQ(pages[0].back(), "after");
    QString joined;
    for (int i = 0; i + 1 < pages[0].size(); ++i)
        joined += pages[0][i];
    EXPECT_EQ(joined.toStdString(), line);
    EXPECT_EQ(r.PrintedLines, pages[0].size());
    const int width = printer.pageRect(QPrinter::DevicePixel).toRect().width();
    const double cell = QFontMetricsF(QFont(font, &printer)).horizontalAdvance('x');
    EXPECT_EQ(pages[0][0].size(), static_cast<int>(width / cell));
}

// A UTF-8 document prints its characters, the same bytes of a Windows-1252 one print as that
// set's characters.
TEST_F(PdfPrintTest, TheDocumentsEncodingDecidesTheCharacters) {
    const std::string line = "caf\xC3\xA9 \xD0\x96";
    PrintText(printer, {line}, font, Qt::black, kUtf8);
    auto pages = Pages();
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].value(0).trimmed().toStdString(), "caf\xC3\xA9 \xD0\x96");
    PrintText(printer, {line}, font, Qt::black, kWindows1252);
    pages = Pages();
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].value(0).trimmed(), QString::fromUtf8("caf\u00c3\u00a9 \u00d0\u2013"));
}

TEST_F(PdfPrintTest, LinesAreCutAt1024Characters) {
    const std::string longLine(1100, 'x');
    PrintText(printer, {longLine}, font, Qt::black);
    const auto pages = Pages();
    ASSERT_EQ(pages.size(), 1u);
    QString all;
    for (const QString& line : pages[0])
        all += line.trimmed();
    EXPECT_EQ(all.size(), 1024);
}

TEST_F(PdfPrintTest, NewPageBeforeTheBottomTwoLineHeights) {
    std::vector<std::string> lines;
    for (int i = 1; i <= 200; ++i)
        lines.push_back("line " + std::to_string(i));
    const TPrintResult r = PrintText(printer, lines, font, Qt::black);
    const QFontMetrics fm(QFont(font, &printer));
    const int lineHeight = fm.height() + 2;
    const int pageHeight = printer.pageRect(QPrinter::DevicePixel).toRect().height();
    const int perPage = (pageHeight - 2 * lineHeight) / lineHeight + 1;
    const auto pages = Pages();
    ASSERT_EQ(static_cast<int>(pages.size()), (200 + perPage - 1) / perPage);
    EXPECT_EQ(r.Pages, static_cast<int>(pages.size()));
    EXPECT_EQ(pages[0].size(), perPage);
    EXPECT_EQ(pages[0].front(), "line 1");
    EXPECT_EQ(pages[1].front(), QString("line %1").arg(perPage + 1));
    EXPECT_EQ(pages.back().back(), "line 200");
}

TEST_F(PdfPrintTest, CancelPrintsNothingAndAFailingPrinterIsReported) {
    FakeSource src;
    src.lines = {"text"};
    ScriptedPrintCommands commands(nullptr);
    commands.setUp = [this](QPrinter& p) { UsePdf(p); };
    commands.cancel = true;
    commands.Print1Click(src, font, Qt::black);
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(commands.errors.isEmpty());

    commands.cancel = false;
    commands.setUp = [this](QPrinter& p) {
        UsePdf(p);
        p.setOutputFileName(dir.filePath("no/such/folder/out.pdf"));
    };
    commands.Print1Click(src, font, Qt::black);
    EXPECT_EQ(commands.errors, QStringList{"The printer could not start the print job"});
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "the busy cursor is taken back";

    // The printer is usable again for the next job.
    commands.setUp = [this](QPrinter& p) { UsePdf(p); };
    commands.Print1Click(src, font, Qt::black);
    EXPECT_EQ(commands.errors.size(), 1);
    EXPECT_EQ(Pages().at(0), QStringList{"text"});
}

} // namespace
} // namespace vantel
