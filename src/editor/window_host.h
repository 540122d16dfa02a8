#pragma once

// The window the editor draws into and listens through. The editor layer knows no window system:
// the platform's editor widget implements this, and the tests use a recording fake. Every call
// is cheap and may be made before the window exists; a host whose window does not exist yet
// answers Exists() with false and the editor then skips its screen work.

#include <cstdint>
#include <functional>

namespace vantel {

struct TRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;

    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    friend bool operator==(const TRect&, const TRect&) = default;
};

struct TSize {
    int Width = 0;
    int Height = 0;
    friend bool operator==(const TSize&, const TSize&) = default;
};

enum class TScrollBarKind : std::uint8_t { Horizontal, Vertical };

class TWindowHost {
public:
    virtual ~TWindowHost() = default;

    // The window has been created and not yet destroyed.
    virtual bool Exists() const = 0;
    // The client area in pixels (what is left inside the border and the scroll bars).
    virtual TSize ClientSize() const = 0;

    // Marks a rectangle of the client area for repainting; Erase asks for the background to be
    // cleared first.
    virtual void Invalidate(const TRect& Rect, bool Erase) = 0;
    // Paints whatever is marked, now, before returning.
    virtual void UpdateNow() = 0;
    // Moves the pixels inside Clip by (Dx, Dy) and marks the uncovered strip for repainting.
    virtual void ScrollRect(int Dx, int Dy, const TRect& Clip) = 0;
    // While redrawing is off, invalidations are dropped (used around a scrolling drag).
    virtual void SetRedraw(bool On) = 0;

    // Scroll bars. A range of Min = Max hides the bar. Redraw asks for the bar to be redrawn now.
    virtual void SetScrollRange(TScrollBarKind Bar, int Min, int Max, bool Redraw) = 0;
    virtual void SetScrollPos(TScrollBarKind Bar, int Pos, bool Redraw) = 0;

    // Focus.
    virtual bool HasFocus() const = 0;
    virtual bool CanFocus() const = 0;
    virtual void SetFocus() = 0;

    // Queues a call to be made after the current operation has returned to the event loop, in
    // the order of posting (the editor's deferred status message). Calls still queued when the
    // window goes away are dropped.
    virtual void Post(std::function<void()> Call) = 0;

    // The platform's default beep.
    virtual void Beep() = 0;
    // Asks the user a yes-or-no question in a modal box; true for Yes. A host that cannot ask
    // goes ahead.
    virtual bool Confirm(const char* Question) {
        (void)Question;
        return true;
    }
    // The application-wide busy cursor; every BeginBusy is followed by one EndBusy.
    virtual void BeginBusy() = 0;
    virtual void EndBusy() = 0;

    // Mouse capture and the physical state of the left button (a swapped mouse already counted).
    virtual void CaptureMouse() = 0;
    virtual void ReleaseMouse() = 0;
    virtual bool LeftButtonDown() const = 0;

    // Border or scroll bar styles changed: the window takes its new frame (re-created on
    // platforms that need it) and then reports its new client size.
    virtual void RecreateWindow() = 0;
};

} // namespace vantel
