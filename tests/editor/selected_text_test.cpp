// The block's text for the X11 primary selection: what a copy would take, without reports.

#include "editor_test_util.h"

using namespace vantel;
using namespace vantel::test;

TEST_F(EditorFixture, SelectedTextIsTheBlockAsACopyTakesIt) {
    Load({"alpha beta", "gamma"});
    EXPECT_EQ(Editor.SelectedText(), std::nullopt);
    Editor.SetSelection(1, 7, 2, 3, true);
    EXPECT_EQ(Editor.SelectedText(), std::optional<std::string>("beta\r\nga"));
    // Too large to copy: nothing, and no error raised or reported.
    std::vector<std::string> Big(40, std::string(2000, 'x'));
    Load(Big);
    int Errors = 0;
    Editor.OnError = [&](TVanCustomEditor&, std::uint16_t&) { ++Errors; };
    Editor.SelectAll(true);
    EXPECT_EQ(Editor.SelectedText(), std::nullopt);
    EXPECT_EQ(Errors, 0);
}
