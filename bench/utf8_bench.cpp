// vantel-bench subcommands for UTF-8 text:
//   gen FILE MB --utf8   a deterministic corpus of about MB million bytes of prose in which about
//                        one character in ten is beyond ASCII (2-, 3- and 4-byte characters).
//   utf8-type [N]        typing N characters into the middle of a 32 000-byte paragraph with word
//                        wrap on: a UTF-8 paragraph of mixed scripts typed with 2-byte letters,
//                        against an 8-bit (Windows-1252) paragraph of ASCII typed with ASCII, in
//                        interleaved rounds; medians and ranges, and their ratio. Also against
//                        the same paragraph in 8-bit letters of the same cells (the same lines),
//                        and the 8-bit paragraph's ASCII in a UTF-8 document.

#include "editor/custom_editor.h"
#include "editor/text_encoding.h"
#include "headless_host.h"
#include "store/para_list.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace vantel::bench {
namespace {

using TClock = std::chrono::steady_clock;

// Non-ASCII characters by their byte count, from several scripts.
const char* const kTwoByte[] = {"\xC3\xA9", "\xC3\xBC", "\xC3\x9F", "\xD0\xB6",
                                "\xCE\xB1", "\xD7\x90", "\xC5\x82"};
const char* const kThreeByte[] = {"\xE6\x9D\xB1", "\xE4\xBA\xAC", "\xE2\x82\xAC", "\xE2\x80\x93",
                                  "\xE3\x82\xA2", "\xED\x95\x9C", "\xE0\xA4\x95"};
const char* const kFourByte[] = {"\xF0\x9F\x98\x80", "\xF0\x9D\x84\x9E", "\xF0\x9F\x8C\x8D"};

// Words of prose with about one character in ten beyond ASCII.
class TProse {
public:
    explicit TProse(unsigned Seed) : FRng(Seed) {}
    void Word(std::string& Out) {
        const int n = 2 + static_cast<int>(Next() % 8);
        for (int i = 0; i < n; ++i) {
            const unsigned r = Next() % 100;
            if (r < 5)
                Out += kTwoByte[Next() % std::size(kTwoByte)];
            else if (r < 9)
                Out += kThreeByte[Next() % std::size(kThreeByte)];
            else if (r < 10)
                Out += kFourByte[Next() % std::size(kFourByte)];
            else
                Out += static_cast<char>('a' + Next() % 26);
        }
    }

private:
    std::mt19937 FRng;
    unsigned Next() { return static_cast<unsigned>(FRng()); }
};

int RunGenUtf8(int Argc, char** Argv) {
    if (Argc != 5) {
        std::fprintf(stderr, "usage: vantel-bench gen FILE MB --utf8\n");
        return 2;
    }
    const double mb = std::atof(Argv[3]);
    const auto target = static_cast<std::size_t>(mb * 1e6);
    std::ofstream out(Argv[2], std::ios::binary | std::ios::trunc);
    if (!out) {
        std::fprintf(stderr, "vantel-bench gen: cannot write %s\n", Argv[2]);
        return 1;
    }
    TProse prose(20261224);
    std::string line;
    std::size_t written = 0;
    std::mt19937 rng(7);
    while (written < target) {
        line.clear();
        const std::size_t width = 40 + static_cast<std::size_t>(rng() % 60);
        while (line.size() < width) {
            if (!line.empty())
                line += ' ';
            prose.Word(line);
        }
        line += '\n';
        out.write(line.data(), static_cast<std::streamsize>(line.size()));
        written += line.size();
    }
    return out ? 0 : 1;
}

struct TTypingRun {
    THeadlessHost Host;
    TVanCustomEditor Editor;

