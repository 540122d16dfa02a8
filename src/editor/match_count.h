#pragma once

#include <cstdint>
#include <string_view>

namespace vantel {

class TParaList;

// How often a search would find FindText in the whole text: matches within one paragraph, left
// to right, none overlapping the one before (as Replace All takes them), whole words only when
// asked, folded as the search folds. An empty FindText has no matches.
std::int32_t CountMatches(TParaList& Text, std::string_view FindText, bool MatchCase,
                          bool WholeWord, std::string_view Delimiters);

} // namespace vantel
