// The display of a UTF-8 document: a full repaint of a 200-column x 60-row view of mixed scripts
// (Latin with accents, Cyrillic, Greek, CJK over two cells, combining marks, emoji), next to
// the same view of ASCII measured in the same run.

#include "editor/fixed_font.h"
#include "editor/text_encoding.h"
#include "platform/editor_widget.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

using vantel::TVanEditorWidget;

std::unique_ptr<TVanEditorWidget> MakeView(bool Mixed) {
    auto w = std::make_unique<TVanEditorWidget>();
    auto& ed = w->Editor();
    ed.SetScrollBars(vantel::ssNone);
    ed.SetBorderStyle(vantel::bsNone);
    ed.SetEncoding(vantel::kUtf8);
    if (vantel::IsFixedFont("DejaVu Sans Mono"))
        ed.FixedFont().SetName("DejaVu Sans Mono");
    ed.FixedFont().SetSize(10);
    const char* const pieces[] = {"caf\xC3\xA9 ",
                                  "\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0 ",
                                  "\xCE\xB1\xCE\xB2\xCE\xB3 ",
                                  "\xE6\x9D\xB1\xE4\xBA\xAC ",
                                  "e\xCC\x81t\xC3\xA9 ",
                                  "\xF0\x9F\x98\x80 ",
                                  "plain "};
    for (int i = 0; i < 400; ++i) {
        std::string line;
        int k = i;
        while (line.size() < 260)
            line += Mixed ? pieces[k++ % 7] : "plain text ";
        static_cast<void>(ed.AppendText(line.c_str()));
    }
    const int cw = ed.CellWidth(), lh = ed.CellHeight();
    w->setAttribute(Qt::WA_DontShowOnScreen);
    w->show();
    w->resize(ed.LeftMargin() + ed.RightMargin() + 200 * cw, 60 * lh);
    QApplication::processEvents();
    w->PaintPending();
    return w;
}

void Repaint(benchmark::State& state, bool Mixed) {
    auto w = MakeView(Mixed);
    auto& ed = w->Editor();
    state.counters["cols"] = ed.VisibleColumns();
    state.counters["rows"] = ed.VisibleRows();
    for (auto _ : state)
        ed.RepaintNow();
}

void BM_Utf8Repaint_Ascii_200x60(benchmark::State& state) {
    Repaint(state, false);
}
BENCHMARK(BM_Utf8Repaint_Ascii_200x60)->Unit(benchmark::kMicrosecond);

void BM_Utf8Repaint_MixedScripts_200x60(benchmark::State& state) {
    Repaint(state, true);
}
BENCHMARK(BM_Utf8Repaint_MixedScripts_200x60)->Unit(benchmark::kMicrosecond);

} // namespace
