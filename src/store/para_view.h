#pragma once

#include <compare>
#include <cstdint>

namespace vantel {

// A paragraph position: paragraph from 1, character position in it from 1 (length + 1 is the
// place after the last character). Every position that must survive editing is held this way.
struct TParaPos {
    std::int32_t Para = 0;
    std::int16_t Pos = 0;

    friend bool operator==(const TParaPos&, const TParaPos&) = default;
    friend std::strong_ordering operator<=>(const TParaPos& a, const TParaPos& b) {
        if (auto c = a.Para <=> b.Para; c != 0)
            return c;
        return a.Pos <=> b.Pos;
    }
};

// -1, 0 or 1 as A comes before, equals or comes after B.
inline int ComparePositions(const TParaPos& a, const TParaPos& b) {
    auto c = a <=> b;
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// What the text store needs of a view ("Editor") that shows it. The store calls the ring
// operations on the view that made a change (the originator); the view walks the ring of all
// views sharing the text and adjusts each one, itself included. A store may run with no view at
// all (a null Editor), as it does in its own tests and when loading in the background.
class TParaView {
public:
    virtual ~TParaView() = default;

    virtual void ViewsCharsInserted(std::int32_t Para, std::int16_t Pos, std::int16_t Count) = 0;
    virtual void ViewsCharsDeleted(std::int32_t Para, std::int16_t Pos, std::int16_t Count) = 0;
    virtual void ViewsParaSplit(std::int32_t Para, std::int16_t Pos, std::int16_t Indent) = 0;
    virtual void ViewsParaDeleted(std::int32_t Para) = 0;
    virtual void ViewsParasJoined(std::int32_t Para, std::int16_t Pos) = 0;

    // After the store re-wrapped its paragraphs: every view of the ring recomputes its line
    // numbers from its paragraph positions. Called on the store's Editor.
    virtual void ViewsRecalcPositions() = 0;

    // The busy (hourglass) cursor around long re-wraps; EndBusy follows every BeginBusy, also
    // when the work fails.
    virtual void BeginBusy() {}
    virtual void EndBusy() {}
};

// The busy (hourglass) cursor of a view for the lifetime of the guard, taken back however the
// work ends; a null view shows none.
class TBusyCursor {
public:
    explicit TBusyCursor(TParaView* View) : FView(View) {
        if (FView)
            FView->BeginBusy();
    }
    ~TBusyCursor() {
        if (FView)
            FView->EndBusy();
    }
    TBusyCursor(const TBusyCursor&) = delete;
    TBusyCursor& operator=(const TBusyCursor&) = delete;

private:
    TParaView* FView;
};

} // namespace vantel
