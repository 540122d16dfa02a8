#pragma once

// TVanCustomEditor: one view of one text store. It keeps its own caret, highlighted block, top
// line and left column; the text, its wrapping, bookmarks and undo history live in the shared
// TParaList. It reaches the window system only through the host interfaces.
//
// It coordinates the objects it is made of: where the view stands (TViewPosition, which follows
// every change through AdjustForChange: view_position.h), the window side (TViewport:
// viewport.h), painting (PaintView: view_painter.h) and the text that leaves it (block_text.h).
// Its own members are all defined in custom_editor.cpp, in the order of the groups below.

#include "editor/canvas.h"
#include "editor/caret_shapes.h"
#include "editor/char_count.h"
#include "editor/clipboard.h"
#include "editor/fixed_font.h"
#include "editor/font_metrics.h"
#include "editor/search.h"
#include "editor/system_caret.h"
#include "editor/text_encoding.h"
#include "editor/van_base.h"
#include "editor/view_position.h"
#include "editor/viewport.h"
#include "editor/window_host.h"
#include "store/para_anchor.h"
#include "store/para_text.h"
#include "store/para_view.h"
#include "store/store_result.h"
#include "store/van_exception.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vantel {

class TParaList;
class TVanCustomEditor;

// The editor's own code for a paste whose NUL characters were left out (the rest was pasted).
inline constexpr std::uint16_t rcPasteNulsLeftOut = 269;

// The message shown for an error code; "Unknown Error condition" for codes without one.
const char* EditorErrorMessage(std::uint16_t Code);

// A refused change, raised when no OnError handler takes the code.
class EEditorError : public EVanException {
public:
    explicit EEditorError(std::uint16_t Code)
        : EVanException(EditorErrorMessage(Code)), FCode(Code) {}
    std::uint16_t Code() const { return FCode; }

private:
    std::uint16_t FCode;
};

class EInvalidLineOrPara : public EVanException {
public:
    EInvalidLineOrPara() : EVanException("Invalid line or paragraph index") {}
};

class EInvalidLineOrCol : public EVanException {
public:
    EInvalidLineOrCol() : EVanException("Invalid line or column") {}
};

enum TBorderStyle : std::uint8_t { bsNone, bsSingle };
enum TScrollStyle : std::uint8_t { ssNone, ssHorizontal, ssVertical, ssBoth };
enum TTabType : std::uint8_t { ttReal, ttFixed, ttSmart };

using TShowStatusEvent =
    std::function<void(TVanCustomEditor& Sender, std::int32_t LineNum, std::int16_t ColNum)>;
using TTopLineChangedEvent = std::function<void(TVanCustomEditor& Sender, std::int32_t Line)>;
using TUserCommandEvent = std::function<void(TVanCustomEditor& Sender, std::uint16_t Command)>;
using TEditorErrorEvent = std::function<void(TVanCustomEditor& Sender, std::uint16_t& ErrorCode)>;

// The default word delimiters: tab, apostrophe, CR, LF, space and the punctuation characters.
extern const char* const DefaultWordDelimiters;

class TVanCustomEditor : public TVanBase, public TParaView {
public:
    TVanCustomEditor();
    ~TVanCustomEditor() override;

    // ---- Host services (the window itself is TVanBase::Host) ----
    void SetFontMetrics(const TFontMetrics* Value) { FFontMetrics = Value; }
    void SetClipboard(TClipboard* Value) { FClipboard = Value; }
    void SetSystemCaret(TSystemCaret* Value) { FSystemCaret = Value; }
    TSystemCaret* SystemCaret() const { return FSystemCaret; }

    // The platform created (or re-created) the window: scroll bars, measuring, wrap to window.
    void CreateWnd() override;

