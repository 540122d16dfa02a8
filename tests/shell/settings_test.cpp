/*
 * Checks how settings are stored, using real files in a temporary folder made for each test. A
 * restart is imitated by ending one TSettings and building another on the same path. The file is
 * named inside a subfolder that SetUp leaves uncreated, so a test either relies on the settings to
 * make it or creates it to plant its own content or permissions.
 */
#include "shell/settings.h"
#include "unprivileged.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace vantel;

namespace {

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Must be a writable array, because mkdtemp replaces the X characters in place with the
        // name it chose.
        char tmpl[] = "/tmp/vantel-settings-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        Dir = tmpl;
        File = Dir / "sub" / "settings.ini";
    }
    void TearDown() override {
        // The error_code overloads keep a failed cleanup from throwing out of TearDown.
        std::error_code ec;
        fs::permissions(Dir, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(Dir, ec);
    }
    fs::path Dir, File;
};

} // namespace

TEST_F(SettingsTest, DefaultsWithoutAFileAndEveryValueSurvivesARestart) {
    {
        // The enclosing braces end this object before the second one opens the file, so the later
        // values can only have come from disk.
        TSettings s(File);
        EXPECT_FALSE(s.TabbedView());
        EXPECT_TRUE(s.RecentFiles().empty());
        EXPECT_FALSE(s.ReopenSession());
        EXPECT_TRUE(s.SessionFiles().empty());
        EXPECT_FALSE(s.LineNumbers());
        EXPECT_FALSE(s.HighlightCaretLine());
        EXPECT_EQ(s.KeyboardScheme(), TKeyboardScheme::WordStarAndStandard);
        EXPECT_FALSE(s.FindWrapAround());
        EXPECT_FALSE(s.FindHighlightAll());
        EXPECT_EQ(s.NewDocumentEncoding(), TEncodingKind::Utf8);
        EXPECT_FALSE(fs::exists(File)); // reading writes nothing

        // Each value is set to something other than its default; one that was not stored would
        // read back as the default and fail below.
        s.SetTabbedView(true);
        s.SetReopenSession(true);
        s.SetLineNumbers(true);
        s.SetHighlightCaretLine(true);
        s.SetKeyboardScheme(TKeyboardScheme::Standard);
        s.SetFindWrapAround(true);
        s.SetFindHighlightAll(true);
        s.SetNewDocumentEncoding(TEncodingKind::Windows1252);
        // File names are bytes: invalid UTF-8, a comma, an equals sign, a line break.
        s.SetRecentFiles({"/tmp/caf\xE9.txt", "/a,b=c", "/new\nline", "/\xFF\xFE"});
        s.SetSessionFiles({"/one", "/two"});
        EXPECT_TRUE(s.Sync());
    }
    ASSERT_TRUE(fs::exists(File)); // its folder is made as needed
    TSettings s(File);
    EXPECT_TRUE(s.TabbedView());
    EXPECT_TRUE(s.ReopenSession());
    EXPECT_TRUE(s.LineNumbers());
    EXPECT_TRUE(s.HighlightCaretLine());
    EXPECT_EQ(s.KeyboardScheme(), TKeyboardScheme::Standard);
    EXPECT_TRUE(s.FindWrapAround());
    EXPECT_TRUE(s.FindHighlightAll());
    EXPECT_EQ(s.NewDocumentEncoding(), TEncodingKind::Windows1252);
    EXPECT_EQ(s.RecentFiles(),
              (std::vector<std::string>{"/tmp/caf\xE9.txt", "/a,b=c", "/new\nline", "/\xFF\xFE"}));
    EXPECT_EQ(s.SessionFiles(), (std::vector<std::string>{"/one", "/two"}));
}

TEST_F(SettingsTest, RecentFilesKeepTheLastNineAndAShorterListDropsTheRest) {
    TSettings s(File);
    std::vector<std::string> names;
    for (int i = 1; i <= 12; ++i)
        names.push_back("/f" + std::to_string(i));
    s.SetRecentFiles(names);
    // The front of the list is what survives: of /f1 to /f12, /f1 to /f9 stay and the last three
    // are dropped.
    const std::vector<std::string> nine(names.begin(), names.begin() + 9);
    EXPECT_EQ(s.RecentFiles(), nine);
    // Entries 2 to 9 of the longer list must not linger behind the new single one.
    s.SetRecentFiles({"/only"});
    EXPECT_EQ(s.RecentFiles(), std::vector<std::string>{"/only"});
}

// A file edited by hand or by another program: wrong types read as the defaults.
TEST_F(SettingsTest, NonsenseValuesReadAsDefaults) {
    // An ofstream does not create folders, so the subfolder has to exist before the file is
    // written.
    fs::create_directories(File.parent_path());
    // The stream is a temporary, closed at the end of the statement, so the text is on disk before
    // TSettings reads it. Entry 1 lacks the @ByteArray form and is skipped, entry 2 is kept, and
    // the size of 7 adds no empty names for the absent entries.
    std::ofstream(File) << "[Window]\nTabbedView=perhaps\n[Keyboard]\nScheme=Emacs\n"
                           "[Editor]\nLineNumbers=1\n[RecentFiles]\n1\\Name=plain text\n"
                           "2\\Name=@ByteArray(/ok)\nsize=7\n\x01\x02garbage\n";
    TSettings s(File);
    EXPECT_FALSE(s.TabbedView());
    EXPECT_EQ(s.KeyboardScheme(), TKeyboardScheme::WordStarAndStandard);
    EXPECT_TRUE(s.LineNumbers());
    EXPECT_EQ(s.RecentFiles(), std::vector<std::string>{"/ok"});
}

TEST_F(SettingsTest, AFolderThatCannotBeWrittenIsReportedNotRaised) {
    if (vantel::testing::RerunWithoutRoot())
        return; // root may write into any folder
    fs::create_directories(File.parent_path());
    // Read and execute rights let the folder be entered and listed, but no file can be created in
    // it.
    fs::permissions(File.parent_path(), fs::perms::owner_read | fs::perms::owner_exec);
    // Asks the system instead of trusting the mode bits, since some accounts and file systems
    // ignore them.
    if (::access(File.parent_path().c_str(), W_OK) == 0)
        GTEST_SKIP() << "running with the rights to write anywhere";
    TSettings s(File);
    s.SetTabbedView(true);
    EXPECT_FALSE(s.Sync());
    EXPECT_TRUE(s.TabbedView()); // the run goes on with what was set
}

TEST(AppSettings, FollowsTheUserConfigFolderUnlessPointedElsewhere) {
    // Only the last two parts of the path are compared, because what comes before them depends on
    // the user's environment.
    EXPECT_EQ(SettingsFilePath().filename(), "settings.ini");
    EXPECT_EQ(SettingsFilePath().parent_path().filename(), "vantel");
}
