#pragma once

// The text of a stretch of the document as it leaves the editor: the block for the clipboard,
// display lines for printing and for the smart tab's look at the neighbouring lines.

#include "editor/text_encoding.h"
#include "store/para_view.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace vantel {

class TParaList;

// The text from Begin up to, not including, End (Begin <= End), paragraphs joined by CR LF.
// rcClipboardTooLarge when it would hold more than Limit bytes, rcOutOfMemory when it cannot be
// had; Out is left empty then.
[[nodiscard]] std::uint16_t BlockText(const TParaList& Text, TParaPos Begin, TParaPos End,
                                      std::size_t Limit, std::string& Out);

// Display line Line (1..LineCount) as stored, tabs included.
std::string LineText(const TParaList& Text, std::int32_t Line);

// S with its tabs expanded to blanks up to the next stop of TabSize cells, the cells counted as
// the screen counts them (in UTF-8 a wide character takes two, a mark rides on its letter): at
// most MaxLen bytes, never part of a character.
std::string ExpandTabs(std::string_view S, int TabSize, int MaxLen, TTextEncoding Encoding = {});

// Display line Line (1..LineCount) with its tabs expanded (ExpandTabs).
std::string PrintableLineText(const TParaList& Text, std::int32_t Line, int MaxLen,
                              TTextEncoding Encoding = {});

} // namespace vantel