    // ---- Settings ----
    bool AutoIndent() const { return FAutoIndent; }
    void SetAutoIndent(bool Value) { FAutoIndent = Value; }
    TBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle Value);
    std::int32_t ByteLimit() const { return FByteLimit; }
    virtual void SetByteLimit(std::int32_t Value);
    bool HideSelection() const { return FHideSelection; }
    void SetHideSelection(bool Value);
    bool InsertMode() const { return FInsertMode; }
    void SetInsertMode(bool Value);
    // Where the text begins: the margin set here plus the line numbers' room when they show.
    std::int16_t LeftMargin() const { return TextLeft(); }
    void SetLeftMargin(std::int16_t Value);
    std::int16_t ParaLengthLimit() const { return FParaLengthLimit; }
    void SetParaLengthLimit(std::int16_t Value);
    std::int32_t ParaLimit() const { return FParaLimit; }
    void SetParaLimit(std::int32_t Value);
    bool ReadOnly() const { return GetReadOnly(); }
    void SetReadOnly(bool Value) { FReadOnly = Value; }
    virtual bool GetReadOnly() const { return FReadOnly; }
    std::int16_t RightMargin() const { return FRightMargin; }
    void SetRightMargin(std::int16_t Value);
    TScrollStyle ScrollBars() const { return FScrollBars; }
    void SetScrollBars(TScrollStyle Value);
    bool ScrollBarsAlways() const { return FScrollBarsAlways; }
    void SetScrollBarsAlways(bool Value);
    bool ScrollPastEnd() const { return FScrollPastEnd; }
    void SetScrollPastEnd(bool Value);
    bool ShowBookmarks() const { return FShowBookmarks; }
    void SetShowBookmarks(bool Value);
    // Each paragraph's number in the margin, which widens to fit the largest one.
    bool ShowLineNumbers() const { return FShowLineNumbers; }
    void SetShowLineNumbers(bool Value);
    // The caret's line drawn on a background of its own.
    bool HighlightCaretLine() const { return FHighlightCaretLine; }
    void SetHighlightCaretLine(bool Value);
    // Marks every match of Text in the view, found as the search finds it; an empty Text
    // marks nothing.
    void SetMarkedText(std::string_view Text, bool MatchCase, bool WholeWord);
    bool HasMarkedText() const { return FMarks.has_value(); }
    std::uint8_t TabSize() const { return FTabSize; }
    void SetTabSize(std::uint8_t Value);
    TTabType TabType() const { return FTabType; }
    void SetTabType(TTabType Value);
    bool TrimWhiteSpace() const { return FTrimWhiteSpace; }
    void SetTrimWhiteSpace(bool Value) { FTrimWhiteSpace = Value; }
    std::uint32_t UndoBufferSize() const { return FUndoBufferSize; }
    void SetUndoBufferSize(std::uint32_t Value);
    bool WantEnter() const { return FWantEnter; }
    void SetWantEnter(bool Value) { FWantEnter = Value; }
    bool WantTab() const { return FWantTab; }
    void SetWantTab(bool Value) { FWantTab = Value; }
    bool WordWrap() const { return FWordWrap; }
    void SetWordWrap(bool Value);
    bool WrapAtLeft() const { return FWrapAtLeft; }
    void SetWrapAtLeft(bool Value);
    std::int16_t WrapColumn() const { return FWrapColumn; }
    void SetWrapColumn(std::int16_t Value);
    bool WrapToWindow() const { return FWrapToWindow; }
    void SetWrapToWindow(bool Value);

    // The document's encoding, shared by every view of the text: how its bytes group into
    // characters and cells. Windows-1252 until set.
    TTextEncoding Encoding() const;
    void SetEncoding(TTextEncoding Value);
    // Rewrites the text's bytes in encoding To and makes it the document's, as one step of
    // undo. 0 when done (or when the text is in To already); otherwise nothing changes and the
    // result is the first paragraph holding a character To lacks, or -1 when a paragraph or the
    // text would grow past its limit (OnError has been told).
    [[nodiscard]] std::int32_t ConvertEncoding(TTextEncoding To);
    // The number of characters before column Col of display line Line, plus one: the column a
    // user counts (Col itself in Windows-1252).
    std::int32_t CharColumn(std::int32_t Line, std::int16_t Col);

    // At most 255 characters; a character is a delimiter when it occurs in the string.
    const std::string& WordDelimiters() const { return FWordDelimiters; }
    void SetWordDelimiters(const std::string& Value);
    bool IsDelimiter(char Ch) const;
    // The same for the character that holds byte Offset of the Len bytes at S: in UTF-8 letters,
    // marks and digits of every script belong to words, and every byte of a character answers
    // as the character does, so that word steps stop only where characters begin.
    bool IsDelimiterAt(const char* S, std::size_t Len, std::size_t Offset) const;

    // ---- Events (an unassigned event is skipped) ----
    TShowStatusEvent OnShowStatus;
    TTopLineChangedEvent OnTopLineChanged;
    TUserCommandEvent OnUserCommand;
    TEditorErrorEvent OnError;

    // ---- Read operations (the texts through block_text.h) ----
    std::int32_t GetCaretPosition(std::int16_t& Col) const;
    std::int32_t LineCount() const;
    std::int32_t ParaCount() const;
    std::int32_t TextLength() const;
    // The characters of the text as the status bar counts them: in UTF-8 code points (a byte
    // that is not UTF-8 one, a line end its two bytes), otherwise bytes. Cheap on every key.
    std::int64_t CharCount();
    bool Modified() const;
    void SetModified(bool Value);
    // Read-only text of a paragraph (not NUL-terminated for an empty one: use Len).
    const char* GetPara(std::int32_t Para, std::int16_t& Len);
    // Display line Line with tabs expanded: at most DestLen characters and a NUL, so Dest must
    // hold DestLen + 1 bytes. The number of characters copied.
    std::int16_t GetPrintableLine(std::int32_t Line, char* Dest, std::int16_t DestLen);
    // Display line Line as stored, tabs included.
    std::string GetLineText(std::int32_t Line);
    bool GetSelection(std::int32_t& BLine, std::int16_t& BCol, std::int32_t& ELine,
                      std::int16_t& ECol);
    bool HasSelection() const;
    std::int32_t TopLineNumber() const { return FPos.TopLine; }
    std::int16_t LeftColumn() const { return FPos.LeftCol; }
    // The shared text store.
    TParaList& Paras() const { return *ParaList; }

    // ---- Raising the events ----
    virtual void DoOnError(std::uint16_t ErrorCode);
    virtual void DoOnShowStatus(std::int32_t LineNum, std::int16_t ColNum);
    virtual void DoOnTopLineChanged(std::int32_t Line);
    virtual void DoOnUserCommand(std::uint16_t Command);

    // ---- Caret, view and block, for callers outside the editor ----
    void SetCaretPosition(std::int32_t Line, std::int16_t Col);
    void SetTopLine(std::int32_t Line);
    void SetSelection(std::int32_t BLine, std::int16_t BCol, std::int32_t ELine, std::int16_t ECol,
                      bool CaretAtEnd);
    void SetSelectionPP(std::int32_t BPara, std::int16_t BPos, std::int32_t EPara,
                        std::int16_t EPos, bool CaretAtEnd);
    void SelectAll(bool CaretAtEnd);

    // ---- Caret movement core ----
    void MoveCaret(std::int16_t DeltaCol, std::int32_t DeltaLine, bool KeepRow, bool Extend,
                   bool KeepCharCol);
    void MoveCaretBy(std::int16_t DeltaCol, std::int32_t DeltaLine, bool KeepRow, bool Extend);
    void MoveCaretTo(std::int32_t Line, std::int16_t Col, bool Extend);
    void MoveCaretToPP(std::int32_t Para, std::int16_t Pos, bool Extend);
    void CollapseSelection(bool Redraw);
    void ExtendSelection(bool Redraw);
    bool CaretInView(std::int16_t& DispCol);
    void PlaceCaret(std::int16_t DispCol);
    void ScrollView(std::int16_t DeltaCols, std::int32_t DeltaLines);
    void ChangeTopLine(std::int32_t Line);
    void RecalcPositions();

    // ---- Editing ----
    void InsertChar(std::uint8_t Ch);
    // One typed character of the document's encoding, as its bytes (several in UTF-8): inserted
    // at the caret, or over the character there in overwrite mode.
    void InsertTyped(std::string_view Bytes);
    [[nodiscard]] std::uint16_t InsertString(const char* S);
    // False when nothing changed: the user declined a deletion that could not be undone, or the
    // store refused the change (reported through OnError). Replacing a block stops then.
    bool DeleteAtCaret();
    void DeleteSelection();
    void Backspace();
    void DeleteToEndOfLine();
    void DeleteLine();
    void DeleteWord();
    void NewLine(bool Split, bool MoveCaret);
    void InsertTab();
    std::int16_t NextWordStart(std::int32_t Line, std::int16_t Col);
    void InsertSpaces(std::int16_t N);
    virtual void CopyToClipboard();
    virtual void CutToClipboard();
    virtual void PasteFromClipboard();
    // The block's text as a copy would put it on the clipboard; nullopt without a block or for
    // one too large to copy. Raises nothing and reports nothing (for the X11 primary selection).
    std::optional<std::string> SelectedText();
    bool CanUndo() const;
    bool CanRedo() const;
    virtual void Undo();
    virtual void Redo();
    void ResetText(bool Refresh);
    [[nodiscard]] std::uint16_t AppendText(const char* S);
    // The same for the Len characters at S, which hold no NUL; a loader that knows each line's
    // length need not measure it again.
    [[nodiscard]] std::uint16_t AppendText(const char* S, std::size_t Len);
    // Count lines in order, each as AppendText takes it, up to the first one refused: answers
    // how many went in, and in Code 0 or the refusal's code. Those that fit one paragraph go
    // to the store together.
    [[nodiscard]] std::size_t AppendLines(const TParaText* Lines, std::size_t Count,
                                          std::uint16_t& Code);

    // Every view of the text after a load added lines at its end: the scroll bars follow, and
    // a view whose window reached past the old end shows the new lines. Surplus is what the
    // load's UTF-8 character count found (Utf8Surplus of every paragraph but the last).
    void ViewsTextGrew(std::int32_t OldLineCount, std::int64_t Surplus);

    // ---- Repainting, measuring and scroll bars: forwards to FViewport ----
    void InvalidateAll(bool Update);
    void InvalidateLines(std::int32_t L1, std::int32_t L2);
    void RefreshView(bool Update);
    std::int16_t TextLeft() const { return static_cast<std::int16_t>(FLeftMargin + FNumbersWidth); }
    // Fits the line numbers' room to the largest number; true when it changed (remeasured).
    bool UpdateNumbersWidth();
    void MeasureWindow();
    void ApplyWrapToWindow();
    void UpdateVertScrollPos();
    void UpdateHorzScrollPos();
    void UpdateVertScrollRange();
    void UpdateHorzScrollRange();
    // Invalidates the whole window and paints it at once, whatever PaintPending says.
    void RepaintNow();
    // The bookkeeping that ends every paint: no whole-window repaint is pending any more, the
    // scroll bar updates owed are made and the caret is placed (which posts the status).
    void PaintFinished();

    // The store's long re-wraps show the busy cursor through the window.
    void BeginBusy() override;
    void EndBusy() override;

