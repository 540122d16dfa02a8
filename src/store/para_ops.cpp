// The operations that change the paragraph structure: inserting and deleting whole paragraphs,
// splitting and joining, deleting a stretch across paragraphs and inserting a text with line
// ends. Each compound operation runs inside one undo group, so the user undoes it in one step.

#include "store/narrow.h"
#include "store/para_list.h"

#include "store/store_result.h"
#include "store/text_routines.h"
#include "store/undo_buffer.h"
#include "store/undo_group.h"
#include "store/van_assert.h"
#include "store/van_exception.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <utility>

namespace vantel {

namespace {

// Holds the views' notifications back while a compound operation does its inner steps; the
// flag gets its earlier value back on Resume or on any way out.
class TQuietViews {
public:
    explicit TQuietViews(bool& Flag) : FFlag(Flag), FSaved(Flag) { FFlag = false; }
    ~TQuietViews() { Resume(); }
    TQuietViews(const TQuietViews&) = delete;
    TQuietViews& operator=(const TQuietViews&) = delete;
    void Resume() {
        if (FActive)
            FFlag = FSaved;
        FActive = false;
    }

private:
    bool& FFlag;
    bool FSaved;
    bool FActive = true;
};

} // namespace

// ---- Whole paragraphs ----

std::uint16_t TParaList::InsertParaBefore(TParaView* Originator, std::int32_t Para, const char* S,
                                          std::uint16_t Len) {
    if (!GetParaNode(Para))
        return rcDone;
    if (const std::uint16_t Code = CheckLimits(0, 1, ClampU16(std::int32_t(Len) + 2)))
        return Code;
    // A new paragraph is held to the length any paragraph may grow to (beyond 32767 characters
    // no 16-bit position could address it).
    if (Len > ParaLengthLimit)
        return rcParaTooLong;
    TParaNodePtr Node = TParaNode::Create(S, Len, EffectiveWrapColumn(), TabSize, *FPool, Measure);
    TParaNode* N = Node.get();
    RecordEdit(ukParaInsertedBefore, Para, 1, &N, sizeof N);
    // A fresh node is wrapped with the settings of now already: only a chunk that cannot grow
    // stops the linking, and then the record names a node that never made it into the list.
    LinkNewNode(Originator, Para, std::move(Node));
    return rcDone;
}

std::uint16_t TParaList::InsertParaAfter(TParaView* Originator, std::int32_t Para, const char* S,
                                         std::uint16_t Len) {
    if (!GetParaNode(Para))
        return rcDone;
    TParaNodePtr Node = TParaNode::Create(S, Len, EffectiveWrapColumn(), TabSize, *FPool, Measure);
    TParaNode* N = Node.get();
    RecordEdit(ukParaInsertedAfter, Para, 1, &N, sizeof N);
    LinkNewNode(Originator, Para + 1, std::move(Node));
    return rcDone;
}

void TParaList::LinkNewNode(TParaView* Originator, std::int32_t Para, TParaNodePtr Node) {
    try {
        InsertSlot(Para, Node.get());
    } catch (const std::bad_alloc&) {
        UndoBuffer->Clear(); // its newest record names the node that goes now
        throw EOutOfMemory(MsgOutOfMemory);
    }
    LinkedNode(Originator, Para, Node.release());
}

void TParaList::InsertNodeAt(TParaView* Originator, std::int32_t Para, TParaNode*& Node) {
    VANTEL_ASSERT(Para >= 1 && Para <= ParaCount + 1); // an existing paragraph, or after the last
    TParaNode::Wrap(Node, EffectiveWrapColumn(), TabSize,
                    Measure); // may raise before anything changed
    InsertSlot(Para, Node);
    LinkedNode(Originator, Para, Node);
}

void TParaList::InsertNodeAfter(TParaView* Originator, std::int32_t Para, TParaNode*& Node) {
    if (!GetParaNode(Para))
        return;
    TParaNode::Wrap(Node, EffectiveWrapColumn(), TabSize, Measure);
    InsertSlot(Para + 1, Node);
    LinkedNode(Originator, Para + 1, Node);
}

void TParaList::LinkedNode(TParaView* Originator, std::int32_t Para, TParaNode* Node) {
    ByteCount += Node->TextLen + 2;
    LineCount += Node->LineCount;
    NotifyParaSplit(Originator, Para, 1, 0);
    Modified = true;
}

void TParaList::DeletePara(TParaView* Originator, std::int32_t Para) {
    TParaNode* Node = GetParaNode(Para);
    if (!Node || ParaCount <= 1)
        return; // the last paragraph always stays
    bool Recorded = false;
    if (!UndoSuspended)
        Recorded = RecordEdit(ukParaDeleted, Para, 1, &Node, sizeof Node);

    RemoveSlot();
    LineCount -= Node->LineCount;
    ByteCount -= Node->TextLen + 2;

    // While a record is replayed, that record owns the node; otherwise the record just pushed
    // does, unless the history has stopped recording.
    if (!UndoSuspended && !Recorded)
        TParaNode::Destroy(Node);

    NotifyParaDeleted(Originator, Para);
    Modified = true;
}

// ---- Split and join ----

std::uint16_t TParaList::SplitPara(TParaView* Originator, std::int32_t Para, std::int16_t Pos,
                                   std::uint8_t IndentTabSize, std::int16_t& Indent,
                                   bool TrimBlanks) {
    TParaNode* Node = GetParaNode(Para);
    if (!Node)
        return rcDone;
    const std::int32_t Len = Node->TextLen;
    if (Pos < 1)
        Pos = 1;
    if (Pos - 1 > Len)
        Pos = static_cast<std::int16_t>(Len + 1);
    if (Pos == 1)
        return InsertParaBefore(Originator, Para, "", 0);

    TUndoGroup Group(*UndoBuffer);
    RecordEdit(ukCaretPos, Para, Pos, nullptr, 0);
    TQuietViews Quiet(NotifyViews);

    const std::uint16_t TailLen = static_cast<std::uint16_t>(Len - Pos + 1);
    if (const std::uint16_t Code =
            InsertParaAfter(Originator, Para, Node->GetText() + (Pos - 1), TailLen))
        return Code;

    if (Pos <= Len) {
        const std::uint16_t Trail =
            TrimBlanks ? Node->CountBlanksBefore(static_cast<std::uint16_t>(Pos - 1)) : 0;
        DeleteChars(Originator, Para, static_cast<std::int16_t>(Pos - Trail),
                    static_cast<std::uint16_t>(TailLen + Trail));
    }

    if (Indent < 0)
        Indent = 0;
    if (Indent != 0) {
        const int Tabs = IndentTabSize ? Indent / IndentTabSize : 0;
        const int Blanks = IndentTabSize ? Indent % IndentTabSize : Indent;
        Indent = static_cast<std::int16_t>(Tabs + Blanks);
        std::string Chars;
        try {
            Chars.assign(static_cast<std::size_t>(Tabs), '\t');
            Chars.append(static_cast<std::size_t>(Blanks), ' ');
        } catch (const std::bad_alloc&) {
            Chars.clear();
            Indent = 0;
        }
        // An indent the paragraph cannot take is not there: the views must not be told it is.
        if (Indent != 0 && InsertChars(Originator, Para + 1, 1, Chars.data(),
                                       static_cast<std::uint16_t>(Indent)) != rcDone)
            Indent = 0;
    }
    RecordEdit(ukCaretPos, Para + 1, static_cast<std::int16_t>(Indent + 1), nullptr, 0);

    Quiet.Resume();
    NotifyParaSplit(Originator, Para, Pos, Indent);
    return rcDone;
}

std::uint16_t TParaList::JoinParas(TParaView* Originator, std::int32_t Para, std::int16_t Pos) {
    TParaNode* Node = GetParaNode(Para);
    if (!Node || Para >= ParaCount)
        return rcDone;
    if (Pos < 1)
        Pos = 1; // positions count from 1; anything less would write before the text
    TUndoGroup Group(*UndoBuffer);

    // Only an empty paragraph is dropped whole; joining at the start of one that holds text
    // puts the following text in front of it instead of throwing its own away.
    if (Pos <= 1 && Node->TextLen == 0) {
        {
            TQuietViews Quiet(NotifyViews);
            DeletePara(Originator, Para);
        }
        NotifyParasJoined(Originator, Para, 1);
        return rcDone;
    }

    const TParaNode* Next = NodeAt(Para + 1);
    const std::uint16_t L = Next->TextLen;
    // Blanks pad the gap only when there is text to put after them.
    const std::int32_t Pad =
        L > 0 ? std::max<std::int32_t>(0, (Pos - 1) - std::int32_t(Node->TextLen)) : 0;
    // A join only moves characters and drops a line end: the text grows by the padding blanks
    // less those two bytes, and the joined paragraph holds both texts and the blanks.
    const bool TooLong = std::int32_t(Node->TextLen) + Pad + L > ParaLengthLimit;
    const bool TooLarge = Pad > 2 && CheckLimits(0, 0, ClampU16(Pad - 2)) != rcDone;
    std::uint16_t Code = rcDone;
    if (TooLong || TooLarge) {
        Code = rcJoinTooLong;
    } else {
        TQuietViews Quiet(NotifyViews);
        // The moved characters are not new bytes, and a join adds no paragraph: the limits were
        // checked for the whole join above, so its insertion half is not held to them again.
        struct TLiftLimit {
            std::int32_t& Limit;
            std::int32_t Saved;
            ~TLiftLimit() { Limit = Saved; }
        } LiftBytes{ByteLimit, std::exchange(ByteLimit, 2147483647)},
            LiftParas{ParaLimit, std::exchange(ParaLimit, 2147483647)};
        if (L > 0)
            Code = InsertChars(Originator, Para, Pos, Next->GetText(), L);
        if (Code == rcDone)
            DeletePara(Originator, Para + 1);
        Quiet.Resume();
        RecordEdit(ukCaretPos, Para, Pos, nullptr, 0);
        if (Code == rcDone)
            NotifyParasJoined(Originator, Para, Pos);
    }
    return Code;
}

// ---- Stretches ----

std::uint16_t TParaList::DeleteRange(TParaView* Originator, std::int32_t Para1, std::int16_t Pos1,
                                     std::int32_t Para2, std::int16_t Pos2) {
    VANTEL_ASSERT(Para1 >= 1 && Para2 <= ParaCount); // both ends must exist
    if (Para1 > Para2)
        return rcDone;
    Pos1 = std::max<std::int16_t>(Pos1, 1);
    Pos2 = std::max<std::int16_t>(Pos2, 1);
    if (Para1 == Para2) { // a stretch within one paragraph
        if (Pos2 > Pos1)
            DeleteChars(Originator, Para1, Pos1, static_cast<std::uint16_t>(Pos2 - Pos1));
        return rcDone;
    }
    TUndoGroup Group(*UndoBuffer);
    if (Pos1 == 1 && Pos2 == 1) {
        for (std::int32_t I = Para2 - Para1; I > 0; --I)
            DeletePara(Originator, Para1);
        return rcDone;
    }
    // What stays of the first paragraph and of the last one become one paragraph. When that would
    // be too long the stretch stays as it is: deleting the characters and keeping the line break
    // would leave a text the user did not ask for.
    const std::int32_t Kept1 = std::min<std::int32_t>(Pos1 - 1, GetParaLength(Para1));
    const std::int32_t Len2 = GetParaLength(Para2);
    const std::int32_t Kept2 = Len2 - std::min<std::int32_t>(Pos2 - 1, Len2);
    if (Kept1 + Kept2 > ParaLengthLimit)
        return rcJoinTooLong;
    const std::int32_t N = std::int32_t(GetParaLength(Para1)) - Pos1 + 1;
    if (N > 0)
        DeleteChars(Originator, Para1, Pos1, static_cast<std::uint16_t>(N));
    if (Pos2 > 1)
        DeleteChars(Originator, Para2, 1, static_cast<std::uint16_t>(Pos2 - 1));
    for (std::int32_t I = Para2 - Para1 - 1; I > 0; --I)
        DeletePara(Originator, Para1 + 1);
    return JoinParas(Originator, Para1, static_cast<std::int16_t>(GetParaLength(Para1) + 1));
}

namespace {
// Undo record sizes: a header, and a node reference for a whole paragraph.
constexpr std::int64_t kRecordHeader = 12;
constexpr std::int64_t kNodeRecord = kRecordHeader + sizeof(TParaNode*);
} // namespace

std::int64_t TParaList::DeleteRangeUndoCost(std::int32_t Para1, std::int16_t Pos1,
                                            std::int32_t Para2, std::int16_t Pos2) const {
    if (Para1 > Para2)
        return 0;
    Pos1 = std::max<std::int16_t>(Pos1, 1);
    Pos2 = std::max<std::int16_t>(Pos2, 1);
    if (Para1 == Para2)
        return Pos2 > Pos1 ? kRecordHeader + (Pos2 - Pos1) : 0;
    const std::int64_t Between = std::int64_t(Para2) - Para1;
    if (Pos1 == 1 && Pos2 == 1)
        return Between * kNodeRecord;
    const std::int64_t HeadLen = std::max<std::int64_t>(0, GetParaLength(Para1) - Pos1 + 1);
    const std::int64_t TailLen = std::int64_t(GetParaLength(Para2)) - (Pos2 - 1);
    std::int64_t Cost = (Between - 1) * kNodeRecord;
    if (HeadLen > 0)
        Cost += kRecordHeader + HeadLen;
    if (Pos2 > 1)
        Cost += kRecordHeader + (Pos2 - 1);
    // The join: the rest of the last paragraph moves up, its node goes, and the caret's place.
    if (TailLen > 0)
        Cost += kRecordHeader + TailLen;
    Cost += kNodeRecord + kRecordHeader;
    return Cost;
}

// Lines after the first are inserted as whole nodes (a reference each); the first line's text,
// the split of the paragraph it goes into (the part after the caret moves to a node of its own)
// and a last line without a line end are recorded as characters.
std::int64_t TParaList::InsertTextUndoCost(std::int32_t Para, std::int16_t Pos,
                                           const char* S) const {
    const std::size_t Len = std::strlen(S);
    const char* FirstEnd = static_cast<const char*>(std::memchr(S, '\n', Len));
    if (!FirstEnd)
        return kRecordHeader + std::int64_t(Len);
    const char* LastEnd = FirstEnd;
    std::int64_t Lines = 0;
    for (const char* P = FirstEnd; P;
         P = static_cast<const char*>(std::memchr(P + 1, '\n', Len - std::size_t(P + 1 - S)))) {
        LastEnd = P;
        ++Lines;
    }
    const std::int64_t TailLen = std::max<std::int64_t>(0, GetParaLength(Para) - Pos + 1);
    const std::int64_t First = FirstEnd - S;
    const std::int64_t Last = std::int64_t(Len) - (LastEnd + 1 - S);
    return 3 * kRecordHeader + First + kNodeRecord + 2 * kRecordHeader + TailLen +
           Lines * kNodeRecord + kRecordHeader + Last;
}

std::uint16_t TParaList::InsertText(TParaView* Originator, std::int32_t& Para, std::int16_t& Pos,
                                    const char* S) {
    VANTEL_ASSERT(Para >= 1 && Para <= ParaCount); // Para must exist
    std::size_t Rest = std::strlen(S);
    std::size_t Chunk = 0, Body = 0;
    auto TakeLine = [&] {
        Chunk = LineFeedLength(S, static_cast<std::uint32_t>(Rest));
        Body = Chunk;
        while (Body > 0 && (S[Body - 1] == '\r' || S[Body - 1] == '\n'))
            --Body;
    };
    TakeLine();
    // No paragraph can hold more characters than a 16-bit length says.
    constexpr std::size_t MaxLine = 0xFFFF;
    if (Chunk == Rest && Body == Chunk) {
        if (Chunk > MaxLine)
            return rcParaTooLong;
        const std::uint16_t Code =
            InsertChars(Originator, Para, Pos, S, static_cast<std::uint16_t>(Chunk));
        if (Code == rcDone)
            Pos = static_cast<std::int16_t>(Pos + Chunk);
        return Code;
    }

    const std::int32_t StartPara = Para;
    const std::int16_t StartPos = Pos;
    std::int16_t Indent = 0;
    std::uint16_t Code = rcDone;
    {
        TUndoGroup Group(*UndoBuffer);
        struct TChangedLines { // repaint from the start on every way out
            TParaList& List;
            std::int32_t Para;
            std::int16_t Pos;
            ~TChangedLines() {
                std::int16_t Col = 0;
                const std::int32_t First = List.ParaToLine(Para, Pos, Col);
                List.FirstChangedLine = First > 1 ? First - 1 : First;
                List.LastChangedLine = kToTheEnd;
            }
        } Changed{*this, StartPara, StartPos};

        while (Code == rcDone && Rest > 0) {
            const bool EndsLine = Body < Chunk;
            if (Body > MaxLine) {
                Code = rcParaTooLong;
                break;
            }
            const auto BodyLen = static_cast<std::uint16_t>(Body);
            if (EndsLine && Pos == 1) {
                Code = InsertParaBefore(Originator, Para, S, BodyLen);
            } else {
                if (Body > 0) {
                    Code = InsertChars(Originator, Para, Pos, S, BodyLen);
                    if (Code == rcDone)
                        Pos = static_cast<std::int16_t>(Pos + Body);
                }
                // The split adds a paragraph and a line end: hold it to the limits too.
                if (Code == rcDone && EndsLine)
                    Code = CheckLimits(0, 1, 2);
                if (Code == rcDone && EndsLine)
                    Code = SplitPara(Originator, Para, Pos, 0, Indent, true);
            }
            if (Code == rcDone && EndsLine) {
                ++Para;
                Pos = 1;
            }
            if (Code == rcDone) {
                S += Chunk;
                Rest -= Chunk;
                if (Rest > 0)
                    TakeLine();
            }
        }
    }
    return Code;
}

} // namespace vantel
