#include "store/para_list.h"

#include <cstdint>
#include <cstdlib>
#include <string>

#include "store/text_routines.h"
#include "store/undo_buffer.h"
#include "store/van_assert.h"

namespace vantel {

namespace {

constexpr std::int32_t ToTheEnd = 2147483647;

// Brings the list's totals in line with a node whose change was cut short by an exception (a
// line table that could not grow): the text change stands, the totals must describe it.
struct TTotalsGuard {
    TParaList& List;
    TParaNode* Node;
    std::int32_t OldLen;
    std::int32_t OldLines;
    bool Done = false;
    ~TTotalsGuard() {
        if (Done)
            return;
        List.ByteCount += Node->TextLen - OldLen;
        List.LineCount += Node->LineCount - OldLines;
        List.FirstChangedLine = List.CurLine;
        List.LastChangedLine = ToTheEnd;
        List.Modified = true;
    }
};

} // namespace

TParaList::TParaList(TParaView* View, std::uint32_t UndoSize, bool Wrap)
    : Editor(View), WordWrap(Wrap), UndoBuffer(std::make_unique<TUndoBuffer>(UndoSize)) {
    LinkLast(TParaNode::Create(nullptr, 0, 0, TabSize).release());
    SetCurrent(Head, 1, 1, 1);
}

TParaList::~TParaList() {
    UndoBuffer.reset();
    for (TParaNode* Node = Tail; Node;) {
        TParaNode* Prev = Node->Prev;
        TParaNode::Destroy(Node);
        Node = Prev;
    }
}

void TParaList::SetCurrent(TParaNode* Node, std::int32_t Para, std::int32_t Line,
                           std::int16_t LineInPara) const {
    CurNode = Node;
    CurPara = Para;
    CurLine = Line;
    CurLineInPara = LineInPara;
}

// ---- Links ----

void TParaList::LinkFirst(TParaNode* Node) {
    Node->Prev = nullptr;
    Node->Next = Head;
    if (Head)
        Head->Prev = Node;
    else
        Tail = Node;
    Head = Node;
    ++ParaCount;
}

void TParaList::LinkLast(TParaNode* Node) {
    Node->Prev = Tail;
    Node->Next = nullptr;
    if (Head)
        Tail->Next = Node;
    else
        Head = Node;
    Tail = Node;
    ++ParaCount;
}

void TParaList::LinkBefore(TParaNode* Node, TParaNode* Anchor) {
    if (!Node || Node == Anchor)
        return;
    if (!Anchor || Anchor == Head)
        return LinkFirst(Node);
    Node->Prev = Anchor->Prev;
    Node->Next = Anchor;
    Anchor->Prev->Next = Node;
    Anchor->Prev = Node;
    ++ParaCount;
}

void TParaList::LinkAfter(TParaNode* Node, TParaNode* Anchor) {
    if (!Node || Node == Anchor)
        return;
    if (!Anchor)
        return LinkFirst(Node);
    if (Anchor == Tail)
        return LinkLast(Node);
    Node->Prev = Anchor;
    Node->Next = Anchor->Next;
    Anchor->Next->Prev = Node;
    Anchor->Next = Node;
    ++ParaCount;
}

// ---- Lookup ----

TParaNode* TParaList::GetParaNode(std::int32_t Para) const {
    if (Para < 1 || Para > ParaCount)
        return nullptr;
    CurLine -= CurLineInPara - 1;
    CurLineInPara = 1;
    if (Para == CurPara)
        return CurNode;
    if (Para == 1) {
        SetCurrent(Head, 1, 1, 1);
        return Head;
    }
    if (Para == ParaCount) {
        SetCurrent(Tail, ParaCount, LineCount - Tail->LineCount + 1, 1);
        return Tail;
    }
    TParaNode* Node;
    std::int32_t First;
    if (Para == CurPara + 1) {
        Node = CurNode->Next;
        First = CurLine + CurNode->LineCount;
    } else if (Para == CurPara - 1) {
        Node = CurNode->Prev;
        First = CurLine - Node->LineCount;
    } else {
        const std::int32_t ToHead = Para - 1;
        const std::int32_t ToCache = std::abs(Para - CurPara);
        const std::int32_t ToTail = ParaCount - Para;
        std::int32_t N;
        if (ToHead <= ToCache && ToHead <= ToTail) {
            Node = Head, N = 1, First = 1;
        } else if (ToTail <= ToCache) {
            Node = Tail, N = ParaCount, First = LineCount - Tail->LineCount + 1;
        } else {
            Node = CurNode, N = CurPara, First = CurLine;
        }
        while (N > Para) {
            Node = Node->Prev;
            --N;
            First -= Node->LineCount;
        }
        while (N < Para) {
            First += Node->LineCount;
            Node = Node->Next;
            ++N;
        }
    }
    SetCurrent(Node, Para, First, 1);
    return Node;
}

std::uint16_t TParaList::GetParaLength(std::int32_t Para) const {
    const TParaNode* Node = GetParaNode(Para);
    return Node ? Node->TextLen : 0;
}

// ---- Limits ----

std::uint16_t TParaList::CheckLimits(std::int32_t Para, std::uint16_t NewParas,
                                     std::uint16_t NewBytes) const {
    // Sums in 64 bits: near the 32-bit limits a wrapped sum would pass the check.
    if (NewParas != 0 || Para > ParaLimit) {
        std::int64_t Allowed = ParaLimit;
        if (!(Para > ParaLimit || Tail->TextLen != 0) && ParaLimit != 2147483647)
            Allowed = std::int64_t(ParaLimit) + 1;
        if (std::int64_t(ParaCount) + NewParas > Allowed)
            return rcTooManyParas;
    }
    if (std::int64_t(ByteCount) + NewBytes > ByteLimit)
        return rcTextTooLarge;
    if (Para != 0 && NewParas == 0) {
        const TParaNode* Node = GetParaNode(Para);
        if (Node && std::int32_t(Node->TextLen) + NewBytes > ParaLengthLimit)
            return rcParaTooLong;
    }
    return rcDone;
}

// ---- Character operations ----

bool TParaList::RecordEdit(std::uint8_t Kind, std::int32_t Para, std::int16_t Pos, const void* Data,
                           std::uint16_t Len) {
    if (UndoSuspended || !UndoBuffer)
        return false;
    return UndoBuffer->Push(Kind, Modified, Para, Pos, Data, Len);
}

bool TParaList::RecordReplace(std::int32_t Para, std::int16_t Pos, const char* Old,
                              std::uint16_t OldLen, const char* New, std::uint16_t NewLen) {
    if (UndoSuspended || !UndoBuffer)
        return false;
    return UndoBuffer->PushReplace(Modified, Para, Pos, Old, OldLen, New, NewLen);
}

std::uint16_t TParaList::InsertChars(TParaView* Originator, std::int32_t Para, std::int16_t Pos,
                                     const char* S, std::uint16_t Len) {
    VANTEL_ASSERT(Para >= 1 && Para <= ParaCount); // Para must exist
    TParaNode* Node = GetParaNode(Para);
    const std::int32_t OldLen = Node->TextLen;
    const std::int32_t OldLines = Node->LineCount;
    std::uint16_t Code = CheckLimits(Para, 0, Len);
    std::int16_t F = 1, L = 1;
    TTotalsGuard Guard{*this, Node, OldLen, OldLines};
    if (Code == 0)
        Code = Node->InsertText(S, Len, Pos, EffectiveWrapColumn(), TabSize, F, L);
    Guard.Done = true;
    if (Code != 0)
        return Code;
    const std::int32_t Pad = Node->TextLen - OldLen - Len;
    if (Pad > 0)
        RecordEdit(ukCharsInserted, Para, static_cast<std::int16_t>(Pos - Pad), Node->Text + OldLen,
                   static_cast<std::uint16_t>(Pad + Len));
    else
        RecordEdit(ukCharsInserted, Para, Pos, S, Len);
    ByteCount += Node->TextLen - OldLen;
    LineCount += Node->LineCount - OldLines;
    FirstChangedLine = CurLine - 1 + F;
    LastChangedLine = Node->LineCount != OldLines ? ToTheEnd : CurLine - 1 + L;
    NotifyCharsInserted(Originator, Para, Pos, static_cast<std::int16_t>(Len));
    Modified = true;
    return rcDone;
}

void TParaList::DeleteChars(TParaView* Originator, std::int32_t Para, std::int16_t Pos,
                            std::uint16_t Count) {
    VANTEL_ASSERT(Para >= 1 && Para <= ParaCount); // Para must exist
    TParaNode* Node = GetParaNode(Para);
    std::int32_t N = Count;
    if (Pos + N - 1 > Node->TextLen)
        N = Node->TextLen - Pos + 1;
    if (N < 0 || !Node->Text)
        N = 0;
    if (N == 0) {
        // Nothing to delete: no empty undo step, no change of Modified.
        std::int16_t Col;
        FirstChangedLine = LastChangedLine =
            CurLine - 1 +
            Node->PosToLine(
                static_cast<std::int16_t>(std::min<std::int32_t>(Pos, Node->TextLen + 1)), Col);
        return;
    }
    const std::int32_t OldLen = Node->TextLen;
    const std::int32_t OldLines = Node->LineCount;
    RecordEdit(ukCharsDeleted, Para, Pos, Node->Text + Pos - 1, static_cast<std::uint16_t>(N));
    std::int16_t F = 1, L = 1;
    TTotalsGuard Guard{*this, Node, OldLen, OldLines};
    Node->DeleteText(Pos, static_cast<std::uint16_t>(N), EffectiveWrapColumn(), TabSize, F, L);
    Guard.Done = true;
    ByteCount -= N;
    LineCount -= OldLines - Node->LineCount;
    FirstChangedLine = CurLine - 1 + F;
    LastChangedLine = Node->LineCount != OldLines ? ToTheEnd : CurLine - 1 + L;
    NotifyCharsDeleted(Originator, Para, Pos, static_cast<std::int16_t>(N));
    Modified = true;
}

std::uint16_t TParaList::ReplaceChars(TParaView* Originator, std::int32_t Para, std::int16_t Pos,
                                      std::uint16_t OldLen, const char* S, std::uint16_t NewLen) {
    VANTEL_ASSERT(Para >= 1 && Para <= ParaCount); // Para must exist
    TParaNode* Node = GetParaNode(Para);
    const std::int32_t OldText = Node->TextLen;
    const std::int32_t OldLines = Node->LineCount;
    const std::int32_t Delta = std::int32_t(NewLen) - OldLen;
    // The record wants the old characters, which the replacement overwrites.
    std::string Old;
    if (!UndoSuspended)
        Old.assign(Node->GetText() + Pos - 1, OldLen);
    std::int16_t F = 1, L = 1;
    TTotalsGuard Guard{*this, Node, OldText, OldLines};
    const std::uint16_t Code =
        Node->ReplaceText(Pos, OldLen, EffectiveWrapColumn(), TabSize, S, NewLen, F, L);
    Guard.Done = true;
    if (Code != 0)
        return Code;
    RecordReplace(Para, Pos, Old.data(), OldLen, S, NewLen);
    Modified = true;
    LineCount += Node->LineCount - OldLines;
    ByteCount += Delta;
    FirstChangedLine = CurLine - 1 + F;
    LastChangedLine = Node->LineCount != OldLines ? ToTheEnd : CurLine - 1 + L;
    if (Delta == 0)
        NotifyCharsInserted(Originator, Para, Pos, 0);
    else if (Delta > 0)
        NotifyCharsInserted(Originator, Para, static_cast<std::int16_t>(Pos + OldLen),
                            static_cast<std::int16_t>(Delta));
    else
        NotifyCharsDeleted(Originator, Para, static_cast<std::int16_t>(Pos + NewLen),
                           static_cast<std::int16_t>(-Delta));
    return rcDone;
}

std::uint16_t TParaList::AppendPara(const char* S, std::uint16_t Len, bool Trim) {
    TParaNode* Node = TParaNode::Create(S, Len, EffectiveWrapColumn(), TabSize).release();
    LinkBefore(Node, Tail);
    SetCurrent(Head, 1, 1, 1);
    ByteCount += Len + 2;
    if (Trim)
        ByteCount -= Node->TrimTrailingBlanks();
    LineCount += Node->LineCount;
    return rcDone;
}

} // namespace vantel