protected:
    // The caret's paragraph position (CaretPara, CaretLineStart + CaretCol).
    std::int16_t CaretPos() const { return FPos.CaretPos(); }
    // The positions around the character (grapheme cluster) at Pos of paragraph Para: where the
    // one after it starts, where the one before it starts, and its bytes. Past the end of the
    // text a position is one blank cell.
    std::int16_t NextCharPos(std::int32_t Para, std::int16_t Pos);
    std::int16_t PrevCharPos(std::int32_t Para, std::int16_t Pos);
    std::uint16_t CharBytesAt(std::int32_t Para, std::int16_t Pos);
    // Col of display line Line, or the start of the character it falls inside (a column given
    // in bytes by a caller may name the middle of a UTF-8 character).
    std::int16_t CharStartColumn(std::int32_t Line, std::int16_t Col);
    // Display column of character index Col in display line Line.
    std::int16_t DisplayColumn(std::int32_t Line, std::int16_t Col) const;
    // Character index shown at display column Column of line Line.
    std::int16_t ColumnPosition(std::int32_t Line, std::int16_t Column) const;
    std::int16_t LineLength(std::int32_t Line) const;
    // Puts the system caret's cell at (X, Y); the caret shapes decide the offset of thin carets.
    void PositionSystemCaret(std::int16_t X, std::int16_t Y);
    // Repaints the store's changed-line range.
    void InvalidateChangedLines();
    // Paints now what is marked.
    void UpdateWindow();
    TRect ClientRect() const;
    // Gives this view a fresh, empty store of its own with the given settings.
    void CreateParaList(std::uint32_t UndoSize, bool WordWrap);
    // True when a change costing Cost bytes of undo history may go ahead: it fits the history,
    // or the user agreed to a change that cannot be undone.
    bool MayChangeUnrecorded(std::int64_t Cost);
    // Sets the block from outside the caret rules (the delete operations): HB..HE with their
    // line/column pairs, the caret's end at HB.
    void SetBlockDirect(std::int32_t P1, std::int16_t S1, std::int32_t P2, std::int16_t S2);
    // After an edit of this view: the caret goes to (Para, Pos) with the block collapsed onto
    // it, scrolling as a move from LineBefore, the line it stood on before the edit (its
    // positions have followed the change already).
    void PlaceCaretAfterEdit(std::int32_t LineBefore, std::int32_t Para, std::int16_t Pos);
    // MoveCaret for a caret that counts as coming from FromLine.
    void MoveCaretFrom(std::int32_t FromLine, std::int16_t DeltaCol, std::int32_t DeltaLine,
                       bool KeepRow, bool Extend, bool KeepCharCol);
    // Undo and redo: the caret comes back to where the change was, but no further than the end
    // of its line unless ScrollPastEnd is on.
    void LimitCaretToLine();
    // Copies the block to the clipboard; False when an error was reported.
    bool CopyBlock();
    // ScrollView's steps after the view moved: top paragraph, scroll bars, the screen.
    void UpdateScreenAfterScroll(std::int16_t OldLeft, std::int32_t OldTop);
    // Border or scroll bar style changed: the window takes its new frame and is set up again.
    void RecreateWnd();

    // ---- Per-view state ----
    // Where this view stands in the text: top line, left column, caret and block.
    TViewPosition FPos;
    // The view's own place in the text, where its lookups start (for its top line, caret and
    // painting), so that views far apart in one text do not drag one cache between them.
    // The entry points (input, painting, a change to follow) ask from it: TOwnPlace.
    TParaAnchor FAnchor;
    // Shared by every view of the ring; the last view to let go destroys it.
    std::shared_ptr<TParaList> ParaList;
    // The window side: cell grid, scroll bars, invalidation and what the next paint owes.
    TViewport FViewport{*this};

