// vantel-bench subcommands for search and replace over a whole file, through the editor with no
// window (a headless host):
//   search FILE TEXT             case-insensitive, forwards from the start through the whole text
//   replace-all FILE FIND REPL   every FIND (letter case as given) replaced by REPL, then one
//                                undo and one redo of it (the history as an editor window has it)
// Only the search, the replacement and its undo and redo are timed, not the load.

#include "editor/search.h"
#include "editor/text_file_editor.h"
#include "editor/window_host.h"
#include "headless_host.h"
#include "store/para_list.h"

#include <chrono>
#include <cstdio>
#include <exception>
#include <string>

namespace vantel::bench {
namespace {

double MsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

} // namespace

// Runs a search subcommand; false when argv[1] is none of them.
bool RunSearchBench(int argc, char** argv, int& status) {
    const std::string cmd = argv[1];
    if (cmd != "search" && cmd != "replace-all")
        return false;
    const int needed = cmd == "search" ? 4 : 5;
    if (argc != needed) {
        std::fprintf(stderr, "usage: vantel-bench %s\n",
                     cmd == "search" ? "search FILE TEXT" : "replace-all FILE FIND REPL");
        status = 2;
        return true;
    }
    try {
        THeadlessHost host;
        TVanTextFileEditor editor;
        OpenHeadless(editor, host, argv[2]);
        const double mb = editor.Paras().ByteCount / 1e6;
        const auto start = std::chrono::steady_clock::now();
        if (cmd == "search") {
            const bool found = editor.Search(argv[3], soEntire);
            const double ms = MsSince(start);
            std::printf("search_ms=%.1f found=%d mb=%.1f gb_per_s=%.2f\n", ms, found ? 1 : 0, mb,
                        ms > 0 ? mb / ms : 0.0);
        } else {
            // An editor window's budget: the text's size and 64 MB.
            editor.SetUndoBufferSize(
                static_cast<std::uint32_t>(editor.TextLength() + (std::int64_t(64) << 20)));
            const auto replaceStart = std::chrono::steady_clock::now();
            const std::int32_t result =
                editor.Replace(argv[3], argv[4], soReplaceAll | soEntire | soMatchCase);
            const double ms = MsSince(replaceStart);
            const auto undoStart = std::chrono::steady_clock::now();
            editor.Undo();
            const double undoMs = MsSince(undoStart);
            const bool undone = !editor.CanUndo() && editor.CanRedo();
            const auto redoStart = std::chrono::steady_clock::now();
            editor.Redo();
            const double redoMs = MsSince(redoStart);
            std::printf("replace_ms=%.1f undo_ms=%.1f redo_ms=%.1f undone_whole=%d count=%d "
                        "mb=%.1f\n",
                        ms, undoMs, redoMs, undone ? 1 : 0, result < 0 ? 0 : result, mb);
        }
        status = 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vantel-bench %s: %s\n", cmd.c_str(), e.what());
        status = 1;
    }
    return true;
}

} // namespace vantel::bench
