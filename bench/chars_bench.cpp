// vantel-bench subcommand for the status bar's character count on a large UTF-8 text, through
// the editor with no window (a headless host):
//   chars-type FILE [N]   typing N keys (default 2000; lines of 60) into the middle of FILE, asking
//                         after each key what the status bar asks: the byte count as before,
//                         against the character count; interleaved rounds, medians, ranges and
//                         their ratio. Also the first count after the load, the count after
//                         a block of three lines is deleted, and after a change far from the
//                         caret (the whole text summed again).

#include "editor/text_file_editor.h"
#include "headless_host.h"
#include "store/para_list.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

namespace vantel::bench {
namespace {

using TClock = std::chrono::steady_clock;

double UsSince(TClock::time_point Start) {
    return std::chrono::duration<double, std::micro>(TClock::now() - Start).count();
}

struct TStats {
    double Median, Low, High;
};

TStats Stats(std::vector<double> V) {
    std::sort(V.begin(), V.end());
    return {V[V.size() / 2], V.front(), V.back()};
}

} // namespace

bool RunCharsBench(int argc, char** argv, int& status) {
    if (std::string(argv[1]) != "chars-type")
        return false;
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: vantel-bench chars-type FILE [N]\n");
        status = 2;
        return true;
    }
    const int n = argc == 4 ? std::max(1, std::atoi(argv[3])) : 2000;
    try {
        THeadlessHost host;
        TVanTextFileEditor editor;
        OpenHeadless(editor, host, argv[2]);
        if (!editor.Encoding().IsUtf8())
            std::fprintf(stderr, "note: %s is not UTF-8; the count is the byte count\n", argv[2]);
        const std::int32_t middle = std::max(1, editor.LineCount() / 2);
        editor.SetCaretPosition(middle, 1);
        auto start = TClock::now();
        const std::int64_t chars = editor.CharCount();
        const double firstMs = UsSince(start) / 1000;

        volatile std::int64_t sink = 0;
        std::vector<double> bytesUs, charsUs;
        for (int round = 0; round < 15; ++round) {
            for (int kind = 0; kind < 2; ++kind) {
                start = TClock::now();
                for (int i = 0; i < n; ++i) {
                    // Lines of sixty characters, as a user types them.
                    if (i % 60 == 59)
                        editor.NewLine(true, true);
                    else
                        editor.InsertTyped("\xC3\xA9");
                    sink = sink + (kind == 0 ? editor.TextLength() : editor.CharCount());
                }
                (kind == 0 ? bytesUs : charsUs).push_back(UsSince(start) / n);
            }
        }
        // A block of three lines deleted, as the status bar saw it highlighted.
        editor.SetSelection(middle, 1, middle + 3, 1, false);
        sink = sink + editor.CharCount();
        editor.DeleteAtCaret();
        start = TClock::now();
        sink = sink + editor.CharCount();
        const double blockUs = UsSince(start);
        // A change far from the caret: the next count sums the whole text again.
        editor.SetCaretPosition(1, 1);
        editor.InsertTyped("x");
        editor.SetCaretPosition(middle, 1);
        start = TClock::now();
        sink = sink + editor.CharCount();
        const double recountMs = UsSince(start) / 1000;

        const TStats b = Stats(bytesUs), c = Stats(charsUs);
        std::printf("mb=%.1f chars=%lld first_count_ms=%.1f recount_ms=%.1f "
                    "after_block_delete_us=%.1f\n",
                    editor.TextLength() / 1e6, static_cast<long long>(chars), firstMs, recountMs,
                    blockUs);
        std::printf("type_bytes_us=%.3f [%.3f..%.3f] type_chars_us=%.3f [%.3f..%.3f] "
                    "ratio=%.2f\n",
                    b.Median, b.Low, b.High, c.Median, c.Low, c.High, c.Median / b.Median);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vantel-bench chars-type: %s\n", e.what());
        status = 1;
    }
    return true;
}

} // namespace vantel::bench
