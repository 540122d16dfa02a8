/*
 * Copies stretches and display lines of a TParaList into strings. BlockText walks the paragraphs
 * twice, first adding up the size and then copying, so an oversized block is refused before memory
 * is reserved for it. PrintableLineText fetches a display line and hands it to ExpandTabs, which
 * keeps bytes (for the length limit) and cells (for the tab stops) as separate counts.
 */
#include "editor/block_text.h"

#include "store/para_list.h"
#include "store/store_result.h"

#include <algorithm>
#include <new>

namespace vantel {

std::uint16_t BlockText(const TParaList& Text, TParaPos Begin, TParaPos End, std::size_t Limit,
                        std::string& Out) {
    Out.clear();
    // Measure first, so that the text is built in one allocation of the exact size.
    std::size_t Size = 0;
    for (std::int32_t P = Begin.Para; P <= End.Para && Size <= Limit; ++P) {
        const std::int64_t First = P == Begin.Para ? Begin.Pos : 1;
        // Positions count from 1 and End.Pos is excluded; the 2 is the CR LF after each paragraph
        // but the last. From (1, 3) to (2, 4) with 5 bytes in paragraph 1: 5 - 3 + 1 + 2 = 5, then
        // 4 - 1 = 3, so 8.
        const std::int64_t Piece =
            P == End.Para ? End.Pos - First : (Text.GetParaLength(P) - First + 1) + 2;
        Size += static_cast<std::size_t>(std::max<std::int64_t>(Piece, 0));
    }
    if (Size > Limit)
        return rcClipboardTooLarge;
    try {
        Out.reserve(Size);
        for (std::int32_t P = Begin.Para; P <= End.Para; ++P) {
            const TParaNode* Node = Text.GetParaNode(P);
            const std::int32_t Len = Node->TextLen;
            // Positions past the paragraph's end are pulled back to Len + 1, so the copy stays
            // within its bytes.
            const std::int32_t First =
                std::min<std::int32_t>(P == Begin.Para ? Begin.Pos : 1, Len + 1);
            const std::int32_t Stop =
                std::min<std::int32_t>(P == End.Para ? End.Pos : Len + 1, Len + 1);
            if (Stop > First)
                Out.append(Node->GetText() + First - 1, static_cast<std::size_t>(Stop - First));
            if (P != End.Para)
                Out.append("\r\n");
        }
    } catch (const std::bad_alloc&) {
        Out.clear();
        return rcOutOfMemory;
    }
    return rcDone;
}

std::string LineText(const TParaList& Text, std::int32_t Line) {
    const char* S = nullptr;
    std::uint16_t Len = 0;
    Text.GetLine(Line, S, Len);
    return S != nullptr ? std::string(S, Len) : std::string();
}

std::string ExpandTabs(std::string_view S, int TabSize, int MaxLen, TTextEncoding Encoding) {
    const std::size_t Size = static_cast<std::size_t>(std::max(TabSize, 1));
    const std::size_t Limit = static_cast<std::size_t>(std::max(MaxLen, 0));
    std::string Out;
    std::size_t Cells = 0; // in a Windows-1252 text the same as Out.size()
    for (std::size_t I = 0; I < S.size() && Out.size() < Limit;) {
        if (S[I] == '\t') {
            // A tab already on a stop yields a full step: with Size 4, Cells 2 gives 2 blanks,
            // Cells 4 gives 4.
            const std::size_t Blanks = Size - Cells % Size;
            Out.append(std::min(Blanks, Limit - Out.size()), ' ');
            Cells += Blanks;
            ++I;
            continue;
        }
        int W = 1;
        const std::size_t E = Encoding.NextCluster(S, I, W);
        // A cluster that does not fit whole ends the result.
        if (Out.size() + (E - I) > Limit)
            break;
        Out.append(S.substr(I, E - I));
        Cells += static_cast<std::size_t>(W);
        I = E;
    }
    return Out;
}

std::string PrintableLineText(const TParaList& Text, std::int32_t Line, int MaxLen,
                              TTextEncoding Encoding) {
    const char* S = nullptr;
    std::uint16_t Len = 0;
    Text.GetLine(Line, S, Len);
    return ExpandTabs(S != nullptr ? std::string_view(S, Len) : std::string_view(), Text.TabSize,
                      MaxLen, Encoding);
}

} // namespace vantel
