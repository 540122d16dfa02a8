#pragma once

// Painting one view: the rows of text on the cell grid with the block highlighted, the margins,
// the bookmark glyphs and the partial row at the bottom. A routine over what the view shows,
// which it only reads, and the canvas of the paint.

#include "editor/canvas.h"
#include "editor/search.h"
#include "editor/text_encoding.h"
#include "editor/view_position.h"

#include <cstdint>
#include <functional>
#include <string_view>

namespace vantel {

class TParaList;

// Lets the owner draw a row itself: the row's rectangle, the line's text (tab-expanded when it
// holds a tab) and its length, the display line and the block to show (all 0 when none). True
// claims the row.
using TDrawRowHook = std::function<bool(
    TVanCanvas& Canvas, const TRect& Row, const char* S, std::int16_t Len, std::int32_t Line,
    std::int16_t HBLine, std::int16_t HBCol, std::int32_t HELine, std::int16_t HECol)>;

struct TPaintInput {
    const TParaList& Text;
    const TViewPosition& Pos;
    // The cell grid: the text area starts LeftMargin pixels from the left and holds
    // VisibleCols x VisibleLines cells; the window's client area is ClientWidth x ClientHeight.
    std::int16_t LeftMargin = 0;
    std::int16_t CharWidth = 1;
    std::int16_t LineHeight = 1;
    std::int16_t VisibleCols = 1;
    std::int16_t VisibleLines = 0;
    int ClientWidth = 0;
    int ClientHeight = 0;
    // Colours of text and background, outside and inside the block.
    TColor TextColor = 0;
    TColor BackColor = 0;
    TColor HiTextColor = 0;
    TColor HiBackColor = 0;
    // Whether the block is shown (a disabled editor or a hidden selection shows none).
    bool ShowBlock = false;
    // The ten bookmark glyphs side by side; null: no bookmarks shown.
    const TVanBitmap* Markers = nullptr;
    // Empty: every row is drawn here.
    const TDrawRowHook* DrawRow = nullptr;
    // How the text's bytes make characters and cells.
    TTextEncoding Encoding{};
    // Line numbers: each paragraph's number, right-aligned in the margin between NumbersLeft
    // and the text, on its first display line; off when NumbersLeft is not below LeftMargin.
    std::int16_t NumbersLeft = INT16_MAX;
    TColor NumberColor = 0;
    // The caret's display line on a background of its own; 0: not highlighted.
    std::int32_t CaretLine = 0;
    TColor CaretLineColor = 0;
    // Every match of this pattern marked on MarkColor (whole words only when asked); null: none.
    const TSearchPattern* Marks = nullptr;
    bool MarksWholeWord = false;
    std::string_view Delimiters{};
    TColor MarkColor = 0;
};

// Draws the rows that meet the canvas's clip box.
void PaintView(TVanCanvas& Canvas, const TPaintInput& In);

} // namespace vantel
