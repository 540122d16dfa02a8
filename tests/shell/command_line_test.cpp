#include "shell/command_line.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace vantel;
using TAction = TCommandLine::TAction;

namespace {

class CommandLineTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/vantel-cmdline-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        Dir = tmpl;
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(Dir, ec);
    }
    std::string Make(const std::string& name) {
        const std::string p = (Dir / name).string();
        std::ofstream(p) << "x\n";
        return p;
    }
    fs::path Dir;
};

} // namespace

TEST_F(CommandLineTest, HelpVersionAndUnknownOptions) {
    const TCommandLine help = ParseCommandLine({"--help"});
    EXPECT_EQ(help.Action, TAction::Help);
    EXPECT_NE(help.Output.find("vantel"), std::string::npos);
    EXPECT_NE(help.Output.find("+LINE"), std::string::npos);
    EXPECT_EQ(help.Output.find("<executable_name>"), std::string::npos);
    EXPECT_EQ(ParseCommandLine({"-h"}).Action, TAction::Help);

    const TCommandLine version = ParseCommandLine({"--version"});
    EXPECT_EQ(version.Action, TAction::Version);
    EXPECT_EQ(version.Output, std::string("vantel ") + VANTEL_VERSION + "\n");

    // An unknown option anywhere, also after a file, is refused with the usage.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--frobnicate"}, {"a.txt", "-x"}, {"--line=3", "a.txt"}}) {
        const TCommandLine bad = ParseCommandLine(args);
        EXPECT_EQ(bad.Action, TAction::Error) << args.front();
        EXPECT_NE(bad.Output.find("Usage:"), std::string::npos);
        EXPECT_TRUE(bad.Files.empty());
    }
}

TEST_F(CommandLineTest, FilesAndPlaces) {
    const std::string plain = Make("notes.txt");
    const std::string colonName = Make("log:12"); // a real file whose name ends in a number
    const std::string colonTwice = Make("data:3");
    struct Case {
        std::vector<std::string> Args;
        std::vector<TFileToOpen> Want;
    };
    const Case cases[] = {
        {{}, {}},
        {{plain}, {{plain, 0, 0}}},
        {{plain, colonName}, {{plain, 0, 0}, {colonName, 0, 0}}},
        {{"+3", plain}, {{plain, 3, 0}}},
        {{"+3", plain, "other"}, {{plain, 3, 0}, {"other", 0, 0}}},
        {{plain + ":7"}, {{plain, 7, 0}}},
        {{plain + ":7:4"}, {{plain, 7, 4}}},
        {{colonName + ":5"}, {{colonName, 5, 0}}},   // the existing "log:12", at line 5
        {{colonTwice + ":9"}, {{colonTwice, 9, 0}}}, // not "data" at line 3, column 9
        {{"missing.txt:4:2"}, {{"missing.txt", 4, 2}}},
        {{plain + ":x"}, {{plain + ":x", 0, 0}}},
        {{":5"}, {{":5", 0, 0}}},
        {{"+99999999999999", plain}, {{plain, INT32_MAX, 0}}},
        // "--" ends the options: what follows is taken as it stands.
        {{"--", "-x", "+3", plain + ":2"}, {{"-x", 0, 0}, {"+3", 0, 0}, {plain + ":2", 0, 0}}},
        {{"+4", "--", "-name"}, {{"-name", 4, 0}}},
        // A last +LINE with no file after it is a file name.
        {{plain, "+3"}, {{plain, 0, 0}, {"+3", 0, 0}}},
        {{"-"}, {{"-", 0, 0}}},
    };
    for (const Case& c : cases) {
        const TCommandLine got = ParseCommandLine(c.Args);
        EXPECT_EQ(got.Action, TAction::Run);
        EXPECT_EQ(got.Files, c.Want) << (c.Args.empty() ? "(none)" : c.Args.front());
    }
}

// Names that are not valid in the locale's encoding come through byte for byte.
TEST_F(CommandLineTest, FileNamesAreTheArgumentsBytes) {
    const std::string latin1 = (Dir / "caf\xE9.txt").string();
    const std::string broken = (Dir / "x\xFF\xFE\x80y").string();
    const TCommandLine got = ParseCommandLine({latin1, "+2", broken + ":3"});
    ASSERT_EQ(got.Action, TAction::Run);
    const std::vector<TFileToOpen> want = {{latin1, 0, 0}, {broken, 2, 0}};
    // "+2" applies to the next file; its own ":3" suffix is then overruled by the +LINE.
    EXPECT_EQ(got.Files, want);
}
