/*
 * Keeps one view's cell grid, scroll bars and repaints in step with its host window. Measure turns
 * the font metrics and client size into columns and lines, and the scroll bar ranges and positions
 * are worked out from those. Two kinds of state carry work over to the next paint: PaintPending,
 * raised by InvalidateAll, makes partial invalidations and pixel scrolling pointless until
 * PaintFinished clears it, and the dirty flags hold scroll bar updates until UpdateDirtyScrollBars
 * makes them. Work on the window is skipped while there is none.
 */
#include "editor/viewport.h"

#include "editor/van_base.h"
#include "store/para_list.h"

#include <algorithm>
#include <cstdlib>

namespace vantel {

namespace {

// Showing or hiding a scroll bar changes the client area, so measuring runs again until the
// numbers settle; this bounds the passes should a platform keep toggling a bar.
constexpr int kMaxMeasurePasses = 8;

} // namespace

bool TViewport::Exists() const {
    return FWindow.HandleAllocated();
}

// Dereferences the host unchecked, so Exists() must be tested first; ClientRect leaves that to its
// caller.
TWindowHost& TViewport::Host() const {
    return *FWindow.Host();
}

TRect TViewport::ClientRect() const {
    const TSize Size = Host().ClientSize();
    return TRect{0, 0, Size.Width, Size.Height};
}

void TViewport::Measure(const TTextMetrics& Metrics, std::int16_t LeftMargin,
                        std::int16_t RightMargin, bool ScrollBarsAlways, const TParaList& Text,
                        TViewPosition& Pos) {
    if (!Exists())
        return;
    // A font without a width would divide by zero below.
    CharWidth = static_cast<std::int16_t>(std::clamp(Metrics.AveCharWidth, 1, 32767));
    // The horizontal bar can change the height and the vertical bar the width, so the client size
    // is read again after the first and the pass repeated after the second. A pass that changes
    // neither count ends the loop.
    for (int Pass = 0; Pass < kMaxMeasurePasses; ++Pass) {
        const std::int16_t OldLines = VisibleLines;
        const std::int16_t OldCols = VisibleCols;
        TSize Client = Host().ClientSize();
        const int Cols = (Client.Width - LeftMargin - RightMargin) / CharWidth;
        VisibleCols = static_cast<std::int16_t>(std::clamp(Cols, 1, 32767));
        if (VisibleCols != OldCols && Client.Width > 0) {
            UpdateHorzScrollRange(Text, ScrollBarsAlways);
            UpdateHorzScrollPos(Pos.LeftCol);
            if (HScrollRange == 0)
                Pos.LeftCol = 0;
        }
        LineHeight = static_cast<std::int16_t>(
            std::clamp(Metrics.Height + Metrics.ExternalLeading + 1, 1, 32767));
        Client = Host().ClientSize();
        VisibleLines = static_cast<std::int16_t>(std::clamp(Client.Height / LineHeight, 1, 32767));
        if (VisibleLines != OldLines && Client.Height > 0) {
            UpdateVertScrollRange(Text.LineCount, ScrollBarsAlways);
            UpdateVertScrollPos(Pos.TopLine);
        }
        if (VisibleLines == OldLines && VisibleCols == OldCols)
            break;
    }
    InvalidateAll(true);
}

void TViewport::UpdateHorzScrollRange(const TParaList& Text, bool ScrollBarsAlways) {
    if (!Exists())
        return;
    // The range depends on the wrap column or the paragraph limit, not on the lines present, and
    // is capped at 512 columns.
    std::int32_t Range = Text.WordWrap ? Text.WrapColumn : Text.ParaLengthLimit;
    Range = std::min<std::int32_t>(Range, 512);
    if (Range <= 0 && ScrollBarsAlways)
        Range = 1;
    HScrollRange = static_cast<std::int16_t>(Range);
    if (HasHorzScrollBar && (HScrollRange > VisibleCols || ScrollBarsAlways))
        Host().SetScrollRange(TScrollBarKind::Horizontal, 0, HScrollRange, false);
    else
        Host().SetScrollRange(TScrollBarKind::Horizontal, 0, 0, false);
}

// Without a window the early return leaves the dirty flag set, so the update stays owed.
void TViewport::UpdateHorzScrollPos(std::int16_t LeftCol) {
    if (!Exists())
        return;
    if (HasHorzScrollBar)
        Host().SetScrollPos(TScrollBarKind::Horizontal, LeftCol, true);
    HScrollPosDirty = false;
}

void TViewport::UpdateVertScrollRange(std::int32_t LineCount, bool ScrollBarsAlways) {
    if (!Exists())
        return;
    // The highest top line that still fills the window: 100 lines with 20 visible give 81, showing
    // 81 to 100.
    const std::int32_t Max = std::max<std::int32_t>(LineCount - (VisibleLines - 1), 0);
    // Keeps the bar's maximum within 16 bits: a Max of 100000 gives a scale of 3 * 2 = 6 and a
    // VScrollMax of 16666.
    VScrollScale = Max <= 32767 ? 1 : (Max / 32768) * 2;
    VScrollMax = Max / VScrollScale;
    // A range of 1 to 1 would hide the bar, so one that must stay visible gets at least 2.
    if (VScrollMax <= 1 && ScrollBarsAlways)
        VScrollMax = 2;
    if (HasVertScrollBar) {
        if (VisibleLines < LineCount || ScrollBarsAlways)
            Host().SetScrollRange(TScrollBarKind::Vertical, 1,
                                  static_cast<std::uint16_t>(VScrollMax), false);
        else
            Host().SetScrollRange(TScrollBarKind::Vertical, 1, 1, false);
    } else {
        Host().SetScrollRange(TScrollBarKind::Vertical, 0, 0, false);
    }
    VScrollRangeDirty = false;
}

void TViewport::UpdateVertScrollPos(std::int32_t TopLine) {
    if (!Exists())
        return;
    if (HasVertScrollBar)
        Host().SetScrollPos(TScrollBarKind::Vertical, TopLine / VScrollScale, true);
    VScrollPosDirty = false;
}

void TViewport::MarkScrollBarsDirty() {
    VScrollRangeDirty = true;
    VScrollPosDirty = true;
    HScrollPosDirty = true;
}

void TViewport::PaintFinished(std::int32_t LineCount, bool ScrollBarsAlways,
                              const TViewPosition& Pos) {
    PaintPending = false;
    UpdateDirtyScrollBars(LineCount, ScrollBarsAlways, Pos);
}

void TViewport::UpdateDirtyScrollBars(std::int32_t LineCount, bool ScrollBarsAlways,
                                      const TViewPosition& Pos) {
    // The range goes first because it sets VScrollScale, by which the position is divided.
    if (VScrollRangeDirty)
        UpdateVertScrollRange(LineCount, ScrollBarsAlways);
    if (VScrollPosDirty)
        UpdateVertScrollPos(Pos.TopLine);
    if (HScrollPosDirty)
        UpdateHorzScrollPos(Pos.LeftCol);
}

void TViewport::UpdateNow() {
    if (Exists())
        Host().UpdateNow();
}

void TViewport::RepaintNow() {
    if (!Exists())
        return;
    Host().Invalidate(ClientRect(), false);
    Host().UpdateNow();
}

void TViewport::InvalidateAll(bool Update) {
    // Without a window nothing would ever paint and clear the flag.
    if (!Exists())
        return;
    // While a repaint is pending the window is not invalidated again, but Update still forces the
    // paint.
    if (!PaintPending) {
        PaintPending = true;
        Host().Invalidate(ClientRect(), false);
    }
    if (Update)
        Host().UpdateNow();
}

void TViewport::InvalidateLines(std::int32_t L1, std::int32_t L2, std::int32_t TopLine) {
    if (!Exists() || PaintPending)
        return;
    if (L1 > L2)
        std::swap(L1, L2);
    const std::int64_t Bottom = std::int64_t(TopLine) + VisibleLines - 1;
    if (L1 > Bottom || L2 < TopLine)
        return;
    const std::int64_t First = std::max<std::int64_t>(std::int64_t(L1) - TopLine, 0);
    const std::int64_t Last = std::min<std::int64_t>(std::int64_t(L2) - TopLine, VisibleLines - 1);
    TRect Rect = ClientRect();
    Rect.Top = static_cast<int>(First * LineHeight);
    // When the last whole row is included, Bottom stays at the client edge so that the partial row
    // below is repainted too.
    if (Last + 1 != VisibleLines)
        Rect.Bottom = static_cast<int>((Last + 1) * LineHeight);
    Host().Invalidate(Rect, false);
}

void TViewport::ScrollScreen(std::int16_t OldLeft, std::int32_t OldTop, const TViewPosition& Pos,
                             std::int16_t LeftMargin, bool ScrollMargin) {
    if (!Exists())
        return;
    const int Width = VisibleCols * CharWidth;
    const int Height = VisibleLines * LineHeight;
    // Computes in 64 bits and cuts a long jump to one pixel past the extent, which fits an int and
    // still fails the test for scrolling.
    const auto Pixels = [](std::int64_t Units, int Size, int Extent) {
        const std::int64_t P = Units * Size;
        if (P > Extent)
            return Extent + 1;
        if (P < -Extent)
            return -(Extent + 1);
        return static_cast<int>(P);
    };
    const int Dx = Pixels(std::int64_t(OldLeft) - Pos.LeftCol, CharWidth, Width);
    const int Dy = Pixels(std::int64_t(OldTop) - Pos.TopLine, LineHeight, Height);
    if (PaintPending) {
        UpdateNow();
    } else if (std::abs(Dx) < Width && std::abs(Dy) < Height && !(Dx != 0 && Dy != 0)) {
        Host().ScrollRect(Dx, Dy, TRect{LeftMargin, 0, LeftMargin + Width, Height});
        if (ScrollMargin && Dy != 0)
            Host().ScrollRect(0, Dy, TRect{0, 0, LeftMargin, Height});
        UpdateNow();
    } else {
        InvalidateAll(true);
    }
}

} // namespace vantel
