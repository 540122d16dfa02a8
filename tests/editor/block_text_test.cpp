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

} // namespace
} // namespace vantel
