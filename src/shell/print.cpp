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

int ExpandedColumn(const std::string& stored, int tabSize, int col) {
    const int size = tabSize > 0 ? tabSize : 1;
    int column = 1;
    const int stop = std::min<int>(col - 1, static_cast<int>(stored.size()));
    for (int i = 0; i < stop; ++i) {
        if (stored[static_cast<std::size_t>(i)] == '\t') {
            // The tab reaches the first multiple of the tab size that is not below its column.
            column = (column + size - 1) / size * size + 1;
        } else {
            ++column;
        }
    }
    return column + std::max(0, col - 1 - stop);
}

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
            if (i == last) {
                const int end = ExpandedColumn(source.StoredLine(i), source.TabSize(), c2) - 1;
                if (end < static_cast<int>(out.size())) {
                    out.resize(static_cast<std::size_t>(std::max(end, 0)));
                }
            }
            if (i == first) {
                const int start = ExpandedColumn(source.StoredLine(i), source.TabSize(), c1) - 1;
                const auto blank =
                    std::min<std::size_t>(static_cast<std::size_t>(std::max(start, 0)), out.size());
                out.replace(0, blank, blank, ' ');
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

    const auto printLine = [&](const QString& text) {
        if (y > 0 && y > pageHeight - 2 * lineHeight) {
            if (!printer.newPage()) {
                throw EPrintError("The printer could not begin a new page");
            }
            ++result.Pages;
            y = 0;
        }
        if (!text.isEmpty()) {
            painter.drawText(0, y + fm.ascent(), text);
        }
        ++result.PrintedLines;
        y += text.isEmpty() ? emptyHeight : lineHeight;
    };

    for (std::string bytes; lines(bytes);) {
        QString text =
            ToText(bytes.size() > kPrintLineMax ? bytes.substr(0, kPrintLineMax) : bytes, encoding);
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
