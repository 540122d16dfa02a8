#pragma once

// TVanEditorWidget: the editor control as a Qt widget. It owns its editor object, is the window
// and font metrics the editor draws and measures through, owns the clipboard and caret objects
// the editor uses, and forwards Qt's events to the editor's handlers of the same meaning.
//
// Painting goes through a frame image the size of the viewport: the editor paints only what it
// invalidated (as a window system's update region would have it), and the frame is put on the
// screen with the caret drawn over it, so a blinking caret never makes the editor repaint.

#include "editor/custom_editor.h"
#include "editor/font_metrics.h"
#include "editor/window_host.h"
#include "platform/qt_canvas.h"
#include "platform/qt_caret.h"
#include "platform/qt_clipboard.h"

#include <QAbstractScrollArea>
#include <QImage>
#include <QPoint>
#include <QRegion>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace vantel {

class TVanController;

class TVanEditorWidget : public QAbstractScrollArea, public TWindowHost, public TFontMetrics {
    Q_OBJECT

public:
    // Controller: the one whose command processor translates the keys and which carries the
    // shared insert mode (the main window's). Without one the widget makes a controller of its
    // own. Editor: the editor object to own (a text-file editor, say); a plain editor if none.
    explicit TVanEditorWidget(TVanController* Controller = nullptr, QWidget* Parent = nullptr,
                              std::unique_ptr<TVanCustomEditor> Editor = nullptr);
    // The editor object first (a text-file editor, say); the controller is set later, on the
    // editor or through SetController.
    explicit TVanEditorWidget(std::unique_ptr<TVanCustomEditor> Editor, QWidget* Parent = nullptr)
        : TVanEditorWidget(nullptr, Parent, std::move(Editor)) {}
    ~TVanEditorWidget() override;

    TVanCustomEditor& Editor() { return *FEditor; }
    const TVanCustomEditor& Editor() const { return *FEditor; }
    // The editor as its own class (nullptr when it is not one).
    template <class T> T* EditorAs() { return dynamic_cast<T*>(FEditor.get()); }

    TVanController* Controller() const;
    void SetController(TVanController* Value);

    // The viewport's picture as it is on the screen now (content and caret), after painting
    // whatever is due.
    QImage Snapshot();
    // Paints what the editor invalidated into the frame now.
    void PaintPending();

    // Milliseconds between the repeating passes of a drag while the button is held.
    static constexpr int kDragRepeatMs = 50;

    // An error that leaves one of the widget's event handlers (an editor error with no OnError
    // handler, say) is shown, after the event, by this handler, and the program goes on. The
    // default shows the message in an error box.
    using TErrorHandler = std::function<void(const std::string& Message)>;
    static void SetErrorHandler(TErrorHandler Handler);

    // ---- TWindowHost ----
    bool Exists() const override { return FCreated; }
    TSize ClientSize() const override;
    void Invalidate(const TRect& Rect, bool Erase) override;
    void UpdateNow() override;
    void ScrollRect(int Dx, int Dy, const TRect& Clip) override;
    void SetRedraw(bool On) override { FRedraw = On; }
    void SetScrollRange(TScrollBarKind Bar, int Min, int Max, bool Redraw) override;
    void SetScrollPos(TScrollBarKind Bar, int Pos, bool Redraw) override;
    bool HasFocus() const override { return hasFocus(); }
    bool CanFocus() const override;
    void SetFocus() override { setFocus(Qt::MouseFocusReason); }
    void Post(std::function<void()> Call) override;
    void Beep() override;
    bool Confirm(const char* Question) override;
    void BeginBusy() override;
    void EndBusy() override;
    void CaptureMouse() override {}
    void ReleaseMouse() override {}
    bool LeftButtonDown() const override { return FLeftDown; }
    void RecreateWindow() override;

    // ---- TFontMetrics ----
    TTextMetrics GetTextMetrics() const override;

    // The editor's clipboard and caret, objects of their own.
    TQtClipboard& Clipboard() { return FClipboard; }
    // The X11 primary selection: what the mouse selected last, pasted by the middle button.
    TQtClipboard& PrimarySelection() { return FPrimarySelection; }
    TQtCaret& Caret() { return FCaret; }
    const TQtCaret& Caret() const { return FCaret; }

    // The caret as it stands (for tests and the curious).
    bool CaretExists() const { return FCaret.Exists(); }
    bool CaretShown() const { return FCaret.Shown(); }
    QRect CaretRect() const { return FCaret.Rect(); }
    bool CaretGrey() const { return FCaret.Grey(); }

signals:
    // The editor's events, for the shell to connect to (or it sets the editor's own events).
    void ShowStatus(int Line, int Column);
    void TopLineChanged(int Line);
    void UserCommand(int Command);
    void FocusEntered();
    void FocusLeft();

protected:
    bool event(QEvent* e) override;
    bool viewportEvent(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    bool PastePrimarySelection(const QPoint& at);
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void changeEvent(QEvent* e) override;
    void inputMethodEvent(QInputMethodEvent* e) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery Query) const override;
    void scrollContentsBy(int, int) override {}

private:
    // A typed or committed character, in the document's encoding; True when it was inserted.
    bool TypeCharacter(char32_t Code);
    // Runs an event handler; what it raises is reported instead of crossing the event loop.
    template <class F> auto Guarded(F&& Handler) -> decltype(Handler());
    void ReportError(const std::string& Message);
    void ApplyWindowStyle();
    void ScrollAction(TScrollBarKind Bar, int Action);
    void ResizeFrame();
    void PaintDirty();
    const TQtGridFont& GridFont() const;
    void DeferredResize();

    std::unique_ptr<TVanController> FOwnController;
    std::unique_ptr<TVanCustomEditor> FEditor;
    bool FCreated = false;

    QImage FFrame;
    QRegion FDirty;
    bool FRedraw = true;
    bool FPainting = false;
    int FInHostCall = 0;
    bool FResizeQueued = false;
    mutable std::unique_ptr<TQtGridFont> FGridFont;

    QTimer FDragTimer;
    QPoint FMousePos;
    bool FLeftDown = false;
    int FWheelRemainderY = 0;
    int FWheelRemainderX = 0;
    int FBusy = 0;

    TQtCaret FCaret{[this](const QRect& Area) { viewport()->update(Area); }};
    TQtClipboard FClipboard{[this] { return FEditor->Encoding(); }};
    TQtClipboard FPrimarySelection{[this] { return FEditor->Encoding(); }, true};
};

} // namespace vantel
