// The line table of a paragraph node: full and incremental wrapping, and the lookups of a line.

#include <algorithm>
#include <cstdlib>

#include "store/para_node.h"
#include "store/store_result.h"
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
                                 std::uint8_t TabSize, std::int32_t Remaining, bool Clamp) {
    if (Tabs)
        return IndexOfColumn(LineText, static_cast<std::uint16_t>(WrapCol), TabSize);
    if (Clamp)
        return static_cast<std::uint16_t>(std::min<std::int32_t>(WrapCol, Remaining));
    return static_cast<std::uint16_t>(WrapCol);
}

} // namespace

std::uint16_t TParaNode::EstimateLineCount(std::uint16_t Len, std::int16_t WrapCol) {
    if (NoWrap(WrapCol))
        return 1;
    std::uint32_t N = Len / static_cast<std::uint32_t>(WrapCol);
    N += N / 5;
    N = (N + 7) / 8 * 8;
    return static_cast<std::uint16_t>(std::max<std::uint32_t>(N, 8));
}

void TParaNode::GrowLineTable(std::uint16_t Needed) {
    const std::uint32_t N = std::min<std::uint32_t>(
        std::max<std::uint32_t>((std::uint32_t(Needed) + 7) / 8 * 8, 8), 0xFFF8);
    if (N <= LineCap)
        return;
    if (!Text) {
        // No block, no storage: the table is all zero until the block is made with it.
        LineCap = static_cast<std::uint16_t>(N);
        return;
    }
    if (!Reallocate(TextCap, static_cast<std::uint16_t>(N)))
        throw EOutOfMemory(MsgOutOfMemory);
}

void TParaNode::Wrap(std::int16_t WrapCol, std::uint8_t TabSize) {
    LineCount = 1;
    if (NoWrap(WrapCol) || !Text)
        return;
    try {
        std::uint16_t Start = 0;
        std::int32_t Remaining = TextLen;
        const std::uint16_t N = EstimateLineCount(TextLen, WrapCol);
        if (N > LineCap)
            GrowLineTable(N);
        const bool Tabs = TextLen > 0 && HasTab(Text, TextLen);
        std::uint16_t C = FirstMisfit(Text, Tabs, WrapCol, TabSize, Remaining, false);
        while (Remaining > C) {
            const auto Break = static_cast<std::uint16_t>(FindLineBreak(Text + Start, C) - Text);
            Remaining -= Break - Start;
            if (Remaining > 0) {
                if (LineCount + 1 > LineCap)
                    GrowLineTable(static_cast<std::uint16_t>(LineCount + 1));
                ++LineCount;
                SetLineStart(LineCount, Break);
                C = FirstMisfit(Text + Break, Tabs, WrapCol, TabSize, Remaining, true);
                Start = Break;
            }
        }
    } catch (...) {
        LineCount = 1; // one unwrapped line is a layout that is always true
        throw;
    }
}

