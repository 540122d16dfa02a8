#pragma once

#include <QList>
#include <QRect>

namespace vantel {

// Where the main window opens when no record says: three quarters of the screen's available
// area in each direction, centred on it.
QRect FirstStartBounds(const QRect& available);

// Bounds from the record, limited to what the screens show: on the screen they overlap most
// (the first one when they overlap none), no larger than its available area, and moved just
// enough to stand wholly on it. Bounds that already fit are returned as they are.
QRect FitToScreens(const QRect& bounds, const QList<QRect>& available);

} // namespace vantel
