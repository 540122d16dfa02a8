#include "platform/editor_widget.h"

#include "editor/charset.h"
#include "keyboard/controller.h"
#include "keyboard/virtual_keys.h"
#include "platform/key_map.h"
#include "platform/resources.h"

#include <QApplication>
#include <QClipboard>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleHints>
#include <QWheelEvent>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <type_traits>

namespace vantel {

namespace {

// Counts a call into the host that may resize the viewport under the editor's feet.
struct THostCall {
    int& Depth;
    explicit THostCall(int& D) : Depth(D) { ++Depth; }
    ~THostCall() { --Depth; }
};

TVanCustomEditor::TScrollRequest RequestOf(int Action) {
    switch (Action) {
    case QAbstractSlider::SliderSingleStepAdd:
        return TVanCustomEditor::srLineDown;
    case QAbstractSlider::SliderSingleStepSub:
        return TVanCustomEditor::srLineUp;
    case QAbstractSlider::SliderPageStepAdd:
        return TVanCustomEditor::srPageDown;
    case QAbstractSlider::SliderPageStepSub:
        return TVanCustomEditor::srPageUp;
    case QAbstractSlider::SliderToMinimum:
        return TVanCustomEditor::srTop;
    case QAbstractSlider::SliderToMaximum:
        return TVanCustomEditor::srBottom;
    case QAbstractSlider::SliderMove:
        return TVanCustomEditor::srThumbTrack;
    default:
        return TVanCustomEditor::srEndScroll;
    }
}

TVanEditorWidget::TErrorHandler& ErrorHandler() {
    static TVanEditorWidget::TErrorHandler handler = [](const std::string& Message) {
        QMessageBox::critical(QApplication::activeWindow(), QApplication::applicationName(),
                              QString::fromLocal8Bit(Message.c_str()));
    };
    return handler;
}

} // namespace

void TVanEditorWidget::SetErrorHandler(TErrorHandler Handler) {
    ErrorHandler() = std::move(Handler);
}

void TVanEditorWidget::ReportError(const std::string& Message) {
    // After the event: a modal box inside a paint or a mouse grab would do harm.
    QMetaObject::invokeMethod(
        this,
        [Message] {
            if (ErrorHandler())
                ErrorHandler()(Message);
        },
        Qt::QueuedConnection);
}

template <class F> auto TVanEditorWidget::Guarded(F&& Handler) -> decltype(Handler()) {
    using R = decltype(Handler());
    try {
        return Handler();
    } catch (const std::exception& e) {
        ReportError(e.what());
    } catch (...) {
        ReportError("Unknown error");
    }
    // A mouse drag ends with the error that broke it.
    if (FEditor)
        FEditor->MouseUp();
    FDragTimer.stop();
    if constexpr (!std::is_void_v<R>)
        return R(true);
}

TVanEditorWidget::TVanEditorWidget(TVanController* Controller, QWidget* Parent,
                                   std::unique_ptr<TVanCustomEditor> Editor)
    : QAbstractScrollArea(Parent) {
    InitResources();
    BuildFixedFontList();
    FEditor = Editor ? std::move(Editor) : std::make_unique<TVanCustomEditor>();
    TVanCustomEditor& ed = *FEditor;
    // The window needs a controller from the start; one given later replaces ours.
    if (!Controller && !ed.Controller()) {
        FOwnController = std::make_unique<TVanController>();
        Controller = FOwnController.get();
    }
    if (Controller)
        ed.SetController(Controller);
    // An editor made before the font list was known has no face yet: it takes the first.
    if (!IsFixedFont(ed.FixedFont().Name()) && !FixedFontList().empty())
        ed.FixedFont().SetName(FixedFontList().front());
    ed.SetHost(this);
    ed.SetFontMetrics(this);
    ed.SetClipboard(&FClipboard);
    ed.SetSystemCaret(&FCaret);
    ed.LoadBitmapResource = [](const std::string& Name) { return LoadBitmapResource(Name); };
    ed.OnShowStatus = [this](TVanCustomEditor&, std::int32_t Line, std::int16_t Col) {
        emit ShowStatus(Line, Col);
    };
    ed.OnTopLineChanged = [this](TVanCustomEditor&, std::int32_t Line) {
        emit TopLineChanged(Line);
    };
    ed.OnUserCommand = [this](TVanCustomEditor&, std::uint16_t Command) {
        emit UserCommand(Command);
    };

    // Tab gives the focus; a click gives it through the editor's mouse activation, which may
    // refuse the click (Qt's own click focus would come before the editor could decide).
    setFocusPolicy(Qt::TabFocus);
    // Composed characters (dead keys, compose sequences) arrive through the input method.
    setAttribute(Qt::WA_InputMethodEnabled, true);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAttribute(Qt::WA_NoSystemBackground);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setMouseTracking(true);
    resize(200, 150);

    FDragTimer.setInterval(kDragRepeatMs);
    connect(&FDragTimer, &QTimer::timeout, this, [this] {
        if (!FEditor->IsMouseSelecting()) {
            FDragTimer.stop();
            return;
        }
        Guarded([this] { FEditor->MouseDrag(FMousePos.x(), FMousePos.y()); });
    });
    connect(verticalScrollBar(), &QAbstractSlider::actionTriggered, this, [this](int Action) {
        Guarded([&] { ScrollAction(TScrollBarKind::Vertical, Action); });
    });
    connect(horizontalScrollBar(), &QAbstractSlider::actionTriggered, this, [this](int Action) {
        Guarded([&] { ScrollAction(TScrollBarKind::Horizontal, Action); });
    });

    ApplyWindowStyle();
    ResizeFrame();
    FCreated = true;
    FEditor->CreateWnd();
}

TVanEditorWidget::~TVanEditorWidget() {
    // The editor goes first, while the host it talks to is still whole.
    FEditor.reset();
    FCreated = false;
    while (FBusy > 0)
        EndBusy();
}

TVanController* TVanEditorWidget::Controller() const {
    return FEditor->Controller();
}

void TVanEditorWidget::SetController(TVanController* Value) {
    if (!Value)
        return;
    FEditor->SetController(Value);
    if (Value != FOwnController.get())
        FOwnController.reset();
}

// ---------------------------------------------------------------------------------------------
// Window

void TVanEditorWidget::ApplyWindowStyle() {
    const TScrollStyle s = FEditor->ScrollBars();
    setHorizontalScrollBarPolicy(s == ssHorizontal || s == ssBoth ? Qt::ScrollBarAsNeeded
                                                                  : Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(s == ssVertical || s == ssBoth ? Qt::ScrollBarAsNeeded
                                                              : Qt::ScrollBarAlwaysOff);
    setFrameShape(FEditor->BorderStyle() == bsSingle ? QFrame::StyledPanel : QFrame::NoFrame);
}

void TVanEditorWidget::RecreateWindow() {
    THostCall call(FInHostCall);
    ApplyWindowStyle();
    ResizeFrame();
}

TSize TVanEditorWidget::ClientSize() const {
    const QSize s = viewport()->size();
    return TSize{s.width(), s.height()};
}

bool TVanEditorWidget::CanFocus() const {
    return isEnabled() && focusPolicy() != Qt::NoFocus;
}

void TVanEditorWidget::ResizeFrame() {
    const qreal dpr = viewport()->devicePixelRatioF();
    const QSize logical = viewport()->size().expandedTo(QSize(1, 1));
    const QSize physical = (QSizeF(logical) * dpr).toSize();
    if (FFrame.size() == physical && FFrame.devicePixelRatio() == dpr)
        return;
    FFrame = QImage(physical, QImage::Format_RGB32);
    FFrame.setDevicePixelRatio(dpr);
    FFrame.fill(ResolveColor(FEditor->Color(), palette()));
    FDirty = QRegion(QRect(QPoint(0, 0), logical));
}

void TVanEditorWidget::Invalidate(const TRect& Rect, bool) {
    if (!FRedraw)
        return;
    const QRect r = QRect(Rect.Left, Rect.Top, Rect.Right - Rect.Left, Rect.Bottom - Rect.Top) &
                    viewport()->rect();
    if (r.isEmpty())
        return;
    FDirty += r;
    viewport()->update(r);
}

void TVanEditorWidget::UpdateNow() {
    PaintDirty();
}

void TVanEditorWidget::PaintPending() {
    PaintDirty();
}

void TVanEditorWidget::PaintDirty() {
    if (FPainting || FDirty.isEmpty() || !FCreated)
        return;
    FPainting = true;
    struct TDone {
        bool& Flag;
        ~TDone() { Flag = false; }
    } done{FPainting};
    const QRegion region = FDirty;
    FDirty = QRegion();
    {
        QPainter p(&FFrame);
        p.setClipRegion(region);
        const QRect b = region.boundingRect();
        TQtCanvas grid(p, GridFont(), FEditor->CellWidth(), palette(),
                       TRect{b.left(), b.top(), b.right() + 1, b.bottom() + 1});
        FEditor->Paint(grid);
    }
    viewport()->update(region);
}

void TVanEditorWidget::ScrollRect(int Dx, int Dy, const TRect& Clip) {
    const QRect clip = QRect(Clip.Left, Clip.Top, Clip.Right - Clip.Left, Clip.Bottom - Clip.Top) &
                       viewport()->rect();
    if (clip.isEmpty() || (Dx == 0 && Dy == 0))
        return;
    // What is owed inside the clip moves with the pixels (it is painted later with what is
    // then there); painting it first would draw the new view at the old place.
    const QRegion inside = FDirty & QRegion(clip);
    FDirty = (FDirty - inside) + (inside.translated(Dx, Dy) & QRegion(clip));
    const qreal dpr = FFrame.devicePixelRatio();
    const QRect pc(qRound(clip.x() * dpr), qRound(clip.y() * dpr), qRound(clip.width() * dpr),
                   qRound(clip.height() * dpr));
    const int pdx = qRound(Dx * dpr);
    const int pdy = qRound(Dy * dpr);
    const QRect src = pc.translated(-pdx, -pdy) & pc; // pixels that stay inside the clip
    if (!src.isEmpty()) {
        const int rowBytes = src.width() * 4;
        const auto copyRow = [&](int y) {
            const uchar* from = FFrame.constScanLine(y) + src.x() * 4;
            uchar* to = FFrame.scanLine(y + pdy) + (src.x() + pdx) * 4;
            std::memmove(to, from, rowBytes);
        };
        if (pdy > 0)
            for (int y = src.bottom(); y >= src.top(); --y)
                copyRow(y);
        else
            for (int y = src.top(); y <= src.bottom(); ++y)
                copyRow(y);
    }
    const QRect moved = clip.translated(Dx, Dy) & clip;
    FDirty += QRegion(clip) - QRegion(moved);
    viewport()->update(clip);
}

void TVanEditorWidget::SetScrollRange(TScrollBarKind Bar, int Min, int Max, bool) {
    THostCall call(FInHostCall);
    QScrollBar* b = Bar == TScrollBarKind::Vertical ? verticalScrollBar() : horizontalScrollBar();
    // Not blocked: the scroll area shows or hides the bar on its range signal. (A value the
    // range clamps reaches scrollContentsBy, which does nothing: the editor moves the view.)
    b->setRange(Min, std::max(Min, Max));
    if (Bar == TScrollBarKind::Vertical)
        b->setPageStep(
            std::max(1, FEditor->VisibleRows() / std::max(1, FEditor->VertScrollScale())));
    else
        b->setPageStep(std::max(1, int(FEditor->VisibleColumns()) - 1));
}

void TVanEditorWidget::SetScrollPos(TScrollBarKind Bar, int Pos, bool) {
    THostCall call(FInHostCall);
    QScrollBar* b = Bar == TScrollBarKind::Vertical ? verticalScrollBar() : horizontalScrollBar();
    b->setValue(Pos);
}

void TVanEditorWidget::ScrollAction(TScrollBarKind Bar, int Action) {
    QScrollBar* b = Bar == TScrollBarKind::Vertical ? verticalScrollBar() : horizontalScrollBar();
    const TVanCustomEditor::TScrollRequest req = RequestOf(Action);
    const int pos = b->sliderPosition();
    // The slider has moved itself already; the editor decides where it really goes.
    {
        const QSignalBlocker block(b);
        b->setSliderPosition(b->value());
    }
    if (Bar == TScrollBarKind::Vertical)
        FEditor->VertScroll(req, pos);
    else
        FEditor->HorzScroll(req, pos);
    const QSignalBlocker block(b);
    b->setSliderPosition(b->value());
}

void TVanEditorWidget::Post(std::function<void()> Call) {
    QMetaObject::invokeMethod(
        this, [Call = std::move(Call)] { Call(); }, Qt::QueuedConnection);
}

void TVanEditorWidget::Beep() {
    QApplication::beep();
}

bool TVanEditorWidget::Confirm(const char* Question) {
    // No is the default: the question comes before a change that loses the way back.
    return QMessageBox::question(window(), "Confirm", QString::fromUtf8(Question),
                                 QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

void TVanEditorWidget::BeginBusy() {
    ++FBusy;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}

void TVanEditorWidget::EndBusy() {
    if (FBusy == 0)
        return;
    --FBusy;
    QGuiApplication::restoreOverrideCursor();
}

// ---------------------------------------------------------------------------------------------
// Font metrics

const TQtGridFont& TVanEditorWidget::GridFont() const {
    const TFont& want = FEditor->FixedFont().Font();
    if (!FGridFont || !(FGridFont->Description() == want))
        FGridFont = std::make_unique<TQtGridFont>(want);
    return *FGridFont;
}

TTextMetrics TVanEditorWidget::GetTextMetrics() const {
    return GridFont().Metrics();
}

// ---------------------------------------------------------------------------------------------
// Events

bool TVanEditorWidget::event(QEvent* e) {
    return Guarded([&] {
        // Tab belongs to the focus chain unless the editor wants it.
        if (e->type() == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(e);
            if ((k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) &&
                FEditor->WantsTabKey() && !(k->modifiers() & (Qt::AltModifier))) {
                keyPressEvent(k);
                return true;
            }
        }
        return QAbstractScrollArea::event(e);
    });
}

bool TVanEditorWidget::viewportEvent(QEvent* e) {
    return Guarded([&] { return QAbstractScrollArea::viewportEvent(e); });
}

namespace {

// For measuring how the window keeps up with the keys (bench/key_repeat.sh): with
// VANTEL_PAINT_LOG naming a file, every paint of a pane appends the wall-clock time, whether the
// pane has the focus and the length of the text it shows. Nothing when it is not set.
void LogPaint(bool Focused, std::int32_t TextLength) {
    static std::FILE* Log = [] {
        const char* Name = std::getenv("VANTEL_PAINT_LOG");
        return Name && *Name ? std::fopen(Name, "a") : nullptr;
    }();
    if (!Log)
        return;
    timespec Now{};
    clock_gettime(CLOCK_REALTIME, &Now);
    std::fprintf(Log, "%lld.%09ld %d %d\n", static_cast<long long>(Now.tv_sec), Now.tv_nsec,
                 Focused ? 1 : 0, TextLength);
    std::fflush(Log);
}

} // namespace

void TVanEditorWidget::paintEvent(QPaintEvent* e) {
    PaintDirty();
    QPainter p(viewport());
    p.setClipRegion(e->region());
    p.drawImage(QPointF(0, 0), FFrame);
    FCaret.Paint(p, hasFocus());
    LogPaint(hasFocus(), FEditor->TextLength());
}

void TVanEditorWidget::resizeEvent(QResizeEvent* e) {
    QAbstractScrollArea::resizeEvent(e);
    // The frame is not replaced under a painter that is drawing into it (a paint's deferred
    // scroll bar update can show a bar); it follows after the paint.
    if (FPainting) {
        DeferredResize();
        return;
    }
    ResizeFrame();
    if (!FCreated)
        return;
    // A scroll bar shown or hidden while the editor sets it up resizes the viewport under the
    // editor's feet; the measuring follows once that call has returned.
    if (FInHostCall > 0) {
        DeferredResize();
        return;
    }
    FEditor->Resized();
}

void TVanEditorWidget::DeferredResize() {
    if (FResizeQueued)
        return;
    FResizeQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            FResizeQueued = false;
            ResizeFrame();
            if (FCreated)
                Guarded([this] { FEditor->Resized(); });
        },
        Qt::QueuedConnection);
}

void TVanEditorWidget::keyPressEvent(QKeyEvent* e) {
    const TVanKeyEvent k = ToVanKeyEvent(*e);
    const Qt::KeyboardModifiers mods = e->modifiers();
    // Keys with Alt (but not AltGr, which arrives as Ctrl+Alt) are the system's: translated and
    // carried out, never typed.
    if ((mods & Qt::AltModifier) && !(mods & Qt::ControlModifier)) {
        FEditor->SysKeyDown(k.Key, k.Shift);
        e->accept();
        return;
    }
    if (FEditor->KeyDown(k.Key, k.Shift)) {
        e->accept();
        return;
    }
    bool typed = false;
    const QList<uint> ucs = e->text().toUcs4();
    // With Ctrl (and not AltGr) a letter is its control character, whatever text the platform
    // reports for it: Ctrl+S types nothing.
    const bool ctrl = (mods & Qt::ControlModifier) && !(mods & Qt::AltModifier);
    for (uint cp : ucs) {
        // DEL (Ctrl+Backspace on some keyboards) is a control character like those below 32.
        if (cp == 127)
            continue;
        if (ctrl && ((cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z')))
            cp &= 0x1F;
        typed |= TypeCharacter(char32_t(cp));
    }
    if (typed || (k.Key != 0 && k.Key != vkEscape))
        e->accept();
    else
        e->ignore();
}

bool TVanEditorWidget::TypeCharacter(char32_t Code) {
    // The character's bytes in the document's encoding; one the encoding lacks is not typed.
    std::string bytes;
    if (!FEditor->Encoding().AppendChar(Code, bytes))
        return false;
    return FEditor->KeyText(bytes);
}

void TVanEditorWidget::mousePressEvent(QMouseEvent* e) {
    FEditor->MouseActivate();
    if (e->button() == Qt::MiddleButton && PastePrimarySelection(e->position().toPoint())) {
        e->accept();
        return;
    }
    if (e->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(e);
        return;
    }
    const QPoint p = e->position().toPoint();
    FMousePos = p;
    FLeftDown = true;
    FEditor->CursorQuery(p.x());
    FEditor->MouseDown(p.x(), p.y(), e->modifiers() & Qt::ShiftModifier);
    if (FEditor->IsMouseSelecting())
        FDragTimer.start();
}

void TVanEditorWidget::mouseMoveEvent(QMouseEvent* e) {
    const QPoint p = e->position().toPoint();
    FMousePos = p;
    if (FEditor->IsMouseSelecting()) {
        FEditor->MouseDrag(p.x(), p.y());
        return;
    }
    viewport()->setCursor(FEditor->CursorQuery(p.x()) ? LineSelectCursor()
                                                      : QCursor(Qt::IBeamCursor));
}

void TVanEditorWidget::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) {
        QAbstractScrollArea::mouseReleaseEvent(e);
        return;
    }
    FLeftDown = false;
    FDragTimer.stop();
    FEditor->MouseUp();
    // A block selected with the mouse is offered as the primary selection, as X11 programs do.
    if (const std::optional<std::string> text = FEditor->SelectedText())
        FPrimarySelection.SetText(*text);
}

// The middle button pastes the primary selection where it is pressed (in the text, not the
// margin); the caret goes there first. False where the system has no primary selection.
bool TVanEditorWidget::PastePrimarySelection(const QPoint& at) {
    QClipboard* cb = QGuiApplication::clipboard();
    if (!cb || !cb->supportsSelection() || FEditor->ReadOnly() || FEditor->CursorQuery(at.x()))
        return false;
    FEditor->MouseDown(at.x(), at.y(), false);
    FEditor->MouseUp();
    // The editor pastes from its clipboard; for this one paste that is the primary selection.
    struct TRestore {
        TVanCustomEditor& Editor;
        TQtClipboard& Clipboard;
        ~TRestore() { Editor.SetClipboard(&Clipboard); }
    } restore{*FEditor, FClipboard};
    FEditor->SetClipboard(&FPrimarySelection);
    FEditor->PasteFromClipboard();
    return true;
}

void TVanEditorWidget::mouseDoubleClickEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) {
        QAbstractScrollArea::mouseDoubleClickEvent(e);
        return;
    }
    const QPoint p = e->position().toPoint();
    FMousePos = p;
    FLeftDown = true;
    FEditor->CursorQuery(p.x());
    FEditor->DoubleClick(p.x(), p.y(), e->modifiers() & Qt::ShiftModifier);
}

void TVanEditorWidget::wheelEvent(QWheelEvent* e) {
    // The platform's wheel step: so many lines per notch (120 units).
    const int lines = QApplication::wheelScrollLines();
    FWheelRemainderY += e->angleDelta().y();
    FWheelRemainderX += e->angleDelta().x();
    const int notchesY = FWheelRemainderY / 120;
    const int notchesX = FWheelRemainderX / 120;
    FWheelRemainderY -= notchesY * 120;
    FWheelRemainderX -= notchesX * 120;
    if (notchesY != 0 || notchesX != 0)
        FEditor->MouseWheel(-notchesY * lines, static_cast<std::int16_t>(-notchesX * lines));
    e->accept();
}

void TVanEditorWidget::focusInEvent(QFocusEvent* e) {
    QAbstractScrollArea::focusInEvent(e);
    FEditor->FocusIn();
    emit FocusEntered();
}

void TVanEditorWidget::focusOutEvent(QFocusEvent* e) {
    QAbstractScrollArea::focusOutEvent(e);
    FEditor->FocusOut();
    emit FocusLeft();
}

void TVanEditorWidget::changeEvent(QEvent* e) {
    QAbstractScrollArea::changeEvent(e);
    switch (e->type()) {
    case QEvent::EnabledChange:
        FEditor->SetEnabled(isEnabled());
        break;
    case QEvent::PaletteChange:
    case QEvent::StyleChange:
        FDirty = QRegion(viewport()->rect());
        viewport()->update();
        break;
    default:
        break;
    }
}

void TVanEditorWidget::inputMethodEvent(QInputMethodEvent* e) {
    Guarded([&] {
        // Each committed character is typed as a key's character would be.
        for (uint cp : e->commitString().toUcs4())
            if (cp != 127)
                TypeCharacter(char32_t(cp));
    });
    e->accept();
}

QVariant TVanEditorWidget::inputMethodQuery(Qt::InputMethodQuery Query) const {
    switch (Query) {
    case Qt::ImEnabled:
        return true;
    case Qt::ImCursorRectangle: {
        const QRect r = FCaret.Rect();
        return r.isEmpty() ? QRect(0, 0, 1, 1) : r.translated(viewport()->pos());
    }
    default:
        return QAbstractScrollArea::inputMethodQuery(Query);
    }
}

QImage TVanEditorWidget::Snapshot() {
    PaintDirty();
    return viewport()->grab().toImage();
}

} // namespace vantel
