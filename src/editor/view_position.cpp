#include "editor/view_position.h"

#include "store/para_list.h"

#include <algorithm>

namespace vantel {

namespace {

// Where a change leaves a position, by the store's rules for view positions.
class TChangeMapper {
public:
    TChangeMapper(const TRingChange& Change, const TParaList& List)
        : FChange(Change), FList(List) {}

    void Adjust(TParaPos& P) const {
        const std::int32_t Para = FChange.Para;
        const std::int16_t Pos = FChange.Pos;
        const std::int16_t Count = FChange.Count;
        switch (FChange.Kind) {
        case TRingChange::rkCharsInserted:
            TParaList::AdjustPosCharsInserted(P, Para, Pos, Count);
            break;
        case TRingChange::rkParaSplit:
            TParaList::AdjustPosParaSplit(P, Para, Pos, Count);
            break;
        case TRingChange::rkParaDeleted:
            // The last paragraph went: its positions go to the end of the new last one, the
            // place of the deletion. (Position 1 of it would put them before positions of that
            // paragraph they followed, and could turn a block round.)
            if (P.Para == Para && Para > FList.ParaCount)
                P = TParaPos{FList.ParaCount, ParaEnd(FList.ParaCount)};
            else
                FList.AdjustPosParaDeleted(P, Para);
            break;
        case TRingChange::rkCharsDeleted:
            TParaList::AdjustPosCharsDeleted(P, Para, Pos, Count);
            break;
        case TRingChange::rkParasJoined:
            TParaList::AdjustPosParasJoined(P, Para, Pos);
            break;
        }
    }

    // A split drops the blanks that would end the first part without reporting them, so a
    // position among them is brought back to the paragraph's end, where they were.
    void ClampToText(TParaPos& P) const { P.Pos = std::min(P.Pos, ParaEnd(P.Para)); }

    void AdjustInText(TParaPos& P) const {
        Adjust(P);
        if (P.Para == FChange.Para)
            ClampToText(P);
    }

    // Without word wrap a line is a paragraph and a column a position: no walk to the
    // paragraph is needed (a view far from the change would otherwise walk the list each time).
    std::int32_t LineOf(std::int32_t Para, std::int16_t Pos, std::int16_t& Col) const {
        if (!FList.WordWrap) {
            Col = Pos;
            return std::clamp<std::int32_t>(Para, 1, FList.ParaCount);
        }
        return FList.ParaToLine(Para, Pos, Col);
    }

    std::int16_t LineStartOf(std::int32_t Line) const {
        std::uint16_t Start = 0;
        FList.LineToPara(Line, Start);
        return static_cast<std::int16_t>(Start);
    }

