/*
 * Tests how text bytes become paragraphs, what the load report says about bytes that could not be
 * kept, and how a store's text is written back. Bytes go in through ReadTextBytes in one call, or
 * through a TTextReader fed in pieces and closed with Finish; either way lines reach a TLineSink,
 * whose non-zero return refuses a line. TVectorSink keeps the paragraphs in a plain vector, while
 * TParaListSink fills a TParaList that FormatText turns back into bytes. Tables of cases pin the
 * rules first, then random texts are compared with ModelRead, which applies the same rules without
 * streaming. The random generators have fixed seeds, so a failing round can be repeated.
 */
#include "textfile/text_format.h"

#include "store/para_list.h"
#include "store/para_node.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <random>

using namespace vantel;

namespace {

// ---- Helpers ---------------------------------------------------------------------------------

// Collects paragraphs; refuses them after MaxParas, as the store's paragraph limit would, and
// trims like the store when asked.
class TVectorSink : public TLineSink {
public:
    // The default limit of SIZE_MAX amounts to no limit, so a plain TVectorSink accepts each line
    // and returns 0.
    explicit TVectorSink(std::size_t MaxParas = SIZE_MAX, bool Trim = false)
        : FMax(MaxParas), FTrim(Trim) {}
    std::uint16_t AppendLine(const char* S, std::uint16_t Len) override {
        // A line must be followed by a NUL at S[Len], although Len is passed too. A reader that
        // works in the caller's buffer therefore has to put one there for the length of the call,
        // which is why tests below check that the bytes are restored.
        EXPECT_EQ(S[Len], '\0');
        // The limit is tested before anything is stored, so a refused line leaves Paras as it was.
        if (Paras.size() >= FMax)
            return 265;
        std::string p(S, Len);
        // Only blanks and tabs at the end go. A line made of nothing else becomes an empty
        // paragraph and is still stored.
        while (FTrim && !p.empty() && (p.back() == ' ' || p.back() == '\t'))
            p.pop_back();
        Paras.push_back(p);
        return 0;
    }
    std::vector<std::string> Paras;

private:
    std::size_t FMax;
    bool FTrim;
};

// Makes paragraphs comparable and readable in a failure message. The brackets keep the boundaries
// visible, so {"a", "b"} gives [a][b] while {"ab"} gives [ab], and a byte outside printable ASCII
// appears as a backslash and its decimal value, so a line feed is \10.
std::string Show(const std::vector<std::string>& v) {
    std::string s;
    for (const auto& p : v) {
        s += '[';
        for (char c : p)
            s += (c >= 32 && c < 127) ? std::string(1, c) : "\\" + std::to_string(int(c));
        s += ']';
    }
    return s;
}

// ---- Reading: the format ---------------------------------------------------------------------

TEST(FileFormatRead, BytesToParagraphs) {
    using V = std::vector<std::string>;
    using enum TLineEnd;
    struct Case {
        std::string in;
        V paras; // the store adds its empty last paragraph after these
        TLineEnd style;
        // True when the report has nothing to tell the user. Mixed line ends or a cut at a NUL
        // make it false; a missing final line end alone does not.
        bool silent;
    };
    const std::string z = "\x1a";
    // Built by count, because a string made from the literal "\0" would be empty.
    const std::string nul(1, '\0');
    // In "a\r\r\nb\n" the first CR is not followed by LF and ends "a" alone; the second CR and its
    // LF form one CRLF that ends an empty line; the last LF ends "b". The first style seen, CR, is
    // reported, and the others make the load not silent. A text without any line end reports LF.
    const Case cases[] = {
        {"", {}, leLf, true},
        {"abc", {"abc"}, leLf, true}, // saved back without a final line end
        {"abc\r\n\r\n", {"abc", ""}, leCrLf, true},
        {"abc\n\n", {"abc", ""}, leLf, true},
        {"a\nb\n", {"a", "b"}, leLf, true},
        {"a\nb\r\n", {"a", "b"}, leLf, false}, // a lone LF ends a line too; mixed
        {"a\rb", {"a", "b"}, leCr, true},
        {"a\rb\r", {"a", "b"}, leCr, true},
        {"\r\n", {""}, leCrLf, true},
        {"\r", {""}, leCr, true},
        {"a\r\r\nb\n", {"a", "", "b"}, leCr, false},
        {"tab\there  \r\n", {"tab\there  "}, leCrLf, true}, // stored unchanged
        {"\xff\x80\x01\r\n", {"\xff\x80\x01"}, leCrLf, true},
        // A Ctrl-Z is an ordinary character, not an end of file.
        {"ab" + z + "cd\r\n", {"ab" + z + "cd"}, leCrLf, true},
        {"ab\r\n" + z, {"ab", z}, leCrLf, true},
        {z + "abc", {z + "abc"}, leLf, true},
        {"a" + nul + "bc\r\nd\r\n", {"a", "d"}, leCrLf, false},
        {nul + "\n", {""}, leLf, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Show({c.in}));
        TVectorSink sink;
        const TLoadReport r = ReadTextBytes(c.in, sink, {});
        EXPECT_EQ(Show(sink.Paras), Show(c.paras));
        EXPECT_EQ(r.LineEnd, c.style);
        EXPECT_EQ(r.Silent(), c.silent) << r.KeyValues();
        EXPECT_EQ(r.Bytes, static_cast<std::int64_t>(c.in.size()));
        EXPECT_EQ(r.Paragraphs, static_cast<std::int64_t>(c.paras.size()));
    }
}

TEST(FileFormatRead, ReportCountsWhatCouldNotBeKept) {
    const std::string nul(1, '\0');
    // Room for three paragraphs, so the fourth of the six lines is the first one refused.
    TVectorSink sink(3);
    const std::string in =
        "a" + nul + "xyz\n" + "b\r\n" + "c" + nul + nul + "\r" + "d\n" + "e\n" + "f\x1a" + "rest\n";
    const TLoadReport r = ReadTextBytes(in, sink, {});
    EXPECT_EQ(Show(sink.Paras), Show({"a", "b", "c"}));
    // Refused lines count as lines too: three kept and three refused.
    EXPECT_EQ(r.Lines, 6);
    EXPECT_EQ(r.LinesCutAtNul, 2);
    // The count starts at the NUL itself: NUL and "xyz" are 4 bytes, and the two NULs after "c"
    // are 2. The line end is not part of it.
    EXPECT_EQ(r.BytesCutAtNul, 4 + 2);
    EXPECT_EQ(r.LinesRefused, 3); // d, e, f
    EXPECT_EQ(r.FirstRefusedLine, 4);
    EXPECT_TRUE(r.MixedLineEnds);
    EXPECT_EQ(r.LineEnd, TLineEnd::leLf);
    EXPECT_FALSE(r.NoFinalLineEnd);
    EXPECT_FALSE(r.Silent());
    EXPECT_TRUE(r.Incomplete());
    const std::string m = r.Message();
    // Only the parts that carry numbers or consequences are looked for, so the wording around them
    // may change without breaking the test.
    for (const char* part :
         {"2 lines hold a NUL character: 6 bytes", "loaded up to line 3, and 3 lines from there on",
          "saved with LF line ends", "lose what was not loaded"})
        EXPECT_NE(m.find(part), std::string::npos) << part << " in\n" << m;
    EXPECT_NE(r.KeyValues().find("lines_refused=3"), std::string::npos);
    EXPECT_EQ(TLoadReport{}.Message(), "");
}

// Once a limit refuses a line, the lines after it are refused too, also those that would fit:
// the text must not become a patchwork of the file that a save writes over it.
TEST(FileFormatRead, ARefusedLineRefusesTheRest) {
    // Refuses by length rather than by count, so it would accept "cc" and "d" if it were asked
    // again after refusing the ten-character line. The expected count of 3 refused lines shows
    // that this must not happen.
    struct TShortLinesSink : TLineSink {
        std::vector<std::string> Paras;
        std::uint16_t AppendLine(const char* S, std::uint16_t Len) override {
            if (Len > 4)
                return 266;
            Paras.emplace_back(S, Len);
            return 0;
        }
    } sink;
    const TLoadReport r = ReadTextBytes("aa\nbbbbbbbbbb\ncc\nd\n", sink, {});
    EXPECT_EQ(Show(sink.Paras), Show({"aa"}));
    EXPECT_EQ(r.LinesRefused, 3);
    EXPECT_EQ(r.FirstRefusedLine, 2);
    EXPECT_TRUE(r.Incomplete());
    EXPECT_FALSE(TLoadReport{}.Incomplete());
}

TEST(FileFormatRead, LongLinesContinueInFurtherParagraphs) {
    struct Case {
        std::string line;
        std::int16_t limit;
        std::vector<std::size_t> pieces;
    };
    // With limit 5, "aaa bbb ccc" is cut after the blank at index 3, giving "aaa " with 4
    // characters, then "bbb " with 4, and "ccc" fits as it is. A tab serves as a cut point as
    // well: "aa\t" has 3 characters, and the eight b's that follow have no blank, so they are cut
    // hard into 5 and 3. A line exactly as long as the limit stays whole.
    const Case cases[] = {
        {std::string(40000, 'x'), 32767, {32767, 7233}},
        {std::string(40000, 'x'), 1000, std::vector<std::size_t>(40, 1000)},
        {std::string(2000, 'x'), 1000, {1000, 1000}},
        {std::string(1000, 'x'), 1000, {1000}},
        {"aaa bbb ccc", 5, {4, 4, 3}}, // after the last blank within the limit
        {"aa\tbbbbbbbb", 5, {3, 5, 3}},
        {std::string(70000, 'y'), 0, {32767, 32767, 4466}}, // no usable limit: the store's most
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line.substr(0, 12) + " limit " + std::to_string(c.limit));
        TVectorSink sink;
        const TLoadReport r = ReadTextBytes(c.line + "\r\n", sink, {c.limit, false});
        std::vector<std::size_t> got;
        std::string joined;
        for (const auto& p : sink.Paras) {
            got.push_back(p.size());
            joined += p;
        }
        EXPECT_EQ(got, c.pieces);
        EXPECT_EQ(joined, c.line); // every character kept
        // Counts lines that were split, not the pieces: 40 pieces of one line still give 1.
        EXPECT_EQ(r.LinesSplit, c.pieces.size() > 1 ? 1 : 0);
    }
}

