#pragma once

#include "editor/text_encoding.h"

#include <QColor>
#include <QFont>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

class QPrinter;
class QWidget;

namespace vantel {

// What printing needs of the editor window: its display lines and the highlighted block.
class TPrintSource {
public:
    virtual ~TPrintSource() = default;
    virtual std::int32_t LineCount() const = 0;
    // Display line `line` with its tabs expanded, at most kPrintLineMax characters.
    virtual std::string PrintableLine(std::int32_t line) const = 0;
    // Display line `line` as stored, tabs included: the block's columns count its characters.
    virtual std::string StoredLine(std::int32_t line) const = 0;
    virtual int TabSize() const = 0;
    // How the lines' bytes make characters.
    virtual TTextEncoding Encoding() const { return {}; }
    // The block as the line and column of its first character and the line and column just
    // after its last one; false when nothing is highlighted.
    virtual bool GetSelection(std::int32_t& bLine, std::int16_t& bCol, std::int32_t& eLine,
                              std::int16_t& eCol) const = 0;
};

// Adapts an editor with GetPrintableLine, GetLineText, GetSelection, LineCount and TabSize. `lines`
// gives the lines (the window's first pane), `block` the selection (its active pane); both show one
// text.
template <class TEditor> class TEditorPrintSource final : public TPrintSource {
public:
    TEditorPrintSource(TEditor& lines, TEditor& block) : FLines(lines), FBlock(block) {}
    std::int32_t LineCount() const override { return FLines.LineCount(); }
    std::string PrintableLine(std::int32_t line) const override;
    std::string StoredLine(std::int32_t line) const override { return FLines.GetLineText(line); }
    int TabSize() const override { return FLines.TabSize(); }
    TTextEncoding Encoding() const override { return FLines.Encoding(); }
    bool GetSelection(std::int32_t& bLine, std::int16_t& bCol, std::int32_t& eLine,
                      std::int16_t& eCol) const override {
        return FBlock.GetSelection(bLine, bCol, eLine, eCol);
    }

private:
    TEditor& FLines;
    TEditor& FBlock;
};

// The line buffer's size: longer lines are printed up to this many characters.
inline constexpr int kPrintLineMax = 1024;

template <class TEditor>
std::string TEditorPrintSource<TEditor>::PrintableLine(std::int32_t line) const {
    std::string buffer(kPrintLineMax + 1, '\0');
    const std::int16_t n = FLines.GetPrintableLine(line, buffer.data(), kPrintLineMax);
    buffer.resize(static_cast<std::size_t>(std::max<std::int16_t>(n, 0)));
    return buffer;
}

enum class TPrintRange { prAll, prSelection };

// A printer or print job that failed; the message is for the user.
class EPrintError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The screen column (from 1) at which the character at byte column `col` of a stored line
// starts once its tabs are expanded, its cells counted as the screen counts them; columns past
// the end count one each.
int ExpandedColumn(const std::string& stored, int tabSize, int col, TTextEncoding encoding = {});

// Gives the next line of a job in `line`; false when there is none left.
using TLineFeed = std::function<bool(std::string& line)>;

// The lines a job prints, in order, before they meet the page: the whole text, or the block
// with its first line blanked before the block and its last line cut after it. The feed reads
// the source line by line as the job goes (`source` must outlive it): a long text is never
// copied whole.
TLineFeed PrintFeed(const TPrintSource& source, TPrintRange range);
std::vector<std::string> PrintLines(const TPrintSource& source, TPrintRange range);

struct TPrintResult {
    int Pages = 0;        // pages begun
    int PrintedLines = 0; // printed lines, a wrapped line counting once per piece
};

// Prints the lines on `printer` as a text device: from the left edge of the printable area,
// each line lower by the text height + 2 printer pixels, over-wide lines continued on the next
// printed line, a new page before the bottom two line heights. The job is ended whatever
// happens; raises EPrintError when the printer fails.
// The lines' bytes are characters of Encoding, drawn as the screen draws them.
TPrintResult PrintText(QPrinter& printer, const TLineFeed& lines, const QFont& font,
                       const QColor& color, TTextEncoding encoding = {});
TPrintResult PrintText(QPrinter& printer, const std::vector<std::string>& lines, const QFont& font,
                       const QColor& color, TTextEncoding encoding = {});

// Print1Click and PrintSetup1Click, with the printer that keeps the setup's choices for the
// later jobs of the run.
class TPrintCommands {
public:
    explicit TPrintCommands(QWidget* mainWindow);
    virtual ~TPrintCommands();

    QPrinter& Printer() { return *FPrinter; }

    // Prints the active window's text or block in the editors' display font.
    void Print1Click(const TPrintSource& source, const QFont& font, const QColor& color);
    void PrintSetup1Click();

    // Shows an error in the application's error box; the platform's message box when not set.
    std::function<void(const QString& message)> OnError;
    // Answers in place of the modal print dialog when set (a test has no one to click it):
    // returns false for Cancel, or true with the printer set up and the range chosen.
    std::function<bool(QPrinter& printer, bool selectionOffered, TPrintRange& range)> OnPrintDialog;

protected:
    // The print dialog, offering the selection range only when `selectionOffered`; no page
    // range. False for Cancel.
    virtual bool RunPrintDialog(QPrinter& printer, bool selectionOffered, TPrintRange& range);
    virtual bool RunPageSetupDialog(QPrinter& printer);
    // The application's error box.
    virtual void ReportError(const QString& message);

private:
    QWidget* FMainWindow;
    std::unique_ptr<QPrinter> FPrinter;
};

} // namespace vantel
