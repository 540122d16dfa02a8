/*
 * Paints the speed bar's pictures and the window icon with QPainter strokes, so no image files are
 * loaded. SpeedButtonPicture picks a colour scheme by index and hands it to Render, which clears a
 * pixmap and lets Draw choose the shapes. The index ties the button order in the header, the
 * colour table and the cases of Draw together, so a new button has to be entered in all three. The
 * disabled look runs the same drawing twice with other colours. QPixmap needs a QGuiApplication,
 * so one must exist before any of this is called.
 */
#include "shell/speedbar_pictures.h"

#include <QPainter>
#include <QPainterPath>

namespace vantel {

namespace {

// The coordinates below are written for this grid and do not scale with it. Many end in .5 because
// a pen is centred on its path: one pixel wide at 1.5 it covers 1 to 2, a whole pixel, while at 1
// it would smear over two.
constexpr int kSize = 18;

// One colour scheme per picture; a disabled picture draws the same strokes with `Ink` grey.
struct TInk {
    QColor Line;
    QColor Fill;
    QColor Accent;
};

// QRectF::right() is left plus width, without the minus one of QRect. For QRectF(3.5, 1.5, 11, 15)
// the right edge is 14.5, so the cut corner starts at x 10.5 and ends at y 5.5. The rectangle must
// be more than 4 wide and high, or the corner turns inside out.
void Page(QPainter& p, const TInk& ink, QRectF r) {
    QPainterPath path;
    path.moveTo(r.left(), r.top());
    path.lineTo(r.right() - 4, r.top());
    path.lineTo(r.right(), r.top() + 4);
    path.lineTo(r.right(), r.bottom());
    path.lineTo(r.left(), r.bottom());
    path.closeSubpath();
    p.setPen(QPen(ink.Line, 1));
    p.setBrush(ink.Fill);
    p.drawPath(path);
    p.drawLine(QPointF(r.right() - 4, r.top()), QPointF(r.right() - 4, r.top() + 4));
    p.drawLine(QPointF(r.right() - 4, r.top() + 4), QPointF(r.right(), r.top() + 4));
}

void Arrow(QPainter& p, const TInk& ink, bool forward) {
    // A curved arrow over the top half, head at the end it turns to.
    p.setPen(QPen(ink.Accent, 2, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // drawArc counts in sixteenths of a degree from three o'clock, counter-clockwise when the span
    // is positive.
    QRectF arc(3.5, 4.5, 11, 10);
    if (forward) {
        // From nine o'clock clockwise over the top to three o'clock, then 60 degrees further down
        // the right side, where the head sits.
        p.drawArc(arc, 180 * 16, -180 * 16);
        p.drawArc(arc, 0, -60 * 16);
        QPolygonF head({QPointF(15.5, 11), QPointF(11, 11), QPointF(14.5, 15)});
        p.setPen(QPen(ink.Accent, 1));
        p.setBrush(ink.Accent);
        p.drawPolygon(head);
    } else {
        // The mirror image: from three o'clock counter-clockwise over the top, then 60 degrees
        // down the left side.
        p.drawArc(arc, 0, 180 * 16);
        p.drawArc(arc, 180 * 16, 60 * 16);
        QPolygonF head({QPointF(2.5, 11), QPointF(7, 11), QPointF(3.5, 15)});
        p.setPen(QPen(ink.Accent, 1));
        p.setBrush(ink.Accent);
        p.drawPolygon(head);
    }
}

// Paints in list order, so a later window covers the earlier ones where they overlap and the
// frontmost goes last. The accent strip is the title bar; it starts half a pixel in, because the
// outline's pen reaches that far inside the edge.
void Windows(QPainter& p, const TInk& ink, const QList<QRectF>& rects) {
    for (const QRectF& r : rects) {
        p.setPen(QPen(ink.Line, 1));
        p.setBrush(ink.Fill);
        p.drawRect(r);
        p.fillRect(QRectF(r.left() + 0.5, r.top() + 0.5, r.width(), 2.5), ink.Accent);
    }
}

// The handle goes first so that the filled lens, painted over it, hides its round inner end. With
// c at (7, 7) the handle runs from (10.5, 10.5) to (14.5, 14.5).
void Glass(QPainter& p, const TInk& ink, QPointF c) {
    p.setPen(QPen(ink.Line, 2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(c + QPointF(3.5, 3.5), c + QPointF(7.5, 7.5));
    p.setPen(QPen(ink.Line, 1.5));
    p.setBrush(ink.Fill);
    p.drawEllipse(c, 4.5, 4.5);
}

// The helpers leave their pen and brush set in the painter, so a case that goes on drawing after
// one of them sets what it needs again. Overlapping shapes are painted back to front. An index
// without a case leaves the picture empty.
void Draw(QPainter& p, int index, const TInk& ink) {
    switch (index) {
    case 0: { // Exit: an open door with an arrow leaving it
        p.setPen(QPen(ink.Line, 1));
        p.setBrush(ink.Fill);
        p.drawRect(QRectF(7.5, 1.5, 8, 15));
        // darker(130) divides the brightness by 1.3, here from 200 to about 153.
        p.setBrush(ink.Accent.darker(130));
        p.drawPolygon(QPolygonF(
            {QPointF(7.5, 1.5), QPointF(12.5, 3.5), QPointF(12.5, 16.5), QPointF(7.5, 16.5)}));
        p.setPen(QPen(ink.Accent, 2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(1.5, 9), QPointF(6, 9));
        p.drawLine(QPointF(1.5, 9), QPointF(4, 6.5));
        p.drawLine(QPointF(1.5, 9), QPointF(4, 11.5));
        break;
    }
    case 1: // New: a blank page
        Page(p, ink, QRectF(3.5, 1.5, 11, 15));
        break;
    case 2: { // Open: a folder
        p.setPen(QPen(ink.Line, 1));
        p.setBrush(ink.Accent);
        p.drawPolygon(QPolygonF({QPointF(1.5, 4.5), QPointF(6.5, 4.5), QPointF(8, 6),
                                 QPointF(15.5, 6), QPointF(15.5, 15.5), QPointF(1.5, 15.5)}));
        // 230 times 1.3 is more than 255, so lighter() takes the excess off the saturation and the
        // front flap comes out paler.
        p.setBrush(ink.Accent.lighter(130));
        p.drawPolygon(QPolygonF(
            {QPointF(1.5, 15.5), QPointF(4.5, 8.5), QPointF(17, 8.5), QPointF(15.5, 15.5)}));
        break;
    }
    case 3: { // Save: a diskette
        p.setPen(QPen(ink.Line, 1));
        p.setBrush(ink.Accent);
        p.drawRect(QRectF(2.5, 2.5, 13, 13));
        p.setBrush(ink.Fill);
        p.drawRect(QRectF(5.5, 2.5, 7, 5));
        p.drawRect(QRectF(4.5, 10.5, 9, 5));
        break;
    }
    case 4: { // Print: a printer with a sheet
        // The sheet reaches down to 8.5 and the body starts at 7.5, so the body has to be painted
        // after it. The lower sheet then lies over the body and hangs out below it, from 13.5 to
        // 16.5.
        Page(p, ink, QRectF(5.5, 1.5, 7, 7));
        p.setPen(QPen(ink.Line, 1));
        p.setBrush(ink.Accent);
        p.drawRect(QRectF(1.5, 7.5, 15, 6));
        p.setBrush(ink.Fill);
        p.drawRect(QRectF(4.5, 11.5, 9, 5));
        break;
    }
    case 5: // Undo
        Arrow(p, ink, false);
        break;
    case 6: // Redo
        Arrow(p, ink, true);
        break;
    case 7: { // Cut: scissors
        p.setPen(QPen(ink.Line, 1.5));
        p.drawLine(QPointF(5, 1.5), QPointF(11.5, 12));
        p.drawLine(QPointF(13, 1.5), QPointF(6.5, 12));
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(ink.Accent, 1.5));
        p.drawEllipse(QPointF(5, 14), 2.5, 2.5);
        p.drawEllipse(QPointF(13, 14), 2.5, 2.5);
        break;
    }
    case 8: // Copy: two pages
        Page(p, ink, QRectF(1.5, 1.5, 9, 11));
        Page(p, ink, QRectF(7.5, 5.5, 9, 11));
        break;
    case 9: { // Paste: a clipboard with a page
        p.setPen(QPen(ink.Line, 1));
        p.setBrush(ink.Accent);
        p.drawRect(QRectF(1.5, 2.5, 11, 13));
        // darker() keeps the alpha, so the clip stays transparent in the disabled look.
        p.setBrush(ink.Fill.darker(110));
        p.drawRect(QRectF(4.5, 1.5, 5, 3));
        Page(p, ink, QRectF(7.5, 6.5, 9, 10));
        break;
    }
    case 10: // Search: a magnifier
        Glass(p, ink, QPointF(7, 7));
        break;
    case 11: { // Repeat search: magnifier with a small forward arrow
        Glass(p, ink, QPointF(6, 6));
        p.setPen(QPen(ink.Accent, 1.5));
        p.drawLine(QPointF(11, 15), QPointF(16.5, 15));
        p.setBrush(ink.Accent);
        p.drawPolygon(QPolygonF({QPointF(17, 15), QPointF(14, 12.5), QPointF(14, 17.5)}));
        break;
    }
    case 12: // Cascade: overlapping windows
        Windows(p, ink, {QRectF(1.5, 1.5, 10, 8), QRectF(4.5, 4.5, 10, 8), QRectF(7.5, 8.5, 9, 8)});
        break;
    case 13: // Tile: windows side by side, wide rather than tall
        Windows(p, ink, {QRectF(1.5, 2.5, 15, 6), QRectF(1.5, 10.5, 15, 6)});
        break;
    case 14: { // Next window: a window and an arrow to the next one
        Windows(p, ink, {QRectF(1.5, 4.5, 9, 9)});
        p.setPen(QPen(ink.Accent.darker(120), 2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(11, 9), QPointF(16, 9));
        p.drawLine(QPointF(16, 9), QPointF(13.5, 6.5));
        p.drawLine(QPointF(16, 9), QPointF(13.5, 11.5));
        break;
    }
    case 15: { // Split: one window, two panes and the bar between them
        Windows(p, ink, {QRectF(1.5, 1.5, 15, 15)});
        p.fillRect(QRectF(2, 8.5, 14.5, 2), ink.Line);
        break;
    }
    default:
        break;
    }
}

// A new QPixmap has undefined contents, so it must be cleared before anything is drawn on it.
QPixmap Render(int index, const TInk& ink) {
    QPixmap pm(kSize, kSize);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    Draw(p, index, ink);
    return pm;
}

} // namespace

// The colour table is built once, on the first call. A row too many fails to compile, but a
// missing one would silently get invalid colours.
QPixmap SpeedButtonPicture(int index, bool enabled) {
    static const TInk kAccent[SpeedButtonCount] = {
        {Qt::black, QColor(250, 250, 240), QColor(200, 40, 30)},         // Exit
        {Qt::black, Qt::white, Qt::white},                               // New
        {Qt::black, Qt::white, QColor(230, 190, 60)},                    // Open
        {Qt::black, Qt::white, QColor(40, 80, 170)},                     // Save
        {Qt::black, Qt::white, QColor(150, 150, 150)},                   // Print
        {Qt::black, Qt::white, QColor(30, 110, 200)},                    // Undo
        {Qt::black, Qt::white, QColor(30, 110, 200)},                    // Redo
        {QColor(90, 90, 90), Qt::white, QColor(200, 40, 30)},            // Cut
        {Qt::black, Qt::white, Qt::white},                               // Copy
        {Qt::black, Qt::white, QColor(170, 120, 60)},                    // Paste
        {QColor(60, 60, 60), QColor(200, 230, 255), Qt::black},          // Search
        {QColor(60, 60, 60), QColor(200, 230, 255), QColor(0, 140, 60)}, // Repeat search
        {Qt::black, Qt::white, QColor(0, 0, 128)},                       // Cascade
        {Qt::black, Qt::white, QColor(0, 0, 128)},                       // Tile
        {Qt::black, Qt::white, QColor(0, 0, 128)},                       // Next
        {Qt::black, Qt::white, QColor(0, 0, 128)},                       // Split
    };
    // Must come before the table is read; an index of -1 or 16 gives a null pixmap.
    if (index < 0 || index >= SpeedButtonCount)
        return {};
    if (enabled)
        return Render(index, kAccent[index]);
    // Embossed grey: a white copy one pixel down and right under a grey one.
    const TInk white{Qt::white, Qt::transparent, Qt::white};
    // Fill has to be transparent in both schemes: a filled grey copy would hide the white one and
    // leave no relief.
    const TInk grey{QColor(128, 128, 128), Qt::transparent, QColor(160, 160, 160)};
    QPixmap pm(kSize, kSize);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    // White goes first because grey must lie over it. Shifted by one, its last row and column fall
    // outside the pixmap and are clipped.
    p.drawPixmap(1, 1, Render(index, white));
    p.drawPixmap(0, 0, Render(index, grey));
    return pm;
}

// Without the Disabled pixmap, QIcon would derive a greyed picture from the normal one. For an
// index out of range both pixmaps are null, QIcon ignores them, and the icon stays empty.
QIcon SpeedButtonIcon(int index) {
    QIcon icon;
    icon.addPixmap(SpeedButtonPicture(index, true), QIcon::Normal);
    icon.addPixmap(SpeedButtonPicture(index, false), QIcon::Disabled);
    return icon;
}

// Uses a 32 by 32 grid of its own, not kSize, and paints sheet, text and red stroke in that order,
// one over the other.
QIcon VantelIcon() {
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0, 0, 128), 1.5));
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(4.5, 2.5, 23, 27), 2, 2);
    p.setPen(QPen(QColor(0, 0, 128), 2));
    // Gives text lines at y 9, 14, 19 and 24, the last one ending at x 17 instead of 23. The test
    // for 24 depends on the start and step of this loop.
    for (int y = 9; y <= 24; y += 5)
        p.drawLine(QPointF(9, y), QPointF(y == 24 ? 17 : 23, y));
    p.setPen(QPen(QColor(200, 40, 30), 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(20, 27), QPointF(28, 15));
    return QIcon(pm);
}

} // namespace vantel
