// vantel-bench subcommands of the text store:
//   store-load FILE  reads FILE line by line straight into a fresh paragraph list through
//                    AppendPara (the text-file editor's load, "load", goes through the editor)
//   gen FILE MB [KIND] writes a deterministic corpus of about MB million bytes: code-like and
//                    prose lines (KIND text, the default), empty lines only (empty), or prose
//                    lines of 20 000 characters (long)

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "store/byte_scanner.h"
#include "store/para_list.h"
#include "store/text_routines.h"

namespace vantel::bench {

namespace {

long PeakRssKb() {
    rusage Usage{};
    getrusage(RUSAGE_SELF, &Usage);
    return Usage.ru_maxrss;
}

// Feeds one line to the list as the editor's loading does: a line longer than a paragraph may
// be is cut after its last blank within the limit, or at the limit.
void AppendLine(TParaList& List, const char* S, std::size_t Len) {
    const auto Limit = static_cast<std::size_t>(List.ParaLengthLimit);
    do {
        std::size_t N = Len;
        if (N > Limit)
            N = FindBreakLength(S, static_cast<std::uint16_t>(Limit));
        static_cast<void>(List.AppendPara(S, static_cast<std::uint16_t>(N), false));
        S += N;
        Len -= N;
    } while (Len > 0);
}

// Reads the file in pieces and splits it at CR LF, LF or CR. A line that runs over the
// end of a piece is carried into the next one.
class TLineReader {
public:
    explicit TLineReader(TParaList& List) : FList(List) {}

    bool Load(const char* FileName) {
        const int Fd = open(FileName, O_RDONLY);
        if (Fd < 0)
            return false;
        // Small enough to stay in the cache while the store fills (as the editor's loader).
        static constexpr std::size_t PieceSize = 1 << 16;
        std::string Buffer(PieceSize, '\0');
        std::string Carry;
        bool CrPending = false; // the last piece ended in a CR: a LF first in this one is its
        for (;;) {
            const ssize_t Got = read(Fd, Buffer.data(), PieceSize);
            if (Got < 0) {
                close(Fd);
                return false;
            }
            if (Got == 0)
                break;
            const char* P = Buffer.data();
            const char* End = P + Got;
            if (CrPending && *P == '\n')
                ++P;
            CrPending = false;
            // Most files hold no CR at all: then a line ends at the next LF only.
            const bool Crs = std::memchr(P, '\r', std::size_t(End - P)) != nullptr;
            TByteScanner<'\n'> Lfs(P, End);
            while (P < End) {
                const char* Eol = Crs ? FindLineEnd(P, End) : Lfs.Next(P);
                if (Eol == End) {
                    Carry.append(P, End);
                    break;
                }
                if (Carry.empty()) {
                    AppendLine(FList, P, std::size_t(Eol - P));
                } else {
                    Carry.append(P, Eol);
                    AppendLine(FList, Carry.data(), Carry.size());
                    Carry.clear();
                }
                P = Eol + 1;
                if (*Eol == '\r') {
                    if (P == End)
                        CrPending = true;
                    else if (*P == '\n')
                        ++P;
                }
            }
        }
        close(Fd);
        if (!Carry.empty())
            AppendLine(FList, Carry.data(), Carry.size());
        return true;
    }

private:
    // The first CR or LF in [P, End), or End.
    static const char* FindLineEnd(const char* P, const char* End) {
        const char* Lf = static_cast<const char*>(std::memchr(P, '\n', std::size_t(End - P)));
        const char* Stop = Lf ? Lf : End;
        const char* Cr = static_cast<const char*>(std::memchr(P, '\r', std::size_t(Stop - P)));
        return Cr ? Cr : Stop;
    }

    TParaList& FList;
};

int RunLoad(int Argc, char** Argv) {
    if (Argc != 3) {
        std::fprintf(stderr, "usage: vantel-bench store-load FILE\n");
        return 2;
    }
    const auto Start = std::chrono::steady_clock::now();
    TParaList List(nullptr, 8192, false);
    if (!TLineReader(List).Load(Argv[2])) {
        std::fprintf(stderr, "vantel-bench store-load: cannot read %s: %s\n", Argv[2],
                     std::strerror(errno));
        return 1;
    }
    const double Ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - Start).count();
    std::printf("load_ms=%.1f paragraphs=%d bytes=%d peak_rss_kb=%ld\n", Ms, List.ParaCount,
                List.ByteCount, PeakRssKb());
    return 0;
}

// ---- The corpus ----

// A small deterministic generator, so that every machine writes the same file.
class TCorpus {
public:
    enum class TKind { Text, Empty, Long };
    static constexpr std::size_t LongLine = 20000;
    explicit TCorpus(TKind Kind) : FKind(Kind) {}

    std::string Line() {
        if (FKind == TKind::Empty)
            return "";
        if (FKind == TKind::Long) {
            std::string S;
            while (S.size() < LongLine)
                S += ProseLine() + ' ';
            S.resize(LongLine);
            return S;
        }
        const unsigned K = Below(100);
        if (K < 6)
            return "";
        return K < 55 ? CodeLine() : ProseLine();
    }

private:
    TKind FKind;
    std::uint64_t State = 0x9E3779B97F4A7C15ull;
    unsigned Below(unsigned N) {
        State ^= State << 13;
        State ^= State >> 7;
        State ^= State << 17;
        return unsigned(State % N);
    }
    const char* Pick(const char* const* Words, unsigned Count) { return Words[Below(Count)]; }

