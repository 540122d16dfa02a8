// The paragraph list's display lines: lookup through the cache, the line/paragraph and
// position/column conversions, and the wrap settings.

#include <cstdlib>

#include "store/para_list.h"
#include "store/text_routines.h"
#include "store/van_assert.h"

namespace vantel {

TParaNode* TParaList::GetLine(std::int32_t Line, const char*& S, std::uint16_t& Len) const {
    if (Line < 1 || Line > LineCount) {
        S = "";
        Len = 0;
        return nullptr;
    }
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
    if (Line == 1) {
        S = Head->GetLine(1, Len);
        SetCurrent(Head, 1, 1, 1);
        return Head;
    }
    if (Line == LineCount) {
        S = Tail->GetLine(Tail->LineCount, Len);
        SetCurrent(Tail, ParaCount, Line, Tail->LineCount);
        return Tail;
    }
    TParaNode* Node;
    std::int32_t Para;
    std::int32_t InPara;
    if (Line == CurLine + 1) {
        if (CurLineInPara < CurNode->LineCount) {
            Node = CurNode, Para = CurPara, InPara = CurLineInPara + 1;
        } else {
            Node = CurNode->Next, Para = CurPara + 1, InPara = 1;
        }
    } else if (Line == CurLine - 1) {
        if (CurLineInPara > 1) {
            Node = CurNode, Para = CurPara, InPara = CurLineInPara - 1;
        } else {
            Node = CurNode->Prev, Para = CurPara - 1, InPara = Node->LineCount;
        }
    } else {
        const std::int32_t ToHead = Line - 1;
        const std::int32_t ToCache = std::abs(Line - CurLine);
        const std::int32_t ToTail = LineCount - Line;
        std::int32_t First;
        if (ToHead <= ToCache && ToHead <= ToTail) {
            Node = Head, Para = 1, First = 1;
        } else if (ToTail <= ToCache) {
            Node = Tail, Para = ParaCount, First = LineCount - Tail->LineCount + 1;
        } else {
            Node = CurNode, Para = CurPara, First = CurLine - CurLineInPara + 1;
        }
        while (First > Line) {
            Node = Node->Prev;
            --Para;
            First -= Node->LineCount;
        }
        while (First + Node->LineCount <= Line) {
            First += Node->LineCount;
            Node = Node->Next;
            ++Para;
        }
        InPara = Line - First + 1;
    }
    SetCurrent(Node, Para, Line, static_cast<std::int16_t>(InPara));
    S = Node->GetLine(static_cast<std::int16_t>(InPara), Len);
    return Node;
}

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
    LineStart = Node && Node->Text ? static_cast<std::uint16_t>(S - Node->Text) : 0;
    return CurPara;
}

std::int32_t TParaList::ParaToLine(std::int32_t Para, std::int16_t Pos, std::int16_t& Col) const {
    if (Para < 1)
        Para = 1;
    if (Para > ParaCount)
        Para = ParaCount;
    const TParaNode* Node = GetParaNode(Para);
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
    const auto LastCol =
        Tabs ? static_cast<std::uint16_t>(PosToColumn(S, Len, static_cast<std::int16_t>(Len)))
             : Len;
    if (C > LastCol)
        return static_cast<std::int16_t>(C - LastCol + Len);
    return Tabs ? static_cast<std::int16_t>(IndexOfColumn(S, C, TabSize)) : Column;
}

void TParaList::RewrapAll() {
    // The busy cursor is restored on every way out, the failing one included.
    struct TBusyGuard {
        TParaView* View;
        explicit TBusyGuard(TParaView* V) : View(V) {
            if (View)
                View->BeginBusy();
        }
        ~TBusyGuard() {
            if (View)
                View->EndBusy();
        }
    } Busy(ByteCount > 10000 ? Editor : nullptr);

    // Every node's table stays true even when a wrap fails part way (that node falls back to one
    // line), so the totals are counted again on every way out.
    struct TRecount {
        TParaList& List;
        ~TRecount() {
            std::int32_t Total = 0;
            for (const TParaNode* N = List.Head; N; N = N->Next)
                Total += N->LineCount;
            List.LineCount = Total;
            List.SetCurrent(List.Head, 1, 1, 1);
        }
    } Recount{*this};

    const std::int16_t W = EffectiveWrapColumn();
    for (TParaNode* Node = Head; Node; Node = Node->Next)
        Node->Wrap(W, TabSize);
}

void TParaList::SetWordWrap(bool Value) {
    if (Value == WordWrap)
        return;
    WordWrap = Value;
    RewrapAll();
    NotifyRewrap();
}

void TParaList::SetWrapColumn(std::int16_t Value) {
    if (Value == WrapColumn)
        return;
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

void TParaList::NotifyRewrap() {
    if (Editor)
        Editor->ViewsRecalcPositions();
}

} // namespace vantel
