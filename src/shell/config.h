#pragma once

#include "store/van_exception.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace vantel {

// The user's settings, one record for the whole run. In the file it is exactly ConfigRecSize
// bytes, little-endian, without padding; ToBytes/FromBytes are the only place that knows the
// offsets, so the in-memory form can use ordinary types.
struct TConfigRec {
    bool AutoIndent = false;              // offset 0
    bool MakeBackup = true;               // 1
    bool PopupHints = true;               // 2
    bool SpaceTabs = true;                // 3  (the three tab flags form a radio group)
    bool RealTabs = false;                // 4
    bool SmartTabs = false;               // 5
    std::int16_t TabSize = 8;             // 6
    bool WordWrap = false;                // 8
    bool WrapToColumn = true;             // 9  (only stored and shown again by the options dialog)
    bool WrapToWindow = false;            // 10
    std::int16_t WrapColumn = 80;         // 11 (unaligned)
    std::uint32_t FontColor = 0;          // 13 (0x00BBGGRR, 0 = black)
    std::string FontName = "Courier New"; // 17 (length byte + up to 31 bytes)
    std::int16_t FontSize = 10;           // 49, points
    std::uint8_t FontStyle = 0;           // 51, bit 0 bold, 1 italic, 2 underline, 3 strike-out
    std::int16_t Top = 10;                // 52, main window, screen pixels
    std::int16_t Left = 10;               // 54
    std::int16_t Height = 400;            // 56
    std::int16_t Width = 600;             // 58

    friend bool operator==(const TConfigRec&, const TConfigRec&) = default;
};

inline constexpr std::size_t ConfigRecSize = 60;
inline constexpr std::size_t ConfigFontNameMax = 31;
inline constexpr const char* ConfigFileBaseName = "vantel.cfg";

using TConfigBytes = std::array<std::uint8_t, ConfigRecSize>;

// Flags are written as 0 or 1; on reading any non-zero byte counts as on. A face name longer
// than 31 bytes is cut to 31 (the field has no room for more); a stored length above 31 is read
// as 31.
TConfigBytes ToBytes(const TConfigRec& rec);
TConfigRec FromBytes(const TConfigBytes& bytes);

// The record with every value a hostile or damaged file could make harmful brought back into
// the range the program works with: a font size of 1 to 500 points, a tab size of 0 to 99, a
// wrap column of 0 to 999, a window of a positive size (where it stands on the screens is for
// the window to decide), a colour of 24 bits, the four style bits, a face name without a NUL.
// A value outside its range takes the one of Defaults.
TConfigRec LimitConfig(const TConfigRec& Rec, const TConfigRec& Defaults);

// The defaults written when the file is missing. The font size is the dialog's initial font,
// 13 pixels high, in whole points at the screen's resolution: 10 at 96 dots per inch.
TConfigRec DefaultConfig(int screenDpi = 96);

// A configuration file that could not be read or written.
class EConfigFileError : public EVanException {
public:
    using EVanException::EVanException;
};

// The user's own configuration folder: $XDG_CONFIG_HOME/vantel, else ~/.config/vantel.
std::filesystem::path UserConfigDir();

// Where vantel.cfg lives: beside the executable when a file is already there (a portable copy
// keeps its settings with it), otherwise in the user's configuration folder. Nothing new is ever
// put beside the executable, whoever runs it and whatever the folder's rights.
std::filesystem::path ConfigFilePath(const std::filesystem::path& exeDir,
                                     const std::filesystem::path& userDir = UserConfigDir());

struct TConfigReadResult {
    bool Created = false;             // the file was missing and has been written with defaults
    std::optional<std::string> Error; // reported once to the user; the record holds the defaults
};

// Reads the record from FileName (limited with LimitConfig). A missing file is created with
// Defaults (its folder too).
// Whatever goes wrong leaves Rec == Defaults and is returned as a message, never raised, and a
// file that exists is never overwritten or deleted here: a short or unreadable file may still
// hold settings the user wants back.
TConfigReadResult ReadConfigFile(const std::filesystem::path& FileName, TConfigRec& Rec,
                                 const TConfigRec& Defaults);

// Rewrites the whole file: exactly one record, any extra bytes of an older file dropped.
// Raises EConfigFileError with a message for the user.
void WriteConfigFile(const std::filesystem::path& FileName, const TConfigRec& Rec);

} // namespace vantel
