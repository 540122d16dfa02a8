#pragma once

// The editor's canvas on a QPainter, and the Qt form of the editor's font: the face and its
// glyphs for the 256 bytes of the 8-bit character set, laid out on the cell grid.

#include "editor/canvas.h"
#include "editor/fixed_font.h"
#include "editor/font_metrics.h"

#include <QFont>
#include <QPalette>
#include <QRawFont>

#include <QImage>

#include <array>
#include <bitset>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>

class QPainter;
class QImage;

namespace vantel {

// Fills FixedFontList from the system's font families (fixed pitch only, in the order the font
// database gives them), once; later calls do nothing.
void BuildFixedFontList();

// The platform font of an editor font description.
QFont ToQFont(const TFont& Font);

// A font prepared for drawing bytes on the grid: every byte's glyph looked up once.
class TQtGridFont {
public:
    explicit TQtGridFont(const TFont& Font);

    const TFont& Description() const { return FDescription; }
    const QFont& Font() const { return FFont; }
    const QRawFont& RawFont() const { return FRaw; }
    TTextMetrics Metrics() const { return FMetrics; }
    int Ascent() const { return FAscent; }
    // The glyph of the byte in the raw font; 0 when the face has none (then the byte is drawn
    // as text, through the font fallback).
    std::uint32_t Glyph(std::uint8_t Byte) const { return FGlyphs[Byte]; }

    // The picture of one byte in a cell CharWidth wide and Metrics().Height high, in the given
    // colours at the device pixel ratio Dpr, as it goes on the screen: drawing text is then a
    // copy of cells. Made on first use and kept for a few colour pairs.
    struct TStrip {
        QImage Image; // 256 cells side by side
        std::bitset<256> Ready;
        int CharWidth = 1;
        QRgb Fore = 0, Back = 0;
    };
    TStrip& CellStrip(QRgb Fore, QRgb Back, int CharWidth, int Dpr) const;
    void MakeCell(TStrip& Strip, std::uint8_t Byte) const;

    // The picture of a UTF-8 character (a grapheme cluster, or an invalid byte) over its cells,
    // made on first use and kept: a page of any script is then copies of cells, like bytes.
    const QImage& ClusterImage(std::string_view Bytes, bool Invalid, int Cells, QRgb Fore,
                               QRgb Back, int CharWidth, int Dpr) const;
    // Draws it straight with the painter (printing, scaled or italic painting).
    void DrawCluster(QPainter& Painter, std::string_view Bytes, bool Invalid, int Cells, qreal X,
                     qreal Top, QColor Fore, int CharWidth) const;

private:
    void DrawGlyph(QPainter& Painter, std::uint8_t Byte, qreal X, qreal Baseline, QColor Fore,
                   QColor Back, int CharWidth) const;
    friend class TQtCanvas;

    TFont FDescription;
    QFont FFont;
    QRawFont FRaw;
    TTextMetrics FMetrics;
    int FAscent = 0;
    std::array<std::uint32_t, 256> FGlyphs{};
    // Control bytes the face has no picture for: drawn as their caret letter in a box.
    std::bitset<256> FOwnPicture;
    mutable std::map<std::tuple<QRgb, QRgb, int, int>, TStrip> FStrips;
    mutable std::unordered_map<std::string, QImage> FClusters;
};

// The system colours from a palette; other colours as they are.
QColor ResolveColor(TColor Color, const QPalette& Palette);

class TQtCanvas : public TVanCanvas {
public:
    // CharWidth: the cell width every character is placed on.
    TQtCanvas(QPainter& Painter, const TQtGridFont& Font, int CharWidth, const QPalette& Palette,
              const TRect& Clip);

    TRect ClipBox() const override { return FClip; }
    void FillRect(const TRect& Rect, TColor Color) override;
    void TextOut(const TRect& Rect, int X, int Y, const char* Text, int Count, TColor Fore,
                 TColor Back) override;
    void CharsOut(const TRect& Rect, int X, int Y, const char* Text, const TGridChar* Chars,
                  int Count, TColor Fore, TColor Back) override;
    void CopyBitmap(const TVanBitmap& Source, const TRect& Src, const TRect& Dst) override;

private:
    // The painter draws straight onto an RGB32 image at a whole device pixel ratio, unscaled:
    // cells can be copied in. The image and its ratio, or null.
    QImage* DirectImage(int& Dpr) const;

    QPainter& FPainter;
    const TQtGridFont& FFont;
    int FCharWidth;
    const QPalette& FPalette;
    TRect FClip;
};

} // namespace vantel
