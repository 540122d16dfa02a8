#include "shell/config.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace vantel {

namespace {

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

// The messages a user understands for the errors a small binary file can meet.
std::string IoMessage(int err) {
    switch (err) {
    case ENOENT:
    case ENOTDIR:
        return "File not found";
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
        return "File access denied";
    case ENOSPC:
    case EDQUOT:
        return "Disk full";
    case ENOMEM:
        return "Out of memory";
    default:
        return "I/O error " + std::to_string(err);
    }
}

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

} // namespace

TConfigBytes ToBytes(const TConfigRec& r) {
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

TConfigRec DefaultConfig(int screenDpi) {
    TConfigRec r;
    if (screenDpi > 0)
        r.FontSize = static_cast<std::int16_t>(std::lround(13.0 * 72.0 / screenDpi));
    return r;
}

std::filesystem::path UserConfigDir() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is invalid by the base-directory rules and is ignored.
    if (xdg && *xdg == '/')
        return std::filesystem::path(xdg) / "vantel";
    const char* home = std::getenv("HOME");
    if (home && *home)
        return std::filesystem::path(home) / ".config" / "vantel";
    return std::filesystem::path(".config") / "vantel";
}

std::filesystem::path ConfigFilePath(const std::filesystem::path& exeDir,
                                     const std::filesystem::path& userDir) {
    const auto beside = exeDir / ConfigFileBaseName;
    std::error_code ec;
    if (std::filesystem::exists(std::filesystem::symlink_status(beside, ec)))
        return beside;
    if (!exeDir.empty() && ::access(exeDir.c_str(), W_OK) == 0)
        return beside;
    return userDir / ConfigFileBaseName;
}

TConfigReadResult ReadConfigFile(const std::filesystem::path& FileName, TConfigRec& Rec,
                                 const TConfigRec& Defaults) {
    TConfigReadResult result;
    Rec = Defaults;

    errno = 0;
    FilePtr f(std::fopen(FileName.c_str(), "rb"));
    if (!f) {
        const int err = errno;
        if (err != ENOENT) {
            // It is there but we may not read it: keep it, the user may mend its rights.
            result.Error = IoMessage(err);
            return result;
        }
        try {
            WriteConfigFile(FileName, Defaults);
            result.Created = true;
        } catch (const EConfigFileError& e) {
            result.Error = e.what();
        }
        return result;
    }

    TConfigBytes bytes{};
    const std::size_t got = std::fread(bytes.data(), 1, bytes.size(), f.get());
    if (got < bytes.size()) {
        result.Error = std::ferror(f.get()) ? IoMessage(errno ? errno : EIO)
                                            : std::string("Read beyond end of file");
        return result;
    }
    Rec = FromBytes(bytes);
    return result;
}

void WriteConfigFile(const std::filesystem::path& FileName, const TConfigRec& Rec) {
    std::error_code ec;
    if (FileName.has_parent_path())
        std::filesystem::create_directories(FileName.parent_path(), ec);

    errno = 0;
    FilePtr f(std::fopen(FileName.c_str(), "wb"));
    if (!f)
        throw EConfigFileError(IoMessage(errno ? errno : EIO));
    const TConfigBytes bytes = ToBytes(Rec);
    if (std::fwrite(bytes.data(), 1, bytes.size(), f.get()) != bytes.size() ||
        std::fflush(f.get()) != 0)
        throw EConfigFileError(IoMessage(errno ? errno : EIO));
    std::FILE* raw = f.release();
    if (std::fclose(raw) != 0)
        throw EConfigFileError(IoMessage(errno ? errno : EIO));
}

} // namespace vantel