private:
    // After lines were appended: the first time the text overflows the window, it is painted.
    void PaintOnceLoaded(std::int32_t OldLines);

    TCharCount FCharCount;

    const TFontMetrics* FFontMetrics = nullptr;
    TClipboard* FClipboard = nullptr;
    TSystemCaret* FSystemCaret = nullptr;
    // Posted status calls check it, so that a call still queued after the editor is gone does
    // nothing.
    std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
    class TOwnPlace;

    bool FAutoIndent = false;
    TBorderStyle FBorderStyle = bsSingle;
    std::int32_t FByteLimit = 2147483647;
    bool FHideSelection = true;
    bool FInsertMode = true;
    std::int16_t FLeftMargin = 15;
    // The line numbers' room, added to FLeftMargin while they show.
    std::int16_t FNumbersWidth = 0;
    bool FShowLineNumbers = false;
    bool FHighlightCaretLine = false;
    std::int32_t FCaretLineShown = 0; // the line painted as the caret's line, 0: none
    std::optional<TSearchPattern> FMarks;
    bool FMarksWholeWord = false;
    std::int16_t FParaLengthLimit = 32767;
    std::int32_t FParaLimit = 2147483647;
    bool FReadOnly = false;
    std::int16_t FRightMargin = 5;
    TScrollStyle FScrollBars = ssBoth;
    bool FScrollBarsAlways = false;
    bool FScrollPastEnd = false;
    bool FShowBookmarks = true;
    std::uint8_t FTabSize = 8;
    TTabType FTabType = ttReal;
    bool FTrimWhiteSpace = true;
    std::uint32_t FUndoBufferSize = 8192;
    bool FUnrecordedAgreed = false; // the user has agreed to the change under way
    bool FWantEnter = true;
    bool FWantTab = false;
    bool FWordWrap = false;
    bool FWrapAtLeft = true;
    std::int16_t FWrapColumn = 80;
    bool FWrapToWindow = false;
    std::string FWordDelimiters;

