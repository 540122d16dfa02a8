#pragma once

// The pictures compiled into the program: the bookmark glyphs and the line-select cursor.

#include "editor/canvas.h"

#include <QCursor>
#include <QImage>

#include <string>

namespace vantel {

// Registers the compiled-in resources; safe to call more than once. The widget calls it.
void InitResources();

// A compiled-in picture by its resource name ("MARKERS"), as the editor layer holds pictures;
// an empty bitmap for a name the program does not have.
TVanBitmap LoadBitmapResource(const std::string& Name);

// The cursor over the left margin: an arrow pointing up and to the right, hot spot at its tip.
QCursor LineSelectCursor();

// Conversions between the two picture forms.
TVanBitmap ToVanBitmap(const QImage& Image);
QImage ToQImage(const TVanBitmap& Bitmap);

} // namespace vantel
