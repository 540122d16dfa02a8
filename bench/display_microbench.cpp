// The editor widget's display: a full repaint of a 200-column x 60-row view into the frame
// image, and a one-line scroll (pixels moved, one row drawn). Each is reported next to a
// baseline measured in the same run: filling the same image once, the least a repaint can cost.

#include "editor/fixed_font.h"
#include "platform/editor_widget.h"

#include <QApplication>
#include <QImage>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

using vantel::TVanEditorWidget;

// A hidden widget measured to exactly 200 x 60 cells, holding 400 lines of 200 characters.
std::unique_ptr<TVanEditorWidget> MakeView() {
    auto w = std::make_unique<TVanEditorWidget>();
    auto& ed = w->Editor();
    ed.SetScrollBars(vantel::ssNone);
    ed.SetBorderStyle(vantel::bsNone);
    if (vantel::IsFixedFont("DejaVu Sans Mono"))
        ed.FixedFont().SetName("DejaVu Sans Mono");
    ed.FixedFont().SetSize(10);
    std::string line;
    for (int i = 0; i < 200; ++i)
        line += char('!' + (i * 7) % 90);
    for (int i = 0; i < 400; ++i)
        static_cast<void>(ed.AppendText(line.c_str()));
    const int cw = ed.CellWidth(), lh = ed.CellHeight();
    w->setAttribute(Qt::WA_DontShowOnScreen);
    w->show();
    w->resize(ed.LeftMargin() + ed.RightMargin() + 200 * cw, 60 * lh);
    QApplication::processEvents();
    w->PaintPending();
    return w;
}

void BM_Baseline_FillFrame(benchmark::State& state) {
    auto w = MakeView();
    QImage img(w->viewport()->size(), QImage::Format_RGB32);
    for (auto _ : state) {
        img.fill(0xFFFFFF);
        benchmark::DoNotOptimize(img.bits());
    }
}
BENCHMARK(BM_Baseline_FillFrame)->Unit(benchmark::kMicrosecond);

void BM_FullRepaint_200x60(benchmark::State& state) {
    auto w = MakeView();
    auto& ed = w->Editor();
    state.counters["cols"] = ed.VisibleColumns();
    state.counters["rows"] = ed.VisibleRows();
    for (auto _ : state) {
        ed.RepaintNow();
    }
}
BENCHMARK(BM_FullRepaint_200x60)->Unit(benchmark::kMicrosecond);

void BM_OneLineScroll_200x60(benchmark::State& state) {
    auto w = MakeView();
    auto& ed = w->Editor();
    // Counts the rows each scroll draws (the hook draws nothing itself).
    long rows = 0;
    ed.OnDrawLine = [&rows](auto&&...) { ++rows; };
    int dir = 1;
    for (auto _ : state) {
        // Down and up in turn, so every step is a one-line scroll inside the text.
        ed.ScrollView(0, dir);
        dir = -dir;
    }
    state.counters["rows_drawn"] =
        benchmark::Counter(double(rows), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_OneLineScroll_200x60)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
