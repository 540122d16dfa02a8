// vantel-bench subcommands for whole files: load, save and roundtrip through the text-file
// editor, with no window (a headless host).

#include "editor/text_file_editor.h"
#include "editor/window_host.h"
#include "headless_host.h"
#include "store/para_list.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include <sys/resource.h>

namespace vantel::bench {
namespace {

// Matches argv[1] against the three subcommands, then builds one editor on a headless host, loads
// the input into it and, except for load, writes it out again. Timings come from a steady clock
// around the editor calls alone, so building the editor is not counted. Exceptions end in one
// handler that sets status 1.
long PeakRssKb() {
    struct rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

double MsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

struct TEditorRun {
    // Declared before the editor, which is given its address, so it is destroyed after the editor.
    THeadlessHost host;
    TVanTextFileEditor editor;
    explicit TEditorRun(bool wrap) {
        editor.SetHost(&host);
        editor.SetWordWrap(wrap);
        // As the program's editor windows have them.
        editor.SetTrimWhiteSpace(false);
        editor.SetUndoBufferSize(16384);
    }
    double Load(const char* file) {
        const auto start = std::chrono::steady_clock::now();
        // The name must be set first: opening is what reads the named file.
        editor.SetFileName(file);
        editor.SetIsOpen(true);
        return MsSince(start);
    }
    double Save(const char* file) {
        const auto start = std::chrono::steady_clock::now();
        editor.SaveFile(file);
        return MsSince(start);
    }
};

} // namespace

// Runs a file subcommand; false when argv[1] is none of them.
bool RunFileBench(int argc, char** argv, int& status) {
    const std::string cmd = argv[1];
    if (cmd != "load" && cmd != "save" && cmd != "roundtrip")
        return false;
    // "wrap" after the file names: word wrap on (at column 80) while loading.
    const int needed = cmd == "load" ? 3 : 4;
    // The count is tested first, so argv[needed] exists when read: "load FILE wrap" has argc 4 and
    // needed 3, making argv[3] the option.
    const bool wrap = argc == needed + 1 && std::string(argv[needed]) == "wrap";
    if (argc != needed && !wrap) {
        std::fprintf(stderr, "usage: vantel-bench %s [wrap]\n",
                     cmd == "load"   ? "load FILE"
                     : cmd == "save" ? "save FILE OUT"
                                     : "roundtrip IN OUT");
        status = 2;
        return true;
    }
    try {
        TEditorRun run(wrap);
        const double loadMs = run.Load(argv[2]);
        TParaList& list = run.editor.Paras();
        if (cmd == "load") {
            std::printf("load_ms=%.1f paragraphs=%d bytes=%d peak_rss_kb=%ld\n", loadMs,
                        list.ParaCount, list.ByteCount, PeakRssKb());
        } else if (cmd == "save") {
            // Timed before the printf, so the peak memory read there covers the save too.
            const double saveMs = run.Save(argv[3]);
            std::printf("load_ms=%.1f save_ms=%.1f peak_rss_kb=%ld\n", loadMs, saveMs, PeakRssKb());
        } else {
            run.Save(argv[3]);
            std::printf("%s\n", run.editor.LoadReport().KeyValues().c_str());
        }
        status = 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vantel-bench %s: %s\n", cmd.c_str(), e.what());
        status = 1;
    }
    // True even after a failure: the subcommand was recognised, and status carries the outcome.
    return true;
}

} // namespace vantel::bench
