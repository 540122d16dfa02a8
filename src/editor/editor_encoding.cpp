// The document's encoding as the editor holds it: in the shared text store, as the way its
// wrapping counts cells, so that every view of the text agrees on it.

#include "editor/custom_editor.h"
#include "editor/text_encoding.h"
#include "store/para_list.h"

#include <algorithm>

namespace vantel {

namespace {

// Wrapping of UTF-8 text: grapheme clusters of one or two cells; a wide one that does not fit
// the room left goes to the next line.
class TUtf8Measure : public TTextMeasure {
public:
    std::uint16_t Width(const char* S, std::uint16_t Len, std::uint8_t TabSize) const override {
        const std::string_view text(S, Len);
        unsigned col = 0;
        for (std::size_t p = 0; p < Len;) {
            const std::size_t e = kUtf8.NextCluster(text, p);
            if (S[p] == '\t')
                col = (col / TabSize + 1) * TabSize;
            else
                col += static_cast<unsigned>(kUtf8.ClusterCells(text, p, e));
            p = e;
        }
        return static_cast<std::uint16_t>(std::min(col, 65535u));
    }

    std::int32_t Position(const char* S, std::uint16_t Len, std::int32_t Column,
                          std::uint8_t TabSize) const override {
        const std::string_view text(S, Len);
        std::int32_t col = 1; // where the character at p begins
        for (std::size_t p = 0; p < Len;) {
            const std::size_t e = kUtf8.NextCluster(text, p);
            const std::int32_t next = S[p] == '\t' ? ((col - 1) / TabSize + 1) * TabSize + 1
                                                   : col + kUtf8.ClusterCells(text, p, e);
            if (Column < next)
                return static_cast<std::int32_t>(p) + 1;
            col = next;
            p = e;
        }
        return Len + 1 + (Column - col);
    }

    std::uint16_t FirstMisfit(const char* S, std::uint16_t Len, std::uint16_t Column,
                              std::uint8_t TabSize) const override {
        const std::string_view text(S, Len);
        std::size_t p = 0;
        unsigned col = 0;
        while (p < Len && col < Column) {
            const std::size_t e = kUtf8.NextCluster(text, p);
            if (S[p] == '\t') {
                col = (col / TabSize + 1) * TabSize;
            } else {
                const unsigned w = static_cast<unsigned>(kUtf8.ClusterCells(text, p, e));
                if (col + w > Column && p > 0)
                    break;
                col += w;
            }
            p = e;
        }
        return static_cast<std::uint16_t>(p);
    }
};

const TUtf8Measure kUtf8Measure;

} // namespace

TTextEncoding TVanCustomEditor::Encoding() const {
    return ParaList && ParaList->Measure == &kUtf8Measure ? kUtf8 : kWindows1252;
}

void TVanCustomEditor::SetEncoding(TTextEncoding Value) {
    if (!ParaList || Value == Encoding())
        return;
    ParaList->SetMeasure(Value.IsUtf8() ? &kUtf8Measure : nullptr);
    // Every view shows the same bytes as other characters now.
    TVanCustomEditor* v = this;
    do {
        v->FViewport.MarkScrollBarsDirty();
        v->InvalidateAll(false);
        v = v->NextEditor;
    } while (v != this);
}

std::int16_t TVanCustomEditor::NextCharPos(std::int32_t Para, std::int16_t Pos) {
    const TParaNode* node = ParaList->GetParaNode(Para);
    if (node == nullptr || Pos < 1 || Pos > node->TextLen || !Encoding().IsUtf8())
        return static_cast<std::int16_t>(std::min<std::int32_t>(Pos + 1, 32767));
    const std::string_view text(node->GetText(), node->TextLen);
    return static_cast<std::int16_t>(
        Encoding().NextCluster(text, static_cast<std::size_t>(Pos - 1)) + 1);
}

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
    return snapped < start ? Col : static_cast<std::int16_t>(snapped - start + 1);
}

} // namespace vantel
