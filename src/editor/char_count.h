#pragma once

// The number of characters of a text as the status bar shows it, kept up to date cheaply for a
// text of any size: a full count once, then only the paragraphs that changed.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "editor/ring_change.h"

namespace vantel {

class TParaList;

// The bytes of S[0, N) beyond the first of each well-formed UTF-8 sequence: what a UTF-8 text
// holds more in bytes than in characters (code points; a byte that starts no well-formed
// sequence is a character of its own).
std::int32_t Utf8Surplus(const char* S, std::size_t N);

// A text's characters in UTF-8: its bytes (a line end counts as its two) less the surplus of
// every paragraph. The surplus of most paragraphs is summed once; the paragraph of the caret and
// those of a small block ("live") are counted again at each question, so typing, Delete,
// Backspace and deleting the block cost a count of those paragraphs only. Looking up other
// paragraphs far from the list's cache would cost more than summing them back once. A change to any
// other paragraph makes the next question count the whole text once more. A text that changed
// without a word (another store, a load) is seen by its paragraph and byte totals and counted
// afresh.
class TCharCount {
public:
    // The characters of List in UTF-8. The live paragraphs become CaretPara and, for a block
    // of a few paragraphs, First..Last (0: no block), so that deleting it costs no full sum.
    std::int64_t Count(const std::shared_ptr<TParaList>& List, std::int32_t CaretPara,
                       std::int32_t First = 0, std::int32_t Last = 0);
    // A background load that summed the surplus as it read: Surplus is that of every paragraph
    // of List but its empty last one, so the next count starts from it instead of the text.
    void Loaded(const std::shared_ptr<TParaList>& List, std::int64_t Surplus);
    // A change the views were told of, with List as the change left it.
    void Changed(const TRingChange& Change, const TParaList& List);

private:
    // Paragraphs of a block beyond this many are not kept live: a block delete of more
    // paragraphs sums the text again once.
    static constexpr std::int32_t kMaxLiveBlock = 16;

    std::weak_ptr<TParaList> FList;
    const TParaList* FListId = nullptr; // compared first: cheaper than taking the weak pointer
    bool FKnown = false;
    std::int64_t FSurplus = 0;       // of every paragraph but the live ones
    std::vector<std::int32_t> FLive; // paragraph numbers
    std::int32_t FParaCount = 0;     // the list's totals when FSurplus was last right
    std::int32_t FByteCount = 0;
    std::int32_t FCountedWhileLoading = 0; // paragraphs summed while a background load adds more

    bool IsLive(std::int32_t Para) const;
    void Recount(const TParaList& List);
    void MakeLive(const TParaList& List, std::int32_t CaretPara, std::int32_t First,
                  std::int32_t Last);
};

} // namespace vantel
