#pragma once

// A recording stand-in for the window system: the window host, font metrics, clipboard and
// system caret in one object. It records every call so that tests can assert exactly which rows
// were invalidated, how the window was scrolled, what the scroll bars were told and where the
// caret went; and it holds the posted calls until the test delivers them, so a test decides
// when the deferred status message arrives.

#include "editor/clipboard.h"
#include "editor/custom_editor.h"
#include "editor/font_metrics.h"
#include "editor/system_caret.h"
#include "editor/window_host.h"

#include <deque>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace vantel::test {

class TFakeHost : public TWindowHost, public TFontMetrics, public TClipboard, public TSystemCaret {
public:
    struct TInvalidation {
        TRect Rect;
        bool Erase;
    };
    struct TScroll {
        int Dx, Dy;
        TRect Clip;
    };
    struct TScrollBarCall {
        TScrollBarKind Bar;
        bool IsRange; // SetScrollRange (Min..Max) or SetScrollPos (Pos in Min)
        int Min, Max;
        bool Redraw;
    };
    struct TBarState {
        int Min = 0, Max = 0, Pos = 0;
    };

    // ---- Settings a test may change ----
    bool WindowExists = true;
    TSize Client{660, 320};
    bool Focused = true;
    bool Focusable = true;
    bool ButtonDown = false;
    TTextMetrics Metrics{8, 15, 0}; // a 8 x 16 pixel cell
    // The clipboard refuses SetText.
    bool ClipboardRefuses = false;
    // UpdateNow and ScrollRect raise, as a failing screen update would.
    bool FailScreen = false;
    // Called for each paint UpdateNow makes (something was invalidated or scrolled).
    std::function<void()> OnPaint;

    // ---- Records ----
    std::vector<TInvalidation> Invalidations;
    std::vector<TScroll> Scrolls;
    std::vector<TScrollBarCall> ScrollBarCalls;
    TBarState HorzBar, VertBar;
    int UpdateCalls = 0;
    int Paints = 0;
    int Beeps = 0;
    int BusyBegun = 0, BusyEnded = 0;
    int Recreated = 0;
    int Captures = 0, Releases = 0;
    bool RedrawOn = true;
    std::optional<std::string> ClipboardText;
    int ClipboardWrites = 0;
    std::vector<std::pair<int, int>> CaretPositions;
    int CaretCreates = 0, CaretDestroys = 0, CaretShows = 0, CaretHides = 0;
    int CaretBlinkTime = 530;
    std::deque<std::function<void()>> Posted;

    // Connects an editor to every service of this host.
    void Connect(TVanCustomEditor& Editor) {
        Editor.SetHost(this);
        Editor.SetFontMetrics(this);
        Editor.SetClipboard(this);
        Editor.SetSystemCaret(this);
    }

    // Forgets what was recorded so far (the posted queue too, undelivered).
    void ClearRecords() {
        Invalidations.clear();
        Scrolls.clear();
        ScrollBarCalls.clear();
        UpdateCalls = Paints = Beeps = 0;
        CaretPositions.clear();
        Posted.clear();
        Dirty = false;
    }

    // Delivers the posted calls in order, also those posted while delivering; the number made.
    int DeliverPosted() {
        int N = 0;
        while (!Posted.empty()) {
            auto Call = std::move(Posted.front());
            Posted.pop_front();
            Call();
            ++N;
        }
        return N;
    }

    bool ScrollBarsTouched() const { return !ScrollBarCalls.empty(); }

    // ---- TWindowHost ----
    bool Exists() const override { return WindowExists; }
    TSize ClientSize() const override { return Client; }
    void Invalidate(const TRect& Rect, bool Erase) override {
        if (!RedrawOn)
            return;
        Invalidations.push_back({Rect, Erase});
        Dirty = true;
    }
    void UpdateNow() override {
        ++UpdateCalls;
        if (FailScreen)
            throw std::runtime_error("screen update failed");
        if (!Dirty)
            return;
        Dirty = false;
        ++Paints;
        if (OnPaint)
            OnPaint();
    }
    void ScrollRect(int Dx, int Dy, const TRect& Clip) override {
        if (FailScreen)
            throw std::runtime_error("screen update failed");
        Scrolls.push_back({Dx, Dy, Clip});
        Dirty = true;
    }
    void SetRedraw(bool On) override { RedrawOn = On; }
    void SetScrollRange(TScrollBarKind Bar, int Min, int Max, bool Redraw) override {
        ScrollBarCalls.push_back({Bar, true, Min, Max, Redraw});
        TBarState& S = Bar == TScrollBarKind::Horizontal ? HorzBar : VertBar;
        S.Min = Min;
        S.Max = Max;
    }
    void SetScrollPos(TScrollBarKind Bar, int Pos, bool Redraw) override {
        ScrollBarCalls.push_back({Bar, false, Pos, Pos, Redraw});
        (Bar == TScrollBarKind::Horizontal ? HorzBar : VertBar).Pos = Pos;
    }
    bool HasFocus() const override { return Focused; }
    bool CanFocus() const override { return Focusable; }
    void SetFocus() override {
        if (Focusable)
            Focused = true;
    }
    void Post(std::function<void()> Call) override { Posted.push_back(std::move(Call)); }
    void Beep() override { ++Beeps; }
    void BeginBusy() override { ++BusyBegun; }
    void EndBusy() override { ++BusyEnded; }
    void CaptureMouse() override { ++Captures; }
    void ReleaseMouse() override { ++Releases; }
    bool LeftButtonDown() const override { return ButtonDown; }
    void RecreateWindow() override { ++Recreated; }

    // ---- TFontMetrics ----
    TTextMetrics GetTextMetrics() const override { return Metrics; }

    // ---- TClipboard ----
    bool SetText(const std::string& Text) override {
        if (ClipboardRefuses)
            return false;
        ClipboardText = Text;
        ++ClipboardWrites;
        return true;
    }
    std::optional<std::string> GetText() const override { return ClipboardText; }

    // ---- TSystemCaret ----
    void Create(int, int, bool) override { ++CaretCreates; }
    void Destroy() override { ++CaretDestroys; }
    void Show() override { ++CaretShows; }
    void Hide() override { ++CaretHides; }
    void SetPosition(int X, int Y) override { CaretPositions.emplace_back(X, Y); }
    int BlinkTime() const override { return CaretBlinkTime; }
    void SetBlinkTime(int Milliseconds) override { CaretBlinkTime = Milliseconds; }

private:
    bool Dirty = false;
};

} // namespace vantel::test