public:
    // ---- Display (the rows are painted by PaintView), input and caret ----
    // The font of all text; its changes re-measure the window.
    TVanFixedFont& FixedFont() { return *FFixedFont; }
    const TVanFixedFont& FixedFont() const { return *FFixedFont; }
    // Takes the source's font (Assign rules: a TVanFixedFont or a fixed-pitch TFont).
    void SetFixedFont(const TVanPersistent* Source) { FFixedFont->Assign(Source); }
    TVanColors& HighlightColors() { return *FHighlightColors; }
    void SetHighlightColors(const TVanColors& Source) { FHighlightColors->Assign(&Source); }
    // Background of the whole window.
    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    // The platform's enabled state: a disabled editor shows grey text and no block.
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value);
    // The bookmark glyphs, loaded on the first paint that shows them; null otherwise.
    const TVanBitmap* MarkersBitmap() const { return FMarkersBitmap.get(); }
    // Where pictures of the program come from ("MARKERS"); set by the host.
    std::function<TVanBitmap(const std::string& Name)> LoadBitmapResource;

    // Lets the owner draw rows itself: Rect is the row (text area width, row height); S the
    // line's text from its first character (tab-expanded for a line that holds a tab) and Len
    // its length up to its terminator; Line the display line (low 16 bits); Pos LeftCol; Count
    // VisibleCols; the block to show (all 0 when none; lines in their low 16 bits). Set WasDrawn
    // to claim the row.
    using TEditorDrawLineEvent =
        std::function<void(TVanCustomEditor& Sender, TVanCanvas& EditorCanvas, const TRect& Rect,
                           const char* S, std::int16_t Len, std::int16_t Line, std::int16_t Pos,
                           std::int16_t Count, std::int16_t HBLine, std::int16_t HBCol,
                           std::int16_t HELine, std::int16_t HECol, bool& WasDrawn)>;
    TEditorDrawLineEvent OnDrawLine;
    virtual bool DoOnDrawLine(TVanCanvas& Canvas, const TRect& Rect, const char* S,
                              std::int16_t Len, std::int32_t Line, std::int16_t HBLine_,
                              std::int16_t HBCol_, std::int32_t HELine_, std::int16_t HECol_);

    // The platform's paint request: draws the rows that meet the canvas's clip box.
    void Paint(TVanCanvas& Canvas);
    // The font-changed notification (FixedFont sends it).
    void FontChanged();

    // The caret shapes: insert and overwrite, shared and counted.
    const TVanCaretRef& CaretIns() const { return FCaret->InsCaret(); }
    const TVanCaretRef& CaretOvr() const { return FCaret->OvrCaret(); }
    void SetCaretIns(const TVanCaretRef& Value) { FCaret->SetInsCaret(Value); }
    void SetCaretOvr(const TVanCaretRef& Value) { FCaret->SetOvrCaret(Value); }
    TVanCaretPair& CaretPair() { return *FCaret; }
    // The pair takes the current cell and mode (after a font change with the focus, on focus).
    void ApplyCaretMetrics();
    // The system caret for the cell whose top-left corner is (X, Y) (kCaretOffScreen: outside the
    // window), offset by the active shape.
    void PositionCaretShape(std::int32_t X, std::int32_t Y);
    // InsertMode changed: the pair shows the other shape.
    void CaretModeChanged();

    // Scroll bar requests.
    enum TScrollRequest : std::uint8_t {
        srLineUp,   // line left for the horizontal bar
        srLineDown, // line right
        srPageUp,
        srPageDown,
        srThumbPosition,
        srThumbTrack,
        srTop,
        srBottom,
        srEndScroll
    };
    void HorzScroll(TScrollRequest Request, int Position);
    void VertScroll(TScrollRequest Request, int Position);
    // The cell and the window measured in cells.
    std::int16_t CellWidth() const { return FViewport.CharWidth; }
    std::int16_t CellHeight() const { return FViewport.LineHeight; }
    std::int16_t VisibleRows() const { return FViewport.VisibleLines; }
    std::int16_t VisibleColumns() const { return FViewport.VisibleCols; }
    std::int32_t VertScrollScale() const { return FViewport.VScrollScale; }
    std::int32_t VertScrollMax() const { return FViewport.VScrollMax; }
    std::int16_t HorzScrollRange() const { return FViewport.HScrollRange; }

    // The text position under the mouse at (X, Y), client pixels.
    void MouseToLineCol(int X, int Y, std::int32_t& Line, std::int16_t& Col);
    // The cursor query for the mouse at client X: True when the line-select cursor is to show.
    bool CursorQuery(int X);
    bool IsInLeftMargin() const { return FInLeftMargin; }
    // A click gives the editor the focus.
    void MouseActivate();
    // Left button: down starts a selection that follows the mouse until up; every later
    // MouseDrag (a move, or the host's repeating pass while the button is held) is one pass of
    // the drag loop.
    void MouseDown(int X, int Y, bool Shift);
    void MouseDrag(int X, int Y);
    void MouseUp();
    bool IsMouseSelecting() const { return FMouseSelecting; }
    void DoubleClick(int X, int Y, bool Shift);
    // Wheel: lines (positive: towards the end of the text) and columns.
    void MouseWheel(std::int32_t Lines, std::int16_t Cols);

    void FocusIn();
    void FocusOut();
    // Size message: re-measures.
    void Resized();

    // Key down with its virtual-key code and modifier byte; True when the key was taken.
    bool KeyDown(std::uint16_t Key, std::uint8_t Shift);
    // A key pressed with Alt: translated and carried out, but left to the platform as well.
    void SysKeyDown(std::uint16_t Key, std::uint8_t Shift);
    // The character of the key (8-bit); True when it was inserted.
    bool KeyChar(std::uint8_t Ch);
    // The same for a character of several bytes (UTF-8); a single byte goes through KeyChar.
    bool KeyText(std::string_view Bytes);
    // Whether the editor claims Tab from the focus chain.
    bool WantsTabKey() const { return FWantTab; }

