// The ten bookmarks of a text, the five change notifications and the rules by which a stored
// position follows a change.

#include "store/narrow.h"
#include "store/para_list.h"

#include <algorithm>

namespace vantel {

namespace {

// Moves stored positions along with edits: each rule takes one position and one change, and the
// notifications apply the matching rule to the markers before passing the change to the
// originating view. Where text is deleted, the ClearMark rules reset a position inside it to {0,
// 0}, while the AdjustPos rules keep it at the nearest place left. Paragraphs count from 1, so a
// cleared marker matches no later change. While NotifyViews is off, neither markers nor views
// follow.
constexpr TParaPos Cleared{0, 0};

} // namespace

void TParaList::SetMarker(std::uint8_t Index, std::int32_t Para, std::int16_t Pos) {
    if (Index > 9)
        return;
    Markers[Index] = TParaPos{Para, Pos};
}

void TParaList::SetMarkerAtLine(std::uint8_t Index, std::int32_t Line, std::int16_t Col) {
    if (Index > 9)
        return;
    std::uint16_t LineStart = 0;
    const std::int32_t Para = LineToPara(Line, LineStart);
    // Column 5 on a line that starts at offset 80 becomes position 85 of the paragraph.
    SetMarker(Index, Para, Clamp16(Col + LineStart));
}

// ---- Rules ----

void TParaList::AdjustPosCharsInserted(TParaPos& P, std::int32_t Para, std::int16_t Pos,
                                       std::int16_t Count) {
    // A position exactly at the insertion moves too, so it stays with the character it stood on:
    // inserting 3 at 5 takes 5 to 8.
    if (P.Para == Para && P.Pos >= Pos)
        P.Pos = Clamp16(P.Pos + Count);
}

void TParaList::AdjustPosParaSplit(TParaPos& P, std::int32_t Para, std::int16_t Pos,
                                   std::int16_t Indent) {
    if (P.Para > Para) {
        ++P.Para;
    } else if (P.Para == Para && P.Pos >= Pos) {
        ++P.Para;
        // The text from Pos on now follows Indent columns in the new paragraph: for a split at 10
        // with indent 4, position 12 becomes 4 + 2 + 1 = 7.
        P.Pos = Clamp16(Indent + (P.Pos - Pos) + 1);
    }
}

void TParaList::AdjustPosParasJoined(TParaPos& P, std::int32_t Para, std::int16_t Pos) {
    if (P.Para <= Para)
        return;
    if (P.Para == Para + 1) {
        P.Para = Para;
        // Pos is where the joined text begins in Para, so with Pos 11 its third character lands at
        // 13.
        P.Pos = Clamp16(P.Pos + Pos - 1);
    } else {
        --P.Para;
    }
}

void TParaList::ClearMarkCharsDeleted(TParaPos& P, std::int32_t Para, std::int16_t Pos,
                                      std::int16_t Count) {
    if (P.Para != Para || P.Pos < Pos)
        return;
    // Deleting 3 at 5 covers 5 to 7: a marker at 7 is cleared, one at 8 moves to 5.
    if (std::int32_t(P.Pos) < std::int32_t(Pos) + Count)
        P = Cleared;
    else
        P.Pos = Clamp16(P.Pos - Count);
}

void TParaList::ClearMarkParaDeleted(TParaPos& P, std::int32_t Para) {
    if (P.Para == Para)
        P = Cleared;
    else if (P.Para > Para)
        --P.Para;
}

void TParaList::AdjustPosCharsDeleted(TParaPos& P, std::int32_t Para, std::int16_t Pos,
                                      std::int16_t Count) {
    if (P.Para != Para || P.Pos < Pos)
        return;
    // Unlike the marker rule, a position inside the deleted stretch survives and falls back to its
    // start.
    if (std::int32_t(P.Pos) < std::int32_t(Pos) + Count)
        P.Pos = Pos;
    else
        P.Pos = Clamp16(P.Pos - Count);
}

void TParaList::AdjustPosParaDeleted(TParaPos& P, std::int32_t Para) const {
    // The paragraph number stays and now names the one that followed, entered at its start.
    if (P.Para == Para)
        P.Pos = 1;
    else if (P.Para > Para)
        --P.Para;
    // Takes ParaCount as already lowered: after deleting paragraph 10 of 10, the position goes to
    // paragraph 9.
    if (P.Para > ParaCount)
        P.Para = ParaCount;
}

// ---- Notifications ----

void TParaList::NotifyCharsInserted(TParaView* Originator, std::int32_t Para, std::int16_t Pos,
                                    std::int16_t Count) {
    if (!NotifyViews)
        return;
    for (TParaPos& M : Markers)
        AdjustPosCharsInserted(M, Para, Pos, Count);
    // The originator may be null; the markers have been moved by then all the same.
    if (Originator)
        Originator->ViewsCharsInserted(Para, Pos, Count);
}

void TParaList::NotifyCharsDeleted(TParaView* Originator, std::int32_t Para, std::int16_t Pos,
                                   std::int16_t Count) {
    if (!NotifyViews)
        return;
    // Markers use the clearing rule, so a bookmark goes away with its text.
    for (TParaPos& M : Markers)
        ClearMarkCharsDeleted(M, Para, Pos, Count);
    if (Originator)
        Originator->ViewsCharsDeleted(Para, Pos, Count);
}

void TParaList::NotifyParaSplit(TParaView* Originator, std::int32_t Para, std::int16_t Pos,
                                std::int16_t Indent) {
    if (!NotifyViews)
        return;
    for (TParaPos& M : Markers)
        AdjustPosParaSplit(M, Para, Pos, Indent);
    if (Originator)
        Originator->ViewsParaSplit(Para, Pos, Indent);
}

void TParaList::NotifyParaDeleted(TParaView* Originator, std::int32_t Para) {
    if (!NotifyViews)
        return;
    for (TParaPos& M : Markers)
        ClearMarkParaDeleted(M, Para);
    if (Originator)
        Originator->ViewsParaDeleted(Para);
}

void TParaList::NotifyParasJoined(TParaView* Originator, std::int32_t Para, std::int16_t Pos) {
    if (!NotifyViews)
        return;
    for (TParaPos& M : Markers)
        AdjustPosParasJoined(M, Para, Pos);
    if (Originator)
        Originator->ViewsParasJoined(Para, Pos);
}

} // namespace vantel
