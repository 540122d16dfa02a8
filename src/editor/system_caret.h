#pragma once

// The window system's caret: one per system, owned by the window that has the focus. The caret
// shapes of the editor drive it; the editor positions it.

#include <cstdint>

namespace vantel {

// The coordinate that puts a caret outside every window.
inline constexpr std::int16_t kCaretOffScreen = 32767;

class TSystemCaret {
public:
    virtual ~TSystemCaret() = default;

    // Makes the caret for the window with the given size; Grey asks for the dimmed look.
    virtual void Create(int Width, int Height, bool Grey) = 0;
    virtual void Destroy() = 0;
    virtual void Show() = 0;
    virtual void Hide() = 0;
    // Top-left corner in client pixels; kCaretOffScreen puts it outside every window.
    virtual void SetPosition(int X, int Y) = 0;
    // Blink interval in milliseconds.
    virtual int BlinkTime() const = 0;
    virtual void SetBlinkTime(int Milliseconds) = 0;
};

} // namespace vantel
