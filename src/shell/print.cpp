#include "shell/print.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>

namespace vantel {

namespace {

QString ToText(const std::string& bytes, TTextEncoding encoding) {
    QString text;
    text.reserve(static_cast<qsizetype>(bytes.size()));
    for (std::size_t i = 0; i < bytes.size();) {
        const TCharUnit unit = encoding.Decode(bytes, i);
        const char32_t code = encoding.DisplayCode(unit);
        text.append(QString::fromUcs4(&code, 1));
        i += unit.Length;
    }
    return text;
}

// Ends the job on every way out, so that the printer is never left with an open document.
class TJobGuard {
public:
    explicit TJobGuard(QPainter& painter) : Painter(painter) {}
    ~TJobGuard() {
        if (Painter.isActive()) {
            Painter.end();
        }
    }
    TJobGuard(const TJobGuard&) = delete;
    TJobGuard& operator=(const TJobGuard&) = delete;

private:
    QPainter& Painter;
};

class TBusyCursor {
public:
    TBusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TBusyCursor() { QGuiApplication::restoreOverrideCursor(); }
    TBusyCursor(const TBusyCursor&) = delete;
    TBusyCursor& operator=(const TBusyCursor&) = delete;
};

// One character of a line laid on the grid, as the screen lays it: its text to draw, the cell
// it begins in (from 0) and how many it takes.
struct TGridChar {
    QString Text;
    int Cell = 0;
    int Cells = 1;
    bool Invalid = false; // a byte that is not UTF-8: printed as the screen shows it, in hex
};

std::vector<TGridChar> GridChars(const std::string& bytes, TTextEncoding encoding) {
    std::vector<TGridChar> chars;
    int cell = 0;
    for (std::size_t i = 0; i < bytes.size();) {
        int cells = 1;
        const std::size_t end = encoding.NextCluster(bytes, i, cells);
        TGridChar c;
        c.Cell = cell;
        c.Cells = cells;
        c.Text = ToText(bytes.substr(i, end - i), encoding);
        c.Invalid = end - i == 1 && encoding.Decode(bytes, i).Invalid;
        if (c.Invalid)
            c.Text = QString::number(static_cast<unsigned char>(bytes[i]), 16)
                         .toUpper()
                         .rightJustified(2, QLatin1Char('0'));
        chars.push_back(std::move(c));
        cell += cells;
        i = end;
    }
    return chars;
}

bool HasNonAscii(const std::string& bytes) {
    return std::any_of(bytes.begin(), bytes.end(),
                       [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

// The number of leading characters of `text` that fit in `width`; at least one, so that a
// page narrower than one character still makes progress.
qsizetype FittingChars(const QFontMetrics& fm, const QString& text, int width) {
    int used = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        used += fm.horizontalAdvance(text.at(i));
        if (used > width) {
            return std::max<qsizetype>(i, 1);
        }
    }
    return text.size();
}

} // namespace

int ExpandedColumn(const std::string& stored, int tabSize, int col, TTextEncoding encoding) {
    const int size = tabSize > 0 ? tabSize : 1;
    int column = 1;
    const std::size_t stop =
        static_cast<std::size_t>(std::clamp<int>(col - 1, 0, static_cast<int>(stored.size())));
    std::size_t i = 0;
    while (i < stop) {
        if (stored[i] == '\t') {
            // The tab reaches the first multiple of the tab size that is not below its column.
            column = (column + size - 1) / size * size + 1;
            ++i;
            continue;
        }
        int cells = 1;
        i = encoding.NextCluster(stored, i, cells);
        column += cells;
    }
    return column + std::max(0, col - 1 - static_cast<int>(stop));
}

namespace {

// The byte at which cell `cells` (from 0) begins in a printable line (no tabs), or its length.
std::size_t CellOffset(const std::string& line, int cells, TTextEncoding encoding) {
    std::size_t i = 0;
    for (int c = 0; i < line.size() && c < cells;) {
        int w = 1;
        i = encoding.NextCluster(line, i, w);
        c += w;
    }
    return i;
}

} // namespace

TLineFeed PrintFeed(const TPrintSource& source, TPrintRange range) {
    std::int32_t first = 1;
    std::int32_t last = source.LineCount();
    std::int16_t c1 = 1, c2 = 1;
    const bool block = range == TPrintRange::prSelection;
    if (block && !source.GetSelection(first, c1, last, c2)) {
        last = 0; // nothing highlighted: nothing to print
    }
    return [&source, block, first, last, c1, c2, i = first](std::string& out) mutable {
        if (i > last) {
            return false;
        }
        out = source.PrintableLine(i);
        if (block) {
            // The block's columns count stored characters; the printed line has its tabs
            // expanded, so both ends are carried over to the expanded line and the block keeps
            // its place under the lines above it.
            // In UTF-8 a cell is not a byte: the cells go to bytes of the printed line, and
            // the characters before the block become as many blanks as they take cells.
            const TTextEncoding encoding = source.Encoding();
            if (i == last) {
                const int end =
                    ExpandedColumn(source.StoredLine(i), source.TabSize(), c2, encoding) - 1;
                out.resize(CellOffset(out, std::max(end, 0), encoding));
            }
            if (i == first) {
                const int start =
                    ExpandedColumn(source.StoredLine(i), source.TabSize(), c1, encoding) - 1;
                const std::size_t bytes = CellOffset(out, std::max(start, 0), encoding);
                int cells = 0;
                for (std::size_t k = 0; k < bytes;) {
                    int w = 1;
                    k = encoding.NextCluster(out, k, w);
                    cells += w;
                }
                out.replace(0, bytes, static_cast<std::size_t>(cells), ' ');
            }
        }
        ++i;
        return true;
    };
}

std::vector<std::string> PrintLines(const TPrintSource& source, TPrintRange range) {
    std::vector<std::string> lines;
    const TLineFeed feed = PrintFeed(source, range);
    for (std::string line; feed(line);) {
        lines.push_back(std::move(line));
    }
    return lines;
}

TPrintResult PrintText(QPrinter& printer, const std::vector<std::string>& lines, const QFont& font,
                       const QColor& color, TTextEncoding encoding) {
    std::size_t next = 0;
    return PrintText(
        printer,
        [&](std::string& out) {
            if (next >= lines.size()) {
                return false;
            }
            out = lines[next++];
            return true;
        },
        font, color, encoding);
}

TPrintResult PrintText(QPrinter& printer, const TLineFeed& lines, const QFont& font,
                       const QColor& color, TTextEncoding encoding) {
    TPrintResult result;
    QPainter painter;
    TJobGuard guard(painter);
    if (!painter.begin(&printer)) {
        throw EPrintError("The printer could not start the print job");
    }
    result.Pages = 1;
    QFont printerFont(font, painter.device());
    painter.setFont(printerFont);
    painter.setPen(color);
    const QFontMetrics fm = painter.fontMetrics();
    const QRect page = printer.pageRect(QPrinter::DevicePixel).toRect();
    const int pageWidth = page.width();
    const int pageHeight = page.height();
    const int lineHeight = fm.height() + 2;
    const int emptyHeight = fm.lineSpacing();
    int y = 0;

    const auto startLine = [&] {
        if (y > 0 && y > pageHeight - 2 * lineHeight) {
            if (!printer.newPage()) {
                throw EPrintError("The printer could not begin a new page");
            }
            ++result.Pages;
            y = 0;
        }
    };
    const auto printLine = [&](const QString& text) {
        startLine();
        if (!text.isEmpty()) {
            painter.drawText(0, y + fm.ascent(), text);
        }
        ++result.PrintedLines;
        y += text.isEmpty() ? emptyHeight : lineHeight;
    };
    // A UTF-8 line beyond ASCII keeps the screen's columns: each character in its own cells (a
    // wide one two), a glyph narrower than its cells in their middle; as many cells to a
    // printed line as the page holds.
    const qreal cellWidth = std::max<qreal>(QFontMetricsF(printerFont).horizontalAdvance('x'), 1);
    const int cellsPerLine = std::max(1, static_cast<int>(pageWidth / cellWidth));
    const auto printGrid = [&](const std::vector<TGridChar>& chars) {
        std::size_t i = 0;
        while (i < chars.size()) {
            startLine();
            const int first = chars[i].Cell;
            do {
                const TGridChar& c = chars[i];
                const qreal width = c.Cells * cellWidth;
                if (c.Invalid) {
                    // As on the screen: the byte's value, small, in a frame.
                    const QRectF box((c.Cell - first) * cellWidth + 0.5, y + 1.5, width - 1.0,
                                     fm.height() - 3.0);
                    painter.save();
                    painter.setBrush(Qt::NoBrush);
                    painter.drawRect(box);
                    QFont small = printerFont;
                    small.setPixelSize(std::max(static_cast<int>(fm.height() * 0.42), 4));
                    painter.setFont(small);
                    painter.drawText(box, Qt::AlignCenter, c.Text);
                    painter.restore();
                    ++i;
                    continue;
                }
                const qreal advance = QFontMetricsF(printerFont).horizontalAdvance(c.Text);
                const qreal x = (c.Cell - first) * cellWidth +
                                (advance > 0 && advance < width ? (width - advance) / 2 : 0);
                painter.drawText(QPointF(x, y + fm.ascent()), c.Text);
                ++i;
            } while (i < chars.size() && chars[i].Cell + chars[i].Cells - first <= cellsPerLine);
            ++result.PrintedLines;
            y += lineHeight;
        }
    };

    for (std::string bytes; lines(bytes);) {
        if (bytes.size() > kPrintLineMax) {
            std::size_t cut = kPrintLineMax;
            while (cut > 0 && !encoding.IsCharStart(bytes, cut))
                --cut;
            bytes.resize(cut);
        }
        if (encoding.IsUtf8() && HasNonAscii(bytes)) {
            printGrid(GridChars(bytes, encoding));
            continue;
        }
        QString text = ToText(bytes, encoding);
        if (text.isEmpty()) {
            printLine(text);
            continue;
        }
        while (!text.isEmpty()) {
            const qsizetype n = FittingChars(fm, text, pageWidth);
            printLine(text.left(n));
            text.remove(0, n);
        }
    }
    if (!painter.end()) {
        throw EPrintError("The print job could not be completed");
    }
    return result;
}

TPrintCommands::TPrintCommands(QWidget* mainWindow)
    : FMainWindow(mainWindow), FPrinter(std::make_unique<QPrinter>(QPrinter::HighResolution)) {}

TPrintCommands::~TPrintCommands() = default;

void TPrintCommands::Print1Click(const TPrintSource& source, const QFont& font,
                                 const QColor& color) {
    std::int32_t l1 = 0, l2 = 0;
    std::int16_t c1 = 0, c2 = 0;
    const bool hasSelection = source.GetSelection(l1, c1, l2, c2);
    TPrintRange range = TPrintRange::prAll;
    if (!RunPrintDialog(*FPrinter, hasSelection, range)) {
        return;
    }
    try {
        // A long text takes a while to print; the hourglass is taken back before any report.
        const TBusyCursor busy;
        PrintText(*FPrinter, PrintFeed(source, hasSelection ? range : TPrintRange::prAll), font,
                  color, source.Encoding());
    } catch (const std::exception& e) {
        ReportError(QString::fromLocal8Bit(e.what()));
    }
}

void TPrintCommands::PrintSetup1Click() {
    RunPageSetupDialog(*FPrinter);
}

bool TPrintCommands::RunPrintDialog(QPrinter& printer, bool selectionOffered, TPrintRange& range) {
    if (OnPrintDialog) {
        return OnPrintDialog(printer, selectionOffered, range);
    }
    QPrintDialog dialog(&printer, FMainWindow);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, selectionOffered);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    printer.setPrintRange(QPrinter::AllPages);
    if (dialog.exec() != QDialog::Accepted) {
        return false;
    }
    range =
        printer.printRange() == QPrinter::Selection ? TPrintRange::prSelection : TPrintRange::prAll;
    return true;
}

bool TPrintCommands::RunPageSetupDialog(QPrinter& printer) {
    QPageSetupDialog dialog(&printer, FMainWindow);
    return dialog.exec() == QDialog::Accepted;
}

void TPrintCommands::ReportError(const QString& message) {
    if (OnError) {
        OnError(message);
        return;
    }
    QMessageBox::critical(FMainWindow, "Error", message, QMessageBox::Ok);
}

} // namespace vantel
