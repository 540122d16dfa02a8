// The ring of views that share one text store, and how a change made through one view is carried
// into the positions of all of them.

#include "editor/custom_editor.h"
#include "store/para_list.h"

#include <algorithm>

namespace vantel {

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
    FPos = TViewPosition{};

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
        v->ApplyChange(Change, v == this);
        v = next;
    } while (v != start);
}

void TVanCustomEditor::ApplyChange(const TRingChange& Change, bool IsOriginator) {
    const TViewPosition Old = FPos;
    FPos = vantel::AdjustForChange(FPos, Change, *ParaList,
                                   {IsOriginator, LinesDeferred, ScrollPastEnd()});
    // Listeners hear of every change of the top line.
    if (FPos.TopLine != Old.TopLine)
        DoOnTopLineChanged(FPos.TopLine);
    // The view that made the change repaints the changed lines and places its caret in the
    // operation; every other view repaints in full and takes fresh scroll bars at its next paint.
    if (IsOriginator)
        return;
    FViewport.MarkScrollBarsDirty();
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