void TParaNode::Rewrap(std::int16_t WrapCol, std::uint8_t TabSize, std::uint16_t P0,
                       std::uint16_t Span, std::int16_t Delta, std::int16_t& FirstLine,
                       std::int16_t& LastLine) {
    std::int16_t Col;
    const std::int16_t L0 = PosToLine(static_cast<std::int16_t>(P0 + 1), Col);
    if (NoWrap(WrapCol) || !Text) {
        FirstLine = LastLine = L0;
        return;
    }
    try {
        std::int32_t L = L0 > 1 ? L0 - 1 : L0;
        const std::int32_t OldCount = LineCount;
        std::uint16_t Start = LineStarts(L);
        std::int32_t Remaining = TextLen - Start;
        const bool Tabs =
            Remaining > 0 && HasTab(Text + Start, static_cast<std::uint16_t>(Remaining));
        std::uint16_t C = FirstMisfit(Text + Start, Tabs, WrapCol, TabSize, Remaining, false);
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
            // Within one paragraph, whose length fits 16 bits.
            const auto Break = static_cast<std::int32_t>(FindLineBreak(Text + Start, C) - Text);
            Remaining -= Break - Start;
            if (Remaining == 0)
                break;
            ++L;
            if (L > LineCap)
                GrowLineTable(static_cast<std::uint16_t>(L));
            const std::int32_t OldPrev = OldThis;
            // Entries after the old layout's end are no old breaks: a stale value left there
            // by an earlier, longer layout must not be taken for one.
            OldThis = L <= OldCount ? LineStarts(L) : 0;
            if (First == 0 && OldThis != 0 && P0 >= OldThis && P0 < Break) {
                // The edit moved onto the line before.
                Last = L;
                First = L - 1;
                SetLineStart(L, static_cast<std::uint16_t>(Break));
            } else if (OldThis != 0 && OldThis == Break - Delta &&
                       (Span == 0 || Break >= P0 + Span) && OldThis >= EditEnd) {
                // The old breaks are met again: the rest only shifts.
                for (std::int32_t I = L; I <= LineCount; ++I)
                    SetLineStart(I, static_cast<std::uint16_t>(LineStarts(I) + Delta));
                Finished = true;
                break;
            } else {
                if (First == 0)
                    First = L;
                Last = L;
                if (Span == 0 && std::abs(Delta) <= C && OldThis != 0 &&
                    OldThis == NewPrev - Delta && Delta < 0 && P0 < Break && OldThis >= EditEnd) {
                    // One old line vanished.
                    for (std::int32_t I = L; I < LineCount; ++I)
                        SetLineStart(I, LineStarts(I + 1));
                    --LineCount;
                    for (std::int32_t I = L; I <= LineCount; ++I)
                        SetLineStart(I, static_cast<std::uint16_t>(LineStarts(I) + Delta));
                    Finished = true;
                    break;
                }
                if (Span == 0 && std::abs(Delta) <= C && OldThis != 0 && OldPrev + Delta == Break &&
                    Delta > 0 && P0 < Break && OldPrev >= EditEnd) {
                    // One new line appeared.
                    if (LineCount + 1 > LineCap)
                        GrowLineTable(static_cast<std::uint16_t>(LineCount + 1));
                    ++LineCount;
                    for (std::int32_t I = LineCount; I > L; --I)
                        SetLineStart(I, LineStarts(I - 1));
                    SetLineStart(L, static_cast<std::uint16_t>(Break));
                    for (std::int32_t I = L + 1; I <= LineCount; ++I)
                        SetLineStart(I, static_cast<std::uint16_t>(LineStarts(I) + Delta));
                    Finished = true;
                    break;
                }
                SetLineStart(L, static_cast<std::uint16_t>(Break));
            }
            NewPrev = Break;
            C = FirstMisfit(Text + Break, Tabs, WrapCol, TabSize, Remaining, true);
            Start = static_cast<std::uint16_t>(Break);
        }
        if (!Finished)
            LineCount = static_cast<std::int16_t>(L);
        if (LineCount < LineCap)
            SetLineStart(LineCount + 1, 0);
        if (First == 0)
            First = L0 == 1 ? 1 : L0 - 1;
        else if (First > L0)
            First = L0;
        if (Last == 0)
            Last = L0;
        FirstLine = static_cast<std::int16_t>(First);
        LastLine = static_cast<std::int16_t>(Last);
    } catch (...) {
        LineCount = 1;
        throw;
    }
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
    return Text + Start;
}

std::int16_t TParaNode::PosToLine(std::int16_t Pos, std::int16_t& Col) const {
    if (LineCount == 1) {
        Col = Pos;
        return 1;
    }
    std::int32_t N = LineCount;
    if (N > 20) {
        const std::int32_t H = N / 2;
        if (Pos <= LineStarts(H)) {
            N = H;
            if (Pos <= LineStarts(N / 2))
                N = N / 2;
        } else {
            const std::int32_t K = N - N / 2;
            if (Pos <= LineStarts(K))
                N = K;
        }
    }
    const std::uint16_t Line =
        FindLineInTable(Table(), static_cast<std::uint16_t>(N), static_cast<std::uint16_t>(Pos));
    Col = static_cast<std::int16_t>(Pos - LineStarts(Line));
    return static_cast<std::int16_t>(Line);
}

} // namespace vantel
