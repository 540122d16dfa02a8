// The document's encoding as the editor holds it: in the shared text store, as the way its
// wrapping counts cells, so that every view of the text agrees on it.

#include "editor/custom_editor.h"
#include "editor/text_encoding.h"
#include "store/para_list.h"
#include "store/undo_group.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace vantel {

namespace {

// Wrapping of UTF-8 text: grapheme clusters of one or two cells; a wide one that does not fit
// the room left goes to the next line.
class TUtf8Measure : public TTextMeasure {
public:
    // Returns how many cells the text fills, counted from column 0 and capped at 65535. A tab runs
    // to the next multiple of TabSize, which must not be zero: with TabSize 8, a tab at col 3 ends
    // at 8 and one at col 8 ends at 16.
    std::uint16_t Width(const char* S, std::uint16_t Len, std::uint8_t TabSize) const override {
        const std::string_view text(S, Len);
        unsigned col = 0;
        for (std::size_t p = 0; p < Len;) {
            // An ASCII byte is counted on its own only when the next byte is ASCII too or the text
            // ends. Otherwise a combining mark may follow that belongs to the same cluster, so
            // NextCluster has to find the end.
            const auto b = static_cast<unsigned char>(S[p]);
            if (b == '\t') {
                col = (col / TabSize + 1) * TabSize;
                ++p;
            } else if (b < 0x80 && (p + 1 == Len || static_cast<unsigned char>(S[p + 1]) < 0x80)) {
                ++col; // plain ASCII, the common case, without a call
                ++p;
            } else {
                int cells = 1;
                p = kUtf8.NextCluster(text, p, cells);
                col += static_cast<unsigned>(cells);
            }
        }
        return static_cast<std::uint16_t>(std::min(col, 65535u));
    }

    // Turns a cell column into a byte position, both from 1. A column inside a wide character
    // gives that character's start: for an "a", a three-byte character of two cells and a "b",
    // columns 2 and 3 both return 2.
    std::int32_t Position(const char* S, std::uint16_t Len, std::int32_t Column,
                          std::uint8_t TabSize) const override {
        const std::string_view text(S, Len);
        std::int32_t col = 1; // where the character at p begins
        for (std::size_t p = 0; p < Len;) {
            int cells = 1;
            const std::size_t e = kUtf8.NextCluster(text, p, cells);
            // The tab stop is worked out from 0 and shifted back to 1: at col 3 with TabSize 8 the
            // next character begins at column 9.
            const std::int32_t next =
                S[p] == '\t' ? ((col - 1) / TabSize + 1) * TabSize + 1 : col + cells;
            if (Column < next)
                return static_cast<std::int32_t>(p) + 1;
            col = next;
            p = e;
        }
        // Past the end each further column counts as one byte. With that five-byte text col ends
        // at 5, so column 7 returns 6 + 2 = 8.
        return Len + 1 + (Column - col);
    }

    // Returns the byte offset at which the next line starts when Column cells are available. A tab
    // that begins inside the room is taken whole, even if its stop lies beyond Column.
    std::uint16_t FirstMisfit(const char* S, std::uint16_t Len, std::uint16_t Column,
                              std::uint8_t TabSize) const override {
        const std::string_view text(S, Len);
        std::size_t p = 0;
        unsigned col = 0;
        while (p < Len && col < Column) {
            const auto b = static_cast<unsigned char>(S[p]);
            if (b == '\t') {
                col = (col / TabSize + 1) * TabSize;
                ++p;
                continue;
            }
            if (b < 0x80 && (p + 1 == Len || static_cast<unsigned char>(S[p + 1]) < 0x80)) {
                ++col;
                ++p;
                continue;
            }
            int cells = 1;
            const std::size_t e = kUtf8.NextCluster(text, p, cells);
            const auto w = static_cast<unsigned>(cells);
            // With 4 cells and "abc" before a wide character, 3 + 2 exceeds 4 and the line breaks
            // at offset 3. At offset 0 the cluster is taken even if too wide, since a result of 0
            // would leave the caller no progress.
            if (col + w > Column && p > 0)
                break;
            col += w;
            p = e;
        }
        return static_cast<std::uint16_t>(p);
    }
};

// The address of this one object is what marks a text as UTF-8, so there must not be a second
// instance in use.
const TUtf8Measure kUtf8Measure;

} // namespace

// Nothing stores the encoding separately: it is read back from the measure pointer, and a missing
// store or any other measure counts as Windows-1252.
TTextEncoding TVanCustomEditor::Encoding() const {
    return ParaList && ParaList->Measure == &kUtf8Measure ? kUtf8 : kWindows1252;
}