TEST(FileFormatRead, TrimmedLinesAreCounted) {
    TVectorSink sink(SIZE_MAX, true);
    // The flag is given to the reader as well as to the sink. AppendLine returns only a code,
    // which does not say that anything was trimmed.
    const TLoadReport r = ReadTextBytes("a  \nb\t\nc\n", sink, {32767, true});
    EXPECT_EQ(Show(sink.Paras), Show({"a", "b", "c"}));
    EXPECT_EQ(r.LinesTrimmed, 2);
    EXPECT_FALSE(r.Silent());
}

// A plain model of the reading rules, working on the whole file at once, against the streaming
// reader fed in random pieces.
std::vector<std::string> ModelRead(const std::string& in, std::uint16_t limit, TLoadReport& m) {
    std::vector<std::string> out;
    std::size_t i = 0;
    // Stays true until the first line end is met. That one sets the reported style, and a later
    // one that differs only raises the mixed flag. Without any line end, m.LineEnd keeps its
    // default.
    bool first = true;
    auto style = [&](TLineEnd s) {
        if (first)
            m.LineEnd = s;
        else if (s != m.LineEnd)
            m.MixedLineEnds = true;
        first = false;
    };
    // Stops as soon as the input is used up, so a text that ends with a line end yields no extra
    // empty paragraph, and an empty text yields none at all.
    while (i < in.size()) {
        std::size_t e = in.find_first_of("\r\n", i);
        std::string line = in.substr(i, e == std::string::npos ? std::string::npos : e - i);
        if (e == std::string::npos) {
            i = in.size();
            m.NoFinalLineEnd = true;
        } else if (in[e] == '\r' && e + 1 < in.size() && in[e + 1] == '\n') {
            // The pair has to be tested before the lone CR. Otherwise "a\r\nb" would give an empty
            // line between "a" and "b".
            style(TLineEnd::leCrLf);
            i = e + 2;
        } else {
            style(in[e] == '\r' ? TLineEnd::leCr : TLineEnd::leLf);
            i = e + 1;
        }
        // The cut comes before the split below, so the limit applies to what is kept, and a line
        // that is short enough after the cut does not count as split.
        if (auto n = line.find('\0'); n != std::string::npos) {
            ++m.LinesCutAtNul;
            m.BytesCutAtNul += static_cast<std::int64_t>(line.size() - n);
            line.resize(n);
        }
        int pieces = 0;
        // Strictly greater, so a line of exactly the limit is not split and the rest left after a
        // split is never empty. The limit must be at least 1: with 0 nothing would be erased and
        // the loop would not end.
        while (line.size() > limit) {
            std::size_t n = limit;
            // Moves the cut back until the character before it is a blank, which stays at the end
            // of its piece. With limit 4, "ab cde" gives "ab " and "cde".
            while (n > 0 && line[n - 1] != ' ')
                --n;
            // No blank within the limit, so the piece is cut at the full limit. This also
            // guarantees progress in each pass.
            if (n == 0)
                n = limit;
            out.push_back(line.substr(0, n));
            line.erase(0, n);
            ++pieces;
        }
        // Pushed even when empty, so an empty line, or one that starts with a NUL, still becomes a
        // paragraph.
        out.push_back(line);
        if (pieces > 0)
            ++m.LinesSplit;
    }
    return out;
}

