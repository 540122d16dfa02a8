/*
 * Works out window rectangles by arithmetic alone; the caller supplies the screens' available
 * areas.
 */
#include "shell/window_bounds.h"

#include <algorithm>

namespace vantel {

QRect FirstStartBounds(const QRect& available) {
    const QSize size(available.width() * 3 / 4, available.height() * 3 / 4);
    QRect r(QPoint(0, 0), size);
    r.moveCenter(available.center());
    return r;
}

QRect FitToScreens(const QRect& bounds, const QList<QRect>& available) {
    if (available.isEmpty())
        return bounds;
    QRect screen = available.front();
    // Starting below zero lets the first screen win even without overlap; on a tie the earlier one
    // stays.
    qint64 best = -1;
    for (const QRect& a : available) {
        const QRect common = a.intersected(bounds);
        const qint64 area = common.isEmpty() ? 0 : qint64(common.width()) * common.height();
        if (area > best) {
            best = area;
            screen = a;
        }
    }
    QRect r(bounds.topLeft(), bounds.size().boundedTo(screen.size()));
    // QRect::right() is left + width - 1, hence the + 1: on a screen from 0 to 1919 a window 800
    // wide gets a left of at most 1120. Limiting the size first keeps clamp's bounds in order.
    r.moveLeft(std::clamp(r.left(), screen.left(), screen.right() + 1 - r.width()));
    r.moveTop(std::clamp(r.top(), screen.top(), screen.bottom() + 1 - r.height()));
    return r;
}

} // namespace vantel
