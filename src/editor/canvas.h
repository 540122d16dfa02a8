#pragma once

// What the editor draws with: colours, a plain in-memory bitmap, and the canvas of one paint.
// Rectangles are client pixels, left/top inclusive, right/bottom exclusive.
// Kept as small as the display needs; the platform implements it on its own painter.

#include "editor/window_host.h"

#include <cstdint>
#include <vector>

namespace vantel {

// A colour: 0x00RRGGBB, or one of the system colours below (high bit set), which the canvas
// resolves from the window's palette at the moment it draws.
using TColor = std::uint32_t;

inline constexpr TColor clSystemColor = 0x80000000u;
// clang-format off
inline constexpr TColor clWindow        = clSystemColor | 1; // background of text windows
inline constexpr TColor clWindowText    = clSystemColor | 2; // text in text windows
inline constexpr TColor clHighlight     = clSystemColor | 3; // background of selected text
inline constexpr TColor clHighlightText = clSystemColor | 4; // selected text
inline constexpr TColor clGrayText      = clSystemColor | 5; // text of a disabled control
inline constexpr TColor clBlack         = 0x000000;
inline constexpr TColor clWhite         = 0xFFFFFF;
// clang-format on

constexpr bool IsSystemColor(TColor c) {
    return (c & clSystemColor) != 0;
}
constexpr TColor RGBColor(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return (TColor(r) << 16) | (TColor(g) << 8) | b;
}

// A picture held by the editor layer itself (bookmark glyphs, bitmap carets): rows of
// 0xAARRGGBB pixels, top row first. Empty is 0 × 0.
struct TVanBitmap {
    int Width = 0;
    int Height = 0;
    std::vector<std::uint32_t> Pixels;

    bool IsEmpty() const { return Width <= 0 || Height <= 0; }
    std::uint32_t Pixel(int x, int y) const { return Pixels[std::size_t(y) * Width + x]; }
};

// A character of a UTF-8 line on the cell grid: the grapheme cluster of Length bytes at Offset
// of the line's text, Cells (1 or 2) wide. Length 0 stands for Cells blank cells (a tab's). An
// Invalid byte (one that is not UTF-8) is drawn as a glyph of its own, so that it is seen.
struct TGridChar {
    std::uint16_t Offset = 0;
    std::uint16_t Length = 0;
    std::uint16_t Cells = 1;
    bool Invalid = false;
};

// The canvas of one paint. Text is bytes of the 8-bit character set, drawn on the cell grid of
// the font the canvas was given.
class TVanCanvas {
public:
    virtual ~TVanCanvas() = default;

    // The part of the window this paint must cover.
    virtual TRect ClipBox() const = 0;
    virtual void FillRect(const TRect& Rect, TColor Color) = 0;
    // Fills Rect with Back and draws Count bytes of Text in Fore, the first cell's top-left at
    // (X, Y), clipped to Rect.
    virtual void TextOut(const TRect& Rect, int X, int Y, const char* Text, int Count, TColor Fore,
                         TColor Back) = 0;
    // The same for a line of a UTF-8 document: Count characters of Text, each placed after the
    // cells of the one before, the first one's first cell at (X, Y).
    virtual void CharsOut(const TRect& Rect, int X, int Y, const char* Text, const TGridChar* Chars,
                          int Count, TColor Fore, TColor Back) = 0;
    // Copies Source's rectangle Src onto the canvas at Dst (same size).
    virtual void CopyBitmap(const TVanBitmap& Source, const TRect& Src, const TRect& Dst) = 0;
};

} // namespace vantel
