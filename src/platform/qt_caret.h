#pragma once

// The system caret of one editor widget: a shape drawn over the widget's frame, blinking on a
// timer. The widget draws it (Paint) and tells it of the focus; the editor's caret shapes drive
// it through TSystemCaret.

#include "editor/system_caret.h"

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QTimer>

#include <functional>

class QPainter;

namespace vantel {

class TQtCaret final : public TSystemCaret {
public:
    // Repaint: asks the widget to repaint a rectangle of its viewport (where the caret was or is
    // now).
    explicit TQtCaret(std::function<void(const QRect&)> Repaint);

    void Create(int Width, int Height, bool Grey) override;
    void Destroy() override;
    void Show() override;
    void Hide() override;
    void SetPosition(int X, int Y) override;
    int BlinkTime() const override { return FBlinkTime; }
    void SetBlinkTime(int Milliseconds) override;

    bool Exists() const { return FExists; }
    bool Shown() const { return FExists && FShown; }
    bool Grey() const { return FGrey; }
    // Where the caret stands in viewport pixels; empty while it is outside the window.
    QRect Rect() const;
    // Draws the caret over the frame, when it is shown and in the visible phase of its blink and
    // the widget has the focus.
    void Paint(QPainter& Painter, bool HasFocus) const;

private:
    void RepaintArea() const;

    std::function<void(const QRect&)> FRepaint;
    QTimer FBlinkTimer;
    int FBlinkTime = 500;
    bool FExists = false;
    bool FShown = false;
    bool FGrey = false;
    bool FBlinkOn = true;
    QSize FSize;
    QPoint FPos;
};

} // namespace vantel
