#include "textfile/background_load.h"

#include "file_bytes.h"
#include "list_fixture.h"

#include "store/block_pool.h"
#include "store/para_list.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <thread>

#include <unistd.h>

using namespace vantel;
namespace fs = std::filesystem;

namespace {

class TempFile {
public:
    explicit TempFile(const std::string& Bytes) {
        std::string tmpl = (fs::temp_directory_path() / "vantel-bl-XXXXXX").string();
        const int fd = ::mkstemp(tmpl.data());
        ::close(fd);
        Path = tmpl;
        testfiles::WriteFile(Path, Bytes);
    }
    ~TempFile() {
        std::error_code ec;
        fs::remove(Path, ec);
    }
    std::string Path;
};

// Several megabytes (many pieces) of lines of every length, CR LF ends, a line longer than a
// paragraph may be, a NUL, and a byte that is not UTF-8 near the end.
std::string SampleText() {
    std::mt19937 rng(5);
    std::string s;
    while (s.size() < (std::size_t{6} << 20)) {
        s.append(rng() % 90, char('a' + rng() % 26));
        s += rng() % 7 == 0 ? " x\t" : "";
        s += "\r\n";
    }
    s += std::string(70000, 'L') + "\r\n";
    s += std::string("nul\0here\r\n", 11);
    s += "caf\xE9\r\nlast line without an end";
    return s;
}

struct TLoaded {
    TParaList List{nullptr, 4096, true};
    TLoadReport Report;
    bool Whole = false;
};

// Loads File in the background, taking pieces whenever it likes.
void LoadInBackground(const std::string& Name, TLoaded& Out, bool StopAfterFirst = false) {
    Out.List.SetWrapColumn(20);
    Out.List.SetLoading(true);
    TBackgroundLoad load(std::make_unique<TInputFile>(Name), Out.List, false);
    load.WaitForFirstPiece(std::chrono::seconds(5));
    bool ended = load.TakeInto(Out.List);
    EXPECT_GT(Out.List.ParaCount, 1);
    EXPECT_TRUE(vantel::testing::ListIsConsistent(Out.List));
    while (!ended && !StopAfterFirst) {
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
        ended = load.TakeInto(Out.List);
        // What the window shows meanwhile: the far end of what has arrived.
        const char* s;
        std::uint16_t len;
        Out.List.GetLine(Out.List.LineCount, s, len);
    }
    // Stopped early: the thread has read on meanwhile, more than was taken.
    if (StopAfterFirst)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    Out.Whole = load.Finish(Out.List);
    EXPECT_EQ(load.Error(), nullptr);
    Out.Report = load.Report();
    Out.List.SetLoading(false);
}

} // namespace

TEST(BackgroundLoad, GivesTheTextAndReportOfALoadAtOnce) {
    const TempFile file(SampleText());
    TParaList direct(nullptr, 4096, true);
    direct.SetWrapColumn(20);
    const TLoadReport report = LoadTextFile(file.Path, direct, false);

    TLoaded loaded;
    LoadInBackground(file.Path, loaded);
    EXPECT_TRUE(loaded.Whole);
    EXPECT_EQ(loaded.Report.KeyValues(), report.KeyValues());
    EXPECT_FALSE(loaded.Report.ValidUtf8);
    EXPECT_TRUE(vantel::testing::ListIsConsistent(loaded.List));
    EXPECT_EQ(loaded.List.LineCount, direct.LineCount);
    EXPECT_EQ(FormatText(loaded.List, report.LineEnd, false, false),
              FormatText(direct, report.LineEnd, false, false));
    // The text is the list's own now: it grows, moves and re-wraps like any other.
    std::int32_t para = loaded.List.ParaCount / 2;
    std::int16_t pos = 1;
    ASSERT_EQ(loaded.List.InsertText(nullptr, para, pos, "typed\nin the middle"), 0);
    loaded.List.SetWrapColumn(7);
    EXPECT_TRUE(vantel::testing::ListIsConsistent(loaded.List));
}

TEST(BackgroundLoad, StoppedEarlyKeepsWhatWasTaken) {
    const std::string bytes = SampleText();
    const TempFile file(bytes);
    const std::size_t blocksBefore = TBlockPool::AllLiveBlocks();
    TLoaded loaded;
    LoadInBackground(file.Path, loaded, true);
    EXPECT_FALSE(loaded.Whole);
    // What was read and not taken is freed at once, not kept in the pool the list adopted
    // until the list goes: the only nodes left are the list's (and the reading list's empty
    // last one, where the pool holds it).
    EXPECT_LE(TBlockPool::AllLiveBlocks() - blocksBefore, std::size_t(loaded.List.ParaCount) + 1);
    EXPECT_TRUE(vantel::testing::ListIsConsistent(loaded.List));
    // A start of the file, line by line.
    const std::vector<std::string> paras = vantel::testing::ParaTexts(loaded.List);
    std::string start;
    for (std::size_t i = 0; i + 1 < paras.size(); ++i)
        start += paras[i] + "\r\n";
    EXPECT_LT(start.size(), bytes.size());
    EXPECT_EQ(bytes.compare(0, start.size(), start), 0);
    EXPECT_EQ(loaded.Report.LineEnd, TLineEnd::leCrLf);
}

TEST(BackgroundLoad, ALimitRefusesTheRestAsAtOnce) {
    const TempFile file(SampleText());
    TParaList direct(nullptr, 4096, false);
    direct.SetByteLimit(3 << 20);
    const TLoadReport report = LoadTextFile(file.Path, direct, false);
    ASSERT_GT(report.LinesRefused, 0);

    TParaList into(nullptr, 4096, false);
    into.SetByteLimit(3 << 20);
    into.SetLoading(true);
    TBackgroundLoad load(std::make_unique<TInputFile>(file.Path), into, false);
    while (!load.TakeInto(into))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(load.Finish(into));
    EXPECT_TRUE(load.Report().Incomplete());
    into.SetLoading(false);
    EXPECT_EQ(load.Report().KeyValues(), report.KeyValues());
    EXPECT_EQ(vantel::testing::ParaTexts(into), vantel::testing::ParaTexts(direct));
}

TEST(BackgroundLoad, DroppedWhileReadingStopsCleanly) {
    const TempFile file(SampleText());
    for (int round = 0; round < 2; ++round) {
        TParaList into(nullptr, 4096, false);
        into.SetLoading(true);
        {
            TBackgroundLoad load(std::make_unique<TInputFile>(file.Path), into, false);
            if (round > 0) {
                load.TakeInto(into);
                load.Finish(into);
            }
        }
        into.SetLoading(false);
        EXPECT_TRUE(vantel::testing::ListIsConsistent(into));
    }
}
