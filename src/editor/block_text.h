#pragma once

// The text of a stretch of the document as it leaves the editor: the block for the clipboard,
// display lines for printing and for the smart tab's look at the neighbouring lines.

#include "store/para_view.h"

#include <cstdint>
#include <string>

namespace vantel {

class TParaList;

// The text from Begin up to, not including, End (Begin <= End), paragraphs joined by CR LF.
// rcClipboardTooLarge when it would hold more than Limit bytes, rcOutOfMemory when it cannot be
// had; Out is left empty then.
[[nodiscard]] std::uint16_t BlockText(const TParaList& Text, TParaPos Begin, TParaPos End,
                                      std::size_t Limit, std::string& Out);

// Display line Line (1..LineCount) as stored, tabs included.
std::string LineText(const TParaList& Text, std::int32_t Line);

// Display line Line (1..LineCount) with its tabs expanded to blanks: at most MaxLen characters.
std::string PrintableLineText(const TParaList& Text, std::int32_t Line, int MaxLen);

} // namespace vantel