void TVanCustomEditor::SetEncoding(TTextEncoding Value) {
    if (!ParaList)
        return;
    ParaList->SetMeasure(Value.IsUtf8() ? &kUtf8Measure : nullptr);
    // Every view shows the same bytes as other characters now.
    TVanCustomEditor* v = this;
    // NextEditor has to form a ring leading back to this editor, because the loop ends only there.
    do {
        v->FViewport.MarkScrollBarsDirty();
        v->InvalidateAll(false);
        v = v->NextEditor;
    } while (v != this);
}

// Positions count from 1 and cluster offsets from 0, hence the shift both ways: a two-byte
// character at 3 gives offset 2, next offset 4, position 5. Outside the text, or in Windows-1252,
// the step is one byte and stops at 32767.
std::int16_t TVanCustomEditor::NextCharPos(std::int32_t Para, std::int16_t Pos) {
    const TParaNode* node = ParaList->GetParaNode(Para);
    if (node == nullptr || Pos < 1 || Pos > node->TextLen || !Encoding().IsUtf8())
        return static_cast<std::int16_t>(std::min<std::int32_t>(Pos + 1, 32767));
    const std::string_view text(node->GetText(), node->TextLen);
    return static_cast<std::int16_t>(
        Encoding().NextCluster(text, static_cast<std::size_t>(Pos - 1)) + 1);
}

// The position just after the last byte still goes through PrevCluster, since the character before
// it is real text. The result does not fall below 1.
std::int16_t TVanCustomEditor::PrevCharPos(std::int32_t Para, std::int16_t Pos) {
    const TParaNode* node = ParaList->GetParaNode(Para);
    if (node == nullptr || Pos < 2 || Pos > node->TextLen + 1 || !Encoding().IsUtf8())
        return static_cast<std::int16_t>(std::max(Pos - 1, 1));
    const std::string_view text(node->GetText(), node->TextLen);
    return static_cast<std::int16_t>(
        Encoding().PrevCluster(text, static_cast<std::size_t>(Pos - 1)) + 1);
}

std::uint16_t TVanCustomEditor::CharBytesAt(std::int32_t Para, std::int16_t Pos) {
    const TParaNode* node = ParaList->GetParaNode(Para);
    if (node == nullptr || Pos < 1 || Pos > node->TextLen)
        return 1;
    return static_cast<std::uint16_t>(NextCharPos(Para, Pos) - Pos);
}

namespace {

// The bytes of Text (in From) in To appended to Out; false when To lacks one of its characters.
// An invalid UTF-8 byte stays the byte it is: in Windows-1252 every byte is a character.
bool Convert(std::string_view Text, TTextEncoding From, TTextEncoding To, std::string& Out) {
    // Goes by decoded units, not clusters. UTF-8 C3 A9 becomes the single byte E9 in Windows-1252.
    // On a refusal Out keeps the part already converted, so the caller must discard it.
    for (std::size_t p = 0; p < Text.size();) {
        const TCharUnit u = From.Decode(Text, p);
        if (u.Invalid)
            Out.push_back(Text[p]);
        else if (!To.AppendChar(From.TextCode(u), Out))
            return false;
        p += u.Length;
    }
    return true;
}

} // namespace

