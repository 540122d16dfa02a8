#pragma once

#include <cstddef>
#include <cstdint>

namespace vantel {

// A place in a paragraph list that its lookups can start from: a paragraph, where its chunk lies
// and one of its display lines. It is what the list's current-paragraph cache holds, kept aside
// by a view for itself, so that two views far apart in one text do not drag one cache back and
// forth between them: each asks the list from its own place (TParaList::TAnchorScope).
//
// The list brings an anchor up to date with the changes made since it was taken, as long as
// they are few and left the chunks in place; an anchor it cannot bring up to date is not used
// (a lookup then starts from the list's own cache). So an anchor is never wrong, only unused.
struct TParaAnchor {
    std::uint64_t Epoch = 0; // the list's change count when it was taken; 0: never taken
    std::size_t Chunk = 0;
    std::size_t Slot = 0;
    std::int32_t ChunkPara = 1;  // the first paragraph of the chunk
    std::int32_t ChunkLine = 1;  // and its first display line
    std::int32_t Line = 1;       // a display line of paragraph ChunkPara + Slot
    std::int16_t LineInPara = 1; // its number within the paragraph
    bool InUse = false;          // an outer scope has it: an inner one leaves the cache alone
};

} // namespace vantel