TEST(FileFormatRead, RandomFilesInRandomPiecesMatchTheModel) {
    std::mt19937 rng(99);
    const char alphabet[] = {'a', 'b', ' ', '\r', '\n', '\0', '\x1a'};
    // One weight for each character of the alphabet, in the same order. CR and LF are frequent
    // enough to meet often as pairs, while NUL and Ctrl-Z stay rare, so that most lines are not
    // cut.
    const unsigned weights[] = {30, 20, 10, 8, 8, 2, 1};
    std::discrete_distribution<int> pick(std::begin(weights), std::end(weights));
    for (int round = 0; round < 3000; ++round) {
        std::string in(rng() % 60, 'a');
        for (char& c : in)
            c = alphabet[pick(rng)];
        // Limits from 1 to 8 make splits common even in texts of under 60 bytes.
        const auto limit = static_cast<std::uint16_t>(1 + rng() % 8);
        TLoadReport want;
        const auto expected = ModelRead(in, limit, want);

        TVectorSink sink;
        TTextReader reader(sink, {static_cast<std::int16_t>(limit), false});
        for (std::size_t i = 0; i < in.size();) {
            // Pieces of 1 to 5 bytes put cuts inside lines and between the CR and LF of a pair, so
            // the reader has to carry its state from one call to the next.
            const std::size_t n = std::min<std::size_t>(1 + rng() % 5, in.size() - i);
            reader.Feed(in.data() + i, n);
            i += n;
        }
        // Must follow the last Feed: only here does the reader learn that no more bytes come, and
        // so whether the last line lacks its line end.
        const TLoadReport got = reader.Finish();
        SCOPED_TRACE(Show({in}) + " limit " + std::to_string(limit));
        ASSERT_EQ(Show(sink.Paras), Show(expected));
        ASSERT_EQ(got.LinesSplit, want.LinesSplit);
        ASSERT_EQ(got.LinesCutAtNul, want.LinesCutAtNul);
        ASSERT_EQ(got.BytesCutAtNul, want.BytesCutAtNul);
        ASSERT_EQ(got.LineEnd, want.LineEnd);
        ASSERT_EQ(got.MixedLineEnds, want.MixedLineEnds);
        ASSERT_EQ(got.NoFinalLineEnd, want.NoFinalLineEnd);
    }
}

