#include "shell/config.h"
#include "unprivileged.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace vantel;

namespace {

std::vector<std::uint8_t> ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteAll(const fs::path& p, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

class ConfigFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/vantel-config-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir = tmpl;
        file = dir / ConfigFileBaseName;
    }
    void TearDown() override {
        std::error_code ec;
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(dir, ec);
    }
    fs::path dir, file;
};

} // namespace

// The byte image of the defaults, written out by hand from the record's layout.
TEST(ConfigRecord, DefaultsHaveTheExactByteImage) {
    TConfigBytes want{};
    want[1] = 1;   // backup
    want[2] = 1;   // pop-up hints
    want[3] = 1;   // space tabs
    want[6] = 8;   // tab size
    want[9] = 1;   // wrap to column
    want[11] = 80; // wrap column at an odd offset
    const std::string face = "Courier New";
    want[17] = static_cast<std::uint8_t>(face.size());
    std::copy(face.begin(), face.end(), want.begin() + 18);
    want[49] = 10; // points at 96 dpi
    want[52] = 10; // top
    want[54] = 10; // left
    want[56] = 400 & 0xFF;
    want[57] = 400 >> 8;
    want[58] = 600 & 0xFF;
    want[59] = 600 >> 8;
    EXPECT_EQ(ToBytes(DefaultConfig(96)), want);
    EXPECT_EQ(sizeof(TConfigBytes), 60u);
}

TEST(ConfigRecord, DefaultFontSizeFollowsTheScreenResolution) {
    const struct {
        int dpi;
        std::int16_t points;
    } cases[] = {{96, 10}, {120, 8}, {72, 13}, {144, 7}};
    for (const auto& c : cases)
        EXPECT_EQ(DefaultConfig(c.dpi).FontSize, c.points) << c.dpi;
}

// Every field at its offset, little-endian, with values whose bytes differ so that a field
// written one byte off or in the wrong order shows.
TEST(ConfigRecord, EveryFieldSitsAtItsOffset) {
    TConfigRec r;
    r.AutoIndent = true;
    r.MakeBackup = false;
    r.PopupHints = false;
    r.SpaceTabs = false;
    r.RealTabs = true;
    r.SmartTabs = true;
    r.TabSize = 0x0102;
    r.WordWrap = true;
    r.WrapToColumn = false;
    r.WrapToWindow = true;
    r.WrapColumn = 0x0304;
    r.FontColor = 0x05060708;
    r.FontName = "Mono";
    r.FontSize = -2;     // 0xFFFE
    r.FontStyle = 1 | 8; // bold, strike-out
    r.Top = 0x0A0B;
    r.Left = -1;
    r.Height = 0x0C0D;
    r.Width = 0x0E0F;
    const TConfigBytes b = ToBytes(r);
    const struct {
        std::size_t offset;
        std::vector<std::uint8_t> bytes;
    } table[] = {
        {0, {1, 0, 0, 0, 1, 1}},
        {6, {0x02, 0x01}},
        {8, {1, 0, 1}},
        {11, {0x04, 0x03}},
        {13, {0x08, 0x07, 0x06, 0x05}},
        {17, {4, 'M', 'o', 'n', 'o'}},
        {49, {0xFE, 0xFF}},
        {51, {9}},
        {52, {0x0B, 0x0A, 0xFF, 0xFF, 0x0D, 0x0C, 0x0F, 0x0E}},
    };
    for (const auto& row : table)
        for (std::size_t i = 0; i < row.bytes.size(); ++i)
            EXPECT_EQ(b[row.offset + i], row.bytes[i]) << "offset " << row.offset + i;
    EXPECT_EQ(FromBytes(b), r);
}

