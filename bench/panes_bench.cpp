// vantel-bench panes FILE [KEYS]: what a key costs the store with the text shown in two panes,
// word wrap on. The typing pane sits at the top of the text, the other pane in the middle of it.
// A key is what the editor asks of the store for it: the character inserted (or, every other
// key, removed again) in the typing pane, that pane's caret line and its changed line; then the
// other pane's share: its top paragraph's line (the view adjusting its position) and the 40
// lines it repaints. The same keys with the typing pane alone, in the same run, are the
// baseline; "goto" jumps to a line anywhere (Go to line, a scroll-bar drag) and reads a screen.

#include "editor/text_file_editor.h"
#include "editor/window_host.h"
#include "headless_host.h"
#include "store/para_list.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <random>
#include <string>
#include <vector>

namespace vantel::bench {
namespace {

using TClock = std::chrono::steady_clock;

double UsSince(TClock::time_point Start) {
    return std::chrono::duration<double, std::micro>(TClock::now() - Start).count();
}

constexpr int ScreenLines = 40;

// Reads a screen of display lines from Top; the characters' sum keeps the reads from being
// optimised away.
unsigned ReadScreen(TParaList& List, std::int32_t Top) {
    unsigned Sum = 0;
    for (std::int32_t L = Top; L < Top + ScreenLines && L <= List.LineCount; ++L) {
        const char* S;
        std::uint16_t Len;
        List.GetLine(L, S, Len);
        Sum += Len ? static_cast<unsigned char>(S[0]) : 0u;
    }
    return Sum;
}

// Keys typed at the start of paragraph 1; with Far, the other pane's work after each. The
// median of Rounds rounds of Keys keys, in microseconds per key.
double TimeKeys(TParaList& List, long Keys, bool Far, std::int32_t FarPara, unsigned& Sum) {
    std::vector<double> Rounds;
    for (int R = 0; R < 7; ++R) {
        const auto Start = TClock::now();
        for (long K = 0; K < Keys; ++K) {
            if (K % 2 == 0) {
                if (List.InsertChars(nullptr, 1, 1, "x", 1) != 0)
                    throw std::runtime_error("the insertion was refused");
            } else {
                List.DeleteChars(nullptr, 1, 1, 1);
            }
            std::int16_t Col;
            const std::int32_t Line = List.ParaToLine(1, 2, Col); // the typing pane's caret
            Sum += List.GetLineLength(Line);
            if (Far) {
                const std::int32_t Top = List.ParaToLine(FarPara, 1, Col);
                Sum += ReadScreen(List, Top);
            }
        }
        Rounds.push_back(UsSince(Start) / double(Keys));
    }
    std::sort(Rounds.begin(), Rounds.end());
    return Rounds[Rounds.size() / 2];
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
        THeadlessHost Host;
        TVanTextFileEditor Editor;
        Editor.SetHost(&Host);
        Editor.SetWordWrap(true);
        Editor.SetFileName(argv[2]);
        Editor.SetIsOpen(true);
        TParaList& List = Editor.Paras();
        List.UndoSuspended = true; // the history's cost is the same with one pane or two
        const std::int32_t FarPara = std::max(1, List.ParaCount / 2);

        unsigned Sum = 0;
        // Interleaved: one pane, two panes, one pane, ...; each the median of its rounds.
        std::vector<double> One, Two;
        for (int I = 0; I < 3; ++I) {
            One.push_back(TimeKeys(List, Keys, false, FarPara, Sum));
            Two.push_back(TimeKeys(List, Keys, true, FarPara, Sum));
        }
        std::sort(One.begin(), One.end());
        std::sort(Two.begin(), Two.end());

        std::mt19937 Rng(7);
        const int Jumps = 2000;
        const auto Start = TClock::now();
        for (int J = 0; J < Jumps; ++J)
            Sum += ReadScreen(List, 1 + std::int32_t(Rng() % std::uint32_t(List.LineCount)));
        const double GotoUs = UsSince(Start) / Jumps;

        std::printf("key_us_one_pane=%.3f key_us_two_panes=%.3f far_pane_us=%.3f "
                    "goto_screen_us=%.3f paragraphs=%d lines=%d check=%u\n",
                    One[1], Two[1], Two[1] - One[1], GotoUs, List.ParaCount, List.LineCount,
                    Sum % 10);
        status = 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vantel-bench panes: %s\n", e.what());
        status = 1;
    }
    return true;
}

} // namespace vantel::bench