// Longer texts than above, so that whole lines lie in one piece and the scan runs over many
// 64-byte blocks, fed in place: the paragraphs and the report are the model's, and every piece
// holds its bytes again after the call.
TEST(FileFormatRead, LongTextsFedInPlaceMatchTheModel) {
    std::mt19937 rng(2024);
    // The NUL and the Ctrl-Z are no line ends: text goes on after them in the same line. The "\0"
    // entry has a strlen of 0, so the append below takes at least one byte to get the NUL in.
    const char ends[][3] = {"\n", "\r\n", "\r", "\0", "\x1a"};
    const unsigned weights[] = {400, 300, 200, 60, 3};
    std::discrete_distribution<int> pickEnd(std::begin(weights), std::end(weights));
    for (int round = 0; round < 300; ++round) {
        std::string in;
        const std::size_t size = rng() % 6000;
        while (in.size() < size) {
            // About a third of the stretches have 0 to 7 characters, and the others have up to
            // 199, which exceeds the smaller limits and spans several 64-byte blocks.
            const std::size_t length = rng() % 3 == 0 ? rng() % 8 : rng() % 200;
            for (std::size_t k = 0; k < length; ++k)
                in += "ab "[rng() % 3];
            const char* end = ends[pickEnd(rng)];
            in.append(end, std::max<std::size_t>(1, std::strlen(end)));
        }
        // The texts stay far below 32767 bytes, so that limit covers loads without a split, while
        // 1 splits each line longer than one character.
        const std::uint16_t limits[] = {1, 7, 64, 150, 32767};
        const std::uint16_t limit = limits[rng() % 5];
        TLoadReport want;
        const auto expected = ModelRead(in, limit, want);

        TVectorSink sink;
        TTextReader reader(sink, {static_cast<std::int16_t>(limit), false});
        // FeedInPlace needs bytes it may write to. The untouched text in "in" remains as the
        // reference.
        std::string bytes = in;
        for (std::size_t i = 0; i < bytes.size();) {
            const std::size_t n = std::min<std::size_t>(1 + rng() % 3000, bytes.size() - i);
            reader.FeedInPlace(bytes.data() + i, n);
            // Compared after each call and not only at the end, so a failure points to the piece
            // whose bytes were left changed.
            ASSERT_EQ(bytes.compare(i, n, in, i, n), 0);
            i += n;
        }
        const TLoadReport got = reader.Finish();
        SCOPED_TRACE("round " + std::to_string(round) + " limit " + std::to_string(limit));
        ASSERT_EQ(Show(sink.Paras), Show(expected));
        ASSERT_EQ(got.LinesSplit, want.LinesSplit);
        ASSERT_EQ(got.LinesCutAtNul, want.LinesCutAtNul);
        ASSERT_EQ(got.BytesCutAtNul, want.BytesCutAtNul);
        ASSERT_EQ(got.LineEnd, want.LineEnd);
        ASSERT_EQ(got.MixedLineEnds, want.MixedLineEnds);
        ASSERT_EQ(got.NoFinalLineEnd, want.NoFinalLineEnd);
    }
}

