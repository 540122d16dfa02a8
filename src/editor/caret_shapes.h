#pragma once

// Caret shapes and the objects that show them through the window's system caret.
//
// A TVanCaret describes a shape and where it sits in the character cell. A TVanSingleCaret binds
// one shape to a window: it sizes and offsets the shape for the window's cell and keeps the
// system caret in step. A TVanCaretPair holds one shape for insert and one for overwrite mode and
// shows the one that fits. Shapes are shared and counted (std::shared_ptr): an editor and the
// form property that configured it may hold the same shape.

#include "editor/canvas.h"
#include "editor/system_caret.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace vantel {

enum TVanCaretAlign : std::uint8_t { caLeft, caTop, caRight, caBottom, caCenter };
enum TVanCaretShape : std::uint8_t {
    csBlock,
    csHalfBlock,
    csVertLine,
    csHorzLine,
    csCustom,
    csBitmap
};

class TVanSingleCaret;

class TVanCaret {
public:
    TVanCaret() = default;

    TVanCaretAlign Align() const { return FAlign; }
    const TVanBitmap& Bitmap() const { return FBitmap; }
    std::int16_t BitmapHotSpotX() const { return FHotSpotX; }
    std::int16_t BitmapHotSpotY() const { return FHotSpotY; }
    std::uint16_t BlinkTime() const { return FBlinkTime; }
    std::int16_t CaretHeight() const { return FCaretHeight; }
    std::int16_t CaretWidth() const { return FCaretWidth; }
    bool IsGray() const { return FIsGray; }
    TVanCaretShape Shape() const { return FShape; }

    void SetAlign(TVanCaretAlign Value);
    // A missing picture is ignored.
    void SetBitmap(const TVanBitmap* Value);
    void SetBitmapHotSpotX(std::int16_t Value);
    void SetBitmapHotSpotY(std::int16_t Value);
    void SetBlinkTime(std::uint16_t Value);
    // Sizes of 0 or less are ignored.
    void SetCaretHeight(std::int16_t Value);
    void SetCaretWidth(std::int16_t Value);
    void SetIsGray(bool Value);
    // Also resets the alignment and the size that go with the shape.
    void SetShape(TVanCaretShape Value);

private:
    friend class TVanSingleCaret;
    void Changed();

    // The change notification: the single caret that last took this shape to show it.
    TVanSingleCaret* FListener = nullptr;

    TVanCaretAlign FAlign = caLeft;
    TVanBitmap FBitmap;
    std::int16_t FHotSpotX = 0;
    std::int16_t FHotSpotY = 0;
    std::uint16_t FBlinkTime = 0;
    std::int16_t FCaretHeight = 10;
    std::int16_t FCaretWidth = 2;
    bool FIsGray = false;
    TVanCaretShape FShape = csVertLine;
};

using TVanCaretRef = std::shared_ptr<TVanCaret>;

class TVanSingleCaret {
public:
    // Owner gives the window's system caret while the window exists, else nullptr; a caret whose
    // owner has no window does not link.
    using TOwner = std::function<TSystemCaret*()>;
    explicit TVanSingleCaret(TOwner Owner);
    virtual ~TVanSingleCaret();
    TVanSingleCaret(const TVanSingleCaret&) = delete;
    TVanSingleCaret& operator=(const TVanSingleCaret&) = delete;

    const TVanCaretRef& Caret() const { return FCaret; }
    std::int16_t CellHeight() const { return FCellHeight; }
    std::int16_t CellWidth() const { return FCellWidth; }
    bool Linked() const { return FLinked; }
    bool Visible() const { return FVisible; }
    std::int16_t PosX() const { return FPosX; }
    std::int16_t PosY() const { return FPosY; }
    std::int16_t OffX() const { return FOffX; }
    std::int16_t OffY() const { return FOffY; }

    void SetCellHeight(std::int16_t H);
    void SetCellWidth(std::int16_t W);
    void SetLinked(bool Value);
    void SetVisible(bool Value);
    // Top-left corner of the current cell in client pixels; negative means outside the window.
    void SetPosition(int X, int Y);
    void CaretTypeHasChanged();

protected:
    void SetCaret(const TVanCaretRef& Shape);

private:
    TSystemCaret* System() const;
    void ComputeGeometry();
    void ApplyPosition();
    void MakeSystemCaret();
    void DetachNotification();

    TVanCaretRef FCaret;
    std::int16_t FCellHeight = 10;
    bool FLinked = false;
    std::int16_t FPosX = kCaretOffScreen;
    std::int16_t FPosY = kCaretOffScreen;
    bool FVisible = false;
    std::int16_t FCellWidth = 10;
    int FSavedBlinkTime = 0;
    TOwner FOwner;
    std::int16_t FOffX = 0;
    std::int16_t FOffY = 0;
};

class TVanCaretPair : public TVanSingleCaret {
public:
    explicit TVanCaretPair(TOwner Owner);
    ~TVanCaretPair() override = default;

    bool InsertMode() const { return FInsertMode; }
    const TVanCaretRef& InsCaret() const { return FInsCaret; }
    const TVanCaretRef& OvrCaret() const { return FOvrCaret; }

    void SetInsertMode(bool Value);
    void SetInsCaret(const TVanCaretRef& Shape);
    void SetOvrCaret(const TVanCaretRef& Shape);

private:
    bool FInsertMode = true;
    TVanCaretRef FInsCaret;
    TVanCaretRef FOvrCaret;
};

} // namespace vantel