// Returns the number of the first paragraph with a character To lacks, -1 after reporting an
// exceeded size limit, and otherwise 0, which includes the cases where there is nothing to do or
// the text is read-only.
std::int32_t TVanCustomEditor::ConvertEncoding(TTextEncoding To) {
    const TTextEncoding from = Encoding();
    if (To == from || GetReadOnly())
        return 0;
    // Every paragraph first, so that a refusal changes nothing.
    std::vector<std::pair<std::int32_t, std::string>> changed;
    std::int64_t bytes = ParaList->ByteCount;
    for (std::int32_t para = 1; para <= ParaList->ParaCount; ++para) {
        const TParaNode* node = ParaList->GetParaNode(para);
        const std::string_view text(node->GetText(), node->TextLen);
        std::string out;
        if (!Convert(text, from, To, out))
            return para;
        if (out == text)
            continue;
        // The running total is signed because a paragraph may shrink: ten bytes holding two
        // accented Windows-1252 letters can become twelve in UTF-8, and two fewer on the way back.
        bytes += static_cast<std::int64_t>(out.size()) - static_cast<std::int64_t>(text.size());
        if (out.size() > static_cast<std::size_t>(ParaList->ParaLengthLimit) ||
            bytes > ParaList->ByteLimit) {
            DoOnError(out.size() > static_cast<std::size_t>(ParaList->ParaLengthLimit) ? 268 : 267);
            return -1;
        }
        changed.emplace_back(para, std::move(out));
    }
    // The caret stays before the same character.
    const std::int32_t caretPara = FPos.CaretPara;
    // The characters before the caret are counted in the old encoding, so this must come before
    // the replacements. In Windows-1252 "éa" with the caret at 3, before is 2; in UTF-8 two
    // clusters take three bytes, so the caret lands at 4.
    std::int32_t before = 0;
    {
        const TParaNode* node = ParaList->GetParaNode(caretPara);
        const std::string_view text(node->GetText(), node->TextLen);
        const std::size_t end =
            std::min<std::size_t>(static_cast<std::size_t>(CaretPos() - 1), text.size());
        for (std::size_t p = 0; p < end; p = from.NextCluster(text, p))
            ++before;
    }
    {
        // The group covers the replacements and the change of measure, and ends with this block,
        // before the caret moves.
        TUndoGroup group(*ParaList->UndoBuffer);
        // The paragraph numbers were recorded in the first pass, so no replacement may add or
        // remove a paragraph.
        for (const auto& [para, text] : changed) {
            const std::uint16_t old = ParaList->GetParaLength(para);
            const std::uint16_t code = ParaList->ReplaceChars(
                this, para, 1, old, text.data(), static_cast<std::uint16_t>(text.size()));
            if (code != 0) {
                DoOnError(code);
                break;
            }
        }
        ParaList->ChangeMeasure(To.IsUtf8() ? &kUtf8Measure : nullptr);
    }
    // The node and its text are fetched again because the earlier view may point at replaced
    // bytes.
    const TParaNode* node = ParaList->GetParaNode(caretPara);
    const std::string_view text(node->GetText(), node->TextLen);
    std::size_t at = 0;
    for (std::int32_t i = 0; i < before && at < text.size(); ++i)
        at = To.NextCluster(text, at);
    SetEncoding(To); // the views' repaint
    MoveCaretToPP(caretPara, static_cast<std::int16_t>(at + 1), false);
    UpdateVertScrollRange();
    InvalidateAll(false);
    return 0;
}

// Offset counts from 0 and must be below Len. It may fall inside a character: ClusterStartAt goes
// back to its first byte, so each byte of a cluster gets the same answer. WordSelect relies on
// this when it steps byte by byte.
bool TVanCustomEditor::IsDelimiterAt(const char* S, std::size_t Len, std::size_t Offset) const {
    const auto b = static_cast<unsigned char>(S[Offset]);
    if (!Encoding().IsUtf8() ||
        (b < 0x80 && (Offset + 1 == Len || static_cast<unsigned char>(S[Offset + 1]) < 0x80)))
        return IsDelimiter(S[Offset]);
    const std::string_view text(S, Len);
    return !kUtf8.IsWordChar(kUtf8.Decode(text, kUtf8.ClusterStartAt(text, Offset)),
                             WordDelimiters());
}

// Turns a byte column into a character number. For UTF-8 "éa", three bytes long, column 3 gives 2;
// column 6 lies two blanks past the end and gives 3 + 2 = 5.
std::int32_t TVanCustomEditor::CharColumn(std::int32_t Line, std::int16_t Col) {
    if (!Encoding().IsUtf8() || Col <= 1 || Line < 1 || Line > ParaList->LineCount)
        return Col;
    const char* s = nullptr;
    std::uint16_t len = 0;
    ParaList->GetLine(Line, s, len);
    const std::string_view text(s, len);
    const std::size_t end = std::min<std::size_t>(static_cast<std::size_t>(Col) - 1, len);
    std::int32_t n = 1;
    for (std::size_t p = 0; p < end; p = kUtf8.NextCluster(text, p))
        ++n;
    // Past the end each column is a blank.
    return n + (Col - 1 - static_cast<std::int32_t>(end));
}

// Moves a column inside a character back to its first byte. The search runs over the whole
// paragraph, so the line's start offset is added and later removed: start 10 and Col 3 give offset
// 12, and a cluster starting at 11 gives column 2.
std::int16_t TVanCustomEditor::CharStartColumn(std::int32_t Line, std::int16_t Col) {
    if (!Encoding().IsUtf8() || Col <= 1 || Line < 1 || Line > ParaList->LineCount)
        return Col;
    std::uint16_t start = 0;
    const std::int32_t para = ParaList->LineToPara(Line, start);
    const TParaNode* node = ParaList->GetParaNode(para);
    const std::size_t at = start + static_cast<std::size_t>(Col) - 1;
    if (node == nullptr || at >= node->TextLen)
        return Col;
    const std::string_view text(node->GetText(), node->TextLen);
    const std::size_t snapped = kUtf8.ClusterStartAt(text, at);
    // A cluster that began on the previous wrapped line has no start column here, so Col stays.
    return snapped < start ? Col : static_cast<std::int16_t>(snapped - start + 1);
}

} // namespace vantel
