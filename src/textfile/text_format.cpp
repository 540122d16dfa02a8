/*
 * Turns the bytes of a file into paragraphs and back, and reports what could not be kept. The
 * reader takes pieces of any size: the byte-order mark is settled first, then each piece is marked
 * and cut into lines. Whole lines are batched by pointer into the piece and handed to the sink
 * together, while lines that are long, hold a NUL or cross pieces are gathered in a buffer of the
 * reader's own. Batched lines must reach the sink before a gathered one, and before the piece is
 * given back. Finish() closes the last line and must follow the last piece. Writing walks the
 * store and puts the chosen line end between or after the paragraphs.
 */
#include "textfile/text_format.h"

#include "store/para_list.h"
#include "store/para_node.h"
#include "store/text_routines.h"
#include "textfile/line_marks.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

namespace vantel {
namespace {

constexpr char Cr = 13;
constexpr char Lf = 10;
constexpr char Nul = 0;

void AddCount(std::string& out, std::int64_t n, const char* one, const char* many) {
    out += std::to_string(n);
    out += ' ';
    out += n == 1 ? one : many;
}

// Keeps a reference, so the string must outlive the output.
class TStringOutput : public TOutput {
public:
    explicit TStringOutput(std::string& S) : FS(S) {}
    void Write(const char* Data, std::size_t Len) override { FS.append(Data, Len); }

private:
    std::string& FS;
};

} // namespace

// ---- Line ends and the report ----------------------------------------------------------------

const char* LineEndName(TLineEnd Style) {
    switch (Style) {
    case TLineEnd::leCrLf:
        return "CR LF";
    case TLineEnd::leCr:
        return "CR";
    case TLineEnd::leLf:
        break;
    }
    return "LF";
}

std::string_view LineEndBytes(TLineEnd Style) {
    switch (Style) {
    case TLineEnd::leCrLf:
        return "\r\n";
    case TLineEnd::leCr:
        return "\r";
    case TLineEnd::leLf:
        break;
    }
    return "\n";
}

// True exactly when Message() has nothing to say. Invalid UTF-8, a byte-order mark or a missing
// final line end do not count.
bool TLoadReport::Silent() const {
    return LinesSplit == 0 && LinesCutAtNul == 0 && LinesRefused == 0 && LinesTrimmed == 0 &&
           !MixedLineEnds;
}

// Split and trimmed lines are left out: all their text but trailing blanks is in the store.
bool TLoadReport::Incomplete() const {
    return LinesRefused > 0 || LinesCutAtNul > 0;
}

std::string TLoadReport::Message() const {
    std::string out;
    auto sentence = [&out](const std::string& s) {
        if (!out.empty())
            out += '\n';
        out += s;
    };
    if (LinesSplit > 0) {
        std::string s;
        AddCount(s, LinesSplit, "line was", "lines were");
        sentence(s + (LinesSplit == 1 ? " split: it is" : " split: they are") +
                 " longer than a paragraph may be.");
    }
    if (LinesCutAtNul > 0) {
        std::string s;
        AddCount(s, LinesCutAtNul, "line holds", "lines hold");
        s += " a NUL character: ";
        AddCount(s, BytesCutAtNul, "byte", "bytes");
        sentence(s + " from the NUL to the line end" + (BytesCutAtNul == 1 ? " was" : " were") +
                 " not loaded.");
    }
    if (LinesRefused > 0) {
        std::string s = "The file does not fit within the editor's limits: it was loaded up to "
                        "line " +
                        std::to_string(FirstRefusedLine - 1) + ", and ";
        AddCount(s, LinesRefused, "line", "lines");
        sentence(s + " from there on" + (LinesRefused == 1 ? " was" : " were") + " not loaded.");
    }
    if (LinesTrimmed > 0) {
        std::string s;
        AddCount(s, LinesTrimmed, "line", "lines");
        sentence(s + " lost trailing blanks.");
    }
    if (MixedLineEnds)
        sentence(std::string("The lines end in more than one way; the file will be saved with ") +
                 LineEndName(LineEnd) + " line ends.");
    if (Incomplete())
        sentence("Saving it over the file would lose what was not loaded.");
    return out;
}

std::string TLoadReport::KeyValues() const {
    std::string s;
    auto kv = [&s](const char* key, const std::string& value) {
        if (!s.empty())
            s += ' ';
        s += key;
        s += '=';
        s += value;
    };
    kv("bytes", std::to_string(Bytes));
    kv("lines", std::to_string(Lines));
    kv("paragraphs", std::to_string(Paragraphs));
    kv("lines_split", std::to_string(LinesSplit));
    kv("lines_cut_at_nul", std::to_string(LinesCutAtNul));
    kv("bytes_cut_at_nul", std::to_string(BytesCutAtNul));
    kv("lines_refused", std::to_string(LinesRefused));
    kv("lines_trimmed", std::to_string(LinesTrimmed));
    kv("first_refused_line", std::to_string(FirstRefusedLine));
    kv("mixed_line_ends", MixedLineEnds ? "1" : "0");
    kv("no_final_line_end", NoFinalLineEnd ? "1" : "0");
    std::string style = LineEndName(LineEnd);
    // Pairs are separated by spaces, so "CR LF" has to become "CR_LF" to stay one value.
    std::replace(style.begin(), style.end(), ' ', '_');
    kv("line_end", style);
    kv("silent", Silent() ? "1" : "0");
    kv("incomplete", Incomplete() ? "1" : "0");
    return s;
}

// ---- Reading ---------------------------------------------------------------------------------

std::size_t TLineSink::AppendLines(const TParaText* Lines, std::size_t Count, std::uint16_t& Code) {
    // Stops at the first refusal: the result is the number of lines taken, which is also the index
    // of the refused one, and Code holds its reason. Code 0 goes with a result of Count.
    Code = 0;
    std::string line;
    for (std::size_t i = 0; i < Count; ++i) {
        line.assign(Lines[i].S, Lines[i].Len); // with the NUL AppendLine wants after it
        if ((Code = AppendLine(line.data(), Lines[i].Len)) != 0)
            return i;
    }
    return Count;
}

// FLine has room for FLimit + 1 characters, the most AddChars holds, and one more byte for a NUL.
// A limit below 1 means 32767.
TTextReader::TTextReader(TLineSink& Sink, TReadOptions Options)
    : FSink(Sink), FOptions(Options),
      FLimit(Options.ParaLengthLimit >= 1 ? static_cast<std::uint16_t>(Options.ParaLengthLimit)
                                          : std::uint16_t{32767}),
      FLine(std::make_unique<char[]>(std::size_t{FLimit} + 2)),
      FBatch(std::make_unique<TParaText[]>(BatchSize)) {}

// The first line end seen sets the style for good; a later different one only raises the mixed
// flag. LF, CR LF, LF is reported as LF, mixed.
void TTextReader::NoteLineEnd(TLineEnd Style) {
    if (!FSawLineEnd) {
        FSawLineEnd = true;
        FReport.LineEnd = Style;
    } else if (Style != FReport.LineEnd) {
        FReport.MixedLineEnds = true;
    }
}

// S[Len] must be writable. When AddChars splits a line that byte is the first character of the
// next piece, so leaving the NUL there would lose it.
void TTextReader::EmitPiece(char* S, std::uint16_t Len) {
    // The sink wants a NUL after the piece; the character there is put back afterwards, also
    // when the sink raises (the bytes may be the caller's).
    struct TRestore {
        char& At;
        const char Saved;
        ~TRestore() { At = Saved; }
    } restore{S[Len], S[Len]};
    S[Len] = '\0';
    if (FRestRefused) {
        RefuseLine();
        return;
    }
    const std::uint16_t code = FSink.AppendLine(S, Len);
    // A flag and not a count, because a line split into several pieces may lose blanks in more
    // than one of them; EndLine() counts the line once.
    if (code == 0 && FOptions.TrimWhiteSpace && Len > 0 && IsWhiteSpace(S[Len - 1]))
        FLineTrimmed = true;
    if (code != 0) {
        // What follows a refused line is refused too: later short lines that still fit would
        // make a patchwork of the file that a save could write over it.
        FRestRefused = true;
        // The line in progress is not in Lines yet: with 9 lines ended and the tenth begun, the
        // first refused line is 10.
        FReport.FirstRefusedLine = FReport.Lines + (FLineStarted ? 1 : 0);
        RefuseLine();
        return;
    }
    ++FReport.Paragraphs;
}

// Stores the pointer, not the bytes, so the batch must be flushed before the piece goes away. The
// caller counts the line in Lines first, since FlushBatch() works out line numbers from that.
void TTextReader::AddToBatch(const char* S, std::uint16_t Len) {
    FBatch[FBatchLen++] = {S, Len};
    if (FBatchLen == BatchSize)
        FlushBatch();
}

void TTextReader::FlushBatch() {
    const std::size_t count = FBatchLen;
    if (count == 0)
        return;
    FBatchLen = 0; // also when the sink raises
    // Every line of the batch is counted in Lines already.
    const std::int64_t firstLine = FReport.Lines - static_cast<std::int64_t>(count) + 1;
    std::uint16_t code = 0;
    const std::size_t taken = FSink.AppendLines(FBatch.get(), count, code);
    FReport.Paragraphs += static_cast<std::int64_t>(taken);
    if (FOptions.TrimWhiteSpace) {
        for (std::size_t i = 0; i < taken; ++i)
            if (FBatch[i].Len > 0 && IsWhiteSpace(FBatch[i].S[FBatch[i].Len - 1]))
                ++FReport.LinesTrimmed;
    }
    if (taken < count) {
        FRestRefused = true;
        FReport.FirstRefusedLine = firstLine + static_cast<std::int64_t>(taken);
        FReport.LinesRefused += static_cast<std::int64_t>(count - taken);
    }
}

// The flag makes AddChars() skip the rest of the line and EndLine() emit nothing, so a line is
// counted as refused once however many pieces it has.
void TTextReader::RefuseLine() {
    FLineRefused = true;
    ++FReport.LinesRefused;
    FLineLen = 0;
}

// A line of exactly FLimit characters stays whole; the next character forces a split. With a limit
// of 100, 101 characters are gathered; if the break falls after 96, 5 move to the front and the
// next round takes up to 96 more.
void TTextReader::AddChars(const char* Data, std::size_t Len) {
    while (Len > 0 && !FLineRefused) {
        // Hold at most one character beyond the limit: enough to know that a piece must go.
        const std::size_t n = std::min(std::size_t{FLimit} + 1 - FLineLen, Len);
        std::memcpy(FLine.get() + FLineLen, Data, n);
        FLineLen += n;
        Data += n;
        Len -= n;
        if (FLineLen > FLimit) {
            const std::uint16_t piece = FindBreakLength(FLine.get(), FLimit);
            EmitPiece(FLine.get(), piece);
            if (FLineRefused)
                return;
            FLineSplit = true;
            FLineLen -= piece;
            std::memmove(FLine.get(), FLine.get() + piece, FLineLen);
        }
    }
}

// Emits what is still held, which may be nothing: a line that starts with a NUL becomes an empty
// paragraph. A line whose last piece is refused counts as refused, not as split, although its
// earlier pieces stay in the store.
void TTextReader::EndLine() {
    if (!FLineRefused) {
        EmitPiece(FLine.get(), static_cast<std::uint16_t>(FLineLen));
        if (FLineSplit && !FLineRefused)
            ++FReport.LinesSplit;
    }
    ++FReport.Lines;
    if (FLineTrimmed)
        ++FReport.LinesTrimmed;
    FLineLen = 0;
    FLineStarted = FLineSplit = FLineCut = FLineRefused = FLineTrimmed = false;
}

void TTextReader::Feed(const char* Data, std::size_t Len) {
    // Through a copy that the reader may write its NULs into; the pieces are reassembled into
    // lines as from any other division of the bytes.
    constexpr std::size_t ChunkSize = std::size_t{1} << 16;
    // Made at the first call and kept, so a caller that uses only FeedInPlace() does not pay for
    // it. It can be refilled each round because FeedInPlace() leaves no batched pointers into it.
    if (!FScratch)
        FScratch = std::make_unique<char[]>(ChunkSize);
    while (Len > 0) {
        const std::size_t n = std::min(Len, ChunkSize);
        std::memcpy(FScratch.get(), Data, n);
        FeedInPlace(FScratch.get(), n);
        Data += n;
        Len -= n;
    }
}

void TTextReader::FeedInPlace(char* Data, std::size_t Len) {
    FReport.Bytes += static_cast<std::int64_t>(Len);
    if (!FBomDecided) {
        // A byte-order mark at the start, perhaps split over pieces, is taken off the text.
        std::size_t i = 0;
        // FBomMatched runs on across calls while i counts this piece alone. If the first piece is
        // the mark's first byte and the next is its second byte and "A", then FBomMatched is 2 and
        // i is 1: one earlier byte is fed from the constant, then the whole second piece.
        while (i < Len && FBomMatched < kUtf8Bom.size() && Data[i] == kUtf8Bom[FBomMatched]) {
            ++i;
            ++FBomMatched;
        }
        if (FBomMatched == kUtf8Bom.size()) {
            FBomDecided = true;
            FReport.Utf8Bom = true;
            FeedLines(Data + i, Len - i);
            return;
        }
        if (i == Len)
            return;
        // Not a mark: what matched of it in earlier pieces is text that comes first.
        FBomDecided = true;
        const std::size_t earlier = FBomMatched - i;
        if (earlier > 0) {
            char head[3];
            std::memcpy(head, kUtf8Bom.data(), earlier);
            FeedLines(head, earlier);
        }
    }
    FeedLines(Data, Len);
}

// Takes lines that lie whole in the piece, starting at I, and answers where it stopped. It needs a
// line start and a sink that has refused nothing. Found passes on the mark already located from
// there, so that the caller need not scan again; SIZE_MAX means none was looked for.
std::size_t TTextReader::TakeWholeLines(const char* Data, std::size_t I, std::size_t Len,
                                        const TLineMarks& Marks, std::size_t& Found) {
    // What a line costs here is most of a load of millions of short lines: the state lives in
    // locals while the lines go by, and the line ends seen are gathered as bits.
    TParaText* batch = FBatch.get();
    std::size_t n = FBatchLen;
    std::int64_t lines = FReport.Lines;
    unsigned styles = 0;
    const std::size_t limit = FLimit;
    std::size_t found = SIZE_MAX;
    const auto store = [&] {
        Found = found;
        FBatchLen = n;
        FReport.Lines = lines;
        // This is not the order of the text, which does no harm: the file's first line end is
        // stored by itself below, so later ones can only raise the mixed flag.
        for (const TLineEnd e : {TLineEnd::leCrLf, TLineEnd::leLf, TLineEnd::leCr})
            if (styles & (1u << unsigned(e)))
                NoteLineEnd(e);
        styles = 0;
    };
    while (I < Len) {
        const std::size_t j = Marks.Next(I);
        // (The general path takes j from here.)
        found = j;
        // No mark left, or a line too long for one paragraph: both need the gathering buffer.
        if (j >= Len || j - I > limit)
            break;
        std::size_t next = j + 1;
        if (Data[j] == Lf) {
            styles |= 1u << unsigned(TLineEnd::leLf);
        } else if (Data[j] == Cr) {
            // Whether an LF follows is known only from the next piece, so this line is left to the
            // general path, which remembers the CR.
            if (j + 1 == Len)
                break;
            if (Data[j + 1] == Lf) {
                styles |= 1u << unsigned(TLineEnd::leCrLf);
                next = j + 2;
            } else {
                styles |= 1u << unsigned(TLineEnd::leCr);
            }
        } else {
            break; // a NUL
        }
        if (!FSawLineEnd) {
            // The first line end of the file decides its style, also among several here.
            store();
        }
        batch[n++] = {Data + I, static_cast<std::uint16_t>(j - I)};
        ++lines;
        I = next;
        found = SIZE_MAX;
        if (n == BatchSize) {
            // FlushBatch() reads FBatchLen and Lines, so the locals must be written back first.
            store();
            FlushBatch();
            // Must come before the break below, or the last store() would bring the flushed lines
            // back into the batch.
            n = 0;
            if (FRestRefused)
                break;
        }
    }
    store();
    return I;
}

void TTextReader::FeedLines(char* Data, std::size_t Len) {
    // Once the text is found invalid the check is over, and the remaining pieces skip its cost.
    if (FReport.ValidUtf8) {
        FUtf8.Feed(Data, Len);
        FReport.ValidUtf8 = FUtf8.Valid();
    }
    std::size_t i = 0;
    // The line before the CR was ended with the last piece and only its style is open. For "a\r"
    // then "\nb" the LF is skipped here; otherwise it would end an extra empty line.
    if (FPendingCr && Len > 0) {
        FPendingCr = false;
        if (Data[0] == Lf) {
            NoteLineEnd(TLineEnd::leCrLf);
            i = 1;
        } else {
            NoteLineEnd(TLineEnd::leCr);
        }
    }
    // The map only grows and is reused; words left from a longer piece do no harm, as the scanner
    // stops at Len.
    if (FMarks.size() < (Len + 63) / 64)
        FMarks.resize((Len + 63) / 64);
    MarkLineBytes(Data, Len, FMarks.data());
    const TLineMarks scanner(FMarks.data(), Len);
    while (i < Len) {
        std::size_t found = SIZE_MAX;
        // Only at the start of a line: a line begun in an earlier piece or before a NUL must be
        // finished by the code below.
        if (FLineLen == 0 && !FLineStarted && !FRestRefused) {
            i = TakeWholeLines(Data, i, Len, scanner, found);
            if (i >= Len)
                break;
        }
        const std::size_t j = found != SIZE_MAX ? found : scanner.Next(i);
        const bool lineEnd = j < Len && (Data[j] == Lf || Data[j] == Cr);
        const char end = j < Len ? Data[j] : Nul;
        if (lineEnd && FLineLen == 0 && !FLineStarted && j - i <= FLimit) {
            // The usual case: a whole line inside the buffer that fits one paragraph goes to the
            // sink from where it lies, with others of the piece, its line end standing in for
            // the NUL meanwhile.
            ++FReport.Lines;
            if (!FRestRefused)
                AddToBatch(Data + i, static_cast<std::uint16_t>(j - i));
            else
                RefuseLine();
            // EndLine() is not called on this path, so the flag RefuseLine() may have set is
            // cleared here; left on, it would drop the text of the next line.
            FLineRefused = false;
        } else {
            // What follows goes to the sink after what came before.
            FlushBatch();
            if (j > i) {
                FLineStarted = true;
                if (FLineCut)
                    FReport.BytesCutAtNul += static_cast<std::int64_t>(j - i);
                else if (!FLineRefused)
                    AddChars(Data + i, j - i);
            }
            // The line goes on in the next piece, or Finish() ends it; its text so far is held in
            // FLine.
            if (j == Len)
                break;
            if (lineEnd)
                EndLine();
        }
        switch (end) {
        case Nul:
            // The line counts as begun even if the NUL is its first byte. For "ab\0cd\n" the
            // paragraph is "ab", with one line cut and 3 bytes: the NUL here, then "cd" above as
            // it is passed over.
            FLineStarted = true;
            if (!FLineCut) {
                FLineCut = true;
                ++FReport.LinesCutAtNul;
            }
            ++FReport.BytesCutAtNul;
            i = j + 1;
            break;
        case Cr:
            if (j + 1 == Len) {
                FPendingCr = true;
                i = j + 1;
            } else if (Data[j + 1] == Lf) {
                NoteLineEnd(TLineEnd::leCrLf);
                i = j + 2;
            } else {
                NoteLineEnd(TLineEnd::leCr);
                i = j + 1;
            }
            break;
        default: // Lf
            NoteLineEnd(TLineEnd::leLf);
            i = j + 1;
            break;
        }
    }
    // The batch points into Data, which the caller may reuse as soon as this returns.
    FlushBatch();
}

// May be called again: the work is done once and later calls answer the same report.
TLoadReport TTextReader::Finish() {
    if (!FFinished) {
        if (!FBomDecided) {
            // The file is shorter than a mark and began like one: those bytes are its text.
            FBomDecided = true;
            char head[3];
            std::memcpy(head, kUtf8Bom.data(), FBomMatched);
            FeedLines(head, FBomMatched);
        }
        // Asked only after the held bytes of a partial mark have been fed, as they belong to the
        // text being checked.
        FReport.ValidUtf8 = FReport.ValidUtf8 && FUtf8.Finish();
        FFinished = true;
        if (FPendingCr) {
            FPendingCr = false;
            NoteLineEnd(TLineEnd::leCr);
        }
        // "a\nb" ends here with "b" as its second line and NoFinalLineEnd set. Text that ends with
        // a line end adds no line, and an empty file has none.
        if (FLineStarted) {
            FReport.NoFinalLineEnd = true;
            EndLine();
        }
    }
    return FReport;
}

// Goes through Feed() and not FeedInPlace(), because the reader writes NULs into what it works on
// and Bytes may not be changed.
TLoadReport ReadTextBytes(std::string_view Bytes, TLineSink& Sink, TReadOptions Options) {
    TTextReader reader(Sink, Options);
    reader.Feed(Bytes.data(), Bytes.size());
    return reader.Finish();
}

std::uint16_t TParaListSink::AppendLine(const char* S, std::uint16_t Len) {
    // Asks for one more paragraph and its text plus 2 bytes, the store's count for a line end. A
    // refusal returns before anything is appended.
    const std::uint16_t code = FList.CheckLimits(0, 1, static_cast<std::uint16_t>(Len + 2));
    if (code != 0)
        return code;
    return FList.AppendPara(S, Len, FTrim);
}

// Hands the whole batch to the store, without the copy and NUL for each line that the general
// version makes.
std::size_t TParaListSink::AppendLines(const TParaText* Lines, std::size_t Count,
                                       std::uint16_t& Code) {
    return FList.AppendParas(Lines, Count, FTrim, Code);
}

std::string PastedText(std::string_view Text, std::size_t& NulsLeftOut) {
    std::string out;
    // Leaves a sixteenth extra for bare line ends that grow to two bytes; text with more of them
    // just makes the string grow.
    out.reserve(Text.size() + Text.size() / 16);
    NulsLeftOut = 0;
    for (std::size_t i = 0; i < Text.size(); ++i) {
        const char c = Text[i];
        if (c == Nul) {
            ++NulsLeftOut;
        } else if (c == Cr || c == Lf) {
            out += "\r\n";
            // Takes CR LF as one line end. "a\nb\rc\r\n" becomes three lines each ended by CR LF,
            // but a NUL between CR and LF keeps them apart and gives two line ends.
            if (c == Cr && i + 1 < Text.size() && Text[i + 1] == Lf)
                ++i;
        } else {
            out += c;
        }
    }
    return out;
}

// ---- Writing ---------------------------------------------------------------------------------

void WriteText(const TParaList& List, TLineEnd Style, TOutput& Out, bool Utf8Bom,
               bool FinalLineEnd) {
    if (Utf8Bom)
        Out.Write(kUtf8Bom.data(), kUtf8Bom.size());
    const std::string_view eol = LineEndBytes(Style);
    std::int32_t para = 0;
    List.ForEachPara([&](const TParaNode& node) {
        // An empty last paragraph only shows that the line before it was ended. "a", "b" and an
        // empty one give "a\nb\n" with LF, or "a\nb" without a final line end; a store of one
        // empty paragraph writes no text.
        if (++para == List.ParaCount && node.TextLen == 0)
            return;
        // Without a final line end each line end goes before the next line instead of after
        // its own: the last line gets none.
        if (!FinalLineEnd && para > 1)
            Out.Write(eol.data(), eol.size());
        Out.Write(node.GetText(), node.TextLen);
        if (FinalLineEnd)
            Out.Write(eol.data(), eol.size());
    });
}

std::string FormatText(const TParaList& List, TLineEnd Style, bool Utf8Bom, bool FinalLineEnd) {
    std::string bytes;
    // The store counts two bytes for every line end: room enough for any style, in one piece.
    bytes.reserve(static_cast<std::size_t>(std::max(List.ByteCount, 0)) + 3);
    TStringOutput out(bytes);
    WriteText(List, Style, out, Utf8Bom, FinalLineEnd);
    return bytes;
}

} // namespace vantel