TEST(ConfigRecord, FaceNameIsBoundedBothWays) {
    TConfigRec r;
    r.FontName = std::string(40, 'x');
    TConfigBytes b = ToBytes(r);
    EXPECT_EQ(b[17], 31);
    EXPECT_EQ(FromBytes(b).FontName, std::string(31, 'x'));
    // A damaged length byte must not read past the name's field into the size.
    b[17] = 200;
    EXPECT_EQ(FromBytes(b).FontName.size(), 31u);
    // Bytes after the name are not significant, and flags other than 0 count as on.
    b = ToBytes(DefaultConfig());
    b[30] = 'Z';
    b[0] = 7;
    const TConfigRec back = FromBytes(b);
    EXPECT_EQ(back.FontName, "Courier New");
    EXPECT_TRUE(back.AutoIndent);
}

TEST_F(ConfigFileTest, FirstStartWritesTheDefaults) {
    const TConfigRec defaults = DefaultConfig();
    TConfigRec rec;
    rec.TabSize = 3;
    const auto res = ReadConfigFile(file, rec, defaults);
    EXPECT_TRUE(res.Created);
    EXPECT_FALSE(res.Error);
    EXPECT_EQ(rec, defaults);
    const auto bytes = ReadAll(file);
    ASSERT_EQ(bytes.size(), 60u);
    const TConfigBytes want = ToBytes(defaults);
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), want.begin()));
}

TEST_F(ConfigFileTest, MissingFolderIsCreated) {
    const fs::path deep = dir / "a" / "vantel" / ConfigFileBaseName;
    TConfigRec rec;
    EXPECT_TRUE(ReadConfigFile(deep, rec, DefaultConfig()).Created);
    EXPECT_EQ(fs::file_size(deep), 60u);
}

TEST_F(ConfigFileTest, LongerFileIsReadAndKeptUntilTheNextWrite) {
    TConfigRec stored = DefaultConfig();
    stored.TabSize = 4;
    stored.FontName = "Liberation Mono";
    const TConfigBytes b = ToBytes(stored);
    std::vector<std::uint8_t> bytes(b.begin(), b.end());
    bytes.push_back(0x5A);
    WriteAll(file, bytes);

    TConfigRec rec;
    const auto res = ReadConfigFile(file, rec, DefaultConfig());
    EXPECT_FALSE(res.Error);
    EXPECT_FALSE(res.Created);
    EXPECT_EQ(rec, stored);
    EXPECT_EQ(fs::file_size(file), 61u);

    WriteConfigFile(file, rec);
    EXPECT_EQ(fs::file_size(file), 60u);
}

// A file that cannot be used is reported, the defaults take over, and the file is left alone.
TEST_F(ConfigFileTest, UnusableFileIsReportedAndKept) {
    const struct {
        const char* name;
        std::size_t size;
        const char* message;
    } cases[] = {
        {"empty", 0, "Read beyond end of file"},
        {"one short", 59, "Read beyond end of file"},
    };
    for (const auto& c : cases) {
        std::vector<std::uint8_t> bytes(c.size, 0x01);
        WriteAll(file, bytes);
        TConfigRec rec;
        rec.Width = 1;
        const auto res = ReadConfigFile(file, rec, DefaultConfig());
        ASSERT_TRUE(res.Error) << c.name;
        EXPECT_EQ(*res.Error, c.message) << c.name;
        EXPECT_FALSE(res.Created);
        EXPECT_EQ(rec, DefaultConfig()) << c.name;
        EXPECT_EQ(ReadAll(file), bytes) << c.name;
    }
}

TEST_F(ConfigFileTest, FolderInPlaceOfTheFileIsReportedAndKept) {
    fs::create_directory(file);
    TConfigRec rec;
    const auto res = ReadConfigFile(file, rec, DefaultConfig());
    ASSERT_TRUE(res.Error);
    EXPECT_EQ(*res.Error, "File access denied");
    EXPECT_TRUE(fs::is_directory(file));
    EXPECT_EQ(rec, DefaultConfig());
}

// A FIFO or a device in the file's place must not hold up the start (a FIFO without a writer
// would block an ordinary open for ever), and is left as it is.
TEST_F(ConfigFileTest, FifoOrDeviceIsRefusedWithoutWaiting) {
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    for (const fs::path& p : {file, fs::path("/dev/zero")}) {
        TConfigRec rec;
        rec.Width = 1;
        const auto res = ReadConfigFile(p, rec, DefaultConfig());
        ASSERT_TRUE(res.Error) << p;
        EXPECT_EQ(*res.Error, "Not a regular file") << p;
        EXPECT_EQ(rec, DefaultConfig());
    }
    EXPECT_TRUE(fs::is_fifo(file));
}

