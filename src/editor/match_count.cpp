/*
 * Prepares the pattern once, then scans each paragraph's bytes in place. Find proposes a hit,
 * MatchLength measures it, and the boundary tests, which see the whole paragraph, decide whether
 * it counts.
 */
#include "editor/match_count.h"

#include "editor/search.h"
#include "store/para_list.h"

namespace vantel {

std::int32_t CountMatches(TParaList& Text, std::string_view FindText, bool MatchCase,
                          bool WholeWord, std::string_view Delimiters, TTextEncoding Encoding) {
    const TSearchPattern pattern(FindText, MatchCase, Encoding);
    if (pattern.Length() <= 0)
        return 0;
    // Can be less than the pattern's bytes: ignoring case in UTF-8, a three-byte Kelvin sign also
    // matches a one-byte k, giving 1.
    const int minLen = pattern.MinMatchLength();
    std::int32_t count = 0;
    for (std::int32_t para = 1; para <= Text.ParaCount; ++para) {
        const TParaNode* node = Text.GetParaNode(para);
        if (node == nullptr)
            break;
        const char* s = node->GetText();
        const int n = node->TextLen;
        int from = 0;
        while (from + minLen <= n) {
            const int hit = pattern.Find(s + from, n - from);
            if (hit < 0)
                break;
            const int at = from + hit;
            const int len = pattern.MatchLength(s + at, n - at);
            const std::string_view line(s, static_cast<std::size_t>(n));
            // A UTF-8 match begins and ends where characters do, as the search takes it.
            const bool onCharacters =
                !Encoding.IsUtf8() ||
                (Encoding.IsClusterStart(line, static_cast<std::size_t>(at)) &&
                 Encoding.IsClusterStart(line, static_cast<std::size_t>(at + len)));
            if (!onCharacters || (WholeWord && !IsWholeWord(line, at, len, Delimiters, Encoding))) {
                // One byte on, not past the hit, since an overlapping match may pass: with space a
                // delimiter, whole-word "a a" in "ba a a" fails at 1 but counts at 3.
                from = at + 1;
                continue;
            }
            ++count;
            from = at + len;
        }
    }
    return count;
}

} // namespace vantel
