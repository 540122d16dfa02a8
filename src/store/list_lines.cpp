// The paragraph list's display lines: lookup through the cache, the line/paragraph and
// position/column conversions, and the wrap settings.

#include <cstdlib>

#include "store/para_list.h"
#include "store/text_routines.h"
#include "store/undo_buffer.h"
#include "store/van_assert.h"

namespace vantel {

// Finds the text behind a display line by moving a cached current place, one step when the request
// is next to it and by chunk otherwise. The methods are const, yet these lookups move that shared
// cache, and LineToPara and ParaToLine read their answer from it straight after their own lookup.
// Widths and columns are computed on each call from the tab size or the measure. The setters store
// a new setting first, then rewrap the nodes if lines depend on it, and tell the views last.
TParaNode* TParaList::GetLine(std::int32_t Line, const char*& S, std::uint16_t& Len) const {
    if (Line < 1 || Line > LineCount) {
        S = "";
        Len = 0;
        return nullptr;
    }
    // Without wrapping each paragraph is one display line, so the line number serves as the
    // paragraph number.
    if (!WordWrap) {
        TParaNode* Node = GetParaNode(Line);
        S = Node->GetText();
        Len = Node->TextLen;
        return Node;
    }
    if (Line == CurLine) {
        S = CurNode->GetLine(CurLineInPara, Len);
        return CurNode;
    }
    const std::size_t Size = FChunks[FCurChunk].Nodes.size();
    // A step inside the same paragraph leaves chunk and slot as they are, so moving the two line
    // counters is enough.
    if (Line == CurLine + 1 && CurLineInPara < CurNode->LineCount) {
        ++CurLine, ++CurLineInPara;
    } else if (Line == CurLine + 1 && FCurSlot + 1 < Size) {
        SetCurrent(FCurChunk, FCurSlot + 1, FCurChunkPara, FCurChunkLine, Line, 1);
    } else if (Line == CurLine - 1 && CurLineInPara > 1) {
        --CurLine, --CurLineInPara;
    } else if (Line == CurLine - 1 && FCurSlot > 0) {
        // Stepping back enters the previous paragraph at its last line, hence its LineCount as the
        // line within it.
        const TParaNode* Prev = ToNode(FChunks[FCurChunk].Nodes[FCurSlot - 1]);
        SetCurrent(FCurChunk, FCurSlot - 1, FCurChunkPara, FCurChunkLine, Line, Prev->LineCount);
    } else {
        // Kept because the seek may change FCurChunk; the cached paragraph is a usable start only
        // if the chunk stays the same.
        const std::size_t OldChunk = FCurChunk;
        SeekChunkOfLine(Line);
        const TParaChunk& C = FChunks[FCurChunk];
        // Within the chunk: from the cached paragraph when it lies in it, else from the nearer
        // end. First is the first line of node Slot.
        std::size_t Slot;
        std::int32_t First;
        if (FCurChunk == OldChunk && FCurSlot < C.Nodes.size()) {
            Slot = FCurSlot, First = CurLine - CurLineInPara + 1;
        } else if (Line - FCurChunkLine <= FCurChunkLine + C.Lines - Line) {
            Slot = 0, First = FCurChunkLine;
        } else {
            Slot = C.Nodes.size() - 1;
            First = FCurChunkLine + C.Lines - ToNode(C.Nodes[Slot])->LineCount;
        }
        // When this loop has moved, it stops at the paragraph that holds Line, and the forward
        // loop below then does nothing.
        while (First > Line) {
            --Slot;
            First -= ToNode(C.Nodes[Slot])->LineCount;
        }
        for (std::int32_t N = ToNode(C.Nodes[Slot])->LineCount; First + N <= Line;
             N = ToNode(C.Nodes[Slot])->LineCount) {
            First += N;
            ++Slot;
        }
        SetCurrent(FCurChunk, Slot, FCurChunkPara, FCurChunkLine, Line,
                   static_cast<std::int16_t>(Line - First + 1));
    }
    S = CurNode->GetLine(CurLineInPara, Len);
    return CurNode;
}

// A line out of range has length 0, since GetLine then hands back an empty text.
std::uint16_t TParaList::GetLineLength(std::int32_t Line) const {
    const char* S;
    std::uint16_t Len;
    GetLine(Line, S, Len);
    return Len;
}

std::uint16_t TParaList::GetLineWidth(std::int32_t Line) const {
    const char* S;
    std::uint16_t Len;
    GetLine(Line, S, Len);
    return TextWidth(S, Len);
}

std::int32_t TParaList::LineToPara(std::int32_t Line, std::uint16_t& LineStart) const {
    VANTEL_ASSERT(Line >= 1 && Line <= LineCount);
    if (!WordWrap) {
        LineStart = 0;
        return Line;
    }
    const char* S;
    std::uint16_t Len;
    const TParaNode* Node = GetLine(Line, S, Len);
    // The offset counts from 0 within the paragraph: a second line that begins after 80 bytes
    // gives 80, and adding a position in the line, counted from 1, gives the position in the
    // paragraph.
    LineStart = Node ? static_cast<std::uint16_t>(S - Node->GetText()) : 0;
    return CurPara;
}

std::int32_t TParaList::ParaToLine(std::int32_t Para, std::int16_t Pos, std::int16_t& Col) const {
    if (Para < 1)
        Para = 1;
    if (Para > ParaCount)
        Para = ParaCount;
    const TParaNode* Node = GetParaNode(Para);
    // This counts on GetParaNode leaving CurLine at the first line of the paragraph. With CurLine
    // 38 and a position on its third line, the result is 40.
    return CurLine + Node->PosToLine(Pos, Col) - 1;
}

std::uint16_t TParaList::TextWidth(const char* S, std::uint16_t Len) const {
    if (Measure)
        return Measure->Width(S, Len, TabSize);
    if (Len > 0 && HasTab(S, Len))
        return ColumnOfIndex(S, Len, TabSize);
    return Len;
}

std::int16_t TParaList::PosToColumn(const char* S, std::uint16_t Len, std::int16_t Pos) const {
    const auto P = static_cast<std::uint16_t>(Pos);
    if (P <= 1 || Len == 0)
        return P == 0 ? 1 : Pos;
    // Each position past the end counts as one column: with 5 plain bytes, position 8 gives 5 + 3
    // = 8.
    if (P > Len)
        return static_cast<std::int16_t>(TextWidth(S, Len) + (P - Len));
    return static_cast<std::int16_t>(TextWidth(S, static_cast<std::uint16_t>(P - 1)) + 1);
}

std::int16_t TParaList::ColumnToPos(const char* S, std::uint16_t Len, std::int16_t Column) const {
    const auto C = static_cast<std::uint16_t>(Column);
    if (C <= 1 || Len == 0)
        return Column;
    if (Measure)
        return static_cast<std::int16_t>(Measure->Position(S, Len, C, TabSize));
    const bool Tabs = HasTab(S, Len);
    // The column where the last byte starts. Columns beyond it map one to one onto positions past
    // the text: with Len 4 and LastCol 10, column 13 gives position 7.
    const auto LastCol =
        Tabs ? static_cast<std::uint16_t>(PosToColumn(S, Len, static_cast<std::int16_t>(Len)))
             : Len;
    if (C > LastCol)
        return static_cast<std::int16_t>(C - LastCol + Len);
    return Tabs ? static_cast<std::int16_t>(IndexOfColumn(S, Len, C, TabSize)) : Column;
}

void TParaList::RewrapAll() {
    // During loading the work is only noted in FRewrapPending, and the nodes keep their present
    // lines.
    if (FLoading) {
        FRewrapPending = true;
        return;
    }
    // The busy cursor is restored on every way out, the failing one included.
    TBusyCursor Busy(ByteCount > 10000 ? Editor : nullptr);

    // Every node's table stays true even when a wrap fails part way (that node falls back to one
    // line), so the totals are counted again on every way out.
    struct TRecount {
        TParaList& List;
        ~TRecount() {
            std::int32_t Total = 0;
            for (TParaChunk& C : List.FChunks) {
                C.Lines = 0;
                for (TNodeRef R : C.Nodes)
                    C.Lines += ToNode(R)->LineCount;
                Total += C.Lines;
            }
            List.LineCount = Total;
            // The index, the anchors and the current place all hold line numbers of the old
            // wrapping, so they are dropped once the new totals stand.
            List.FIndexValid = false;
            List.ForgetAnchors();
            List.ResetCurrent();
        }
    } Recount{*this};

    const std::int16_t W = EffectiveWrapColumn();
    for (TParaChunk& C : FChunks) {
        for (TNodeRef& R : C.Nodes) {
            TParaNode* Node = ToNode(R);
            try {
                TParaNode::Wrap(Node, W, TabSize, Measure);
            } catch (...) {
                // Wrap can change Node, so the slot takes its reference again before the exception
                // leaves; otherwise the chunk could name a node that has been replaced.
                R = ToRef(Node);
                throw;
            }
            R = ToRef(Node);
        }
    }
}

void TParaList::SetWordWrap(bool Value) {
    if (Value == WordWrap)
        return;
    WordWrap = Value;
    // Needed when turning wrapping off too, because GetLine then takes line and paragraph numbers
    // as equal.
    RewrapAll();
    NotifyRewrap();
}

void TParaList::SetWrapColumn(std::int16_t Value) {
    if (Value == WrapColumn)
        return;
    // The column is kept even while wrapping is off, and the rewrap in SetWordWrap picks it up
    // later.
    WrapColumn = Value;
    if (WordWrap) {
        RewrapAll();
        NotifyRewrap();
    }
}

void TParaList::SetTabSize(std::uint8_t Value) {
    if (Value == TabSize || Value == 0)
        return;
    TabSize = Value;
    if (WordWrap) {
        RewrapAll();
        NotifyRewrap();
    }
}

void TParaList::SetMeasure(const TTextMeasure* Value) {
    if (Value == Measure)
        return;
    Measure = Value;
    if (WordWrap) {
        RewrapAll();
        NotifyRewrap();
    }
}

void TParaList::ChangeMeasure(const TTextMeasure* Value) {
    if (Value == Measure)
        return;
    // Both pointers are gathered before SetMeasure overwrites the old one. The edit record is
    // given the pointers, not the measures they point to.
    const TTextMeasure* Both[2] = {Measure, Value};
    RecordEdit(ukMeasureChanged, 1, 1, Both, sizeof Both);
    SetMeasure(Value);
    Modified = true;
}

void TParaList::NotifyRewrap() {
    if (Editor)
        Editor->ViewsRecalcPositions();
}

} // namespace vantel