// The record is replaced whole: a reader that has the old file open keeps the old bytes, and no
// temporary file stays behind.
TEST_F(ConfigFileTest, WriteReplacesTheFileWhole) {
    WriteAll(file, std::vector<std::uint8_t>(60, 7));
    std::ifstream old(file, std::ios::binary);
    TConfigRec rec = DefaultConfig();
    rec.TabSize = 5;
    WriteConfigFile(file, rec);
    const std::vector<std::uint8_t> oldBytes{std::istreambuf_iterator<char>(old),
                                             std::istreambuf_iterator<char>()};
    EXPECT_EQ(oldBytes, std::vector<std::uint8_t>(60, 7));
    TConfigRec back;
    EXPECT_FALSE(ReadConfigFile(file, back, DefaultConfig()).Error);
    EXPECT_EQ(back, rec);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST_F(ConfigFileTest, UnreadableFileIsNotReplaced) {
    if (vantel::testing::RerunWithoutRoot())
        return; // root reads any file
    WriteAll(file, std::vector<std::uint8_t>(60, 0));
    fs::permissions(file, fs::perms::none);
    TConfigRec rec;
    const auto res = ReadConfigFile(file, rec, DefaultConfig());
    ASSERT_TRUE(res.Error);
    EXPECT_EQ(*res.Error, "File access denied");
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(ReadAll(file), std::vector<std::uint8_t>(60, 0));
}

TEST_F(ConfigFileTest, FileThatCannotBeCreatedIsReportedOnce) {
    WriteAll(dir / "plain", {1});
    const fs::path impossible = dir / "plain" / ConfigFileBaseName; // a file as folder
    TConfigRec rec;
    const auto res = ReadConfigFile(impossible, rec, DefaultConfig());
    EXPECT_TRUE(res.Error);
    EXPECT_FALSE(res.Created);
    EXPECT_EQ(rec, DefaultConfig());
    EXPECT_THROW(WriteConfigFile(impossible, rec), EConfigFileError);
}

TEST_F(ConfigFileTest, LocationBesideTheProgramOnlyWhenAFileIsThere) {
    const fs::path exeDir = dir / "bin";
    const fs::path userDir = dir / "home" / "vantel";
    fs::create_directory(exeDir);
    const auto readOnly = fs::perms::owner_read | fs::perms::owner_exec;
    // Each case holds as root too: the rule never asks whether the folder could be written.
    struct TCase {
        const char* What;
        bool FileThere;
        fs::perms Rights;
        bool Beside;
    };
    const TCase cases[] = {
        {"writable program folder, no file", false, fs::perms::owner_all, false},
        {"read-only program folder, no file", false, readOnly, false},
        {"a file beside a writable program", true, fs::perms::owner_all, true},
        {"a file beside a read-only program", true, readOnly, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        fs::permissions(exeDir, fs::perms::owner_all);
        fs::remove(exeDir / ConfigFileBaseName);
        if (c.FileThere)
            WriteAll(exeDir / ConfigFileBaseName, std::vector<std::uint8_t>(60, 0));
        fs::permissions(exeDir, c.Rights);
        EXPECT_EQ(ConfigFilePath(exeDir, userDir),
                  (c.Beside ? exeDir : userDir) / ConfigFileBaseName);
    }
    fs::permissions(exeDir, fs::perms::owner_all);
    // A program folder that is not there sends it to the user's folder.
    EXPECT_EQ(ConfigFilePath(dir / "nowhere", userDir), userDir / ConfigFileBaseName);
    // Reading and writing go where the rule says: a first start leaves the program folder empty.
    fs::remove(exeDir / ConfigFileBaseName);
    TConfigRec rec;
    const fs::path chosen = ConfigFilePath(exeDir, userDir);
    EXPECT_TRUE(ReadConfigFile(chosen, rec, DefaultConfig()).Created);
    EXPECT_TRUE(fs::is_empty(exeDir));
    EXPECT_EQ(fs::file_size(userDir / ConfigFileBaseName), 60u);
}

TEST(ConfigLocation, UserFolderFollowsXdgConfigHome) {
    const char* oldXdg = std::getenv("XDG_CONFIG_HOME");
    const std::string saved = oldXdg ? oldXdg : "";
    ::setenv("XDG_CONFIG_HOME", "/somewhere/cfg", 1);
    EXPECT_EQ(UserConfigDir(), fs::path("/somewhere/cfg/vantel"));
    ::setenv("XDG_CONFIG_HOME", "relative", 1);
    const char* home = std::getenv("HOME");
    if (home) {
        EXPECT_EQ(UserConfigDir(), fs::path(home) / ".config" / "vantel");
    }
    if (oldXdg)
        ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");
}

// A damaged or hostile record cannot make the program ask for a glyph strip of many gigabytes or
// a window of thousands of screens: every value comes back into its range, or takes the default.
TEST(ConfigRecord, HostileValuesAreLimited) {
    const TConfigRec defaults = DefaultConfig();
    struct Case {
        const char* name;
        std::function<void(TConfigRec&)> spoil;
        std::function<bool(const TConfigRec&)> ok;
    };
    const Case cases[] = {
        {"font 10000 points", [](TConfigRec& r) { r.FontSize = 10000; },
         [&](const TConfigRec& r) { return r.FontSize == defaults.FontSize; }},
        {"font 0 points", [](TConfigRec& r) { r.FontSize = 0; },
         [&](const TConfigRec& r) { return r.FontSize == defaults.FontSize; }},
        {"font -3 points", [](TConfigRec& r) { r.FontSize = -3; },
         [&](const TConfigRec& r) { return r.FontSize == defaults.FontSize; }},
        {"font 500 points kept", [](TConfigRec& r) { r.FontSize = 500; },
         [](const TConfigRec& r) { return r.FontSize == 500; }},
        {"tab size 300", [](TConfigRec& r) { r.TabSize = 300; },
         [&](const TConfigRec& r) { return r.TabSize == defaults.TabSize; }},
        {"wrap column -1", [](TConfigRec& r) { r.WrapColumn = -1; },
         [&](const TConfigRec& r) { return r.WrapColumn == defaults.WrapColumn; }},
        {"window width -30000", [](TConfigRec& r) { r.Width = -30000; },
         [&](const TConfigRec& r) { return r.Width == defaults.Width; }},
        {"window height 0", [](TConfigRec& r) { r.Height = 0; },
         [&](const TConfigRec& r) { return r.Height == defaults.Height; }},
        {"colour with a top byte", [](TConfigRec& r) { r.FontColor = 0xFF123456; },
         [](const TConfigRec& r) { return r.FontColor == 0x123456; }},
        {"style bits beyond the four", [](TConfigRec& r) { r.FontStyle = 0xFF; },
         [](const TConfigRec& r) { return r.FontStyle == 0x0F; }},
        {"face name with a NUL", [](TConfigRec& r) { r.FontName = std::string("Mono\0x", 6); },
         [](const TConfigRec& r) { return r.FontName == "Mono"; }},
    };
    for (const Case& c : cases) {
        TConfigRec r = defaults;
        c.spoil(r);
        EXPECT_TRUE(c.ok(LimitConfig(r, defaults))) << c.name;
    }
    // What ReadConfigFile gives has been through the limits.
    char tmpl[] = "/tmp/vantel-config-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    const fs::path file = fs::path(tmpl) / ConfigFileBaseName;
    TConfigRec hostile = defaults;
    hostile.FontSize = 9000;
    const TConfigBytes b = ToBytes(hostile);
    WriteAll(file, std::vector<std::uint8_t>(b.begin(), b.end()));
    TConfigRec rec;
    EXPECT_FALSE(ReadConfigFile(file, rec, defaults).Error);
    EXPECT_EQ(rec.FontSize, defaults.FontSize);
    fs::remove_all(tmpl);
}
