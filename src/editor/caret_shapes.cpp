#include "editor/caret_shapes.h"

#include <utility>

namespace vantel {

// ---- TVanCaret ----

void TVanCaret::Changed() {
    if (Listener_)
        Listener_->CaretTypeHasChanged();
}

void TVanCaret::SetAlign(TVanCaretAlign Value) {
    if (Value == Align_)
        return;
    Align_ = Value;
    Changed();
}

void TVanCaret::SetBitmap(const TVanBitmap* Value) {
    if (!Value)
        return;
    Bitmap_ = *Value;
    Changed();
}

void TVanCaret::SetBitmapHotSpotX(std::int16_t Value) {
    if (Value == HotSpotX_)
        return;
    HotSpotX_ = Value;
    if (Shape_ == csBitmap)
        Changed();
}

void TVanCaret::SetBitmapHotSpotY(std::int16_t Value) {
    if (Value == HotSpotY_)
        return;
    HotSpotY_ = Value;
    if (Shape_ == csBitmap)
        Changed();
}

void TVanCaret::SetBlinkTime(std::uint16_t Value) {
    if (Value == BlinkTime_)
        return;
    BlinkTime_ = Value;
    Changed();
}

void TVanCaret::SetCaretHeight(std::int16_t Value) {
    if (Value <= 0 || Value == CaretHeight_)
        return;
    CaretHeight_ = Value;
    Changed();
}

void TVanCaret::SetCaretWidth(std::int16_t Value) {
    if (Value <= 0 || Value == CaretWidth_)
        return;
    CaretWidth_ = Value;
    Changed();
}

void TVanCaret::SetIsGray(bool Value) {
    if (Value == IsGray_)
        return;
    IsGray_ = Value;
    Changed();
}

void TVanCaret::SetShape(TVanCaretShape Value) {
    if (Value == Shape_)
        return;
    Shape_ = Value;
    switch (Value) {
    case csBlock:
        Align_ = caLeft;
        break;
    case csHalfBlock:
        Align_ = caBottom;
        break;
    case csVertLine:
        Align_ = caLeft;
        CaretWidth_ = 2;
        break;
    case csHorzLine:
        Align_ = caBottom;
        CaretHeight_ = 2;
        break;
    case csCustom:
        break;
    case csBitmap:
        CaretHeight_ = static_cast<std::int16_t>(Bitmap_.Height);
        CaretWidth_ = static_cast<std::int16_t>(Bitmap_.Width);
        break;
    }
    Changed();
}

// ---- TVanSingleCaret ----

TVanSingleCaret::TVanSingleCaret(TOwner Owner) : Owner_(std::move(Owner)) {
    SetCaret(std::make_shared<TVanCaret>());
}

TVanSingleCaret::~TVanSingleCaret() {
    SetVisible(false);
    SetLinked(false);
    DetachNotification();
}

// A shape may outlive this caret (it is shared); it must not call back into a caret that has
// let it go.
void TVanSingleCaret::DetachNotification() {
    if (Caret_ && Caret_->Listener_ == this)
        Caret_->Listener_ = nullptr;
}

void TVanSingleCaret::SetCaret(const TVanCaretRef& Shape) {
    if (Shape == Caret_)
        return;
    DetachNotification();
    Caret_ = Shape;
    if (Caret_)
        Caret_->Listener_ = this;
    CaretTypeHasChanged();
}

void TVanSingleCaret::SetCellHeight(std::int16_t H) {
    if (H <= 0 || H == CellHeight_)
        return;
    CellHeight_ = H;
    CaretTypeHasChanged();
}

void TVanSingleCaret::SetCellWidth(std::int16_t W) {
    if (W <= 0 || W == CellWidth_)
        return;
    CellWidth_ = W;
    CaretTypeHasChanged();
}

void TVanSingleCaret::CaretTypeHasChanged() {
    // The system caret cannot change its size: destroy it and make it again.
    const bool wasLinked = Linked_;
    SetLinked(false);
    ComputeGeometry();
    SetLinked(wasLinked);
}

void TVanSingleCaret::ComputeGeometry() {
    if (!Caret_)
        return;
    TVanCaret& c = *Caret_;
    c.Listener_ = nullptr; // the setters below must not call back
    switch (c.Shape()) {
    case csBlock:
        c.SetCaretHeight(CellHeight_);
        c.SetCaretWidth(CellWidth_);
        break;
    case csHalfBlock:
        c.SetCaretHeight(static_cast<std::int16_t>(CellHeight_ / 2));
        c.SetCaretWidth(CellWidth_);
        break;
    case csVertLine:
        c.SetCaretHeight(CellHeight_);
        break;
    case csHorzLine:
        c.SetCaretWidth(CellWidth_);
        break;
    case csCustom:
    case csBitmap:
        break;
    }
    c.Listener_ = this;

    const int h = c.CaretHeight();
    const int w = c.CaretWidth();
    int offX = 0;
    int offY = 0;
    switch (c.Align()) {
    case caLeft:
        offY = (CellHeight_ - h) / 2;
        break;
    case caTop:
        offX = (CellWidth_ - w) / 2;
        break;
    case caRight:
        offX = CellWidth_ - w;
        offY = (CellHeight_ - h) / 2;
        break;
    case caBottom:
        offX = (CellWidth_ - w) / 2;
        offY = CellHeight_ - h;
        break;
    case caCenter:
        offX = (CellWidth_ - w) / 2;
        offY = (CellHeight_ - h) / 2;
        break;
    }
    if (c.Shape() == csBitmap) {
        offX -= c.BitmapHotSpotX();
        offY -= c.BitmapHotSpotY();
    }
    if (offX == OffX_ && offY == OffY_)
        return;
    OffX_ = static_cast<std::int16_t>(offX);
    OffY_ = static_cast<std::int16_t>(offY);
    if (Linked_)
        ApplyPosition();
}

TSystemCaret* TVanSingleCaret::System() const {
    return Owner_ ? Owner_() : nullptr;
}

void TVanSingleCaret::ApplyPosition() {
    TSystemCaret* sys = System();
    if (!sys)
        return;
    const int x = PosX_ == kCaretOffScreen ? kCaretOffScreen : PosX_ + OffX_;
    const int y = PosY_ == kCaretOffScreen ? kCaretOffScreen : PosY_ + OffY_;
    sys->SetPosition(x, y);
}

void TVanSingleCaret::MakeSystemCaret() {
    TSystemCaret* sys = System();
    if (!Linked_ || !Caret_ || !sys)
        return;
    // The system caret here is a rectangle: a picture caret shows as a caret of the picture's
    // size at the picture's offset.
    sys->Create(Caret_->CaretWidth(), Caret_->CaretHeight(), Caret_->IsGray());
    if (Visible_)
        sys->Show();
}

void TVanSingleCaret::SetLinked(bool Value) {
    if (Value == Linked_)
        return;
    Linked_ = Value;
    TSystemCaret* sys = System();
    if (!sys) {
        Linked_ = false;
        return;
    }
    if (Value) {
        SavedBlinkTime_ = sys->BlinkTime();
        MakeSystemCaret();
        ApplyPosition();
        if (Caret_ && Caret_->BlinkTime() != 0 && Caret_->BlinkTime() != SavedBlinkTime_)
            sys->SetBlinkTime(Caret_->BlinkTime());
    } else {
        sys->SetBlinkTime(SavedBlinkTime_);
        sys->Destroy();
    }
}

void TVanSingleCaret::SetVisible(bool Value) {
    if (Value == Visible_)
        return;
    Visible_ = Value;
    TSystemCaret* sys = System();
    if (!Linked_ || !sys)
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
    if (x == PosX_ && y == PosY_)
        return;
    PosX_ = x;
    PosY_ = y;
    if (Linked_)
        ApplyPosition();
}

// ---- TVanCaretPair ----

TVanCaretPair::TVanCaretPair(TOwner Owner) : TVanSingleCaret(std::move(Owner)) {
    InsCaret_ = std::make_shared<TVanCaret>();
    OvrCaret_ = std::make_shared<TVanCaret>();
    OvrCaret_->SetShape(csBlock);
    SetCaret(InsCaret_);
}

void TVanCaretPair::SetInsertMode(bool Value) {
    if (Value == InsertMode_)
        return;
    InsertMode_ = Value;
    SetCaret(Value ? InsCaret_ : OvrCaret_);
}

void TVanCaretPair::SetInsCaret(const TVanCaretRef& Shape) {
    if (!Shape || Shape == InsCaret_)
        return;
    InsCaret_ = Shape;
    if (InsertMode_)
        SetCaret(InsCaret_);
}

void TVanCaretPair::SetOvrCaret(const TVanCaretRef& Shape) {
    if (!Shape || Shape == OvrCaret_)
        return;
    OvrCaret_ = Shape;
    if (!InsertMode_)
        SetCaret(OvrCaret_);
}

} // namespace vantel
