#pragma once

// The text file format, independent of where the bytes come from or go to.
//
// Reading: a line ends at CR LF, at a lone LF or at a lone CR; the style of the first line end is
// the file's style and is written back on saving. A Ctrl-Z is an ordinary character. A line
// longer than the paragraph length limit continues as further paragraphs. What the text store
// cannot hold (the rest of a line after a NUL; once a limit refuses a line, that line and all
// after it) is counted in the load report instead of being dropped without a word. The reader is
// fed in pieces of any size, so a caller may load in the background or show the first lines before
// the rest has arrived.
//
// Writing: every paragraph followed by the line end, except an empty last paragraph; for a file
// whose last line had no line end, the last line written gets none either, so that it is saved
// back byte for byte.
//
// No Qt here: this file needs only the text store.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "store/para_text.h"
#include "textfile/utf8_scan.h"

namespace vantel {

class TLineMarks;
class TParaList;

enum class TLineEnd : std::uint8_t { leCrLf, leLf, leCr };

// "CR LF", "LF" or "CR".
const char* LineEndName(TLineEnd Style);
std::string_view LineEndBytes(TLineEnd Style);

// What a load did to the file's bytes. All zero / false means the text will be saved back
// exactly as it was read.
struct TLoadReport {
    std::int64_t Bytes = 0;         // bytes in the file
    std::int64_t Lines = 0;         // lines read
    std::int64_t Paragraphs = 0;    // paragraphs stored for them
    std::int64_t LinesSplit = 0;    // stored as more than one paragraph
    std::int64_t LinesCutAtNul = 0; // characters from a NUL to the line end dropped
    std::int64_t BytesCutAtNul = 0; // those bytes, the NULs included
    // Lines not loaded because a limit refused them: the first refused line and all after it.
    std::int64_t LinesRefused = 0;
    std::int64_t FirstRefusedLine = 0; // its number, from 1; 0 when none was refused
    std::int64_t LinesTrimmed = 0;     // trailing blanks removed (TrimWhiteSpace)
    bool MixedLineEnds = false;        // line ends of more than one style
    bool NoFinalLineEnd = false;       // the last line had none: it is saved back without one
    TLineEnd LineEnd = TLineEnd::leLf; // the style the text will be saved with
    // The file began with a UTF-8 byte-order mark: it is not part of the text, and saving writes
    // it back.
    bool Utf8Bom = false;
    // Every byte of the text is well-formed UTF-8 (a pure ASCII file too).
    bool ValidUtf8 = true;

    // True when the text will be saved back exactly as it was read: nothing to tell the user.
    bool Silent() const;
    // True when part of the file is not in the text (cut at a NUL or refused by a limit): a
    // save over the file would lose it.
    bool Incomplete() const;
    // The report in a few sentences, one per finding, for the shell's message. Empty when Silent.
    std::string Message() const;
    // key=value pairs on one line, for tools.
    std::string KeyValues() const;
};

// Receives the paragraphs of a file being read, in order.
class TLineSink {
public:
    virtual ~TLineSink() = default;
    // S holds Len characters (no line end, no NUL) followed by a NUL; Len is at most the
    // paragraph length limit of the read. Answers 0, or the result code of a refused paragraph.
    [[nodiscard]] virtual std::uint16_t AppendLine(const char* S, std::uint16_t Len) = 0;
    // The same for Count paragraphs in order, up to the first one refused: answers how many
    // were taken, and in Code 0 or the refused one's result code. Here no NUL follows the
    // characters: they lie where the reader found them. The reader hands over the whole lines
    // of a piece this way, so that a store can take them in one go; this one takes them one by
    // one.
    [[nodiscard]] virtual std::size_t AppendLines(const TParaText* Lines, std::size_t Count,
                                                  std::uint16_t& Code);
};

struct TReadOptions {
    std::int16_t ParaLengthLimit = 32767; // 1..32767; other values count as 32767
    bool TrimWhiteSpace = false;          // only counted here: the sink trims
};

// The line splitter, fed the file's bytes in pieces of any size.
class TTextReader {
public:
    TTextReader(TLineSink& Sink, TReadOptions Options);
    void Feed(const char* Data, std::size_t Len);
    // The same for bytes the reader may change while it reads them: each line that lies whole in
    // Data goes to the sink from there, with a NUL put in its line end's place for the call. Data
    // holds its bytes again when the call returns.
    void FeedInPlace(char* Data, std::size_t Len);
    // After the last byte: ends the last line and returns the report.
    TLoadReport Finish();

private:
    void FeedLines(char* Data, std::size_t Len);
    void AddChars(const char* Data, std::size_t Len);
    void EmitPiece(char* S, std::uint16_t Len);
    void AddToBatch(const char* S, std::uint16_t Len);
    // From I on, the whole lines that fit one paragraph go to the batch; answers where a line
    // needs more than that (a NUL, a line too long or not ended in Data, a CR at its end), and
    // in Found the next mark from there (SIZE_MAX when not looked for yet).
    std::size_t TakeWholeLines(const char* Data, std::size_t I, std::size_t Len,
                               const TLineMarks& Marks, std::size_t& Found);
    void FlushBatch();
    void EndLine();
    void NoteLineEnd(TLineEnd Style);
    void RefuseLine();

