// The ring of views that share one text store, and how a change made through one view is carried
// into the positions of all of them.

#include "editor/custom_editor.h"
#include "store/para_list.h"

#include <algorithm>

namespace vantel {

struct TVanCustomEditor::TRingChange {
    enum TKind : std::uint8_t {
        rkCharsInserted,
        rkParaSplit,
        rkParaDeleted,
        rkCharsDeleted,
        rkParasJoined
    };
    TKind Kind;
    std::int32_t Para;
    std::int16_t Pos;
    std::int16_t Count; // characters inserted or deleted; the indent of a split
};

void TVanCustomEditor::Attach(TVanCustomEditor* Editor) {
    if (Editor == nullptr || Editor == this || !Editor->ParaList)
        return;
    if (Editor->ParaList == ParaList)
        return; // already a view of that text
    // A view that shares its store with others only leaves their ring, so that their text is not
    // destroyed under them; a lone view's own store goes.
    Detach();
    ParaList = Editor->ParaList;

    auto* x = dynamic_cast<TVanCustomEditor*>(ParaList->Editor);
    if (x == nullptr) {
        x = Editor;
        ParaList->Editor = Editor;
    }
    NextEditor = x->NextEditor;
    PrevEditor = x;
    x->NextEditor->PrevEditor = this;
    x->NextEditor = this;

    // A new view stands at the start, which exists in every text. A view that had moved in its
    // old text might point beyond the end of this one, so it starts over at the start as well.
    ChangeTopLine(1);
    TopPara = 1;
    TopLineStart = 0;
    CaretLine = CaretPara = 1;
    CaretLineStart = 0;
    CaretCol = 1;
    LeftCol = 0;
    HB = HE = ActiveEnd = TParaPos{1, 1};
    HBLine = HELine = 1;
    HBCol = HECol = 1;

    RefreshView(true);
}

void TVanCustomEditor::Detach() {
    if (NextEditor == this && PrevEditor == this) {
        ParaList.reset();
        return;
    }
    NextEditor->PrevEditor = PrevEditor;
    PrevEditor->NextEditor = NextEditor;
    if (ParaList && ParaList->Editor == static_cast<TParaView*>(this))
        ParaList->Editor = PrevEditor;
    NextEditor = PrevEditor = this;
}

void TVanCustomEditor::WalkRing(const TRingChange& Change) {
    TVanCustomEditor* start = PrevEditor;
    TVanCustomEditor* v = start;
    do {
        // The next view is taken first: an adjustment never changes the ring, but this keeps
        // the walk independent of what the visit does.
        TVanCustomEditor* next = v->PrevEditor;
        v->AdjustForChange(Change, v == this);
        v = next;
    } while (v != start);
}

void TVanCustomEditor::AdjustForChange(const TRingChange& Change, bool IsOriginator) {
    TParaList& list = *ParaList;
    const std::int32_t para = Change.Para;
    const std::int16_t pos = Change.Pos;
    const std::int16_t count = Change.Count;

    auto adjust = [&](TParaPos& P) {
        switch (Change.Kind) {
        case TRingChange::rkCharsInserted:
            TParaList::AdjustPosCharsInserted(P, para, pos, count);
            break;
        case TRingChange::rkParaSplit:
            TParaList::AdjustPosParaSplit(P, para, pos, count);
            break;
        case TRingChange::rkParaDeleted:
            // The last paragraph went: its positions go to the end of the new last one, the
            // place of the deletion. (Position 1 of it would put them before positions of that
            // paragraph they followed, and could turn a block round.)
            if (P.Para == para && para > list.ParaCount)
                P = TParaPos{list.ParaCount,
                             static_cast<std::int16_t>(list.GetParaLength(list.ParaCount) + 1)};
            else
                list.AdjustPosParaDeleted(P, para);
            break;
        case TRingChange::rkCharsDeleted:
            TParaList::AdjustPosCharsDeleted(P, para, pos, count);
            break;
        case TRingChange::rkParasJoined:
            TParaList::AdjustPosParasJoined(P, para, pos);
            break;
        }
    };
    // A split drops the blanks that would end the first part without reporting them, so a
    // position among them is brought back to the paragraph's end, where they were.
    auto clampToText = [&](TParaPos& P) {
        const auto end = static_cast<std::int16_t>(list.GetParaLength(P.Para) + 1);
        if (P.Pos > end)
            P.Pos = end;
    };
    auto adjustInText = [&](TParaPos& P) {
        adjust(P);
        if (P.Para == para)
            clampToText(P);
    };
    // Without word wrap a line is a paragraph and a column a position: no walk to the
    // paragraph is needed (a view far from the change would otherwise walk the list each time).
    auto lineOf = [&](std::int32_t Para, std::int16_t Pos, std::int16_t& Col) {
        if (!list.WordWrap) {
            Col = Pos;
            return std::clamp<std::int32_t>(Para, 1, list.ParaCount);
        }
        return list.ParaToLine(Para, Pos, Col);
    };
    auto lineStartOf = [&](std::int32_t Line) {
        std::uint16_t start = 0;
        list.LineToPara(Line, start);
        return static_cast<std::int16_t>(start);
    };

    // 1. The top of the window keeps showing the same text.
    const std::int32_t oldTopPara = TopPara;
    bool topAdjusted = false;
    bool topStartRecomputed = false;
    switch (Change.Kind) {
    case TRingChange::rkCharsInserted:
        topAdjusted = para < TopPara || (para == TopPara && pos < TopLineStart + 1);
        topStartRecomputed = para == oldTopPara;
        break;
    case TRingChange::rkParaSplit:
        // Enter at the very start of the originator's top line keeps the first part of the split
        // at the top while the caret goes down into the new paragraph.
        topAdjusted =
            para <= TopPara && !(IsOriginator && para == TopPara && pos == TopLineStart + 1);
        topStartRecomputed = para == oldTopPara;
        break;
    case TRingChange::rkParaDeleted:
        // The top paragraph deleted from its first line: the same line number now shows the
        // paragraph that followed, unless there is none (the last paragraph went).
        topAdjusted =
            para < TopPara || (para == TopPara && TopLineStart != 0) || TopPara > list.ParaCount;
        topStartRecomputed = para == oldTopPara;
        break;
    case TRingChange::rkCharsDeleted:
        topAdjusted = para <= TopPara;
        topStartRecomputed = para == oldTopPara;
        break;
    case TRingChange::rkParasJoined:
        topAdjusted = para <= TopPara;
        topStartRecomputed = true;
        break;
    }
    if (topAdjusted) {
        TParaPos t{TopPara, static_cast<std::int16_t>(TopLineStart + 1)};
        adjustInText(t);
        TopPara = std::clamp<std::int32_t>(t.Para, 1, list.ParaCount);
        if (LinesDeferred) {
            TopLineStart = static_cast<std::int16_t>(t.Pos - 1);
        } else {
            std::int16_t col = 0;
            ChangeTopLine(lineOf(t.Para, t.Pos, col));
            if (topStartRecomputed)
                TopLineStart = lineStartOf(TopLine);
        }
    } else if (para == TopPara && list.WordWrap && !LinesDeferred) {
        // A change further into the top paragraph may re-wrap the lines around the top one:
        // the top line keeps its number, and its start is taken from the new wrapping.
        if (TopLine > list.LineCount)
            ChangeTopLine(list.LineCount);
        std::uint16_t start = 0;
        TopPara = list.LineToPara(TopLine, start);
        TopLineStart = static_cast<std::int16_t>(start);
    }

    // 2. The view that made the change places its own caret, block and repaint.
    if (IsOriginator)
        return;

    // 3. The caret stays on the same character.
    const TParaPos oldHB = HB;
    const TParaPos oldHE = HE;
    const bool blockInDeletedPara =
        Change.Kind == TRingChange::rkParaDeleted && oldHB.Para == para && oldHE.Para == para;
    bool caretAdjusted = false;
    switch (Change.Kind) {
    case TRingChange::rkCharsInserted:
    case TRingChange::rkCharsDeleted:
    case TRingChange::rkParaSplit:
    case TRingChange::rkParaDeleted:
        caretAdjusted = para <= CaretPara;
        break;
    case TRingChange::rkParasJoined:
        // The caret in the first of the two paragraphs keeps its position, but with word wrap
        // the appended text may wrap its line anew: its line and column are taken again too.
        caretAdjusted = para < CaretPara || (para == CaretPara && list.WordWrap);
        break;
    }
    if (caretAdjusted) {
        TParaPos c{CaretPara, CaretPos()};
        adjust(c); // a no-op for a change in an earlier paragraph, which only moves line numbers
        if (c.Para == para && (list.WordWrap || !ScrollPastEnd()))
            clampToText(c);
        CaretPara = std::clamp<std::int32_t>(c.Para, 1, list.ParaCount);
        if (LinesDeferred) {
            CaretLineStart = 0;
            CaretCol = c.Pos;
        } else {
            CaretLine = lineOf(CaretPara, c.Pos, CaretCol);
            // The start is always taken from the line found: (CaretPara, CaretLineStart +
            // CaretCol) must stay the caret's position even when the change re-wrapped the
            // caret's line.
            CaretLineStart = lineStartOf(CaretLine);
        }
    }

    // 4. The block follows its text.
    if (blockInDeletedPara) {
        HB = HE = ActiveEnd = TParaPos{CaretPara, CaretPos()};
        const std::int16_t len = static_cast<std::int16_t>(list.GetParaLength(CaretPara));
        if (HB.Pos > len + 1)
            HB.Pos = HE.Pos = ActiveEnd.Pos = static_cast<std::int16_t>(len + 1);
        HBLine = HELine = CaretLine;
        HBCol = HECol = static_cast<std::int16_t>(HB.Pos - CaretLineStart);
    } else {
        adjustInText(HB);
        adjustInText(HE);
        adjustInText(ActiveEnd);
        // Lines at or after the changed paragraph may have moved when it wrapped anew.
        if (!LinesDeferred && (HB != oldHB || HB.Para >= para))
            HBLine = lineOf(HB.Para, HB.Pos, HBCol);
        if (!LinesDeferred && (HE != oldHE || HE.Para >= para))
            HELine = lineOf(HE.Para, HE.Pos, HECol);
    }

    // 5. One full repaint and fresh scroll bars at the next paint.
    VScrollRangeDirty = true;
    VScrollPosDirty = true;
    HScrollPosDirty = true;
    InvalidateAll(false);
}

void TVanCustomEditor::ViewsCharsInserted(std::int32_t Para, std::int16_t Pos, std::int16_t Count) {
    WalkRing({TRingChange::rkCharsInserted, Para, Pos, Count});
}

void TVanCustomEditor::ViewsCharsDeleted(std::int32_t Para, std::int16_t Pos, std::int16_t Count) {
    WalkRing({TRingChange::rkCharsDeleted, Para, Pos, Count});
}

void TVanCustomEditor::ViewsParaSplit(std::int32_t Para, std::int16_t Pos, std::int16_t Indent) {
    WalkRing({TRingChange::rkParaSplit, Para, Pos, Indent});
}

void TVanCustomEditor::ViewsParaDeleted(std::int32_t Para) {
    WalkRing({TRingChange::rkParaDeleted, Para, 0, 0});
}

void TVanCustomEditor::ViewsParasJoined(std::int32_t Para, std::int16_t Pos) {
    WalkRing({TRingChange::rkParasJoined, Para, Pos, 0});
}

void TVanCustomEditor::DeferRingLines(bool Defer) {
    TVanCustomEditor* v = this;
    do {
        v->LinesDeferred = Defer;
        v = v->NextEditor;
    } while (v != this);
}

void TVanCustomEditor::ViewsRecalcPositions() {
    TVanCustomEditor* v = this;
    do {
        TVanCustomEditor* next = v->PrevEditor;
        v->RecalcPositions();
        v = next;
    } while (v != this);
}

} // namespace vantel