private:
    std::unique_ptr<TVanFixedFont> MakeFixedFont();
    std::unique_ptr<TVanColors> MakeHighlightColors();
    void DragPass(int X, int Y);
    void WordSelect(std::int32_t Line, std::int16_t Col, bool Extend);
    void ParaSelect(std::int32_t Line, bool Extend);

    std::unique_ptr<TVanFixedFont> FFixedFont = MakeFixedFont();
    std::unique_ptr<TVanColors> FHighlightColors = MakeHighlightColors();
    TColor FColor = clWindow;
    bool FEnabled = true;
    std::unique_ptr<TVanBitmap> FMarkersBitmap;
    bool FMeasuring = false;
    std::unique_ptr<TVanCaretPair> FCaret = std::make_unique<TVanCaretPair>(
        [this]() -> TSystemCaret* { return HandleAllocated() ? FSystemCaret : nullptr; });

    bool FMouseSelecting = false;
    bool FInLeftMargin = false;
    bool FSkipNextChar = false;
    bool FDragExtend = false;
    std::int32_t FAnchorLine = 0;
    std::int16_t FAnchorCol = 0;
    std::int32_t FLastLine = -1;
    std::int16_t FLastCol = -1;

public:
    // ---- Commands, views ring and search (the matcher: search.h) ----
    // Executes a command code (KeyCode: the key that completed it, or the character for
    // ccChar). False when the code is not one of the editor's: the key goes on to the platform.
    virtual bool ProcessCommand(std::uint16_t Command, std::uint16_t KeyCode);

    // Caret moves that exist only as commands; Backspace moves left exactly as ccLeft does.
    // With Extend the block follows the caret, without it the block collapses.
    void MoveLeft(bool Extend);
    void MoveRight(bool Extend);
    void MoveToLineEnd(bool Extend);
    void WordLeft(bool Extend);
    void WordRight(bool Extend);
    // Lines a page command moves: one line of the old page stays visible.
    std::int32_t PageSize() const;

    // Bookmarks 0..9, kept in the shared text store; other numbers do nothing.
    void GotoMarker(std::uint8_t Index);
    virtual void SetMarker(std::uint8_t Index);
    // Raises EInvalidLineOrCol unless 1 <= Line <= LineCount and Col >= 1.
    virtual void SetMarkerAt(std::uint8_t Index, std::int32_t Line, std::int16_t Col);
    void ClearMarker(std::uint8_t Index);

    // Search and replace (options: the so... bits of editor/search.h). Search is True when a
    // match is highlighted. Replace gives -1 when nothing was found, 0 when a match is
    // highlighted, the number of replacements made, or the error code of a refused one.
    bool Search(std::string_view FindText, std::uint8_t Options);
    [[nodiscard]] virtual std::int32_t Replace(std::string_view FindText,
                                               std::string_view ReplaceText, std::uint8_t Options);
    // The core of both; no ReplaceText (nullopt) with a replace bit set does nothing.
    [[nodiscard]] std::int32_t DoSearch(std::optional<std::string_view> FindText,
                                        std::optional<std::string_view> ReplaceText,
                                        std::uint8_t Options);
    // The highlighted block lies in one paragraph and equals S (case folded unless MatchCase).
    bool SelectionMatches(std::string_view S, bool MatchCase);

    // Makes this (lone) view a view of Editor's text store.
    virtual void Attach(TVanCustomEditor* Editor);
    // Takes this view out of its ring; a view that is alone destroys the store.
    void Detach();

    // The store's change notifications, walked over every view of the ring.
    void ViewsCharsInserted(std::int32_t Para, std::int16_t Pos, std::int16_t Count) override;
    void ViewsCharsDeleted(std::int32_t Para, std::int16_t Pos, std::int16_t Count) override;
    void ViewsParaSplit(std::int32_t Para, std::int16_t Pos, std::int16_t Indent) override;
    void ViewsParaDeleted(std::int32_t Para) override;
    void ViewsParasJoined(std::int32_t Para, std::int16_t Pos) override;
    void ViewsRecalcPositions() override;

    TVanCustomEditor* NextView() const { return NextEditor; }
    TVanCustomEditor* PrevView() const { return PrevEditor; }

