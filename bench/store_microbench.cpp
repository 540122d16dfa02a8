// Micro-benchmarks of the text store. Each comes with a baseline of the same work on plain
// standard containers, measured in the same run, so that the figures read as ratios.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "store/para_list.h"

namespace {

using namespace vantel;

const char Prose[] = "the editor shows a paragraph of text in lines that wrap at a column and "
                     "keeps its marks while you type over words ";

std::string ProseOf(std::size_t Len) {
    std::string S;
    while (S.size() < Len)
        S += Prose;
    S.resize(Len);
    return S;
}

// Typing one character after another into the middle of a 32 000-character paragraph wrapped at
// column 80: each key inserts, records for undo (merged into one record) and re-wraps.
void BM_TypeIntoLongParagraph(benchmark::State& State) {
    const std::string Text = ProseOf(32000);
    const std::string_view Typed = Prose;
    TParaList List(nullptr, 8192, true);
    static_cast<void>(List.AppendPara(Text.data(), static_cast<std::uint16_t>(Text.size()), false));
    std::int16_t Pos = 16000;
    std::size_t K = 0;
    for (auto _ : State) {
        if (List.GetParaLength(1) >= 32700) {
            State.PauseTiming();
            List.DeleteChars(nullptr, 1, 16001, 700);
            Pos = 16000;
            State.ResumeTiming();
        }
        static_cast<void>(List.InsertChars(nullptr, 1, Pos, &Typed[K], 1));
        ++Pos;
        K = (K + 1) % Typed.size();
    }
    State.SetItemsProcessed(State.iterations());
}
BENCHMARK(BM_TypeIntoLongParagraph);

// Baseline: the same characters inserted into a std::string of the same length.
void BM_TypeIntoLongParagraph_Baseline(benchmark::State& State) {
    std::string Text = ProseOf(32000);
    const std::string_view Typed = Prose;
    std::size_t Pos = 16000, K = 0;
    for (auto _ : State) {
        if (Text.size() >= 32700) {
            State.PauseTiming();
            Text.erase(16000, 700);
            Pos = 16000;
            State.ResumeTiming();
        }
        Text.insert(Pos, 1, Typed[K]);
        benchmark::DoNotOptimize(Text.data());
        ++Pos;
        K = (K + 1) % Typed.size();
    }
    State.SetItemsProcessed(State.iterations());
}
BENCHMARK(BM_TypeIntoLongParagraph_Baseline);

// A wrapped text of 100 000 display lines: paragraphs of 2 to 5 lines at column 80.
TParaList& WrappedText() {
    static TParaList List(nullptr, 8192, true);
    for (int I = 0; List.LineCount < 100000; ++I) {
        const std::string P = ProseOf(std::size_t(90 + (I * 97) % 300));
        static_cast<void>(List.AppendPara(P.data(), static_cast<std::uint16_t>(P.size()), false));
    }
    return List;
}

// Reading every display line in order, as drawing or printing the whole text does.
void BM_GetLineInOrder(benchmark::State& State) {
    TParaList& List = WrappedText();
    for (auto _ : State) {
        std::size_t Sum = 0;
        for (std::int32_t Line = 1; Line <= List.LineCount; ++Line) {
            const char* S;
            std::uint16_t Len;
            List.GetLine(Line, S, Len);
            Sum += Len + std::uint8_t(S[0]);
        }
        benchmark::DoNotOptimize(Sum);
    }
    State.SetItemsProcessed(State.iterations() * List.LineCount);
    State.counters["lines"] = List.LineCount;
}
BENCHMARK(BM_GetLineInOrder)->Unit(benchmark::kMillisecond);

// Baseline: the same lines read from a vector of views.
void BM_GetLineInOrder_Baseline(benchmark::State& State) {
    TParaList& List = WrappedText();
    std::vector<std::string_view> Lines;
    for (std::int32_t Line = 1; Line <= List.LineCount; ++Line) {
        const char* S;
        std::uint16_t Len;
        List.GetLine(Line, S, Len);
        Lines.emplace_back(S, Len);
    }
    for (auto _ : State) {
        std::size_t Sum = 0;
        for (std::string_view L : Lines)
            Sum += L.size() + std::uint8_t(L.data()[0]);
        benchmark::DoNotOptimize(Sum);
    }
    State.SetItemsProcessed(State.iterations() * std::int64_t(Lines.size()));
}
BENCHMARK(BM_GetLineInOrder_Baseline)->Unit(benchmark::kMillisecond);

} // namespace
