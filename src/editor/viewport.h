#pragma once

// The window side of one view: the cell grid measured in the client area, the scroll bars'
// ranges and positions, what is to be repainted, and the updates owed to the next paint.

#include "editor/font_metrics.h"
#include "editor/view_position.h"
#include "editor/window_host.h"

#include <cstdint>

namespace vantel {

class TParaList;
class TVanBase;

class TViewport {
public:
    // Window: the control whose host the viewport works through (it may have none yet).
    explicit TViewport(const TVanBase& Window) : FWindow(Window) {}

    // ---- The cell grid ----
    std::int16_t CharWidth = 1;
    std::int16_t LineHeight = 1;
    std::int16_t VisibleCols = 1;
    std::int16_t VisibleLines = 0;

    // ---- Scroll bars ----
    bool HasHorzScrollBar = false;
    bool HasVertScrollBar = false;
    std::int16_t HScrollRange = 0;
    // A text longer than 16 bits of lines moves the vertical bar in steps of VScrollScale lines.
    std::int32_t VScrollScale = 1;
    std::int32_t VScrollMax = 0;

    // ---- Owed to the next paint ----
    // The whole window is invalid: partial invalidations are moot until it is painted.
    bool PaintPending = false;
    bool HScrollPosDirty = false;
    bool VScrollPosDirty = false;
    bool VScrollRangeDirty = false;

    bool Exists() const;
    TRect ClientRect() const;

    // Measures the cell and the client area in cells, again while showing or hiding a scroll bar
    // changes the area; the scroll bars follow, a LeftCol without a horizontal range goes back
    // to 0. Invalidates and paints the whole window.
    void Measure(const TTextMetrics& Metrics, std::int16_t LeftMargin, std::int16_t RightMargin,
                 bool ScrollBarsAlways, const TParaList& Text, TViewPosition& Pos);

    void UpdateHorzScrollRange(const TParaList& Text, bool ScrollBarsAlways);
    void UpdateHorzScrollPos(std::int16_t LeftCol);
    void UpdateVertScrollRange(std::int32_t LineCount, bool ScrollBarsAlways);
    void UpdateVertScrollPos(std::int32_t TopLine);
    // Scroll bars to be set again at the next paint (another view changed the text).
    void MarkScrollBarsDirty();
    // Ends a paint: no whole-window repaint is pending any more and the scroll bar updates owed
    // are made.
    void PaintFinished(std::int32_t LineCount, bool ScrollBarsAlways, const TViewPosition& Pos);
    // Makes the scroll bar updates owed (MarkScrollBarsDirty) without a paint.
    void UpdateDirtyScrollBars(std::int32_t LineCount, bool ScrollBarsAlways,
                               const TViewPosition& Pos);

    // Paints now what is marked.
    void UpdateNow();
    // Invalidates the whole window and paints it at once, whatever PaintPending says.
    void RepaintNow();
    void InvalidateAll(bool Update);
    // The rows of display lines L1..L2 (either order) that are in the window.
    void InvalidateLines(std::int32_t L1, std::int32_t L2, std::int32_t TopLine);
    // The view moved from (OldLeft, OldTop) to Pos: a move of less than one window in one
    // direction moves the pixels and paints the uncovered strip, anything else repaints all.
    void ScrollScreen(std::int16_t OldLeft, std::int32_t OldTop, const TViewPosition& Pos,
                      std::int16_t LeftMargin, bool ScrollMargin);

private:
    TWindowHost& Host() const;

    const TVanBase& FWindow;
};

} // namespace vantel