    std::int16_t ParaEnd(std::int32_t Para) const {
        return static_cast<std::int16_t>(FList.GetParaLength(Para) + 1);
    }

private:
    const TRingChange& FChange;
    const TParaList& FList;
};

// Whether the change moves the text at the top of the window.
bool TopMoves(const TViewPosition& V, const TRingChange& Change, const TParaList& List,
              bool Originator) {
    const std::int32_t Para = Change.Para;
    switch (Change.Kind) {
    case TRingChange::rkCharsInserted:
        return Para < V.TopPara || (Para == V.TopPara && Change.Pos < V.TopLineStart + 1);
    case TRingChange::rkParaSplit:
        // Enter at the very start of the originator's top line keeps the first part of the split
        // at the top while the caret goes down into the new paragraph.
        return Para <= V.TopPara &&
               !(Originator && Para == V.TopPara && Change.Pos == V.TopLineStart + 1);
    case TRingChange::rkParaDeleted:
        // The top paragraph deleted from its first line: the same line number now shows the
        // paragraph that followed, unless there is none (the last paragraph went).
        return Para < V.TopPara || (Para == V.TopPara && V.TopLineStart != 0) ||
               V.TopPara > List.ParaCount;
    case TRingChange::rkCharsDeleted:
    case TRingChange::rkParasJoined:
        return Para <= V.TopPara;
    }
    return false;
}

// Whether the change moves the caret's paragraph position or its line.
bool CaretMoves(const TViewPosition& V, const TRingChange& Change, const TParaList& List) {
    if (Change.Kind == TRingChange::rkParasJoined)
        // The caret in the first of the two paragraphs keeps its position, but with word wrap
        // the appended text may wrap its line anew: its line and column are taken again too.
        return Change.Para < V.CaretPara || (Change.Para == V.CaretPara && List.WordWrap);
    return Change.Para <= V.CaretPara;
}

void AdjustTop(TViewPosition& V, const TRingChange& Change, const TParaList& List,
               TAdjustFlags Flags, const TChangeMapper& Map) {
    const std::int32_t Para = Change.Para;
    if (TopMoves(V, Change, List, Flags.Originator)) {
        // A join re-wraps the top paragraph's lines even when the top stays where it was.
        const bool StartChanges = Para == V.TopPara || Change.Kind == TRingChange::rkParasJoined;
        TParaPos T{V.TopPara, static_cast<std::int16_t>(V.TopLineStart + 1)};
        Map.AdjustInText(T);
        V.TopPara = std::clamp<std::int32_t>(T.Para, 1, List.ParaCount);
        if (Flags.LinesDeferred) {
            V.TopLineStart = static_cast<std::int16_t>(T.Pos - 1);
        } else {
            std::int16_t Col = 0;
            V.TopLine = Map.LineOf(T.Para, T.Pos, Col);
            if (StartChanges)
                V.TopLineStart = Map.LineStartOf(V.TopLine);
        }
    } else if (Para == V.TopPara && List.WordWrap && !Flags.LinesDeferred) {
        // A change further into the top paragraph may re-wrap the lines around the top one:
        // the top line keeps its number, and its start is taken from the new wrapping.
        V.TopLine = std::min(V.TopLine, List.LineCount);
        std::uint16_t Start = 0;
        V.TopPara = List.LineToPara(V.TopLine, Start);
        V.TopLineStart = static_cast<std::int16_t>(Start);
    }
}

void AdjustCaret(TViewPosition& V, const TRingChange& Change, const TParaList& List,
                 TAdjustFlags Flags, const TChangeMapper& Map) {
    if (!CaretMoves(V, Change, List))
        return;
    TParaPos C{V.CaretPara, V.CaretPos()};
    Map.Adjust(C); // a no-op for a change in an earlier paragraph, which only moves line numbers
    if (C.Para == Change.Para && (List.WordWrap || !Flags.ScrollPastEnd))
        Map.ClampToText(C);
    else if (C.Para == Change.Para)
        // Beyond the end (ScrollPastEnd) the caret is held where the originator's would be: no
        // further than one past the longest paragraph allowed.
        C.Pos = static_cast<std::int16_t>(
            std::min<std::int32_t>(C.Pos, std::int32_t(List.ParaLengthLimit) + 1));
    V.CaretPara = std::clamp<std::int32_t>(C.Para, 1, List.ParaCount);
    if (Flags.LinesDeferred) {
        V.CaretLineStart = 0;
        V.CaretCol = C.Pos;
    } else {
        V.CaretLine = Map.LineOf(V.CaretPara, C.Pos, V.CaretCol);
        // The start is always taken from the line found: (CaretPara, CaretLineStart +
        // CaretCol) must stay the caret's position even when the change re-wrapped the
        // caret's line.
        V.CaretLineStart = Map.LineStartOf(V.CaretLine);
    }
}

// The block follows its text; a block that lay in a deleted paragraph collapses onto the caret.
void AdjustBlock(TViewPosition& V, const TRingChange& Change, const TViewPosition& Old,
                 const TParaList& List, TAdjustFlags Flags, const TChangeMapper& Map) {
    const std::int32_t Para = Change.Para;
    if (Change.Kind == TRingChange::rkParaDeleted && Old.HB.Para == Para && Old.HE.Para == Para) {
        const auto End = static_cast<std::int16_t>(List.GetParaLength(V.CaretPara) + 1);
        V.HB = V.HE = V.ActiveEnd = TParaPos{V.CaretPara, std::min(V.CaretPos(), End)};
        V.HBLine = V.HELine = V.CaretLine;
        V.HBCol = V.HECol = static_cast<std::int16_t>(V.HB.Pos - V.CaretLineStart);
        return;
    }
    Map.AdjustInText(V.HB);
    Map.AdjustInText(V.HE);
    Map.AdjustInText(V.ActiveEnd);
    if (Flags.LinesDeferred)
        return;
    // Lines at or after the changed paragraph may have moved when it wrapped anew.
    if (V.HB != Old.HB || V.HB.Para >= Para)
        V.HBLine = Map.LineOf(V.HB.Para, V.HB.Pos, V.HBCol);
    if (V.HE != Old.HE || V.HE.Para >= Para)
        V.HELine = Map.LineOf(V.HE.Para, V.HE.Pos, V.HECol);
}

} // namespace

TViewPosition AdjustForChange(TViewPosition Pos, const TRingChange& Change, const TParaList& List,
                              TAdjustFlags Flags) {
    const TChangeMapper Map(Change, List);
    const TViewPosition Old = Pos;
    AdjustTop(Pos, Change, List, Flags, Map);
    AdjustCaret(Pos, Change, List, Flags, Map);
    AdjustBlock(Pos, Change, Old, List, Flags, Map);
    return Pos;
}

} // namespace vantel
