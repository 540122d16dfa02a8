#pragma once

// The positions one view keeps in the shared text: its top line, caret, left column and the
// highlighted block, each as a paragraph position with the display line and column it shows at.
// A plain value: the view owns one, and AdjustForChange says where it stands after a change.

#include "editor/ring_change.h"
#include "store/para_view.h"

#include <cstdint>

namespace vantel {

class TParaList;

struct TViewPosition {
    // The first line shown, as a display line and as its paragraph with the offset of the
    // line's first character in it.
    std::int32_t TopLine = 1;
    std::int32_t TopPara = 1;
    std::int16_t TopLineStart = 0;
    // Display columns scrolled off to the left.
    std::int16_t LeftCol = 0;
    // The caret: display line and column, and the paragraph with the offset of the caret
    // line's start, so that (CaretPara, CaretLineStart + CaretCol) is its paragraph position.
    std::int32_t CaretLine = 1;
    std::int16_t CaretCol = 1;
    std::int32_t CaretPara = 1;
    std::int16_t CaretLineStart = 0;
    // The block HB..HE (empty when they are equal), with the line and column of each end, and
    // the end that follows the caret.
    TParaPos HB{1, 1};
    std::int32_t HBLine = 1;
    std::int16_t HBCol = 1;
    TParaPos HE{1, 1};
    std::int32_t HELine = 1;
    std::int16_t HECol = 1;
    TParaPos ActiveEnd{1, 1};

    // The caret's paragraph position.
    std::int16_t CaretPos() const { return static_cast<std::int16_t>(CaretLineStart + CaretCol); }
    bool HasBlock() const { return HB != HE; }

    friend bool operator==(const TViewPosition&, const TViewPosition&) = default;
};

// What differs between the views that receive one change.
struct TAdjustFlags {
    // The view that made the change: Enter at the very start of its top line keeps that line at
    // the top (the caret goes down into the new paragraph, the window stays).
    bool Originator = false;
    // A long run of changes (Replace All) is under way: only paragraph positions are adjusted,
    // line numbers are taken again once at its end.
    bool LinesDeferred = false;
    // The view lets the caret stand after the end of a line.
    bool ScrollPastEnd = false;
};

// The view's positions after Change, which List has already made: the top keeps showing the
// same text, the caret stays on the same character and the block follows its text. Reads List
// for paragraph lengths and the new wrapping.
TViewPosition AdjustForChange(TViewPosition Pos, const TRingChange& Change, const TParaList& List,
                              TAdjustFlags Flags);

} // namespace vantel
