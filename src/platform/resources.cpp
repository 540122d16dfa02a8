/*
 * Turns pictures compiled into the program into the editor's bitmaps and into a cursor. Both
 * loaders register the Qt resources first, since a ":/vantel/" path finds nothing until that is
 * done. The converters copy whole rows of 32-bit ARGB pixels.
 */
#include "platform/resources.h"

#include <QPixmap>

#include <cstring>

// Stays outside the namespace: Q_INIT_RESOURCE declares an external function, which inside vantel
// would name a different symbol and fail to link.
static void InitQtResources() {
    Q_INIT_RESOURCE(vantel);
}

namespace vantel {

void InitResources() {
    static const bool done = (InitQtResources(), true);
    (void)done;
}

TVanBitmap ToVanBitmap(const QImage& Image) {
    TVanBitmap b;
    if (Image.isNull())
        return b;
    const QImage img = Image.convertToFormat(QImage::Format_ARGB32);
    b.Width = img.width();
    b.Height = img.height();
    b.Pixels.resize(std::size_t(b.Width) * b.Height);
    for (int y = 0; y < b.Height; ++y)
        std::memcpy(&b.Pixels[std::size_t(y) * b.Width], img.constScanLine(y),
                    std::size_t(b.Width) * 4);
    return b;
}

QImage ToQImage(const TVanBitmap& Bitmap) {
    if (Bitmap.IsEmpty())
        return QImage();
    QImage img(Bitmap.Width, Bitmap.Height, QImage::Format_ARGB32);
    for (int y = 0; y < Bitmap.Height; ++y)
        std::memcpy(img.scanLine(y), &Bitmap.Pixels[std::size_t(y) * Bitmap.Width],
                    std::size_t(Bitmap.Width) * 4);
    return img;
}

TVanBitmap LoadBitmapResource(const std::string& Name) {
    InitResources();
    if (Name == "MARKERS")
        return ToVanBitmap(QImage(QStringLiteral(":/vantel/markers.xpm")));
    return TVanBitmap();
}

QCursor LineSelectCursor() {
    InitResources();
    const QPixmap pm(QStringLiteral(":/vantel/line_select.xpm"));
    if (pm.isNull())
        return QCursor(Qt::ArrowCursor);
    // The hot spot is the top right pixel, (15, 0) for a picture 16 wide.
    return QCursor(pm, pm.width() - 1, 0);
}

} // namespace vantel