    std::string CodeLine() {
        static const char* const Names[] = {
            "count", "index", "buffer", "result", "node",  "length", "value", "offset",
            "first", "last",  "line",   "para",   "text",  "state",  "item",  "next",
            "size",  "width", "height", "column", "start", "limit",  "total", "cursor"};
        static const char* const Calls[] = {"GetLine", "InsertChars", "Wrap",    "Find",
                                            "Append",  "Resize",      "Release", "Update"};
        static const char* const Ops[] = {" = ", " += ", " -= ", " == ", " < ", " + ", " * "};
        std::string S;
        const unsigned Depth = Below(4);
        const bool Tabs = Below(3) == 0;
        for (unsigned I = 0; I < Depth; ++I)
            S += Tabs ? "\t" : "    ";
        switch (Below(6)) {
        case 0:
            S += "if (";
            S += Pick(Names, 24);
            S += Pick(Ops, 7);
            S += Pick(Names, 24);
            S += ") {";
            if (Below(2) == 0) {
                S += " // ";
                S += ProseWords(2 + Below(5));
            }
            break;
        case 1:
            S += "}";
            break;
        case 2:
            S += "// ";
            S += ProseWords(3 + Below(6));
            break;
        case 3:
            S += Pick(Calls, 8);
            S += "(";
            S += Pick(Names, 24);
            S += ", ";
            S += std::to_string(Below(1000));
            S += ");";
            break;
        default:
            S += "int ";
            S += Pick(Names, 24);
            S += Pick(Ops, 7);
            S += Pick(Names, 24);
            S += "[";
            S += Pick(Names, 24);
            S += "] + ";
            S += std::to_string(Below(100));
            S += ";";
            if (Below(3) != 0) {
                S += "\t// ";
                S += ProseWords(2 + Below(4));
            }
            break;
        }
        return S;
    }

    std::string ProseWords(unsigned N) {
        static const char* const Words[] = {
            "the",    "editor",   "shows",  "a",       "paragraph", "of",    "text",     "in",
            "lines",  "that",     "wrap",   "at",      "column",    "and",   "keeps",    "its",
            "marks",  "while",    "you",    "type",    "over",      "words", "quickly",  "when",
            "window", "document", "is",     "saved",   "backup",    "file",  "search",   "for",
            "every",  "match",    "then",   "replace", "it",        "with",  "another",  "one",
            "page",   "printer",  "simple", "plain",   "careful",   "small", "ordinary", "long"};
        std::string S;
        for (unsigned I = 0; I < N; ++I) {
            if (I)
                S += ' ';
            S += Pick(Words, 48);
        }
        return S;
    }

    std::string ProseLine() {
        std::string S = ProseWords(7 + Below(14));
        S[0] = char(S[0] - 'a' + 'A');
        S += Below(4) == 0 ? "," : ".";
        return S;
    }
};

int RunGen(int Argc, char** Argv) {
    const std::string KindName = Argc == 5 ? Argv[4] : "text";
    const TCorpus::TKind Kind = KindName == "empty"  ? TCorpus::TKind::Empty
                                : KindName == "long" ? TCorpus::TKind::Long
                                                     : TCorpus::TKind::Text;
    if ((Argc != 4 && Argc != 5) || std::atof(Argv[3]) <= 0 ||
        (Kind == TCorpus::TKind::Text && KindName != "text")) {
        std::fprintf(stderr, "usage: vantel-bench gen FILE MB [text|empty|long]\n");
        return 2;
    }
    const auto Target = static_cast<std::uint64_t>(std::atof(Argv[3]) * 1e6);
    std::FILE* F = std::fopen(Argv[2], "wb");
    if (!F) {
        std::fprintf(stderr, "vantel-bench gen: cannot write %s: %s\n", Argv[2],
                     std::strerror(errno));
        return 1;
    }
    TCorpus Corpus(Kind);
    std::uint64_t Bytes = 0, Lines = 0;
    std::string Out;
    while (Bytes < Target) {
        std::string L = Corpus.Line();
        L += '\n';
        Bytes += L.size();
        ++Lines;
        Out += L;
        if (Out.size() > (1 << 20)) {
            std::fwrite(Out.data(), 1, Out.size(), F);
            Out.clear();
        }
    }
    std::fwrite(Out.data(), 1, Out.size(), F);
    if (std::fclose(F) != 0) {
        std::fprintf(stderr, "vantel-bench gen: write error on %s\n", Argv[2]);
        return 1;
    }
    std::printf("bytes=%llu lines=%llu\n", static_cast<unsigned long long>(Bytes),
                static_cast<unsigned long long>(Lines));
    return 0;
}

} // namespace

// Runs a store subcommand; false when argv[1] is none of them.
bool RunStoreBench(int Argc, char** Argv, int& Status) {
    const std::string Cmd = Argv[1];
    try {
        if (Cmd == "store-load")
            Status = RunLoad(Argc, Argv);
        else if (Cmd == "gen")
            Status = RunGen(Argc, Argv);
        else
            return false;
    } catch (const std::exception& E) {
        std::fprintf(stderr, "vantel-bench %s: %s\n", Cmd.c_str(), E.what());
        Status = 1;
    }
    return true;
}

} // namespace vantel::bench
