/*
 * Draws editor text on a fixed grid of cells through a QPainter. The font object looks up its
 * glyphs once and keeps pictures of cells, painted on first use for each colour pair, cell width
 * and pixel ratio. The canvas fills the background and then copies those pictures straight into
 * the pixels when the painter stands on a suitable RGB32 image; otherwise it draws glyphs or text
 * with the painter. The caches change inside const methods without a lock, so one font must not be
 * used from two threads at once.
 */
#include "platform/qt_canvas.h"

#include "editor/charset.h"
#include "platform/resources.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QPainter>

#include <algorithm>
#include <cstring>
#include <vector>

namespace vantel {

void BuildFixedFontList() {
    static bool built = false;
    if (built)
        return;
    // Set before the search, so a system without any fixed-pitch family is not searched again on
    // later calls.
    built = true;
    auto& list = FixedFontList();
    for (const QString& family : QFontDatabase::families())
        if (QFontDatabase::isFixedPitch(family))
            list.push_back(family.toStdString());
}

QFont ToQFont(const TFont& Font) {
    // No face (no fixed-pitch family was found): the system's fixed font.
    QFont f = Font.Name.empty() ? QFontDatabase::systemFont(QFontDatabase::FixedFont)
                                : QFont(QString::fromStdString(Font.Name));
    // The hint and the fixed-pitch request steer Qt to a similar face when the named family is not
    // installed.
    f.setStyleHint(QFont::TypeWriter);
    f.setFixedPitch(true);
    // Each character is placed on its own cell, so pair-wise kerning must not shift glyphs inside
    // a text.
    f.setKerning(false);
    // A size of zero or less leaves the font at the point size it already has, as setPointSize
    // takes only positive values.
    if (Font.Size > 0)
        f.setPointSize(Font.Size);
    f.setBold(Font.Style & fsBold);
    f.setItalic(Font.Style & fsItalic);
    f.setUnderline(Font.Style & fsUnderline);
    f.setStrikeOut(Font.Style & fsStrikeOut);
    return f;
}

// FRaw is made from FFont, so FFont has to stay declared before FRaw in the class. If the raw font
// is not valid, all glyph numbers stay 0 and every byte is drawn as text through the ordinary
// font.
TQtGridFont::TQtGridFont(const TFont& Font)
    : FDescription(Font), FFont(ToQFont(Font)), FRaw(QRawFont::fromFont(FFont)) {
    const QFontMetrics fm(FFont);
    FMetrics.AveCharWidth = fm.averageCharWidth();
    // Some faces report no average width; the width of the digit 0 then stands in for it.
    if (FMetrics.AveCharWidth <= 0)
        FMetrics.AveCharWidth = fm.horizontalAdvance(QLatin1Char('0'));
    FMetrics.Height = fm.height();
    FMetrics.ExternalLeading = fm.leading() > 0 ? fm.leading() : 0;
    FAscent = fm.ascent();
    if (!FRaw.isValid())
        return;
    for (int b = 0; b < 256; ++b) {
        const char32_t cp = ByteToUnicode(static_cast<std::uint8_t>(b));
        if (cp == U' ')
            continue; // a blank needs no glyph: the background is already there
        // The glyph number stays 0 for these bytes too, so a caller that finds 0 and turns to
        // DrawGlyph gets the boxed letter.
        if ((b < 32 || b == 127) && !FRaw.supportsCharacter(cp)) {
            FOwnPicture[b] = true;
            continue;
        }
        const QString s = QString::fromUcs4(&cp, 1);
        const QList<quint32> idx = FRaw.glyphIndexesForString(s);
        // Only a character that maps to exactly one glyph can be drawn by number; anything else is
        // stored as 0 and left to text drawing.
        FGlyphs[b] = idx.size() == 1 ? idx.front() : 0;
    }
}

// Tries three ways in turn: the boxed letter for control bytes, the glyph number in the raw font,
// and text drawing with font fallback. It does not paint the cell's background; Back serves only
// for the letter inside the box.
void TQtGridFont::DrawGlyph(QPainter& Painter, std::uint8_t Byte, qreal X, qreal Baseline,
                            QColor Fore, QColor Back, int CharWidth) const {
    Painter.setPen(Fore);
    if (FOwnPicture[Byte]) {
        // A control character: its caret letter (^A is A), light on a dark box, so that each
        // one is seen and told apart.
        const qreal top = Baseline - FAscent * 0.8;
        const QRectF box(X + 0.5, top, std::max(CharWidth - 1, 1), Baseline + 1 - top);
        Painter.fillRect(box, Fore);
        QFont small = FFont;
        small.setPixelSize(std::max(int(box.height() * 0.8), 4));
        small.setBold(true);
        Painter.setFont(small);
        Painter.setPen(Back);
        // Adding the byte to '@' gives the caret letter: 1 becomes A and 27 becomes [. Byte 127
        // lies outside that range and is shown as ?.
        const QChar letter = Byte == 127 ? QLatin1Char('?') : QChar(char16_t('@' + Byte));
        Painter.drawText(box, Qt::AlignCenter, QString(letter));
        Painter.setPen(Fore);
        return;
    }
    const std::uint32_t g = FGlyphs[Byte];
    if (g != 0) {
        QGlyphRun run;
        run.setRawFont(FRaw);
        run.setGlyphIndexes({g});
        run.setPositions({QPointF(0, 0)});
        // A raw font carries no underline or strike-out, so the run has to be told about them.
        run.setUnderline(FFont.underline());
        run.setStrikeOut(FFont.strikeOut());
        Painter.drawGlyphRun(QPointF(X, Baseline), run);
    } else {
        // The face has no glyph: the font fallback draws it, in the same cell.
        const char32_t cp = ByteToUnicode(Byte);
        Painter.setFont(FFont);
        Painter.drawText(QPointF(X, Baseline), QString::fromUcs4(&cp, 1));
    }
}

// The reference stays good until a later call clears the map, so finish with one strip before
// asking for another. Width and pixel ratio belong to the key because they fix the size of the
// image. The image is null if it could not be allocated, and callers must check for that.
TQtGridFont::TStrip& TQtGridFont::CellStrip(QRgb Fore, QRgb Back, int CharWidth, int Dpr) const {
    // A handful of colour pairs is all a view uses (normal, block, grey); start afresh past it.
    if (FStrips.size() > 16)
        FStrips.clear();
    TStrip& strip = FStrips[{Fore, Back, CharWidth, Dpr}];
    if (strip.Image.isNull()) {
        // At width 8 and ratio 2 the strip is 256 * 8 * 2 = 4096 pixels wide. Its pixels are
        // undefined until MakeCell paints them, which is why Ready is kept for each byte.
        strip.Image =
            QImage(256 * CharWidth * Dpr, std::max(FMetrics.Height, 1) * Dpr, QImage::Format_RGB32);
        strip.Image.setDevicePixelRatio(Dpr);
        strip.CharWidth = CharWidth;
        strip.Fore = Fore;
        strip.Back = Back;
    }
    return strip;
}

void TQtGridFont::MakeCell(TStrip& Strip, std::uint8_t Byte) const {
    Strip.Ready[Byte] = true;
    if (Strip.Image.isNull())
        return;
    QPainter p(&Strip.Image);
    // The image has its device pixel ratio set, so the cell is given in logical units and the
    // painter scales it.
    const QRect cell(Byte * Strip.CharWidth, 0, Strip.CharWidth, std::max(FMetrics.Height, 1));
    p.fillRect(cell, QColor::fromRgb(Strip.Back));
    // Without the clip a glyph wider than its cell would spill into the neighbouring bytes'
    // pictures, which may be finished already.
    p.setClipRect(cell);
    // A blank is drawn only for the line under or through it; it has glyph number 0, so it goes
    // through drawText, which draws that line.
    if (Byte != ' ' || FFont.underline() || FFont.strikeOut())
        DrawGlyph(p, Byte, cell.x(), FAscent, QColor::fromRgb(Strip.Fore),
                  QColor::fromRgb(Strip.Back), Strip.CharWidth);
}

// Paints only the foreground, so the caller must have filled the cells first. The save and restore
// pair keeps the clip, font and scaling from reaching later drawing.
void TQtGridFont::DrawCluster(QPainter& Painter, std::string_view Bytes, bool Invalid, int Cells,
                              qreal X, qreal Top, QColor Fore, int CharWidth) const {
    const qreal w = Cells * CharWidth;
    const qreal h = std::max(FMetrics.Height, 1);
    Painter.save();
    Painter.setClipRect(QRectF(X, Top, w, h), Qt::IntersectClip);
    Painter.setPen(Fore);
    if (Invalid) {
        // A byte that is not UTF-8: its value in hex, small, in a frame, so that it is seen and
        // cannot be taken for a character.
        const QRectF box(X + 0.5, Top + 1.5, w - 1.0, h - 3.0);
        Painter.setBrush(Qt::NoBrush);
        Painter.drawRect(box);
        QFont small = FFont;
        small.setPixelSize(std::max(int(h * 0.42), 4));
        small.setUnderline(false);
        small.setStrikeOut(false);
        small.setItalic(false);
        Painter.setFont(small);
        // Only the first byte is shown, as two digits: 0xE9 gives E9 and 0x0A gives 0A.
        const auto b = static_cast<unsigned char>(Bytes.empty() ? 0 : Bytes[0]);
        Painter.drawText(box, Qt::AlignCenter,
                         QString::number(b, 16).toUpper().rightJustified(2, QLatin1Char('0')));
    } else {
        // Any script through the font fallback; marks are shaped onto their base. A glyph
        // narrower than its cells stands in their middle; one wider (an emoji, a sign from a
        // wider fallback font) is narrowed to them rather than cut off.
        const QString text = QString::fromUtf8(Bytes.data(), static_cast<qsizetype>(Bytes.size()));
        Painter.setFont(FFont);
        const qreal advance = QFontMetricsF(FFont).horizontalAdvance(text);
        if (advance > w) {
            // Moving the origin to X first keeps the left edge in place while only the width
            // shrinks: an advance of 20 in 16 pixels is scaled by 0.8.
            Painter.translate(X, 0);
            Painter.scale(w / advance, 1);
            Painter.drawText(QPointF(0, Top + FAscent), text);
        } else {
            // With 16 pixels of cells and an advance of 12, the text starts 2 pixels in. Text
            // without an advance of its own starts at X.
            const qreal x = advance > 0 ? X + (w - advance) / 2 : X;
            Painter.drawText(QPointF(x, Top + FAscent), text);
        }
    }
    Painter.restore();
}

// The returned reference is good until a later call clears the cache. A null image is also a
// possible result, for instance when Cells is 0, and the caller has to handle it.
const QImage& TQtGridFont::ClusterImage(std::string_view Bytes, bool Invalid, int Cells, QRgb Fore,
                                        QRgb Back, int CharWidth, int Dpr) const {
    std::string key(Bytes);
    // The key is the bytes followed by a tail of fixed size, so texts of different lengths cannot
    // be confused. The last number packs three values: ratio 2, two cells and a valid character
    // give 16 + 4 + 0 = 20. The parts stay distinct as long as Cells is at most 3.
    const std::uint32_t tail[] = {Fore, Back, static_cast<std::uint32_t>(CharWidth),
                                  static_cast<std::uint32_t>(Dpr * 8 + Cells * 2 + Invalid)};
    key.append(reinterpret_cast<const char*>(tail), sizeof tail);
    // A long session in many scripts: start afresh rather than grow without end.
    if (FClusters.size() > 8192)
        FClusters.clear();
    QImage& image = FClusters[key];
    if (image.isNull()) {
        const int h = std::max(FMetrics.Height, 1);
        image = QImage(Cells * CharWidth * Dpr, h * Dpr, QImage::Format_RGB32);
        if (image.isNull())
            return image; // no memory for it: the caller draws the cluster itself
        image.setDevicePixelRatio(Dpr);
        image.fill(QColor::fromRgb(Back));
        QPainter p(&image);
        DrawCluster(p, Bytes, Invalid, Cells, 0, 0, QColor::fromRgb(Fore), CharWidth);
    }
    return image;
}

// The colour group is named outright, so the colours do not change when the window loses the
// focus. Other values are read as 0xRRGGBB and come out opaque.
QColor ResolveColor(TColor Color, const QPalette& Palette) {
    switch (Color) {
    case clWindow:
        return Palette.color(QPalette::Active, QPalette::Base);
    case clWindowText:
        return Palette.color(QPalette::Active, QPalette::Text);
    case clHighlight:
        return Palette.color(QPalette::Active, QPalette::Highlight);
    case clHighlightText:
        return Palette.color(QPalette::Active, QPalette::HighlightedText);
    case clGrayText:
        return Palette.color(QPalette::Disabled, QPalette::Text);
    default:
        return QColor::fromRgb(Color & 0xFFFFFF);
    }
}

// The painter, font and palette are held by reference and must outlive the canvas. The width is at
// least 1 because TextOut divides by it.
TQtCanvas::TQtCanvas(QPainter& Painter, const TQtGridFont& Font, int CharWidth,
                     const QPalette& Palette, const TRect& Clip)
    : FPainter(Painter), FFont(Font), FCharWidth(std::max(CharWidth, 1)), FPalette(Palette),
      FClip(Clip) {}

// Right and Bottom lie just outside the rectangle, so their differences are the width and height
// without adding one.
static QRect ToQRect(const TRect& r) {
    return QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
}

void TQtCanvas::FillRect(const TRect& Rect, TColor Color) {
    if (Rect.Right <= Rect.Left || Rect.Bottom <= Rect.Top)
        return;
    FPainter.fillRect(ToQRect(Rect), ResolveColor(Color, FPalette));
}

// X and Y place the first character and may lie outside Rect, which sets the area to fill and the
// limit for the text. The whole of Rect gets the background, even when Count is zero or no
// character reaches it.
void TQtCanvas::TextOut(const TRect& Rect, int X, int Y, const char* Text, int Count, TColor Fore,
                        TColor Back) {
    const QRect r = ToQRect(Rect);
    if (r.isEmpty())
        return;
    FPainter.fillRect(r, ResolveColor(Back, FPalette));
    if (Count <= 0)
        return;
    // Only the characters that can reach the rectangle.
    const int first = std::max(0, (Rect.Left - X) / FCharWidth);
    // Rounded up, so that a character cut by the right edge is included. With X 10, width 8 and a
    // rectangle from 30 to 50, first is 20 / 8 = 2 and last is 47 / 8 = 5: characters 2 to 4,
    // covering 26 to 50.
    const int last = std::min(Count, (Rect.Right - X + FCharWidth - 1) / FCharWidth);
    if (first >= last)
        return;

    const QColor fore = ResolveColor(Fore, FPalette);

    // The usual case, a painter straight on an image: the text is a copy of ready-made cells.
    // Without the memory for the cells (a huge font) the glyphs are drawn one by one instead.
    int dpr = 1;
    QImage* img = DirectImage(dpr);
    TQtGridFont::TStrip* ready =
        img ? &FFont.CellStrip(fore.rgb(), ResolveColor(Back, FPalette).rgb(), FCharWidth, dpr)
            : nullptr;
    if (img && !ready->Image.isNull()) {
        // Copying pixels bypasses the painter and its clipping, so the rectangle, the clip box and
        // the image bounds are applied by hand. Without the last one the loop could write outside
        // the image.
        const QRect area =
            r & QRect(FClip.Left, FClip.Top, FClip.Right - FClip.Left, FClip.Bottom - FClip.Top);
        const int h = std::max(FFont.Metrics().Height, 1);
        const QRect pixels = QRect(area.topLeft() * dpr, area.size() * dpr) & img->rect();
        uchar* const bits = img->bits();
        const qsizetype bpl = img->bytesPerLine();
        TQtGridFont::TStrip& cells = *ready;
        const QImage& strip = cells.Image;
        const bool lined = FFont.Font().underline() || FFont.Font().strikeOut();
        for (int i = first; i < last; ++i) {
            const auto b = static_cast<std::uint8_t>(Text[i]);
            // The fill above has already painted a plain blank; only an underlined or struck-out
            // one has something to copy.
            if (b == ' ' && !lined)
                continue;
            if (!cells.Ready[b])
                FFont.MakeCell(cells, b);
            // The cell on the device, cut to the rectangle and the clip box.
            const QRect cell =
                QRect(QPoint(X + i * FCharWidth, Y) * dpr, QSize(FCharWidth, h) * dpr) & pixels;
            if (cell.isEmpty())
                continue;
            // The byte picks the cell in the strip, and the part cut off at the left is added:
            // byte 65 at width 8 and ratio 1, with 3 pixels cut, starts at 520 + 3 = 523.
            const int sx = b * FCharWidth * dpr + (cell.x() - (X + i * FCharWidth) * dpr);
            const int sy = cell.y() - Y * dpr;
            // Cells are a few pixels wide: a plain pixel loop beats a library call per row.
            const int w = cell.width();
            const qsizetype sbpl = strip.bytesPerLine();
            // Both images are RGB32, four bytes to a pixel, so pixels can be copied without
            // conversion.
            const uchar* from = strip.constBits() + sy * sbpl + std::size_t(sx) * 4;
            uchar* to = bits + cell.y() * bpl + std::size_t(cell.x()) * 4;
            for (int y = 0; y < cell.height(); ++y, from += sbpl, to += bpl) {
                const auto* src = reinterpret_cast<const quint32*>(from);
                auto* dst = reinterpret_cast<quint32*>(to);
                for (int x = 0; x < w; ++x)
                    dst[x] = src[x];
            }
        }
        return;
    }

    FPainter.setPen(fore);
    // Clipping is set up only when a glyph can cross the edge: a first or last character cut by
    // the rectangle, or a slanted face that leans out of its cell.
    const bool clip = X + last * FCharWidth > Rect.Right || X + first * FCharWidth < Rect.Left ||
                      FFont.Font().italic();
    if (clip) {
        FPainter.save();
        FPainter.setClipRect(r, Qt::IntersectClip);
    }
    const int baseline = Y + FFont.Ascent();
    std::vector<quint32> glyphs;
    std::vector<QPointF> positions;
    glyphs.reserve(last - first);
    positions.reserve(last - first);
    // Glyphs with a number are gathered and drawn in one run, which saves a painter call for each
    // character. The others are drawn at once, one by one.
    for (int i = first; i < last; ++i) {
        const auto b = static_cast<std::uint8_t>(Text[i]);
        if (b == ' ')
            continue;
        const std::uint32_t g = FFont.Glyph(b);
        const qreal x = X + i * FCharWidth;
        if (g != 0) {
            glyphs.push_back(g);
            positions.push_back(QPointF(x, 0));
        } else {
            FFont.DrawGlyph(FPainter, b, x, baseline, fore, ResolveColor(Back, FPalette),
                            FCharWidth);
        }
    }
    if (!glyphs.empty()) {
        QGlyphRun run;
        run.setRawFont(FFont.RawFont());
        run.setGlyphIndexes(QList<quint32>(glyphs.begin(), glyphs.end()));
        run.setPositions(QList<QPointF>(positions.begin(), positions.end()));
        run.setUnderline(FFont.Font().underline());
        run.setStrikeOut(FFont.Font().strikeOut());
        FPainter.drawGlyphRun(QPointF(0, baseline), run);
    }
    if (clip)
        FPainter.restore();
}

// Null sends the caller to painter drawing. A ratio of 1.5 is refused because it rounds to 2 and
// cells would not fall on whole pixels. A scaled or moved painter is refused because the copy
// ignores transforms, and an italic font because its glyphs lean across cell borders.
QImage* TQtCanvas::DirectImage(int& Dpr) const {
    QPaintDevice* dev = FPainter.device();
    const qreal dprF = dev ? dev->devicePixelRatioF() : 1.0;
    Dpr = qRound(dprF);
    QImage* img = dev && dev->devType() == QInternal::Image ? static_cast<QImage*>(dev) : nullptr;
    if (img && img->format() == QImage::Format_RGB32 && dprF == Dpr &&
        FPainter.worldTransform().isIdentity() && !FFont.Font().italic())
        return img;
    return nullptr;
}

// Walks the characters from left to right with x as the current cell edge, and stops at the right
// edge of Rect. A character left of Rect is not drawn but still moves x on, so the grid stays
// aligned.
void TQtCanvas::CharsOut(const TRect& Rect, int X, int Y, const char* Text, const TGridChar* Chars,
                         int Count, TColor Fore, TColor Back) {
    const QRect r = ToQRect(Rect);
    if (r.isEmpty())
        return;
    const QColor fore = ResolveColor(Fore, FPalette);
    const QColor back = ResolveColor(Back, FPalette);
    FPainter.fillRect(r, back);
    int dpr = 1;
    QImage* img = DirectImage(dpr);
    const QRect pixels =
        img ? QRect(QRect(r & ToQRect(FClip)).topLeft() * dpr, (r & ToQRect(FClip)).size() * dpr) &
                  img->rect()
            : QRect();
    int x = X;
    for (int i = 0; i < Count && x < Rect.Right;) {
        const TGridChar& c = Chars[i];
        if (c.Length == 1 && !c.Invalid) {
            // A run of ASCII goes the way of 8-bit text, through the cells made for bytes.
            int j = i + 1;
            while (j < Count && Chars[j].Length == 1 && !Chars[j].Invalid)
                ++j;
            // The run is handed over as one pointer and a count, so its characters must follow one
            // another in Text, each one cell wide.
            const int n = j - i;
            const TRect sub{std::max(x, Rect.Left), Rect.Top,
                            std::min(x + n * FCharWidth, Rect.Right), Rect.Bottom};
            // The text origin x is passed uncut while sub holds the visible part, so TextOut can
            // work out which characters to skip.
            if (sub.Right > sub.Left)
                TextOut(sub, x, Y, Text + c.Offset, n, Fore, Back);
            x += n * FCharWidth;
            i = j;
            continue;
        }
        const int w = c.Cells * FCharWidth;
        if (c.Length > 0 && x + w > Rect.Left) {
            const std::string_view bytes(Text + c.Offset, c.Length);
            const QImage* cell = img ? &FFont.ClusterImage(bytes, c.Invalid, c.Cells, fore.rgb(),
                                                           back.rgb(), FCharWidth, dpr)
                                     : nullptr;
            if (cell && !cell->isNull()) {
                // Image sizes are in device pixels already, so only the position is multiplied. If
                // nothing is visible, the result is a null rectangle whose bottom lies above its
                // top, and the loop does not run.
                const QRect to = QRect(QPoint(x, Y) * dpr, cell->size()) & pixels;
                for (int y = to.top(); y <= to.bottom(); ++y)
                    std::memcpy(img->scanLine(y) + std::size_t(to.left()) * 4,
                                cell->constScanLine(y - Y * dpr) +
                                    std::size_t(to.left() - x * dpr) * 4,
                                std::size_t(to.width()) * 4);
            } else {
                FPainter.save();
                FPainter.setClipRect(r, Qt::IntersectClip);
                FFont.DrawCluster(FPainter, bytes, c.Invalid, c.Cells, x, Y, fore, FCharWidth);
                FPainter.restore();
            }
        }
        x += w;
        ++i;
    }
}

void TQtCanvas::CopyBitmap(const TVanBitmap& Source, const TRect& Src, const TRect& Dst) {
    if (Source.IsEmpty())
        return;
    // Where Src and Dst differ in size, the painter scales the picture to fit Dst.
    FPainter.drawImage(ToQRect(Dst), ToQImage(Source), ToQRect(Src));
}

} // namespace vantel
