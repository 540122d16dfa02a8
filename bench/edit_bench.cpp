// vantel-bench edit FILE N: loads FILE into a paragraph list, makes N random single-character
// edits, splits and joins at places spread over the whole text, then undoes everything the undo
// buffer still holds. The same edits on a plain linked list of strings, timed in the same run,
// are the baseline.

#include "store/para_list.h"
#include "store/undo_buffer.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <iterator>
#include <list>
#include <random>
#include <string>
#include <vector>

namespace vantel::bench {
namespace {

using TClock = std::chrono::steady_clock;

double UsSince(TClock::time_point Start) {
    return std::chrono::duration<double, std::micro>(TClock::now() - Start).count();
}

// The most characters a paragraph holds: the baseline keeps to it as the store does, or the two
// would edit different texts once a join made a paragraph longer than the store allows.
constexpr std::size_t MaxParaChars = 32767;

// Lines of the file as paragraphs: LF, CR LF and CR end a line; a line longer than a paragraph
// may be continues in the next one.
std::vector<std::string> ReadLines(const char* File) {
    std::ifstream In(File, std::ios::binary);
    if (!In)
        throw std::runtime_error(std::string("cannot open ") + File);
    std::vector<std::string> Lines;
    std::string Line;
    char Buf[1 << 16];
    bool Cr = false;
    while (In.read(Buf, sizeof Buf) || In.gcount() > 0) {
        for (std::streamsize I = 0; I < In.gcount(); ++I) {
            const char C = Buf[I];
            if (C == '\n' && Cr) {
                Cr = false;
                continue;
            }
            Cr = C == '\r';
            if (C == '\n' || C == '\r' || Line.size() == MaxParaChars) {
                Lines.push_back(std::move(Line));
                Line.clear();
                if (C == '\n' || C == '\r')
                    continue;
            }
            if (C != 0)
                Line += C;
        }
    }
    Lines.push_back(std::move(Line));
    return Lines;
}

// One planned edit: kind 0 insert a character, 1 delete one, 2 split, 3 join with the next.
struct TEdit {
    int Kind;
    std::int32_t Para;
    unsigned PosSeed;
    char Ch;
};

// Edits visit Spots places spread evenly over the text, in order, a run of edits at each, the
// way a user works through a document; each edit lands near its place.
std::vector<TEdit> PlanEdits(std::int32_t Paras, long N, std::mt19937& Rng) {
    const long Spots = std::max(1L, std::min<long>(N / 50, 2000));
    std::vector<TEdit> Edits;
    Edits.reserve(static_cast<std::size_t>(N));
    for (long I = 0; I < N; ++I) {
        const long Spot = I * Spots / N;
        const std::int32_t Base = static_cast<std::int32_t>(1 + Spot * (Paras - 1) / Spots);
        const auto R = static_cast<unsigned>(Rng() % 100);
        TEdit E;
        E.Kind = R < 45 ? 0 : R < 80 ? 1 : R < 90 ? 2 : 3;
        E.Para = Base + static_cast<std::int32_t>(Rng() % 16);
        E.PosSeed = static_cast<unsigned>(Rng()); // the engine yields 32-bit values
        E.Ch = static_cast<char>('a' + Rng() % 26);
        Edits.push_back(E);
    }
    return Edits;
}

std::size_t PosIn(unsigned Seed, std::size_t Len) {
    return 1 + Seed % (Len + 1);
}

// The same edits on a plain linked list of strings with a remembered place (the baseline).
double RunBaseline(const std::vector<std::string>& Lines, const std::vector<TEdit>& Edits) {
    std::list<std::string> Paras(Lines.begin(), Lines.end());
    std::int32_t Count = static_cast<std::int32_t>(Paras.size());
    auto At = Paras.begin();
    std::int32_t AtNo = 1;
    const auto Start = TClock::now();
    for (const TEdit& E : Edits) {
        const std::int32_t P = std::min(E.Para, Count);
        while (AtNo < P)
            ++At, ++AtNo;
        while (AtNo > P)
            --At, --AtNo;
        std::string& S = *At;
        const std::size_t Pos = PosIn(E.PosSeed, S.size()) - 1;
        switch (E.Kind) {
        case 0:
            if (S.size() < MaxParaChars)
                S.insert(Pos, 1, E.Ch);
            break;
        case 1:
            if (Pos < S.size())
                S.erase(Pos, 1);
            break;
        case 2:
            Paras.insert(std::next(At), S.substr(Pos));
            S.resize(Pos);
            ++Count;
            break;
        default:
            if (auto Next = std::next(At);
                Next != Paras.end() && S.size() + Next->size() <= MaxParaChars) {
                S += *Next;
                Paras.erase(Next);
                --Count;
            }
            break;
        }
    }
    return UsSince(Start);
}

} // namespace

// Runs the edit subcommand; false when argv[1] is not "edit".
bool RunEditBench(int argc, char** argv, int& status) {
    if (std::string(argv[1]) != "edit")
        return false;
    if (argc != 4) {
        std::fprintf(stderr, "usage: vantel-bench edit FILE N\n");
        status = 2;
        return true;
    }
    try {
        const long N = std::strtol(argv[3], nullptr, 10);
        if (N <= 0)
            throw std::runtime_error("N must be a positive number");
        std::vector<std::string> Lines = ReadLines(argv[2]);

        // The undo buffer of the program's editor windows.
        TParaList List(nullptr, 16384, false);
        for (std::size_t I = 0; I + 1 < Lines.size(); ++I)
            static_cast<void>(List.AppendPara(Lines[I].data(),
                                              static_cast<std::uint16_t>(Lines[I].size()), false));
        if (!Lines.back().empty())
            static_cast<void>(List.InsertChars(nullptr, List.ParaCount, 1, Lines.back().data(),
                                               static_cast<std::uint16_t>(Lines.back().size())));
        List.UndoBuffer->Clear();
        List.Modified = false;

        std::mt19937 Rng(12345);
        const std::vector<TEdit> Edits = PlanEdits(List.ParaCount, N, Rng);
        const double BaseUs = RunBaseline(Lines, Edits);

        const auto Start = TClock::now();
        for (const TEdit& E : Edits) {
            const std::int32_t Para = std::min(E.Para, List.ParaCount);
            const std::uint16_t Len = List.GetParaLength(Para);
            const auto Pos = static_cast<std::int16_t>(PosIn(E.PosSeed, Len));
            // An edit refused at a limit costs its check, as it does in the program.
            switch (E.Kind) {
            case 0:
                static_cast<void>(List.InsertChars(nullptr, Para, Pos, &E.Ch, 1));
                break;
            case 1:
                List.DeleteChars(nullptr, Para, Pos, 1);
                break;
            case 2: {
                std::int16_t Indent = 0;
                if (List.CheckLimits(0, 1, 2) == 0)
                    static_cast<void>(List.SplitPara(nullptr, Para, Pos, 8, Indent, false));
                break;
            }
            default:
                static_cast<void>(
                    List.JoinParas(nullptr, Para, static_cast<std::int16_t>(Len + 1)));
                break;
            }
        }
        const double EditUs = UsSince(Start);

        long Undos = 0;
        const auto UndoStart = TClock::now();
        while (List.UndoBuffer->UndoCount() > 0) {
            std::int32_t Para;
            std::int16_t Pos;
            List.Undo(nullptr, Para, Pos);
            ++Undos;
        }
        const double UndoUs = UsSince(UndoStart);

        std::printf("edit_us_per_op=%.3f undo_us_per_op=%.3f baseline_us_per_op=%.3f "
                    "edit_to_baseline=%.2f edits=%ld undos=%ld paragraphs=%d bytes=%d\n",
                    EditUs / double(N), Undos ? UndoUs / double(Undos) : 0.0, BaseUs / double(N),
                    BaseUs > 0 ? EditUs / BaseUs : 0.0, N, Undos, List.ParaCount, List.ByteCount);
        status = 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vantel-bench edit: %s\n", e.what());
        status = 1;
    }
    return true;
}

} // namespace vantel::bench
