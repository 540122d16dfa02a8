#pragma once

#include <cstdint>
#include <string_view>

#include "editor/text_encoding.h"

namespace vantel {

class TParaList;

// How often a search would find FindText in the whole text: matches within one paragraph, left
// to right, none overlapping the one before (as Replace All takes them), whole words only when
// asked, folded and bounded by characters of Encoding as the search does. An empty FindText has
// no matches.
std::int32_t CountMatches(TParaList& Text, std::string_view FindText, bool MatchCase,
                          bool WholeWord, std::string_view Delimiters, TTextEncoding Encoding = {});

} // namespace vantel
