/*
 * Fits a caret shape to the character cell and shows it through the window's system caret. A
 * setter that changes a shape notifies the single caret listening to it, which unlinks, recomputes
 * size and offset, and links again so that the system caret is rebuilt. A change of cell size or
 * of the shape shown takes the same path, while moving or hiding acts on the existing system caret
 * directly. The pair only decides which of its two shapes is handed to that machinery.
 */
#include "editor/caret_shapes.h"

#include <utility>

namespace vantel {

// ---- TVanCaret ----

void TVanCaret::Changed() {
    // Null while no caret shows the shape, and also during ComputeGeometry, which resizes the
    // shape without wanting a callback.
    if (FListener)
        FListener->CaretTypeHasChanged();
}

void TVanCaret::SetAlign(TVanCaretAlign Value) {
    if (Value == FAlign)
        return;
    FAlign = Value;
    Changed();
}

void TVanCaret::SetBitmap(const TVanBitmap* Value) {
    if (!Value)
        return;
    FBitmap = *Value;
    Changed();
}

void TVanCaret::SetBitmapHotSpotX(std::int16_t Value) {
    if (Value == FHotSpotX)
        return;
    FHotSpotX = Value;
    // The hot spot enters the offset only for csBitmap; for other shapes the value is stored and
    // no rebuild is needed.
    if (FShape == csBitmap)
        Changed();
}

void TVanCaret::SetBitmapHotSpotY(std::int16_t Value) {
    if (Value == FHotSpotY)
        return;
    FHotSpotY = Value;
    if (FShape == csBitmap)
        Changed();
}

void TVanCaret::SetBlinkTime(std::uint16_t Value) {
    if (Value == FBlinkTime)
        return;
    FBlinkTime = Value;
    Changed();
}

void TVanCaret::SetCaretHeight(std::int16_t Value) {
    if (Value <= 0 || Value == FCaretHeight)
        return;
    FCaretHeight = Value;
    Changed();
}

void TVanCaret::SetCaretWidth(std::int16_t Value) {
    if (Value <= 0 || Value == FCaretWidth)
        return;
    FCaretWidth = Value;
    Changed();
}

void TVanCaret::SetIsGray(bool Value) {
    if (Value == FIsGray)
        return;
    FIsGray = Value;
    Changed();
}

void TVanCaret::SetShape(TVanCaretShape Value) {
    if (Value == FShape)
        return;
    FShape = Value;
    // The fields are written directly instead of through the setters, so that the listener is told
    // once, after shape, alignment and size agree.
    switch (Value) {
    case csBlock:
        FAlign = caLeft;
        break;
    case csHalfBlock:
        FAlign = caBottom;
        break;
    case csVertLine:
        FAlign = caLeft;
        FCaretWidth = 2;
        break;
    case csHorzLine:
        FAlign = caBottom;
        FCaretHeight = 2;
        break;
    case csCustom:
        break;
    case csBitmap:
        // The size is taken from the picture held at this moment.
        FCaretHeight = static_cast<std::int16_t>(FBitmap.Height);
        FCaretWidth = static_cast<std::int16_t>(FBitmap.Width);
        break;
    }
    Changed();
}

// ---- TVanSingleCaret ----

TVanSingleCaret::TVanSingleCaret(TOwner Owner) : FOwner(std::move(Owner)) {
    SetCaret(std::make_shared<TVanCaret>());
}

TVanSingleCaret::~TVanSingleCaret() {
    // Unlinking restores the blink time saved at linking and destroys the system caret; the shape
    // is released from its callback last.
    SetVisible(false);
    SetLinked(false);
    DetachNotification();
}

// A shape may outlive this caret (it is shared); it must not call back into a caret that has
// let it go.
void TVanSingleCaret::DetachNotification() {
    // The shape may since have been taken by another caret, whose registration must stay.
    if (FCaret && FCaret->FListener == this)
        FCaret->FListener = nullptr;
}

void TVanSingleCaret::SetCaret(const TVanCaretRef& Shape) {
    if (Shape == FCaret)
        return;
    DetachNotification();
    FCaret = Shape;
    if (FCaret)
        FCaret->FListener = this;
    CaretTypeHasChanged();
}

void TVanSingleCaret::SetCellHeight(std::int16_t H) {
    if (H <= 0 || H == FCellHeight)
        return;
    FCellHeight = H;
    CaretTypeHasChanged();
}

void TVanSingleCaret::SetCellWidth(std::int16_t W) {
    if (W <= 0 || W == FCellWidth)
        return;
    FCellWidth = W;
    CaretTypeHasChanged();
}

void TVanSingleCaret::CaretTypeHasChanged() {
    // The system caret cannot change its size: destroy it and make it again.
    const bool wasLinked = FLinked;
    // Unlinking must come first, since linking an already linked caret returns at once and would
    // leave the old size on screen. When the caret was not linked, both calls do nothing and only
    // the geometry is refreshed.
    SetLinked(false);
    ComputeGeometry();
    SetLinked(wasLinked);
}

void TVanSingleCaret::ComputeGeometry() {
    if (!FCaret)
        return;
    TVanCaret& c = *FCaret;
    c.FListener = nullptr; // the setters below must not call back
    // Only the dimensions that follow the cell are set here, and they are written into the shape
    // itself. A vertical line keeps its own width, a horizontal line its own height, and custom
    // and picture shapes keep both.
    switch (c.Shape()) {
    case csBlock:
        c.SetCaretHeight(FCellHeight);
        c.SetCaretWidth(FCellWidth);
        break;
    case csHalfBlock:
        c.SetCaretHeight(static_cast<std::int16_t>(FCellHeight / 2));
        c.SetCaretWidth(FCellWidth);
        break;
    case csVertLine:
        c.SetCaretHeight(FCellHeight);
        break;
    case csHorzLine:
        c.SetCaretWidth(FCellWidth);
        break;
    case csCustom:
    case csBitmap:
        break;
    }
    c.FListener = this;

    const int h = c.CaretHeight();
    const int w = c.CaretWidth();
    int offX = 0;
    int offY = 0;
    switch (c.Align()) {
    case caLeft:
        offY = (FCellHeight - h) / 2;
        break;
    case caTop:
        offX = (FCellWidth - w) / 2;
        break;
    case caRight:
        offX = FCellWidth - w;
        offY = (FCellHeight - h) / 2;
        break;
    case caBottom:
        offX = (FCellWidth - w) / 2;
        offY = FCellHeight - h;
        break;
    case caCenter:
        offX = (FCellWidth - w) / 2;
        offY = (FCellHeight - h) / 2;
        break;
    }
    if (c.Shape() == csBitmap) {
        // Moves the picture so that its hot spot, not its corner, lands on the aligned point.
        offX -= c.BitmapHotSpotX();
        offY -= c.BitmapHotSpotY();
    }
    if (offX == FOffX && offY == FOffY)
        return;
    FOffX = static_cast<std::int16_t>(offX);
    FOffY = static_cast<std::int16_t>(offY);
    if (FLinked)
        ApplyPosition();
}

TSystemCaret* TVanSingleCaret::System() const {
    // The owner is asked on each call and the pointer is not kept, because the window may come and
    // go during this object's life.
    return FOwner ? FOwner() : nullptr;
}

void TVanSingleCaret::ApplyPosition() {
    TSystemCaret* sys = System();
    if (!sys)
        return;
    // kCaretOffScreen is a marker, so it is passed on without the offset, each axis on its own.
    const int x = FPosX == kCaretOffScreen ? kCaretOffScreen : FPosX + FOffX;
    const int y = FPosY == kCaretOffScreen ? kCaretOffScreen : FPosY + FOffY;
    sys->SetPosition(x, y);
}

void TVanSingleCaret::MakeSystemCaret() {
    TSystemCaret* sys = System();
    if (!FLinked || !FCaret || !sys)
        return;
    // The system caret here is a rectangle: a picture caret shows as a caret of the picture's
    // size at the picture's offset.
    sys->Create(FCaret->CaretWidth(), FCaret->CaretHeight(), FCaret->IsGray());
    // A caret made visible while unlinked was only remembered in FVisible; this is where it
    // appears.
    if (FVisible)
        sys->Show();
}

void TVanSingleCaret::SetLinked(bool Value) {
    if (Value == FLinked)
        return;
    // Set before the work below because MakeSystemCaret does nothing unless FLinked is true.
    FLinked = Value;
    TSystemCaret* sys = System();
    if (!sys) {
        // Without a window there is nothing to create or destroy, so the caret ends up unlinked
        // whichever way it was asked.
        FLinked = false;
        return;
    }
    if (Value) {
        // Saved before the shape's own time is applied, so that unlinking can put it back. A
        // shape's blink time of 0 leaves the system's in force.
        FSavedBlinkTime = sys->BlinkTime();
        MakeSystemCaret();
        ApplyPosition();
        if (FCaret && FCaret->BlinkTime() != 0 && FCaret->BlinkTime() != FSavedBlinkTime)
            sys->SetBlinkTime(FCaret->BlinkTime());
    } else {
        sys->SetBlinkTime(FSavedBlinkTime);
        sys->Destroy();
    }
}

void TVanSingleCaret::SetVisible(bool Value) {
    if (Value == FVisible)
        return;
    FVisible = Value;
    TSystemCaret* sys = System();
    // FVisible is already stored, so the wish takes effect at the next link.
    if (!FLinked || !sys)
        return;
    if (Value)
        sys->Show();
    else
        sys->Hide();
}

void TVanSingleCaret::SetPosition(int X, int Y) {
    // Coordinates past the 16-bit range are as far outside the window as a negative one.
    const auto clamp = [](int v) {
        return static_cast<std::int16_t>(v < 0 || v > kCaretOffScreen ? kCaretOffScreen : v);
    };
    const std::int16_t x = clamp(X);
    const std::int16_t y = clamp(Y);
    if (x == FPosX && y == FPosY)
        return;
    FPosX = x;
    FPosY = y;
    // An unlinked caret just keeps the position; SetLinked applies it after creating the system
    // caret.
    if (FLinked)
        ApplyPosition();
}

// ---- TVanCaretPair ----

TVanCaretPair::TVanCaretPair(TOwner Owner) : TVanSingleCaret(std::move(Owner)) {
    // The insert shape keeps the default vertical line. SetCaret replaces the shape made by the
    // base constructor, matching the initial FInsertMode of true.
    FInsCaret = std::make_shared<TVanCaret>();
    FOvrCaret = std::make_shared<TVanCaret>();
    FOvrCaret->SetShape(csBlock);
    SetCaret(FInsCaret);
}

void TVanCaretPair::SetInsertMode(bool Value) {
    if (Value == FInsertMode)
        return;
    FInsertMode = Value;
    SetCaret(Value ? FInsCaret : FOvrCaret);
}

void TVanCaretPair::SetInsCaret(const TVanCaretRef& Shape) {
    if (!Shape || Shape == FInsCaret)
        return;
    FInsCaret = Shape;
    // The shape of the mode not in force is only stored; SetInsertMode shows it later.
    if (FInsertMode)
        SetCaret(FInsCaret);
}

void TVanCaretPair::SetOvrCaret(const TVanCaretRef& Shape) {
    if (!Shape || Shape == FOvrCaret)
        return;
    FOvrCaret = Shape;
    if (!FInsertMode)
        SetCaret(FOvrCaret);
}

} // namespace vantel
