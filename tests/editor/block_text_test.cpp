// The block's text and the display lines as they leave the editor, straight from a store.

#include "editor/block_text.h"
#include "store/para_list.h"
#include "store/store_result.h"

#include <gtest/gtest.h>

#include <string>

namespace vantel {
namespace {

TEST(BlockText, ParagraphsJoinedByCrLfAndTheLimitRefusesWhole) {
    TParaList List(nullptr, 1024, false);
    std::int32_t Para = 1;
    std::int16_t Pos = 1;
    ASSERT_EQ(List.InsertText(nullptr, Para, Pos, "alpha\n\nbeta\tgamma"), rcDone);
    struct TCase {
        TParaPos Begin, End;
        const char* Expected;
    };
    const TCase Cases[] = {
        {{1, 2}, {1, 4}, "lp"},   {{1, 4}, {3, 3}, "ha\r\n\r\nbe"},
        {{2, 1}, {3, 1}, "\r\n"}, {{1, 1}, {3, 11}, "alpha\r\n\r\nbeta\tgamma"},
        {{3, 5}, {3, 5}, ""},
    };
    for (const TCase& C : Cases) {
        std::string Out;
        EXPECT_EQ(BlockText(List, C.Begin, C.End, 65520, Out), rcDone);
        EXPECT_EQ(Out, C.Expected);
    }
    std::string Out = "stale";
    EXPECT_EQ(BlockText(List, {1, 1}, {3, 11}, 18, Out), rcClipboardTooLarge);
    EXPECT_EQ(Out, "");
    EXPECT_EQ(BlockText(List, {1, 1}, {3, 11}, 19, Out), rcDone);

    EXPECT_EQ(LineText(List, 3), "beta\tgamma");
    EXPECT_EQ(PrintableLineText(List, 3, 100), "beta    gamma");
    EXPECT_EQ(PrintableLineText(List, 3, 6), "beta  ") << "a tab cut at the limit";
    EXPECT_EQ(PrintableLineText(List, 2, 100), "");
}

// Tabs go to the stops of the screen's cells: in UTF-8 a wide character takes two, a letter with
// its mark one; a limit in bytes never cuts a character. Windows-1252: a byte is a cell.
TEST(BlockText, ExpandTabsCountsCellsAsTheScreen) {
    struct TCase {
        const char* Name;
        std::string Text;
        int MaxLen;
        TTextEncoding Enc;
        std::string Expected;
    } Cases[] = {
        {"wide", "\xE6\x9D\xB1\tx", 100, kUtf8, "\xE6\x9D\xB1  x"},
        {"two-byte letter", "\xC3\xA9\tx", 100, kUtf8, "\xC3\xA9   x"},
        {"letter and mark", "e\xCC\x81\tx", 100, kUtf8, "e\xCC\x81   x"},
        {"emoji by selector", "\xE2\x9D\xA4\xEF\xB8\x8F\tx", 100, kUtf8,
         "\xE2\x9D\xA4\xEF\xB8\x8F  x"},
        {"invalid byte", "\xE9\tx", 100, kUtf8, "\xE9   x"},
        {"limit before a character", "ab\xE6\x9D\xB1", 4, kUtf8, "ab"},
        {"windows-1252", "\xC3\xA9\tx", 100, kWindows1252, "\xC3\xA9  x"},
    };
    for (const TCase& C : Cases)
        EXPECT_EQ(ExpandTabs(C.Text, 4, C.MaxLen, C.Enc), C.Expected) << C.Name;
}

} // namespace
} // namespace vantel
