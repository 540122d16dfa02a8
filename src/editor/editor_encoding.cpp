// The document's encoding as the editor holds it: in the shared text store, as the way its
// wrapping counts cells, so that every view of the text agrees on it.

#include "editor/custom_editor.h"
#include "editor/text_encoding.h"
#include "store/para_list.h"

namespace vantel {

namespace {

// Wrapping of UTF-8 text: grapheme clusters of one or two cells; a wide one that does not fit
// the room left goes to the next line.
class TUtf8Measure : public TTextMeasure {
public:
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
        v->VScrollRangeDirty = true;
        v->VScrollPosDirty = true;
        v->HScrollPosDirty = true;
        v->InvalidateAll(false);
        v = v->NextEditor;
    } while (v != this);
}

} // namespace vantel