    TTypingRun(TTextEncoding Encoding, const std::string& Paragraph) {
        Editor.SetHost(&Host);
        Editor.SetEncoding(Encoding);
        Editor.SetWrapColumn(80);
        Editor.SetWordWrap(true);
        static_cast<void>(Editor.AppendText(Paragraph.data(), Paragraph.size()));
    }
    // Microseconds for N characters typed at the middle of the paragraph.
    double Type(std::string_view Char, int N) {
        std::int16_t len = 0;
        Editor.GetPara(1, len);
        std::int16_t pos = static_cast<std::int16_t>(len / 2);
        // The middle of the paragraph, on a character.
        Editor.MoveCaretToPP(1, pos, false);
        const auto start = TClock::now();
        for (int i = 0; i < N; ++i)
            Editor.InsertTyped(i % 8 == 7 ? std::string_view(" ") : Char);
        return std::chrono::duration<double, std::micro>(TClock::now() - start).count();
    }
};

double Median(std::vector<double> V) {
    std::sort(V.begin(), V.end());
    return V[V.size() / 2];
}

// The same text in 8-bit letters that take the same cells: every cluster of Utf8 becomes as many
// ASCII letters as it has cells, blanks stay blanks. Wrapped, both break into the same lines.
std::string SameCells(const std::string& Utf8) {
    std::string out;
    for (std::size_t p = 0; p < Utf8.size();) {
        int cells = 1;
        const std::size_t e = kUtf8.NextCluster(Utf8, p, cells);
        if (Utf8[p] == ' ')
            out += ' ';
        else
            out.append(static_cast<std::size_t>(cells), static_cast<char>('a' + p % 26));
        p = e;
    }
    return out;
}

struct TFigures {
    std::vector<double> Us;
    void Add(double Micros, int N) { Us.push_back(Micros / N); }
    double Median() const { return vantel::bench::Median(Us); }
    double Low() const { return *std::min_element(Us.begin(), Us.end()); }
    double High() const { return *std::max_element(Us.begin(), Us.end()); }
};

int RunTyping(int Argc, char** Argv) {
    const int n = Argc >= 3 ? std::max(1, std::atoi(Argv[2])) : 400;
    // The paragraphs: 32 000 bytes less room for what is typed.
    const std::size_t size = 32000 - static_cast<std::size_t>(n) * 2;
    std::string utf8, ascii;
    TProse prose(1);
    while (utf8.size() < size) {
        utf8 += ' ';
        prose.Word(utf8);
    }
    while (!kUtf8.IsCharStart(utf8, size))
        utf8.pop_back();
    utf8.resize(std::min(utf8.size(), size));
    std::mt19937 rng(2);
    while (ascii.size() < size)
        ascii += (rng() % 6 == 0) ? ' ' : static_cast<char>('a' + static_cast<int>(rng() % 26));
    const std::string same = SameCells(utf8);
    TFigures eight, wide, eightSame, asciiUtf8;
    for (int round = 0; round < 15; ++round) {
        // Interleaved, so that the shared machine's moods fall on all of them.
        {
            TTypingRun r(kWindows1252, ascii);
            eight.Add(r.Type("e", n), n);
        }
        {
            TTypingRun r(kUtf8, utf8);
            wide.Add(r.Type("\xC3\xA9", n), n);
        }
        {
            TTypingRun r(kWindows1252, same);
            eightSame.Add(r.Type("e", n), n);
        }
        {
            // The common case: a file of ASCII opens as UTF-8.
            TTypingRun r(kUtf8, ascii);
            asciiUtf8.Add(r.Type("e", n), n);
        }
    }
    std::printf("typing %d chars into a 32000-byte wrapped paragraph (us per char): "
                "8-bit median %.2f [%.2f..%.2f], UTF-8 median %.2f [%.2f..%.2f], ratio %.2f\n",
                n, eight.Median(), eight.Low(), eight.High(), wide.Median(), wide.Low(),
                wide.High(), wide.Median() / eight.Median());
    // The prose above and the 8-bit letters wrap into lines of other lengths, so that a word
    // pushed down travels over other numbers of lines; the same paragraph in 8-bit letters of
    // the same cells takes the same lines.
    std::printf("the same paragraph in 8-bit letters of the same cells: 8-bit median %.2f "
                "[%.2f..%.2f], ratio %.2f\n",
                eightSame.Median(), eightSame.Low(), eightSame.High(),
                wide.Median() / eightSame.Median());
    std::printf("the 8-bit paragraph's ASCII in a UTF-8 document: median %.2f [%.2f..%.2f], "
                "ratio %.2f\n",
                asciiUtf8.Median(), asciiUtf8.Low(), asciiUtf8.High(),
                asciiUtf8.Median() / eight.Median());
    return 0;
}

} // namespace

// Runs a UTF-8 subcommand; false when argv[1] is none of them.
bool RunUtf8Bench(int argc, char** argv, int& status) {
    const std::string cmd = argv[1];
    if (cmd == "gen" && argc >= 5 && std::strcmp(argv[4], "--utf8") == 0) {
        status = RunGenUtf8(argc, argv);
        return true;
    }
    if (cmd == "utf8-type") {
        status = RunTyping(argc, argv);
        return true;
    }
    return false;
}

} // namespace vantel::bench