protected:
    // The ring of views of one text store; both point to this view while it is alone.
    TVanCustomEditor* NextEditor = this;
    TVanCustomEditor* PrevEditor = this;

private:
    // Runs the per-view adjustment for one change on every view of the ring, starting at this
    // view's PrevEditor; this view is the one that made the change.
    void WalkRing(const TRingChange& Change);
    // This view's part of one change: its positions, the top line event and its repaint.
    void ApplyChange(const TRingChange& Change, bool IsOriginator);
    // Whether a change that another view made, and that this view has followed, left every row
    // it shows as it was: the change lies wholly above its top or below its last row.
    bool ChangeLeavesScreen(const TRingChange& Change, const TViewPosition& Old) const;
    // The scroll bars owed, set after the operation under way (a posted call).
    void PostScrollBars();
    bool FScrollBarsPosted = false;
    // While a Replace All runs, the views of the ring adjust only their paragraph positions;
    // their line numbers are taken again once at the end (RecalcPositions), instead of walking
    // the list to every view's paragraphs for each replacement.
    bool FLinesDeferred = false;
    void DeferRingLines(bool Defer);
    struct TSearchRun;
    void SearchForward(TSearchRun& Run);
    void SearchBackward(TSearchRun& Run);
    bool OnCharacters(std::string_view Text, int Offset, int Len) const;
    bool ReplaceHere(TSearchRun& Run, int MatchLen);
};

} // namespace vantel
