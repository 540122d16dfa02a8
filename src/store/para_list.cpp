#include "store/para_list.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>

#include "store/text_routines.h"
#include "store/undo_buffer.h"

namespace vantel {

namespace {

constexpr std::int32_t ToTheEnd = 2147483647;

} // namespace

TParaList::TParaList(TParaView* Editor, std::uint16_t UndoSize, bool WordWrap)
    : Editor(Editor), WordWrap(WordWrap), UndoBuffer(std::make_unique<TUndoBuffer>(UndoSize)) {
    TParaNodePtr First = TParaNode::Create(nullptr, 0, 0, TabSize);
    Chunks.emplace_back();
    Chunks.back().Nodes.push_back(ToRef(First.release()));
    Chunks.back().Lines = 1;
    ParaCount = 1;
    ResetCurrent();
}

TParaList::~TParaList() {
    UndoBuffer.reset();
    for (TParaChunk& C : Chunks)
        for (TNodeRef R : C.Nodes)
            TParaNode::Destroy(ToNode(R));
}

// ---- The cache ----

void TParaList::SetCurrent(std::size_t Chunk, std::size_t Slot, std::int32_t ChunkPara,
                           std::int32_t ChunkLine, std::int32_t Line, std::int16_t LineInPara) {
    CurChunk = Chunk;
    CurSlot = Slot;
    CurChunkPara = ChunkPara;
    CurChunkLine = ChunkLine;
    CurNode = ToNode(Chunks[Chunk].Nodes[Slot]);
    CurPara = ChunkPara + static_cast<std::int32_t>(Slot);
    CurLine = Line;
    CurLineInPara = LineInPara;
}

void TParaList::ResetCurrent() {
    SetCurrent(0, 0, 1, 1, 1, 1);
}

void TParaList::SeekChunkOfPara(std::int32_t Para) {
    // From the cache's chunk, or from either end when that is nearer.
    if (Para < CurChunkPara && Para - 1 < CurChunkPara - Para) {
        CurChunk = 0, CurChunkPara = 1, CurChunkLine = 1;
    } else if (Para >= CurChunkPara + std::int32_t(Chunks[CurChunk].Nodes.size()) &&
               ParaCount - Para < Para - CurChunkPara) {
        CurChunk = Chunks.size() - 1;
        CurChunkPara = ParaCount - std::int32_t(Chunks[CurChunk].Nodes.size()) + 1;
        CurChunkLine = LineCount - Chunks[CurChunk].Lines + 1;
    }
    while (Para < CurChunkPara) {
        --CurChunk;
        CurChunkPara -= std::int32_t(Chunks[CurChunk].Nodes.size());
        CurChunkLine -= Chunks[CurChunk].Lines;
    }
    while (Para >= CurChunkPara + std::int32_t(Chunks[CurChunk].Nodes.size())) {
        CurChunkPara += std::int32_t(Chunks[CurChunk].Nodes.size());
        CurChunkLine += Chunks[CurChunk].Lines;
        ++CurChunk;
    }
}

void TParaList::SeekChunkOfLine(std::int32_t Line) {
    if (Line < CurChunkLine && Line - 1 < CurChunkLine - Line) {
        CurChunk = 0, CurChunkPara = 1, CurChunkLine = 1;
    } else if (Line >= CurChunkLine + Chunks[CurChunk].Lines &&
               LineCount - Line < Line - CurChunkLine) {
        CurChunk = Chunks.size() - 1;
        CurChunkPara = ParaCount - std::int32_t(Chunks[CurChunk].Nodes.size()) + 1;
        CurChunkLine = LineCount - Chunks[CurChunk].Lines + 1;
    }
    while (Line < CurChunkLine) {
        --CurChunk;
        CurChunkPara -= std::int32_t(Chunks[CurChunk].Nodes.size());
        CurChunkLine -= Chunks[CurChunk].Lines;
    }
    while (Line >= CurChunkLine + Chunks[CurChunk].Lines) {
        CurChunkPara += std::int32_t(Chunks[CurChunk].Nodes.size());
        CurChunkLine += Chunks[CurChunk].Lines;
        ++CurChunk;
    }
}

void TParaList::UpdateCurrent(TParaNode* Node, std::int32_t OldLines) {
    Chunks[CurChunk].Nodes[CurSlot] = ToRef(Node);
    CurNode = Node;
    Chunks[CurChunk].Lines += Node->LineCount - OldLines;
    LineCount += Node->LineCount - OldLines;
}

// ---- Slots ----

void TParaList::InsertSlot(std::int32_t Para, TParaNode* Node) {
    // A chunk that cannot grow raises std::bad_alloc with the list as it was; the node is
    // still the caller's then.
    if (Para > ParaCount) {
        CurChunk = Chunks.size() - 1;
        CurChunkPara = ParaCount - std::int32_t(Chunks[CurChunk].Nodes.size()) + 1;
        CurChunkLine = LineCount - Chunks[CurChunk].Lines + 1;
    } else {
        SeekChunkOfPara(Para);
    }
    auto Slot = static_cast<std::size_t>(Para - CurChunkPara);
    if (Chunks[CurChunk].Nodes.size() >= ChunkSize) {
        // A full chunk is cut in two halves; at its end (a text read or typed from the top
        // down) only what follows the new node moves, so that the chunks left behind stay full.
        TParaChunk& Full = Chunks[CurChunk];
        TParaChunk Back;
        const std::size_t Size = Full.Nodes.size();
        const std::size_t Half = Slot + 1 >= Size ? std::min(Slot, Size) : Size / 2;
        Back.Nodes.assign(Full.Nodes.begin() + std::ptrdiff_t(Half), Full.Nodes.end());
        for (TNodeRef R : Back.Nodes)
            Back.Lines += ToNode(R)->LineCount;
        Chunks.insert(Chunks.begin() + std::ptrdiff_t(CurChunk) + 1, std::move(Back));
        TParaChunk& Front = Chunks[CurChunk];
        Front.Nodes.resize(Half);
        Front.Lines -= Chunks[CurChunk + 1].Lines;
        if (Slot > Half || Half == Size) {
            CurChunkPara += std::int32_t(Half);
            CurChunkLine += Front.Lines;
            ++CurChunk;
            Slot -= Half;
        }
    }
    TParaChunk& C = Chunks[CurChunk];
    C.Nodes.insert(C.Nodes.begin() + std::ptrdiff_t(Slot), ToRef(Node));
    C.Lines += Node->LineCount;
    ++ParaCount;
    std::int32_t Line = CurChunkLine + std::int32_t(Slot);
    const bool Unwrapped = std::size_t(C.Lines) == C.Nodes.size(); // every node one line
    if (!Unwrapped && Slot <= C.Nodes.size() / 2) {
        Line = CurChunkLine;
        for (std::size_t I = 0; I < Slot; ++I)
            Line += ToNode(C.Nodes[I])->LineCount;
    } else if (!Unwrapped) {
        Line = CurChunkLine + C.Lines;
        for (std::size_t I = C.Nodes.size(); I > Slot; --I)
            Line -= ToNode(C.Nodes[I - 1])->LineCount;
    }
    SetCurrent(CurChunk, Slot, CurChunkPara, CurChunkLine, Line, 1);
}

TParaNode* TParaList::RemoveSlot() {
    TParaChunk& C = Chunks[CurChunk];
    TParaNode* Node = CurNode;
    C.Nodes.erase(C.Nodes.begin() + std::ptrdiff_t(CurSlot));
    C.Lines -= Node->LineCount;
    --ParaCount;
    if (C.Nodes.empty()) {
        Chunks.erase(Chunks.begin() + std::ptrdiff_t(CurChunk));
        if (CurChunk == Chunks.size()) {
            --CurChunk;
            CurChunkPara -= std::int32_t(Chunks[CurChunk].Nodes.size());
            CurChunkLine -= Chunks[CurChunk].Lines;
        }
    } else if (CurChunk + 1 < Chunks.size() &&
               C.Nodes.size() + Chunks[CurChunk + 1].Nodes.size() <= ChunkSize / 2) {
        // Two small neighbours become one, so that chunks stay well filled; when the room for
        // that cannot be had, they stay two.
        TParaChunk& Next = Chunks[CurChunk + 1];
        bool Room = true;
        try {
            C.Nodes.reserve(C.Nodes.size() + Next.Nodes.size());
        } catch (const std::bad_alloc&) {
            Room = false;
        }
        if (Room) {
            C.Nodes.insert(C.Nodes.end(), Next.Nodes.begin(), Next.Nodes.end());
            C.Lines += Next.Lines;
            Chunks.erase(Chunks.begin() + std::ptrdiff_t(CurChunk) + 1);
        }
    }
    SetCurrent(CurChunk, 0, CurChunkPara, CurChunkLine, CurChunkLine, 1);
    return Node;
}

// ---- Lookup ----

const TParaNode* TParaList::NodeAt(std::int32_t Para) const {
    // Sequential readers ask for the paragraph after the one before: start where that was.
    thread_local const TParaList* Last = nullptr;
    thread_local std::size_t Chunk = 0;
    thread_local std::int32_t First = 1;
    if (Last != this || Chunk >= Chunks.size() || Para < First) {
        Last = this;
        Chunk = 0;
        First = 1;
    }
    while (Para >= First + std::int32_t(Chunks[Chunk].Nodes.size())) {
        First += std::int32_t(Chunks[Chunk].Nodes.size());
        ++Chunk;
    }
    return ToNode(Chunks[Chunk].Nodes[std::size_t(Para - First)]);
}

bool TParaList::Contains(const TParaNode* Node) const {
    for (const TParaChunk& C : Chunks)
        for (TNodeRef R : C.Nodes)
            if (ToNode(R) == Node)
                return true;
    return false;
}

bool TParaList::ChunksAreConsistent() const {
    std::int32_t Para = 1, Line = 1;
    for (std::size_t I = 0; I < Chunks.size(); ++I) {
        const TParaChunk& C = Chunks[I];
        if (C.Nodes.empty() || C.Nodes.size() > ChunkSize)
            return false;
        std::int32_t Lines = 0;
        for (TNodeRef R : C.Nodes)
            Lines += ToNode(R)->LineCount;
        if (Lines != C.Lines)
            return false;
        if (I == CurChunk && (Para != CurChunkPara || Line != CurChunkLine ||
                              CurSlot >= C.Nodes.size() || ToNode(C.Nodes[CurSlot]) != CurNode ||
                              CurPara != CurChunkPara + std::int32_t(CurSlot)))
            return false;
        Para += std::int32_t(C.Nodes.size());
        Line += Lines;
    }
    return CurChunk < Chunks.size();
}

TParaNode* TParaList::GetParaNode(std::int32_t Para) {
    if (Para < 1 || Para > ParaCount)
        return nullptr;
    CurLine -= CurLineInPara - 1;
    CurLineInPara = 1;
    if (Para == CurPara)
        return CurNode;
    if (Para == CurPara + 1 && CurSlot + 1 < Chunks[CurChunk].Nodes.size()) {
        const std::int32_t Line = CurLine + CurNode->LineCount;
        SetCurrent(CurChunk, CurSlot + 1, CurChunkPara, CurChunkLine, Line, 1);
        return CurNode;
    }
    if (Para == CurPara - 1 && CurSlot > 0) {
        TParaNode* Prev = ToNode(Chunks[CurChunk].Nodes[CurSlot - 1]);
        SetCurrent(CurChunk, CurSlot - 1, CurChunkPara, CurChunkLine, CurLine - Prev->LineCount, 1);
        return CurNode;
    }
    const std::size_t OldChunk = CurChunk;
    SeekChunkOfPara(Para);
    const TParaChunk& C = Chunks[CurChunk];
    const auto Slot = static_cast<std::size_t>(Para - CurChunkPara);
    std::int32_t Line;
    if (std::size_t(C.Lines) == C.Nodes.size()) { // every node one line
        Line = CurChunkLine + std::int32_t(Slot);
    } else if (CurChunk == OldChunk && CurSlot < C.Nodes.size()) {
        // Within the same chunk: from the cached paragraph.
        Line = CurLine;
        for (std::size_t I = CurSlot; I < Slot; ++I)
            Line += ToNode(C.Nodes[I])->LineCount;
        for (std::size_t I = CurSlot; I > Slot; --I)
            Line -= ToNode(C.Nodes[I - 1])->LineCount;
    } else if (Slot <= C.Nodes.size() / 2) {
        Line = CurChunkLine;
        for (std::size_t I = 0; I < Slot; ++I)
            Line += ToNode(C.Nodes[I])->LineCount;
    } else {
        Line = CurChunkLine + C.Lines;
        for (std::size_t I = C.Nodes.size(); I > Slot; --I)
            Line -= ToNode(C.Nodes[I - 1])->LineCount;
    }
    SetCurrent(CurChunk, Slot, CurChunkPara, CurChunkLine, Line, 1);
    return CurNode;
}

std::uint16_t TParaList::GetParaLength(std::int32_t Para) {
    const TParaNode* Node = GetParaNode(Para);
    return Node ? Node->TextLen : 0;
}

// ---- Limits ----

std::uint16_t TParaList::CheckLimits(std::int32_t Para, std::uint16_t NewParas,
                                     std::uint16_t NewBytes) {
    // Sums in 64 bits: near the 32-bit limits a wrapped sum would pass the check.
    if (NewParas != 0 || Para > ParaLimit) {
        std::int64_t Allowed = ParaLimit;
        if (!(Para > ParaLimit || ToNode(Chunks.back().Nodes.back())->TextLen != 0) &&
            ParaLimit != 2147483647)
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

std::uint16_t TParaList::InsertChars(TParaView* Editor, std::int32_t Para, std::int16_t Pos,
                                     const char* S, std::uint16_t Len) {
    TParaNode* Node = GetParaNode(Para);
    const std::int32_t OldLen = Node->TextLen;
    const std::int32_t OldLines = Node->LineCount;
    std::uint16_t Code = CheckLimits(Para, 0, Len);
    std::int16_t F = 1, L = 1;
    {
        TChangeGuard Guard(*this, Node, OldLen, OldLines);
        if (Code == 0)
            Code = TParaNode::InsertText(Node, S, Len, Pos, EffectiveWrapColumn(), TabSize, F, L);
    }
    if (Code != 0)
        return Code;
    const std::int32_t Pad = Node->TextLen - OldLen - Len;
    if (Pad > 0)
        RecordEdit(ukCharsInserted, Para, static_cast<std::int16_t>(Pos - Pad),
                   Node->GetText() + OldLen, static_cast<std::uint16_t>(Pad + Len));
    else
        RecordEdit(ukCharsInserted, Para, Pos, S, Len);
    ByteCount += Node->TextLen - OldLen;
    FirstChangedLine = CurLine - 1 + F;
    LastChangedLine = Node->LineCount != OldLines ? ToTheEnd : CurLine - 1 + L;
    NotifyCharsInserted(Editor, Para, Pos, static_cast<std::int16_t>(Len));
    Modified = true;
    return rcDone;
}

void TParaList::DeleteChars(TParaView* Editor, std::int32_t Para, std::int16_t Pos,
                            std::uint16_t Count) {
    TParaNode* Node = GetParaNode(Para);
    std::int32_t N = Count;
    if (Pos + N - 1 > Node->TextLen)
        N = Node->TextLen - Pos + 1;
    if (N < 0 || Node->TextLen == 0)
        N = 0;
    if (N == 0) {
        // Nothing to delete: no empty undo step, no change of Modified.
        std::int16_t Col;
        FirstChangedLine = LastChangedLine =
            CurLine - 1 + Node->PosToLine(std::min<std::int16_t>(Pos, Node->TextLen + 1), Col);
        return;
    }
    const std::int32_t OldLen = Node->TextLen;
    const std::int32_t OldLines = Node->LineCount;
    RecordEdit(ukCharsDeleted, Para, Pos, Node->GetText() + Pos - 1, static_cast<std::uint16_t>(N));
    std::int16_t F = 1, L = 1;
    {
        TChangeGuard Guard(*this, Node, OldLen, OldLines);
        TParaNode::DeleteText(Node, Pos, static_cast<std::uint16_t>(N), EffectiveWrapColumn(),
                              TabSize, F, L);
    }
    ByteCount -= N;
    FirstChangedLine = CurLine - 1 + F;
    LastChangedLine = Node->LineCount != OldLines ? ToTheEnd : CurLine - 1 + L;
    NotifyCharsDeleted(Editor, Para, Pos, static_cast<std::int16_t>(N));
    Modified = true;
}

std::uint16_t TParaList::ReplaceChars(TParaView* Editor, std::int32_t Para, std::int16_t Pos,
                                      std::uint16_t OldLen, const char* S, std::uint16_t NewLen) {
    TParaNode* Node = GetParaNode(Para);
    const std::int32_t OldText = Node->TextLen;
    const std::int32_t OldLines = Node->LineCount;
    const std::int32_t Delta = std::int32_t(NewLen) - OldLen;
    // The record wants the old characters, which the replacement overwrites.
    std::string Old;
    if (!UndoSuspended)
        Old.assign(Node->GetText() + Pos - 1, OldLen);
    std::int16_t F = 1, L = 1;
    std::uint16_t Code;
    {
        TChangeGuard Guard(*this, Node, OldText, OldLines);
        Code = TParaNode::ReplaceText(Node, Pos, OldLen, EffectiveWrapColumn(), TabSize, S, NewLen,
                                      F, L);
    }
    if (Code != 0)
        return Code;
    RecordReplace(Para, Pos, Old.data(), OldLen, S, NewLen);
    Modified = true;
    ByteCount += Delta;
    FirstChangedLine = CurLine - 1 + F;
    LastChangedLine = Node->LineCount != OldLines ? ToTheEnd : CurLine - 1 + L;
    if (Delta == 0)
        NotifyCharsInserted(Editor, Para, Pos, 0);
    else if (Delta > 0)
        NotifyCharsInserted(Editor, Para, static_cast<std::int16_t>(Pos + OldLen),
                            static_cast<std::int16_t>(Delta));
    else
        NotifyCharsDeleted(Editor, Para, static_cast<std::int16_t>(Pos + NewLen),
                           static_cast<std::int16_t>(-Delta));
    return rcDone;
}

std::uint16_t TParaList::AppendPara(const char* S, std::uint16_t Len, bool Trim) {
    TParaNodePtr Owned = TParaNode::Create(S, Len, EffectiveWrapColumn(), TabSize);
    TParaNode* Node = Owned.get();
    InsertSlot(ParaCount, Node); // before the last paragraph
    Owned.release();
    ResetCurrent();
    ByteCount += Len + 2;
    if (Trim)
        ByteCount -= Node->TrimTrailingBlanks();
    LineCount += Node->LineCount;
    return rcDone;
}

TParaList::TChangeGuard::~TChangeGuard() {
    // The slot names the node where the change left it, and the line totals follow its lines,
    // also when the change was cut short by an exception (a line table that could not grow):
    // then the text change stands and the totals must describe it.
    List.UpdateCurrent(Node, OldLines);
    if (std::uncaught_exceptions() > Exceptions) {
        List.ByteCount += Node->TextLen - OldLen;
        List.FirstChangedLine = List.CurLine;
        List.LastChangedLine = ToTheEnd;
        List.Modified = true;
    }
}

} // namespace vantel