// The byte-order mark and the UTF-8 verdict do not depend on how the bytes are cut into pieces.
TEST(FileFormatRead, ByteOrderMarkAndUtf8InAnyPieces) {
    struct Case {
        std::string bytes;
        bool bom, utf8;
        std::vector<std::string> paras;
    } cases[] = {
        {"\xEF\xBB\xBF"
         "a\xC3\xA9\n",
         true,
         true,
         {"a\xC3\xA9"}},
        {"\xEF\xBB\xBF", true, true, {}},
        {"\xEF\xBB", false, false, {"\xEF\xBB"}},
        {"\xEF\xBBx\n", false, false, {"\xEF\xBBx"}},
        {"a\xEF\xBB\xBF\n", false, true, {"a\xEF\xBB\xBF"}},
        {"\xE6\x9D\xB1\x1a\xFF", false, false, {"\xE6\x9D\xB1\x1a\xFF"}}, // Ctrl-Z is text
        {"x\r\n\xE9", false, false, {"x", "\xE9"}},
    };
    for (const auto& c : cases) {
        // Runs from single bytes up to a piece larger than the text, so each possible cut inside
        // the mark or a multi-byte character occurs, as does the feed in one call.
        for (std::size_t piece = 1; piece <= c.bytes.size() + 1; ++piece) {
            SCOPED_TRACE(Show({c.bytes}) + " in pieces of " + std::to_string(piece));
            TVectorSink sink;
            TTextReader reader(sink, {});
            for (std::size_t i = 0; i < c.bytes.size(); i += piece)
                reader.Feed(c.bytes.data() + i, std::min(piece, c.bytes.size() - i));
            const TLoadReport r = reader.Finish();
            EXPECT_EQ(r.Utf8Bom, c.bom);
            EXPECT_EQ(r.ValidUtf8, c.utf8);
            EXPECT_EQ(Show(sink.Paras), Show(c.paras));
            // The mark counts among the bytes read although it appears in no paragraph.
            EXPECT_EQ(r.Bytes, static_cast<std::int64_t>(c.bytes.size()));
        }
    }
}

