#pragma once

#include "editor/text_encoding.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

class QSettings;

namespace vantel {

// Which command tables the editor windows' keys go through.
enum class TKeyboardScheme {
    WordStarAndStandard, // the WordStar two-key commands beside the usual keys (the default)
    Standard,            // only the keys of today's desktop editors (Ctrl+F, Ctrl+H, ...)
};

// The program's settings beyond the 60-byte vantel.cfg record: one INI file, read and written
// through QSettings. The record keeps its layout for the files users already have; everything
// added since lives here. A missing or unreadable file gives the defaults; a key holding a
// value of the wrong type reads as its default.
//
// File names are bytes on disk and are kept as bytes here (never through a text conversion
// that could change them).
class TSettings {
public:
    explicit TSettings(const std::filesystem::path& fileName);
    ~TSettings();
    TSettings(const TSettings&) = delete;
    TSettings& operator=(const TSettings&) = delete;

    const std::filesystem::path& FileName() const { return FFileName; }

    // Writes what was changed to the file now (it is also written when this object goes).
    // False when the file could not be written.
    bool Sync();

    // ---- Window ----
    // The documents shown as tabs rather than as overlapping windows.
    bool TabbedView() const;
    void SetTabbedView(bool on);

    // ---- Files ----
    // Most recent first, at most MaxRecentFiles.
    static constexpr std::size_t MaxRecentFiles = 9;
    std::vector<std::string> RecentFiles() const;
    void SetRecentFiles(const std::vector<std::string>& names);
    // Reopen the files that were open when the program last ended.
    bool ReopenSession() const;
    void SetReopenSession(bool on);
    std::vector<std::string> SessionFiles() const;
    void SetSessionFiles(const std::vector<std::string>& names);

    // ---- Editor display ----
    bool LineNumbers() const;
    void SetLineNumbers(bool on);
    bool HighlightCaretLine() const;
    void SetHighlightCaretLine(bool on);

    // ---- Keyboard ----
    TKeyboardScheme KeyboardScheme() const;
    void SetKeyboardScheme(TKeyboardScheme scheme);

    // ---- Find ----
    bool FindWrapAround() const;
    void SetFindWrapAround(bool on);
    bool FindHighlightAll() const;
    void SetFindHighlightAll(bool on);

    // ---- Encoding ----
    // The encoding of new documents: UTF-8 unless Windows-1252 was chosen.
    TEncodingKind NewDocumentEncoding() const;
    void SetNewDocumentEncoding(TEncodingKind kind);

private:
    bool Bool(const char* key, bool fallback) const;
    void SetBool(const char* key, bool on);
    std::vector<std::string> ByteList(const char* group) const;
    void SetByteList(const char* group, const std::vector<std::string>& items, std::size_t max);

    std::filesystem::path FFileName;
    std::unique_ptr<QSettings> FStore;
};

// The settings file in the user's configuration folder ($XDG_CONFIG_HOME/vantel, else
// ~/.config/vantel): settings.ini.
std::filesystem::path SettingsFilePath();

// The settings of this run, opened on first use at SettingsFilePath().
TSettings& AppSettings();

// Points AppSettings() at another file from now on (tests give one in a temporary folder).
// References obtained before stay valid only until this call.
void UseSettingsFile(const std::filesystem::path& fileName);

} // namespace vantel
