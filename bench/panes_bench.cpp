// vantel-bench panes FILE [KEYS]: what a key costs with the text shown in two panes, word wrap
// on, the typing pane at the top of the text and the other pane far from it (the middle).
//
// The store's part: a key is what the editor asks of the store for it: the character inserted
// (or, every other key, removed again) in the typing pane, that pane's caret line and its
// changed line; then the other pane's share: its top paragraph's line (the view adjusting its
// position) and the 40 lines it repaints. Three ways, in interleaved rounds: the typing pane
// alone (the baseline), two panes sharing the list's one cache, and two panes each asking from
// an anchor of its own (as the editor's views do).
//
// The editor's part: two real views of one text, the keys typed into one (a character, then
// Backspace); after each key, as a window's event loop would, the posted calls and the paint of
// each pane that asked for one, onto a canvas that draws nothing; the other pane absent, at the
// top next to the typing one, or far away. Then Go to line to random places in
// the typing pane and scroll-bar jumps to random places in the other, each with its paint.
//
// Each figure: the median of the rounds' per-key (per-jump) times in microseconds, with the
// fastest and slowest round.

#include "editor/canvas.h"
#include "editor/custom_editor.h"
#include "editor/font_metrics.h"
#include "editor/text_file_editor.h"
#include "editor/window_host.h"
#include "headless_host.h"
#include "keyboard/command_processor.h"
#include "keyboard/controller.h"
#include "keyboard/virtual_keys.h"
#include "store/para_list.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace vantel::bench {
namespace {

using TClock = std::chrono::steady_clock;

double UsSince(TClock::time_point Start) {
    return std::chrono::duration<double, std::micro>(TClock::now() - Start).count();
}

constexpr int ScreenLines = 40;
constexpr int Rounds = 5;

// The median of the rounds and their range.
struct TFigure {
    std::vector<double> Us;
    void Add(double V) { Us.push_back(V); }
    void Print(const char* Name) {
        std::sort(Us.begin(), Us.end());
        std::printf("  %-34s %9.3f us  [%.3f - %.3f]\n", Name, Us[Us.size() / 2], Us.front(),
                    Us.back());
    }
    double Median() {
        std::sort(Us.begin(), Us.end());
        return Us[Us.size() / 2];
    }
};

// ---- The store's part ----

// Reads a screen of display lines from Top; the characters' sum keeps the reads from being
// optimised away.
unsigned ReadScreen(const TParaList& List, std::int32_t Top) {
    unsigned Sum = 0;
    for (std::int32_t L = Top; L < Top + ScreenLines && L <= List.LineCount; ++L) {
        const char* S;
        std::uint16_t Len;
        List.GetLine(L, S, Len);
        Sum += Len ? static_cast<unsigned char>(S[0]) : 0u;
    }
    return Sum;
}

enum class TPanes { One, SharedCache, Anchors };

// Keys typed at the start of paragraph 1, and the other pane's work after each; microseconds
// per key.
double TimeStoreKeys(TParaList& List, long Keys, TPanes Panes, std::int32_t FarPara,
                     TParaAnchor& Typing, TParaAnchor& Far, unsigned& Sum) {
    const bool Own = Panes == TPanes::Anchors;
    const auto Start = TClock::now();
    for (long K = 0; K < Keys; ++K) {
        {
            std::optional<TParaList::TAnchorScope> Scope;
            if (Own)
                Scope.emplace(List, Typing);
            if (K % 2 == 0) {
                if (List.InsertChars(nullptr, 1, 1, "x", 1) != 0)
                    throw std::runtime_error("the insertion was refused");
            } else {
                List.DeleteChars(nullptr, 1, 1, 1);
            }
            std::int16_t Col;
            const std::int32_t Line = List.ParaToLine(1, 2, Col); // the typing pane's caret
            Sum += List.GetLineLength(Line);
        }
        if (Panes != TPanes::One) {
            std::optional<TParaList::TAnchorScope> Scope;
            if (Own)
                Scope.emplace(List, Far);
            std::int16_t Col;
            const std::int32_t Top = List.ParaToLine(FarPara, 1, Col);
            Sum += ReadScreen(List, Top);
        }
    }
    return UsSince(Start) / double(Keys);
}

void RunStorePart(TParaList& List, long Keys, unsigned& Sum) {
    List.UndoSuspended = true; // the history's cost is the same with one pane or two
    const std::int32_t FarPara = std::max(1, List.ParaCount / 2);
    TParaAnchor Typing, Far;
    TFigure One, Shared, Own;
    for (int R = 0; R < Rounds; ++R) {
        One.Add(TimeStoreKeys(List, Keys, TPanes::One, FarPara, Typing, Far, Sum));
        Shared.Add(TimeStoreKeys(List, Keys, TPanes::SharedCache, FarPara, Typing, Far, Sum));
        Own.Add(TimeStoreKeys(List, Keys, TPanes::Anchors, FarPara, Typing, Far, Sum));
    }
    std::printf("store, per key (%ld keys a round, %d rounds):\n", Keys, Rounds);
    One.Print("typing pane alone");
    Shared.Print("two panes, one shared cache");
    Own.Print("two panes, an anchor each");
    std::printf("  far pane's share: shared cache %.3f us, anchors %.3f us\n",
                Shared.Median() - One.Median(), Own.Median() - One.Median());

    // Go to a line anywhere and read a screen, from the list's cache and from an anchor.
    std::mt19937 Rng(7);
    TFigure Jump, JumpOwn;
    for (int R = 0; R < Rounds; ++R) {
        for (const bool WithAnchor : {false, true}) {
            const int Jumps = 2000;
            TParaAnchor A;
            const auto Start = TClock::now();
            for (int J = 0; J < Jumps; ++J) {
                std::optional<TParaList::TAnchorScope> Scope;
                if (WithAnchor)
                    Scope.emplace(List, A);
                Sum += ReadScreen(List, 1 + std::int32_t(Rng() % std::uint32_t(List.LineCount)));
            }
            (WithAnchor ? JumpOwn : Jump).Add(UsSince(Start) / Jumps);
        }
    }
    std::printf("store, go to a random line and read a screen:\n");
    Jump.Print("from the list's cache");
    JumpOwn.Print("from the view's anchor");
}

// ---- The editor's part ----

// A window of 100 x 40 cells of 8 x 16 pixels: it notes that the view asked for a paint, and
// keeps the posted calls for the event loop of the bench (RunPosted).
class TBenchHost : public THeadlessHost, public TFontMetrics {
public:
    int VertMax = 0;
    bool Dirty = false;
    std::vector<std::function<void()>> Posted;
    bool Exists() const override { return true; }
    TSize ClientSize() const override { return {800, 16 * ScreenLines}; }
    void Invalidate(const TRect&, bool) override { Dirty = true; }
    void ScrollRect(int, int, const TRect&) override { Dirty = true; }
    void Post(std::function<void()> Call) override { Posted.push_back(std::move(Call)); }
    void SetScrollRange(TScrollBarKind Bar, int, int Max, bool) override {
        if (Bar == TScrollBarKind::Vertical)
            VertMax = Max;
    }
    bool HasFocus() const override { return true; }
    bool CanFocus() const override { return true; }
    TTextMetrics GetTextMetrics() const override { return {8, 16, 0}; }
};

// Draws nothing; counts the bytes it was given.
class TNullCanvas : public TVanCanvas {
public:
    unsigned Bytes = 0;
    TRect ClipBox() const override { return {0, 0, 800, 16 * ScreenLines}; }
    void FillRect(const TRect&, TColor) override {}
    void TextOut(const TRect&, int, int, const char*, int Count, TColor, TColor) override {
        Bytes += unsigned(Count);
    }
    void CharsOut(const TRect&, int, int, const char*, const TGridChar*, int Count, TColor,
                  TColor) override {
        Bytes += unsigned(Count);
    }
    void CopyBitmap(const TVanBitmap&, const TRect&, const TRect&) override {}
};

enum class TOther { None, Near, Far };

// What the event loop does after a key: the posted calls, then the paint of a pane that asked
// for one (in full: the canvas covers the whole window).
void RunPosted(TVanCustomEditor& View, TBenchHost& Host, TNullCanvas& Canvas) {
    std::vector<std::function<void()>> Calls;
    Calls.swap(Host.Posted);
    for (const auto& Call : Calls)
        Call();
    if (Host.Dirty) {
        Host.Dirty = false;
        View.Paint(Canvas);
    }
}

double TimeEditorKeys(TVanCustomEditor& Typing, TBenchHost& Host, TVanController& Controller,
                      long Keys, TOther Other, std::int32_t FarLine, TNullCanvas& Canvas) {
    std::unique_ptr<TVanCustomEditor> View;
    TBenchHost ViewHost;
    if (Other != TOther::None) {
        View = std::make_unique<TVanCustomEditor>();
        View->SetHost(&ViewHost);
        View->SetFontMetrics(&ViewHost);
        View->SetController(&Controller);
        View->Attach(&Typing);
        View->CreateWnd();
        const std::int32_t Line = Other == TOther::Far ? FarLine : 1;
        View->SetTopLine(Line);
        View->SetCaretPosition(Line, 1);
        RunPosted(*View, ViewHost, Canvas);
    }
    RunPosted(Typing, Host, Canvas);
    const auto Start = TClock::now();
    for (long K = 0; K < Keys; ++K) {
        if (K % 2 == 0)
            Typing.KeyText("x");
        else
            Typing.KeyDown(vkBack, kmNone);
        RunPosted(Typing, Host, Canvas);
        if (View)
            RunPosted(*View, ViewHost, Canvas);
    }
    return UsSince(Start) / double(Keys);
}

void RunEditorPart(TVanTextFileEditor& Typing, TBenchHost& Host, TVanController& Controller,
                   long Keys, TNullCanvas& Canvas) {
    const std::int32_t FarLine = std::max(1, Typing.LineCount() / 2);
    TFigure Alone, Near, Far;
    for (int R = 0; R < Rounds; ++R) {
        Alone.Add(TimeEditorKeys(Typing, Host, Controller, Keys, TOther::None, FarLine, Canvas));
        Near.Add(TimeEditorKeys(Typing, Host, Controller, Keys, TOther::Near, FarLine, Canvas));
        Far.Add(TimeEditorKeys(Typing, Host, Controller, Keys, TOther::Far, FarLine, Canvas));
    }
    std::printf("editor, per key, a pane painted when it asks (%ld keys a round, %d rounds):\n",
                Keys, Rounds);
    Alone.Print("typing pane alone");
    Near.Print("other pane next to it");
    Far.Print("other pane far away");
    std::printf("  far pane's share: %.3f us (a near one's: %.3f us)\n",
                Far.Median() - Alone.Median(), Near.Median() - Alone.Median());

    // Go to line in the typing pane and scroll-bar drags in the other, to random places.
    TVanCustomEditor Other;
    TBenchHost OtherHost;
    Other.SetHost(&OtherHost);
    Other.SetFontMetrics(&OtherHost);
    Other.SetController(&Controller);
    Other.Attach(&Typing);
    Other.CreateWnd();
    Other.SetTopLine(FarLine);
    RunPosted(Other, OtherHost, Canvas);
    std::mt19937 Rng(11);
    TFigure Goto, Drag;
    for (int R = 0; R < Rounds; ++R) {
        const int Jumps = 500;
        auto Start = TClock::now();
        for (int J = 0; J < Jumps; ++J) {
            Typing.SetCaretPosition(1 + std::int32_t(Rng() % std::uint32_t(Typing.LineCount())), 1);
            RunPosted(Typing, Host, Canvas);
        }
        Goto.Add(UsSince(Start) / Jumps);
        const int Max = std::max(1, OtherHost.VertMax);
        Start = TClock::now();
        for (int J = 0; J < Jumps; ++J) {
            Other.VertScroll(TVanCustomEditor::srThumbTrack, int(Rng() % unsigned(Max + 1)));
            RunPosted(Other, OtherHost, Canvas);
        }
        Drag.Add(UsSince(Start) / Jumps);
    }
    std::printf("editor, per jump with its paint:\n");
    Goto.Print("go to a random line");
    Drag.Print("scroll-bar drag to a random place");
}

} // namespace