TEST(FileFormatRead, ASinkThatRaisesLeavesTheBytesAsTheyWere) {
    struct TRaisingSink : TLineSink {
        int Left = 2;
        std::uint16_t AppendLine(const char*, std::uint16_t) override {
            // Tests before it counts down: with Left at 2 the calls for "one" and "two" succeed,
            // and the one for "three" raises in the middle of the buffer.
            if (Left-- == 0)
                throw std::bad_alloc();
            return 0;
        }
    } sink;
    const std::string in = "one\ntwo\r\nthree\rfour\n";
    std::string bytes = in;
    TTextReader reader(sink, {});
    EXPECT_THROW(reader.FeedInPlace(bytes.data(), bytes.size()), std::bad_alloc);
    // The exception leaves FeedInPlace with lines still unread, and bytes changed for the call
    // must have been put back on that way out too.
    EXPECT_EQ(bytes, in);
}

// ---- Reading and writing through the store ----------------------------------------------------

TEST(FileFormatStore, BytesInParagraphsBytesOut) {
    struct Case {
        std::string in;
        std::int32_t paras; // in the store, the empty last one included
        std::string out;
    };
    const std::string z = "\x1a";
    const Case cases[] = {
        {"", 1, ""},
        {"abc", 2, "abc"},
        {"abc\r\n\r\n", 3, "abc\r\n\r\n"},
        {"a\nb\n", 3, "a\nb\n"},
        {"a\rb\r", 3, "a\rb\r"},
        {"a\rb", 3, "a\rb"},
        {"a\nb\r\nc\rd", 5, "a\nb\nc\nd"}, // mixed: the first style wins
        {"x\ty  \r\n", 2, "x\ty  \r\n"},
        {"ab" + z + "cd", 2, "ab" + z + "cd"},
        {"ab" + z + "\r\n" + z, 3, "ab" + z + "\r\n" + z},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Show({c.in}));
        // A fresh list for each case, since a load adds to what the list holds and its counts are
        // checked as totals.
        TParaList list(nullptr, 8192, false);
        TParaListSink sink(list, false);
        const TLoadReport r = ReadTextBytes(c.in, sink, {});
        EXPECT_EQ(list.ParaCount, c.paras);
        // Filling the list through the sink does not count as a change to the text.
        EXPECT_FALSE(list.Modified);
        // The style and the missing final line end have to be carried from the report to the
        // writer. Otherwise "abc" would come back with a line end it never had.
        EXPECT_EQ(FormatText(list, r.LineEnd, false, !r.NoFinalLineEnd), c.out);
        // The store counts two bytes per line end whatever the file's style.
        std::int32_t chars = 0;
        list.ForEachPara([&](const TParaNode& n) { chars += n.TextLen; });
        // The last paragraph has no line end, hence one less than the paragraph count. For
        // "a\nb\n" that is 2 characters plus 2 times 2, so 6, though the file has 4 bytes.
        EXPECT_EQ(list.ByteCount, chars + 2 * (list.ParaCount - 1));
    }
}

