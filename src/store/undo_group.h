#pragma once

// Keeps an undo group open for the lifetime of the guard, closing it on every way out, so that
// an exception thrown half way leaves the grouping as it was (the steps done so far stay
// recorded, in the group). Where a group is needed only sometimes, hold it in a std::optional.

#include "store/undo_buffer.h"

namespace vantel {

class TUndoGroup {
public:
    explicit TUndoGroup(TUndoBuffer& Buffer) : FBuffer(Buffer) { FBuffer.BeginGroup(FSaved); }
    ~TUndoGroup() { FBuffer.EndGroup(FSaved); }
    TUndoGroup(const TUndoGroup&) = delete;
    TUndoGroup& operator=(const TUndoGroup&) = delete;

private:
    TUndoBuffer& FBuffer;
    bool FSaved = false;
};

} // namespace vantel