    TLineSink& FSink;
    TReadOptions FOptions;
    std::uint16_t FLimit;
    // The characters of the current line not yet given to the sink: at most FLimit + 1 of them,
    // with room for the NUL the sink wants after a piece.
    std::unique_ptr<char[]> FLine;
    std::unique_ptr<char[]> FScratch; // Feed's writable copy of its bytes
    std::size_t FLineLen = 0;
    bool FLineStarted = false;
    bool FLineSplit = false;
    bool FLineCut = false;
    bool FLineRefused = false;
    bool FLineTrimmed = false;
    bool FRestRefused = false; // a limit refused a line: the rest of the file is not loaded
    bool FPendingCr = false;   // the last byte was a CR; a LF now belongs to its line end
    bool FSawLineEnd = false;
    bool FFinished = false;
    bool FBomDecided = false; // the first bytes have shown whether a byte-order mark is there
    std::size_t FBomMatched = 0;
    TUtf8Validator FUtf8;
    TLoadReport FReport;
    // Whole lines of the piece being read that fit one paragraph, waiting to go to the sink
    // together.
    static constexpr std::size_t BatchSize = 1024;
    std::unique_ptr<TParaText[]> FBatch;
    std::vector<std::uint64_t> FMarks; // the line ends of the piece being read, as bits
    std::size_t FBatchLen = 0;
};

TLoadReport ReadTextBytes(std::string_view Bytes, TLineSink& Sink, TReadOptions Options);

// Appends each paragraph to the store the way the editor's loader does (limits checked first,
// TrimWhiteSpace applied); for tools and tests that load without an editor.
class TParaListSink : public TLineSink {
public:
    TParaListSink(TParaList& List, bool Trim) : FList(List), FTrim(Trim) {}
    [[nodiscard]] std::uint16_t AppendLine(const char* S, std::uint16_t Len) override;
    [[nodiscard]] std::size_t AppendLines(const TParaText* Lines, std::size_t Count,
                                          std::uint16_t& Code) override;

private:
    TParaList& FList;
    bool FTrim;
};

// The bytes a save writes for the store: each paragraph and the line end, an empty last
// paragraph left out.
std::string FormatText(const TParaList& List, TLineEnd Style, bool Utf8Bom = false,
                       bool FinalLineEnd = true);

// Pasted text as the editor inserts it: lines split at CR LF, LF and CR alike, exactly as a file
// is read, each line end given as CR LF; NUL characters, which no line can hold, are left out and
// counted in NulsLeftOut.
std::string PastedText(std::string_view Text, std::size_t& NulsLeftOut);

// Receives the bytes of a save.
class TOutput {
public:
    virtual ~TOutput() = default;
    virtual void Write(const char* Data, std::size_t Len) = 0;
};
// With Utf8Bom the byte-order mark comes first; without FinalLineEnd the last line gets no line
// end.
void WriteText(const TParaList& List, TLineEnd Style, TOutput& Out, bool Utf8Bom = false,
               bool FinalLineEnd = true);

} // namespace vantel
