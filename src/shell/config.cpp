/*
 * Packs the settings into a fixed record of bytes, unpacks them, and keeps that record in a file.
 * Reading opens the file, checks its type, collects a full record, decodes it and limits the
 * values; the caller's record holds the defaults until the last of these steps. When the file is
 * missing, the reader calls the writer, so both use the same layout. Choosing the path is separate
 * and creates nothing.
 */
#include "shell/config.h"

#include "textfile/file_io.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace vantel {

namespace {

// Going through the unsigned type gives negative values a fixed bit pattern: -2 becomes 0xFFFE and
// is stored as FE, FF. Writing single bytes also suits odd offsets such as 11.
void Put16(TConfigBytes& b, std::size_t at, std::int16_t v) {
    auto u = static_cast<std::uint16_t>(v);
    b[at] = static_cast<std::uint8_t>(u & 0xFF);
    b[at + 1] = static_cast<std::uint8_t>(u >> 8);
}

std::int16_t Get16(const TConfigBytes& b, std::size_t at) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8)));
}

void Put32(TConfigBytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<std::uint8_t>((v >> (8 * i)) & 0xFF);
}

std::uint32_t Get32(const TConfigBytes& b, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= static_cast<std::uint32_t>(b[at + i]) << (8 * i);
    return v;
}

// A file descriptor closed with the object.
class TFd {
public:
    explicit TFd(int Fd) : FFd(Fd) {}
    ~TFd() {
        // A negative number means the open failed, and there is nothing to close.
        if (FFd >= 0)
            ::close(FFd);
    }
    // A copy would close the same descriptor a second time, by when the number might belong to
    // another file.
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
    int Get() const { return FFd; }

private:
    int FFd;
};

} // namespace

TConfigBytes ToBytes(const TConfigRec& r) {
    // Starts as all zeros, so the unused part of the name field is the same on each write.
    // "Courier New" puts 11 in byte 17 and its letters in 18 to 28; bytes 29 to 48 stay zero.
    TConfigBytes b{};
    b[0] = r.AutoIndent;
    b[1] = r.MakeBackup;
    b[2] = r.PopupHints;
    b[3] = r.SpaceTabs;
    b[4] = r.RealTabs;
    b[5] = r.SmartTabs;
    Put16(b, 6, r.TabSize);
    b[8] = r.WordWrap;
    b[9] = r.WrapToColumn;
    b[10] = r.WrapToWindow;
    Put16(b, 11, r.WrapColumn);
    Put32(b, 13, r.FontColor);
    const std::size_t n = std::min(r.FontName.size(), ConfigFontNameMax);
    b[17] = static_cast<std::uint8_t>(n);
    std::copy_n(r.FontName.begin(), n, b.begin() + 18);
    Put16(b, 49, r.FontSize);
    b[51] = r.FontStyle;
    Put16(b, 52, r.Top);
    Put16(b, 54, r.Left);
    Put16(b, 56, r.Height);
    Put16(b, 58, r.Width);
    return b;
}

TConfigRec FromBytes(const TConfigBytes& b) {
    TConfigRec r;
    r.AutoIndent = b[0] != 0;
    r.MakeBackup = b[1] != 0;
    r.PopupHints = b[2] != 0;
    r.SpaceTabs = b[3] != 0;
    r.RealTabs = b[4] != 0;
    r.SmartTabs = b[5] != 0;
    r.TabSize = Get16(b, 6);
    r.WordWrap = b[8] != 0;
    r.WrapToColumn = b[9] != 0;
    r.WrapToWindow = b[10] != 0;
    r.WrapColumn = Get16(b, 11);
    r.FontColor = Get32(b, 13);
    // The length comes from the file, so it is limited before use. A stored 200 is read as 31, and
    // the name then ends at byte 48, just before the font size.
    const std::size_t n = std::min<std::size_t>(b[17], ConfigFontNameMax);
    r.FontName.assign(reinterpret_cast<const char*>(b.data()) + 18, n);
    r.FontSize = Get16(b, 49);
    r.FontStyle = b[51];
    r.Top = Get16(b, 52);
    r.Left = Get16(b, 54);
    r.Height = Get16(b, 56);
    r.Width = Get16(b, 58);
    return r;
}

TConfigRec LimitConfig(const TConfigRec& Rec, const TConfigRec& Defaults) {
    TConfigRec r = Rec;
    // A value out of range is replaced by the default, not moved to the nearest limit: a tab size
    // of 120 with a default of 8 becomes 8, not 99. The defaults themselves are not checked.
    auto within = [](std::int16_t& value, int low, int high, std::int16_t fallback) {
        if (value < low || value > high)
            value = fallback;
    };
    within(r.FontSize, 1, 500, Defaults.FontSize);
    within(r.TabSize, 0, 99, Defaults.TabSize);
    within(r.WrapColumn, 0, 999, Defaults.WrapColumn);
    within(r.Height, 1, INT16_MAX, Defaults.Height);
    within(r.Width, 1, INT16_MAX, Defaults.Width);
    // The colour and style are masked instead of replaced: 0x12345678 becomes 0x00345678, keeping
    // the valid bits.
    r.FontColor &= 0x00FFFFFFu;
    r.FontStyle = static_cast<std::uint8_t>(r.FontStyle & 0x0F);
    r.FontName = r.FontName.substr(0, r.FontName.find('\0'));
    return r;
}