// Runs the panes subcommand; false when argv[1] is not "panes".
bool RunPanesBench(int argc, char** argv, int& status) {
    if (std::string(argv[1]) != "panes")
        return false;
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: vantel-bench panes FILE [KEYS]\n");
        status = 2;
        return true;
    }
    try {
        const long Keys = argc == 4 ? std::strtol(argv[3], nullptr, 10) : 2000;
        if (Keys <= 0)
            throw std::runtime_error("KEYS must be a positive number");
        TBenchHost Host;
        TVanController Controller;
        std::vector<std::unique_ptr<TVanCommandTable>> Tables;
        Tables.push_back(MakeBuiltinTable("Default", true));
        Controller.EntryCommands().ReplaceTables(std::move(Tables));
        TVanTextFileEditor Editor;
        Editor.SetHost(&Host);
        Editor.SetFontMetrics(&Host);
        Editor.SetController(&Controller);
        Editor.SetWordWrap(true);
        Editor.SetFileName(argv[2]);
        Editor.SetIsOpen(true);
        Editor.CreateWnd();
        TParaList& List = Editor.Paras();
        std::printf("%s: %d paragraphs, %d display lines (wrap at %d)\n", argv[2], List.ParaCount,
                    List.LineCount, List.WrapColumn);

        unsigned Sum = 0;
        RunStorePart(List, Keys, Sum);
        List.UndoSuspended = false;
        TNullCanvas Canvas;
        RunEditorPart(Editor, Host, Controller, Keys, Canvas);
        std::printf("check=%u\n", (Sum + Canvas.Bytes) % 10);
        status = 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vantel-bench panes: %s\n", e.what());
        status = 1;
    }
    return true;
}

} // namespace vantel::bench
