/*
 * Keeps the state of a blinking text caret and asks for repaints through a callback; the drawing
 * itself happens when the owner calls Paint. A new caret starts hidden and off screen, so it needs
 * both a position and Show to appear.
 */
#include "platform/qt_caret.h"

#include <QColor>
#include <QGuiApplication>
#include <QPainter>
#include <QStyleHints>

#include <algorithm>

namespace vantel {

TQtCaret::TQtCaret(std::function<void(const QRect&)> Repaint)
    : FRepaint(std::move(Repaint)), FPos(kCaretOffScreen, kCaretOffScreen) {
    const int Flash = QGuiApplication::styleHints()->cursorFlashTime();
    // The style hint is the time of a full on and off cycle, so 1000 ms gives a switch every 500
    // ms. Zero or less means no blinking.
    FBlinkTime = Flash > 0 ? Flash / 2 : 0;
    QObject::connect(&FBlinkTimer, &QTimer::timeout, [this] {
        FBlinkOn = !FBlinkOn;
        RepaintArea();
    });
}

QRect TQtCaret::Rect() const {
    if (FPos.x() >= kCaretOffScreen || FPos.y() >= kCaretOffScreen)
        return QRect();
    return QRect(FPos, FSize);
}

void TQtCaret::RepaintArea() const {
    const QRect R = Rect();
    if (!R.isEmpty() && FRepaint)
        FRepaint(R);
}

void TQtCaret::Paint(QPainter& Painter, bool HasFocus) const {
    const QRect R = Rect();
    if (!(FExists && FShown && FBlinkOn && HasFocus) || R.isEmpty())
        return;
    // An inverting caret, as the system caret is: black on white, white on black.
    Painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    // XOR with white inverts every colour bit; grey flips only the top bit of each channel, so 255
    // becomes 127.
    Painter.fillRect(R, FGrey ? QColor(128, 128, 128) : QColor(255, 255, 255));
}

void TQtCaret::Create(int Width, int Height, bool Grey) {
    // Asked for before position and size change, since the old rectangle is computed from them.
    RepaintArea();
    FExists = true;
    FShown = false;
    FGrey = Grey;
    FSize = QSize(std::max(Width, 0), std::max(Height, 0));
    FPos = QPoint(kCaretOffScreen, kCaretOffScreen);
}

void TQtCaret::Destroy() {
    RepaintArea();
    FExists = false;
    FShown = false;
    FBlinkTimer.stop();
}

void TQtCaret::Show() {
    if (!FExists)
        return;
    FShown = true;
    FBlinkOn = true;
    if (FBlinkTime > 0)
        FBlinkTimer.start(FBlinkTime);
    RepaintArea();
}

void TQtCaret::Hide() {
    FShown = false;
    FBlinkTimer.stop();
    RepaintArea();
}

void TQtCaret::SetPosition(int X, int Y) {
    RepaintArea();
    FPos = QPoint(X, Y);
    // A caret that moves is seen at once, not half a blink later.
    FBlinkOn = true;
    // Restarting gives the caret a full interval at its new place.
    if (FBlinkTimer.isActive())
        FBlinkTimer.start(FBlinkTime);
    RepaintArea();
}

void TQtCaret::SetBlinkTime(int Milliseconds) {
    FBlinkTime = std::max(Milliseconds, 0);
    // A stopped timer is left alone; the next Show uses the new time.
    if (FBlinkTimer.isActive()) {
        if (FBlinkTime > 0)
            FBlinkTimer.start(FBlinkTime);
        else
            FBlinkTimer.stop();
    }
}

} // namespace vantel