TEST(FileFormatStore, LimitsOfTheStore) {
    {
        TParaList list(nullptr, 8192, false);
        // The list and the reader get the same limit: the reader does the splitting, so the list
        // is handed no line longer than it allows.
        list.SetParaLengthLimit(1000);
        TParaListSink sink(list, false);
        const TLoadReport r = ReadTextBytes(std::string(40000, 'q') + "\r\n", sink, {1000, false});
        EXPECT_EQ(list.ParaCount, 41); // 40 pieces and the empty last paragraph
        EXPECT_EQ(r.LinesSplit, 1);
    }
    {
        TParaList list(nullptr, 8192, false);
        list.SetParaLimit(3);
        TParaListSink sink(list, false);
        const TLoadReport r = ReadTextBytes("a\nb\nc\nd\n", sink, {});
        // The empty last paragraph does not count against the limit.
        EXPECT_EQ(list.ParaCount, 4);
        EXPECT_EQ(r.LinesRefused, 1);
    }
    {
        TParaList list(nullptr, 8192, false);
        TParaListSink sink(list, true);
        const TLoadReport r = ReadTextBytes("ab  \ncd\n", sink, {32767, true});
        EXPECT_EQ(FormatText(list, r.LineEnd), "ab\ncd\n");
        // Two characters and two bytes of line end for each of the two lines. The trimmed blanks
        // are not counted.
        EXPECT_EQ(list.ByteCount, 2 + 2 + 2 + 2);
        EXPECT_EQ(r.LinesTrimmed, 1);
    }
}

// The reader hands the store the whole lines of a piece together; with a sink that takes them
// one by one the store, the report and the line where a limit stops the load are the same.
TEST(FileFormatStore, LinesHandedOverTogetherOrOneByOneLoadAlike) {
    // Takes the reader's batches one line at a time.
    struct TOneByOneSink : TLineSink {
        // Refers to the sink without owning it, so that sink must outlive this one.
        TParaListSink& To;
        explicit TOneByOneSink(TParaListSink& Sink) : To(Sink) {}
        std::uint16_t AppendLine(const char* S, std::uint16_t Len) override {
            return To.AppendLine(S, Len);
        }
    };
    std::mt19937 rng(99);
    for (int round = 0; round < 60; ++round) {
        std::string in;
        const int lines = static_cast<int>(rng() % 4000);
        for (int k = 0; k < lines; ++k) {
            // A third of the lines are empty and most others stay under 30 characters. A few reach
            // up to 99, beyond the paragraph length limit of 60 set below, so that splits occur
            // among the whole lines.
            in.append(rng() % 3 == 0 ? 0 : rng() % (rng() % 20 == 0 ? 100 : 30), 'w');
            if (rng() % 4 == 0)
                in += "  ";
            // Now and then a line has to be cut at a NUL, which puts a special case between lines
            // that could be handed over as they are.
            if (rng() % 200 == 0)
                in += std::string(1, '\0') + "cut";
            in += rng() % 10 == 0 ? "\r\n" : "\n";
        }
        const bool trim = rng() % 2 == 0;
        // In about a third of the rounds the limit lies between 1 and 5000 for at most 3999 lines,
        // so it may stop the load early, late or not at all.
        const std::int32_t paraLimit =
            rng() % 3 == 0 ? static_cast<std::int32_t>(1 + rng() % 5000) : 2147483647;
        const auto piece = static_cast<std::size_t>(1 + rng() % 9000);
        std::string texts[2];
        std::string reports[2];
        // Both ways use a new list with the same limits and the same pieces, so the sink given to
        // the reader is the only difference.
        for (int way = 0; way < 2; ++way) {
            TParaList list(nullptr, 8192, false);
            list.SetParaLimit(paraLimit);
            list.SetParaLengthLimit(60);
            TParaListSink sink(list, trim);
            TOneByOneSink oneByOne(sink);
            // The cast gives both branches of the conditional the common base type. Without it the
            // two unrelated sink classes would not compile together.
            TTextReader reader(way == 0 ? static_cast<TLineSink&>(sink) : oneByOne, {60, trim});
            for (std::size_t at = 0; at < in.size(); at += piece)
                reader.Feed(in.data() + at, std::min(piece, in.size() - at));
            const TLoadReport r = reader.Finish();
            // The report is compared as one string, so each value it prints is covered, including
            // where the refusals began.
            reports[way] = r.KeyValues();
            texts[way] = FormatText(list, r.LineEnd);
        }
        SCOPED_TRACE("round " + std::to_string(round));
        EXPECT_EQ(reports[0], reports[1]);
        EXPECT_EQ(texts[0], texts[1]);
    }
}

} // namespace
