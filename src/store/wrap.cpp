// The line table of a paragraph node: full and incremental wrapping, and the lookups of a line.

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "store/para_node.h"
#include "store/store_result.h"
#include "store/text_measure.h"
#include "store/text_routines.h"
#include "store/van_exception.h"

namespace vantel {

namespace {

// A wrap column of 32767 or 0 means no wrapping; a negative one cannot be meant either.
constexpr bool NoWrap(std::int16_t WrapCol) {
    return WrapCol == 32767 || WrapCol <= 0;
}

// Offset from a line start of the first character that does not fit the wrap column.
inline std::uint16_t FirstMisfit(const char* LineText, bool Tabs, std::int16_t WrapCol,
                                 std::uint8_t TabSize, std::int32_t Remaining, bool Clamp,
                                 const TTextMeasure* Measure) {
    if (Measure)
        return Measure->FirstMisfit(LineText, static_cast<std::uint16_t>(Remaining),
                                    static_cast<std::uint16_t>(WrapCol), TabSize);
    if (Tabs)
        return IndexOfColumn(LineText, static_cast<std::uint16_t>(Remaining),
                             static_cast<std::uint16_t>(WrapCol), TabSize);
    if (Clamp)
        return static_cast<std::uint16_t>(std::min<std::int32_t>(WrapCol, Remaining));
    return static_cast<std::uint16_t>(WrapCol);
}

// The end of the blanks from P in Text of Len bytes.
std::int32_t PastBlanks(const char* Text, std::int32_t P, std::int32_t Len) {
    while (P < Len && IsWhiteSpace(Text[P]))
        ++P;
    return P;
}

bool JoinsBlank(const char* Text, std::int32_t P, std::int32_t Len, const TTextMeasure& Measure) {
    return P < Len && Measure.JoinsBlank(Text + P, static_cast<std::uint16_t>(Len - P));
}

// The start of the line after the one at Start whose first cluster that does not fit begins C
// bytes on, in text of Len bytes: after the last blank or hyphen at or before it (and the blanks
// that follow), else at it. With a measure no cluster is cut: a hyphen that a character after it
// joins is no place to break, and a blank that one joins begins the next line.
std::int32_t LineBreak(const char* Text, std::int32_t Start, std::uint16_t C, std::int32_t Len,
                       const TTextMeasure* Measure) {
    if (!Measure)
        return static_cast<std::int32_t>(
            FindLineBreak(Text + Start, static_cast<std::uint16_t>(Len - Start), C) - Text);
    if (Start + C >= Len)
        return Start + C;
    for (std::int32_t K = Start + C; K >= Start; --K) {
        const bool Hyphen = Text[K] == '-';
        if (!Hyphen && !IsWhiteSpace(Text[K]))
            continue;
        if (Hyphen && JoinsBlank(Text, K + 1, Len, *Measure))
            continue;
        const std::int32_t P = PastBlanks(Text, Hyphen ? K + 1 : K, Len);
        if (Text[P - 1] != ' ' || !JoinsBlank(Text, P, Len, *Measure))
            return P;
        // The last blank begins the next line with the character that joins it; the blank that
        // begins this line is no place to break.
        if (P - 1 > Start)
            return P - 1;
    }
    return Start + C;
}

// Whether the first place to break after From (a blank or hyphen, what follows it and the
// character after that) lies before Until. Wrapping the line that ends at From reads no further:
// the first cluster that did not fit on it lies at or before that place, as the first word of
// the next line did not fit it. A change from Until on leaves that line as it is, so that
// measuring it again can be spared.
bool FirstBreakBefore(const char* Text, std::int32_t From, std::int32_t Until, std::int32_t Len,
                      const TTextMeasure& Measure) {
    // A blank at From begins that line (a mark joins it): the line before did not break there.
    // Characters take four bytes at most: whether one joins is read from that many.
    for (std::int32_t K = From + 1; K + 4 < Until; ++K) {
        const bool Hyphen = Text[K] == '-';
        if (!Hyphen && !IsWhiteSpace(Text[K]))
            continue;
        if (Hyphen && JoinsBlank(Text, K + 1, Len, Measure))
            continue;
        return PastBlanks(Text, Hyphen ? K + 1 : K, Len) + 4 < Until;
    }
    return false;
}

// The table being built: entry L is Starts[L - 1]. Kept between calls, so that a re-wrap costs
// no allocation.
std::vector<std::uint16_t>& Scratch(std::size_t Needed) {
    thread_local std::vector<std::uint16_t> Starts(64);
    if (Starts.size() < Needed)
        Starts.resize(std::max(Needed, 2 * Starts.size()));
    return Starts;
}

// The line starts of the Len characters of Text wrapped at WrapCol into Starts; their number.
std::int32_t WrapLines(const char* Text, std::uint16_t Len, std::int16_t WrapCol,
                       std::uint8_t TabSize, std::vector<std::uint16_t>*& Out,
                       const TTextMeasure* Measure) {
    Out = &Scratch(64);
    (*Out)[0] = 0;
    std::int32_t Count = 1;
    std::uint16_t Start = 0;
    std::int32_t Remaining = Len;
    // A measure expands tabs itself; only the byte-cell wrap needs to know whether any are there.
    const bool Tabs = !Measure && Len > 0 && HasTab(Text, Len);
    std::uint16_t C = FirstMisfit(Text, Tabs, WrapCol, TabSize, Remaining, false, Measure);
    while (Remaining > C) {
        const auto Next = static_cast<std::uint16_t>(LineBreak(Text, Start, C, Len, Measure));
        Remaining -= Next - Start;
        if (Remaining > 0) {
            Out = &Scratch(std::size_t(Count) + 1);
            (*Out)[std::size_t(Count)] = Next;
            ++Count;
            C = FirstMisfit(Text + Next, Tabs, WrapCol, TabSize, Remaining, true, Measure);
            Start = Next;
        }
    }
    return Count;
}

} // namespace

void TParaNode::InstallTable(TParaNode*& Node, const std::uint16_t* Starts, std::int32_t Count) {
    if (Count <= 1) {
        Node->LineCount = 1; // the table's room is the text's again
        return;
    }
    const std::size_t Have = Node->BlockBytes() - sizeof(TParaNode);
    const std::size_t Need = std::size_t(Node->TextLen) + 2 * (std::size_t(Count) - 1);
    if (Need > Have) {
        // A table that grows takes some room to grow further; a new one is exact, as most
        // paragraphs are wrapped once, when they are read.
        const std::uint32_t Room = Node->LineCount > 1 ? 4 : 0;
        if (!Reallocate(Node, (std::uint32_t(Node->TextLen) + 1) / 2 * 2 + Room,
                        std::uint32_t(Count))) {
            Node->LineCount = 1;
            throw EOutOfMemory(MsgOutOfMemory);
        }
    }
    Node->LineCount = static_cast<std::int16_t>(Count);
    std::memcpy(Node->Table(), Starts + 1, 2 * (std::size_t(Count) - 1));
}

void TParaNode::Wrap(TParaNode*& Node, std::int16_t WrapCol, std::uint8_t TabSize,
                     const TTextMeasure* Measure) {
    if (NoWrap(WrapCol) || Node->TextLen == 0) {
        Node->LineCount = 1;
        return;
    }
    std::vector<std::uint16_t>* Starts = nullptr;
    std::int32_t Count;
    try {
        Count = WrapLines(Node->GetText(), Node->TextLen, WrapCol, TabSize, Starts, Measure);
    } catch (const std::bad_alloc&) {
        Node->LineCount = 1; // one unwrapped line is a layout that is always true
        throw EOutOfMemory(MsgOutOfMemory);
    }
    InstallTable(Node, Starts->data(), Count);
}

void TParaNode::RewrapStarts(const char* Text, std::uint16_t TextLen, std::int32_t& LineCount,
                             std::int16_t WrapCol, std::uint8_t TabSize, std::uint16_t P0,
                             std::uint16_t Span, std::int16_t Delta, std::int16_t& FirstLine,
                             std::int16_t& LastLine, const TTextMeasure* Measure) {
    std::vector<std::uint16_t>* Table = &Scratch(std::size_t(LineCount) + 1);
    // The line that holds the byte at P0: the last whose start is at or before it.
    const std::uint16_t* Starts = Table->data();
    const auto L0 =
        static_cast<std::int16_t>(std::upper_bound(Starts, Starts + LineCount, P0) - Starts);
    // The line that holds the first byte the change may join into a character.
    const std::uint8_t Reach = Measure ? Measure->Reach() : 0;
    std::int16_t LReach = L0;
    while (LReach > 1 && Starts[LReach - 1] + Reach > P0)
        --LReach;
    if (NoWrap(WrapCol) || TextLen == 0) {
        LineCount = 1;
        FirstLine = LastLine = L0;
        return;
    }
    {
        auto LineStarts = [&](std::int32_t L) { return (*Table)[std::size_t(L - 1)]; };
        auto SetLineStart = [&](std::int32_t L, std::uint16_t V) {
            (*Table)[std::size_t(L - 1)] = V;
        };
        auto Grow = [&](std::int32_t N) { Table = &Scratch(std::size_t(N) + 1); };
        std::int32_t L = LReach;
        if (L > 1 &&
            !(Measure && FirstBreakBefore(Text, LineStarts(L), P0 - Reach, TextLen, *Measure)))
            --L;
        const std::int32_t OldCount = LineCount;
        const std::int32_t FromLine = L; // the first line whose end is found again
        std::uint16_t Start = LineStarts(L);
        std::int32_t Remaining = TextLen - Start;
        const bool Tabs = !Measure && Remaining > 0 &&
                          HasTab(Text + Start, static_cast<std::uint16_t>(Remaining));
        std::uint16_t C =
            FirstMisfit(Text + Start, Tabs, WrapCol, TabSize, Remaining, false, Measure);
        std::int32_t First = 0, Last = 0;
        std::int32_t OldThis = LineStarts(L);
        std::int32_t NewPrev = OldThis;
        bool Finished = false;
        // The end of the edit in the old text. A shortcut takes the old breaks after a line start
        // for true only when that start lies at or after it: a start inside deleted text, or
        // before inserted text, can match the new offsets by coincidence, and shifting the breaks
        // after it would then keep a wrong layout (and lines whose characters changed would not
        // be reported as changed).
        const std::int32_t EditEnd = std::int32_t(P0) + Span + (Delta < 0 ? -Delta : 0);
        while (Remaining > C) {
            const std::int32_t Next = LineBreak(Text, Start, C, TextLen, Measure);
            Remaining -= Next - Start;
            if (Remaining == 0)
                break;
            ++L;
            Grow(L);
            const std::int32_t OldPrev = OldThis;
            // Entries after the old layout's end are no old breaks.
            OldThis = L <= OldCount ? LineStarts(L) : 0;
            if (First == 0 && OldThis != 0 && P0 >= OldThis && P0 < Next) {
                // The edit moved onto the line before.
                Last = L;
                First = L - 1;
                SetLineStart(L, static_cast<std::uint16_t>(Next));
            } else if (OldThis != 0 && OldThis == Next - Delta &&
                       (Span == 0 || Next >= P0 + Span) && OldThis >= EditEnd) {
                // The old breaks are met again: the rest only shifts.
                for (std::int32_t I = L; I <= LineCount; ++I)
                    SetLineStart(I, static_cast<std::uint16_t>(LineStarts(I) + Delta));
                Finished = true;
                break;
            } else {
                // A line start that moves ends the line before it elsewhere: a character
                // before the change that it completes or cuts may go to another line.
                if (First == 0)
                    First = OldThis != 0 && OldThis != Next ? L - 1 : L;
                Last = L;
                if (Span == 0 && std::abs(Delta) <= C && OldThis != 0 &&
                    OldThis == NewPrev - Delta && Delta < 0 && P0 < Next && OldThis >= EditEnd) {
                    // One old line vanished.
                    for (std::int32_t I = L; I < LineCount; ++I)
                        SetLineStart(I, LineStarts(I + 1));
                    --LineCount;
                    for (std::int32_t I = L; I <= LineCount; ++I)
                        SetLineStart(I, static_cast<std::uint16_t>(LineStarts(I) + Delta));
                    Finished = true;
                    break;
                }
                if (Span == 0 && std::abs(Delta) <= C && OldThis != 0 && OldPrev + Delta == Next &&
                    Delta > 0 && P0 < Next && OldPrev >= EditEnd) {
                    // One new line appeared.
                    Grow(LineCount + 1);
                    ++LineCount;
                    for (std::int32_t I = LineCount; I > L; --I)
                        SetLineStart(I, LineStarts(I - 1));
                    SetLineStart(L, static_cast<std::uint16_t>(Next));
                    for (std::int32_t I = L + 1; I <= LineCount; ++I)
                        SetLineStart(I, static_cast<std::uint16_t>(LineStarts(I) + Delta));
                    Finished = true;
                    break;
                }
                SetLineStart(L, static_cast<std::uint16_t>(Next));
            }
            NewPrev = Next;
            C = FirstMisfit(Text + Next, Tabs, WrapCol, TabSize, Remaining, true, Measure);
            Start = static_cast<std::uint16_t>(Next);
        }
        if (!Finished)
            LineCount = L;
        // No start moved: the line the walk began on may have changed at its end.
        if (First == 0)
            First = FromLine;
        else if (First > L0)
            First = L0;
        if (Last == 0)
            Last = L0;
        FirstLine = static_cast<std::int16_t>(First);
        LastLine = static_cast<std::int16_t>(Last);
    }
}

std::int32_t TParaNode::LoadTable() const {
    std::vector<std::uint16_t>& Table = Scratch(std::size_t(LineCount) + 1);
    Table[0] = 0;
    if (LineCount > 1)
        std::memcpy(Table.data() + 1, this->Table(), 2 * (std::size_t(LineCount) - 1));
    return LineCount;
}

void TParaNode::InstallLoaded(TParaNode*& Node, std::int32_t Count) {
    InstallTable(Node, Scratch(std::size_t(Count)).data(), Count);
}

void TParaNode::Rewrap(TParaNode*& Node, std::int16_t WrapCol, std::uint8_t TabSize,
                       std::uint16_t P0, std::uint16_t Span, std::int16_t Delta,
                       std::int16_t& FirstLine, std::int16_t& LastLine,
                       const TTextMeasure* Measure) {
    std::int32_t Count;
    try {
        Count = Node->LoadTable();
        RewrapStarts(Node->GetText(), Node->TextLen, Count, WrapCol, TabSize, P0, Span, Delta,
                     FirstLine, LastLine, Measure);
    } catch (const std::bad_alloc&) {
        Node->LineCount = 1; // one unwrapped line is a layout that is always true
        throw EOutOfMemory(MsgOutOfMemory);
    }
    InstallLoaded(Node, Count);
}

const char* TParaNode::GetLine(std::int16_t Line, std::uint16_t& Len) const {
    if (Line < 1 || Line > LineCount) {
        Len = 0;
        return "";
    }
    if (LineCount == 1) {
        Len = TextLen;
        return GetText();
    }
    const std::uint16_t Start = LineStarts(Line);
    Len = static_cast<std::uint16_t>((Line < LineCount ? LineStarts(Line + 1) : TextLen) - Start);
    return GetText() + Start;
}

std::int16_t TParaNode::PosToLine(std::int16_t Pos, std::int16_t& Col) const {
    if (LineCount == 1) {
        Col = Pos;
        return 1;
    }
    // The last line whose start is at or before offset Pos - 1 (unsigned, as a position of 0
    // or less lies on the first line); entry 1, always 0, is not stored.
    const auto Limit = static_cast<std::uint16_t>(Pos - 1);
    const std::uint16_t* First = Table();
    const std::uint16_t* Past = std::upper_bound(First, First + (LineCount - 1), Limit);
    const auto Line = static_cast<std::int16_t>(1 + (Past - First));
    Col = static_cast<std::int16_t>(Pos - LineStarts(Line));
    return Line;
}

} // namespace vantel
