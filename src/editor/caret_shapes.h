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

    TVanCaretAlign Align() const { return Align_; }
    const TVanBitmap& Bitmap() const { return Bitmap_; }
    std::int16_t BitmapHotSpotX() const { return HotSpotX_; }
    std::int16_t BitmapHotSpotY() const { return HotSpotY_; }
    std::uint16_t BlinkTime() const { return BlinkTime_; }
    std::int16_t CaretHeight() const { return CaretHeight_; }
    std::int16_t CaretWidth() const { return CaretWidth_; }
    bool IsGray() const { return IsGray_; }
    TVanCaretShape Shape() const { return Shape_; }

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
    TVanSingleCaret* Listener_ = nullptr;

    TVanCaretAlign Align_ = caLeft;
    TVanBitmap Bitmap_;
    std::int16_t HotSpotX_ = 0;
    std::int16_t HotSpotY_ = 0;
    std::uint16_t BlinkTime_ = 0;
    std::int16_t CaretHeight_ = 10;
    std::int16_t CaretWidth_ = 2;
    bool IsGray_ = false;
    TVanCaretShape Shape_ = csVertLine;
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

    const TVanCaretRef& Caret() const { return Caret_; }
    std::int16_t CellHeight() const { return CellHeight_; }
    std::int16_t CellWidth() const { return CellWidth_; }
    bool Linked() const { return Linked_; }
    bool Visible() const { return Visible_; }
    std::int16_t PosX() const { return PosX_; }
    std::int16_t PosY() const { return PosY_; }
    std::int16_t OffX() const { return OffX_; }
    std::int16_t OffY() const { return OffY_; }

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

    TVanCaretRef Caret_;
    std::int16_t CellHeight_ = 10;
    bool Linked_ = false;
    std::int16_t PosX_ = kCaretOffScreen;
    std::int16_t PosY_ = kCaretOffScreen;
    bool Visible_ = false;
    std::int16_t CellWidth_ = 10;
    int SavedBlinkTime_ = 0;
    TOwner Owner_;
    std::int16_t OffX_ = 0;
    std::int16_t OffY_ = 0;
};

class TVanCaretPair : public TVanSingleCaret {
public:
    explicit TVanCaretPair(TOwner Owner);
    ~TVanCaretPair() override = default;

    bool InsertMode() const { return InsertMode_; }
    const TVanCaretRef& InsCaret() const { return InsCaret_; }
    const TVanCaretRef& OvrCaret() const { return OvrCaret_; }

    void SetInsertMode(bool Value);
    void SetInsCaret(const TVanCaretRef& Shape);
    void SetOvrCaret(const TVanCaretRef& Shape);

private:
    bool InsertMode_ = true;
    TVanCaretRef InsCaret_;
    TVanCaretRef OvrCaret_;
};

} // namespace vantel