TConfigRec DefaultConfig(int screenDpi) {
    TConfigRec r;
    // At 96 dots per inch 13 pixels make 9.75 points, rounded to 10; at 120 they make 7.8, rounded
    // to 8. A resolution of zero or less keeps the record's initial size and avoids the division.
    if (screenDpi > 0)
        r.FontSize = static_cast<std::int16_t>(std::lround(13.0 * 72.0 / screenDpi));
    return r;
}

std::filesystem::path UserConfigDir() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is invalid by the base-directory rules and is ignored.
    if (xdg && *xdg == '/')
        return std::filesystem::path(xdg) / "vantel";
    // With HOME unset or empty too, the path returned is relative to the current directory.
    const char* home = std::getenv("HOME");
    if (home && *home)
        return std::filesystem::path(home) / ".config" / "vantel";
    return std::filesystem::path(".config") / "vantel";
}

std::filesystem::path ConfigFilePath(const std::filesystem::path& exeDir,
                                     const std::filesystem::path& userDir) {
    const auto beside = exeDir / ConfigFileBaseName;
    // symlink_status does not follow links, so even a link whose target is gone counts as a file
    // already there. The error code keeps a failed lookup from throwing.
    std::error_code ec;
    // Only a file that is already there keeps the settings with the program (a portable copy,
    // or one set up by hand). Whether the folder could take a new file says nothing about who
    // owns it: root may write into any bin/, and a writable ~/.local/bin is an install too.
    if (!exeDir.empty() && std::filesystem::exists(std::filesystem::symlink_status(beside, ec)))
        return beside;
    return userDir / ConfigFileBaseName;
}

TConfigReadResult ReadConfigFile(const std::filesystem::path& FileName, TConfigRec& Rec,
                                 const TConfigRec& Defaults) {
    TConfigReadResult result;
    // Set before anything can fail, so that each early return below leaves the defaults in place.
    Rec = Defaults;

    // Without blocking: a FIFO or a device in its place must not hold up the start.
    TFd f(::open(FileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (f.Get() < 0) {
        // Saved at once, because later calls may change errno.
        const int err = errno;
        if (err != ENOENT) {
            // It is there but we may not read it: keep it, the user may mend its rights.
            result.Error = EInOutError::MessageFor(err);
            return result;
        }
        try {
            // ENOENT can also mean that the folder is missing; the writer creates it. Rec already
            // equals what is written here.
            WriteConfigFile(FileName, Defaults);
            result.Created = true;
        } catch (const EConfigFileError& e) {
            result.Error = e.what();
        }
        return result;
    }
    // Asks about the open descriptor, not the name, so the answer concerns the very file that is
    // read below.
    struct stat st {};
    if (::fstat(f.Get(), &st) != 0) {
        result.Error = EInOutError::MessageFor(errno);
        return result;
    }
    if (!S_ISREG(st.st_mode)) {
        result.Error = S_ISDIR(st.st_mode) ? EInOutError::MessageFor(EISDIR)
                                           : std::string("Not a regular file");
        return result;
    }

    TConfigBytes bytes{};
    std::size_t got = 0;
    // A read may return fewer bytes than asked for, so the loop goes on until the record is full
    // or the file ends. Bytes after the record are never read, while a file of 59 bytes is
    // reported as too short.
    while (got < bytes.size()) {
        const ssize_t n = ::read(f.Get(), bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            result.Error = EInOutError::MessageFor(errno);
            return result;
        }
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    if (got < bytes.size()) {
        result.Error = "Read beyond end of file";
        return result;
    }
    Rec = LimitConfig(FromBytes(bytes), Defaults);
    return result;
}

void WriteConfigFile(const std::filesystem::path& FileName, const TConfigRec& Rec) {
    std::error_code ec;
    // A bare file name has no folder to create. The outcome in ec is not examined, so the save is
    // tried either way.
    if (FileName.has_parent_path())
        std::filesystem::create_directories(FileName.parent_path(), ec);

    // Through the document saver: a crash or a full disk part way leaves the old record whole.
    const TConfigBytes bytes = ToBytes(Rec);
    try {
        SaveFileAtomically(
            FileName.string(),
            [&](TOutput& Out) {
                Out.Write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
            },
            TSaveOptions{});
    } catch (const EInOutError& e) {
        // ReadConfigFile catches only EConfigFileError around its call, so a save error has to
        // leave here as that type to become a returned message.
        throw EConfigFileError(e.what());
    }
}

} // namespace vantel
