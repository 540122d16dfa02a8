#include "platform/qt_canvas.h"

#include "editor/charset.h"
#include "platform/resources.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QPainter>

#include <algorithm>
#include <vector>

namespace vantel {

void BuildFixedFontList() {
    static bool built = false;
    if (built)
        return;
    built = true;
    auto& list = FixedFontList();
    for (const QString& family : QFontDatabase::families())
        if (QFontDatabase::isFixedPitch(family))
            list.push_back(family.toStdString());
}

QFont ToQFont(const TFont& Font) {
    QFont f(QString::fromStdString(Font.Name));
    f.setStyleHint(QFont::TypeWriter);
    f.setFixedPitch(true);
    f.setKerning(false);
    if (Font.Size > 0)
        f.setPointSize(Font.Size);
    f.setBold(Font.Style & fsBold);
    f.setItalic(Font.Style & fsItalic);
    f.setUnderline(Font.Style & fsUnderline);
    f.setStrikeOut(Font.Style & fsStrikeOut);
    return f;
}

TQtGridFont::TQtGridFont(const TFont& Font)
    : FDescription(Font), FFont(ToQFont(Font)), FRaw(QRawFont::fromFont(FFont)) {
    const QFontMetrics fm(FFont);
    FMetrics.AveCharWidth = fm.averageCharWidth();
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
        const QString s = QString::fromUcs4(&cp, 1);
        const QList<quint32> idx = FRaw.glyphIndexesForString(s);
        FGlyphs[b] = idx.size() == 1 ? idx.front() : 0;
    }
}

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

TQtCanvas::TQtCanvas(QPainter& Painter, const TQtGridFont& Font, int CharWidth,
                     const QPalette& Palette, const TRect& Clip)
    : FPainter(Painter), FFont(Font), FCharWidth(std::max(CharWidth, 1)), FPalette(Palette),
      FClip(Clip) {}

static QRect ToQRect(const TRect& r) {
    return QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
}

void TQtCanvas::FillRect(const TRect& Rect, TColor Color) {
    if (Rect.Right <= Rect.Left || Rect.Bottom <= Rect.Top)
        return;
    FPainter.fillRect(ToQRect(Rect), ResolveColor(Color, FPalette));
}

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
    const int last = std::min(Count, (Rect.Right - X + FCharWidth - 1) / FCharWidth);
    if (first >= last)
        return;

    const QColor fore = ResolveColor(Fore, FPalette);
    FPainter.setPen(fore);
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
            // The face has no glyph: the font fallback draws it, in the same cell.
            const char32_t cp = ByteToUnicode(b);
            FPainter.setFont(FFont.Font());
            FPainter.drawText(QPointF(x, baseline), QString::fromUcs4(&cp, 1));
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

void TQtCanvas::CopyBitmap(const TVanBitmap& Source, const TRect& Src, const TRect& Dst) {
    if (Source.IsEmpty())
        return;
    FPainter.drawImage(ToQRect(Dst), ToQImage(Source), ToQRect(Src));
}

} // namespace vantel
