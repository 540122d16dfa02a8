/*
 * Keeps the program's options in an INI file through QSettings and hands out one shared TSettings
 * for the run. Typed getters and setters map each option to a fixed key, with the getters turning
 * missing or unusable values into defaults. Setters change only the store in memory; Sync, or the
 * destruction of the object, gets the change to disk. AppSettings opens the object on first use,
 * and UseSettingsFile discards it so that the next use opens another file.
 */
#include "shell/settings.h"

#include "shell/config.h"

#include <QByteArray>
#include <QSettings>
#include <QString>
#include <QVariant>

namespace vantel {

namespace {

QString PathText(const std::filesystem::path& p) {
    // QSettings takes a QString; the local 8-bit encoding maps the bytes back when it opens it.
    return QString::fromLocal8Bit(p.native());
}

// The part before the slash becomes the INI section, so this is TabbedView under [Window]. These
// strings are the file format: after a rename, the value a user has stored is no longer found and
// the default applies.
constexpr const char* kTabbedView = "Window/TabbedView";
constexpr const char* kRecentFiles = "RecentFiles";
constexpr const char* kReopenSession = "Files/ReopenSession";
constexpr const char* kSessionFiles = "SessionFiles";
constexpr const char* kLineNumbers = "Editor/LineNumbers";
constexpr const char* kHighlightCaretLine = "Editor/HighlightCaretLine";
constexpr const char* kKeyboard = "Keyboard/Scheme";
constexpr const char* kFindWrapAround = "Find/WrapAround";
constexpr const char* kNewDocumentEncoding = "Encoding/NewDocuments";
constexpr const char* kFindHighlightAll = "Find/HighlightAll";

// The words the keyboard scheme is stored as: readable and stable if more schemes come.
constexpr const char* kSchemeWordStar = "WordStarAndStandard";
constexpr const char* kSchemeStandard = "Standard";

// Returns a reference to the pointer itself, so that AppSettings can fill it and UseSettingsFile
// can empty it. The function-local static is created at first call, whatever order the program's
// other statics start in.
std::unique_ptr<TSettings>& Instance() {
    static std::unique_ptr<TSettings> settings;
    return settings;
}

// An empty path means that no file has been chosen yet.
std::filesystem::path& InstanceFile() {
    static std::filesystem::path file;
    return file;
}

} // namespace

TSettings::TSettings(const std::filesystem::path& fileName)
    : FFileName(fileName),
      FStore(std::make_unique<QSettings>(PathText(fileName), QSettings::IniFormat)) {}

TSettings::~TSettings() = default;

// QSettings::sync also takes in changes another process has made to the file, so values read
// afterwards may differ from those before.
bool TSettings::Sync() {
    FStore->sync();
    return FStore->status() == QSettings::NoError;
}

// Case and surrounding blanks do not matter: " TRUE " reads as true. Other text, such as "yes" or
// "2", gives the fallback, as does a missing key.
bool TSettings::Bool(const char* key, bool fallback) const {
    const QVariant v = FStore->value(key);
    if (!v.isValid())
        return fallback;
    // INI values come back as text: only the words QSettings writes count.
    const QString text = v.toString().trimmed().toLower();
    if (text == "true" || text == "1")
        return true;
    if (text == "false" || text == "0")
        return false;
    return fallback;
}

void TSettings::SetBool(const char* key, bool on) {
    FStore->setValue(key, on);
}

// A missing group has size 0 and gives an empty list. The result can be shorter than the stored
// array, since entries of another type and empty names are left out; the order of the rest is
// kept.
std::vector<std::string> TSettings::ByteList(const char* group) const {
    std::vector<std::string> items;
    const int n = FStore->beginReadArray(group);
    for (int i = 0; i < n; ++i) {
        FStore->setArrayIndex(i);
        const QVariant v = FStore->value("Name");
        // QSettings writes a QByteArray with a type tag and restores it as one, so a plain string
        // typed into the file by hand arrives with another type.
        if (v.typeId() != QMetaType::QByteArray)
            continue; // not written by us: skip rather than guess an encoding
        const QByteArray bytes = v.toByteArray();
        if (!bytes.isEmpty())
            items.emplace_back(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    }
    // Has to match beginReadArray on each path, or later keys would be looked up inside this
    // group; hence the loop skips with continue and does not return.
    FStore->endArray();
    return items;
}

// Stores the first max items and drops the rest.
void TSettings::SetByteList(const char* group, const std::vector<std::string>& items,
                            std::size_t max) {
    // Without this, a shorter list would leave old entries in the file: writing 3 names over 9
    // would keep numbers 4 to 9 behind the new size.
    FStore->remove(group);
    const std::size_t n = std::min(items.size(), max);
    FStore->beginWriteArray(group, static_cast<int>(n));
    for (std::size_t i = 0; i < n; ++i) {
        FStore->setArrayIndex(static_cast<int>(i));
        // Stored as QByteArray because ByteList accepts no other type. Passing the length keeps
        // the name's bytes exactly as they are.
        FStore->setValue("Name",
                         QByteArray(items[i].data(), static_cast<qsizetype>(items[i].size())));
    }
    FStore->endArray();
}

bool TSettings::TabbedView() const {
    return Bool(kTabbedView, false);
}
void TSettings::SetTabbedView(bool on) {
    SetBool(kTabbedView, on);
}

// The limit is applied on reading too, as the file may hold more than the setter would write: of
// 12 stored names the first 9, the most recent, are returned.
std::vector<std::string> TSettings::RecentFiles() const {
    std::vector<std::string> names = ByteList(kRecentFiles);
    if (names.size() > MaxRecentFiles)
        names.resize(MaxRecentFiles);
    return names;
}
void TSettings::SetRecentFiles(const std::vector<std::string>& names) {
    SetByteList(kRecentFiles, names, MaxRecentFiles);
}

bool TSettings::ReopenSession() const {
    return Bool(kReopenSession, false);
}
void TSettings::SetReopenSession(bool on) {
    SetBool(kReopenSession, on);
}

std::vector<std::string> TSettings::SessionFiles() const {
    return ByteList(kSessionFiles);
}
// Passing the list's own size as the limit means the session is stored in full.
void TSettings::SetSessionFiles(const std::vector<std::string>& names) {
    SetByteList(kSessionFiles, names, names.size());
}

bool TSettings::LineNumbers() const {
    return Bool(kLineNumbers, false);
}
void TSettings::SetLineNumbers(bool on) {
    SetBool(kLineNumbers, on);
}

bool TSettings::HighlightCaretLine() const {
    return Bool(kHighlightCaretLine, false);
}
void TSettings::SetHighlightCaretLine(bool on) {
    SetBool(kHighlightCaretLine, on);
}

// Matches the exact word, case included. A missing or unknown value falls to the combined scheme,
// which is therefore the default.
TKeyboardScheme TSettings::KeyboardScheme() const {
    return FStore->value(kKeyboard).toString() == kSchemeStandard
               ? TKeyboardScheme::Standard
               : TKeyboardScheme::WordStarAndStandard;
}
void TSettings::SetKeyboardScheme(TKeyboardScheme scheme) {
    FStore->setValue(kKeyboard,
                     scheme == TKeyboardScheme::Standard ? kSchemeStandard : kSchemeWordStar);
}

bool TSettings::FindWrapAround() const {
    return Bool(kFindWrapAround, false);
}
void TSettings::SetFindWrapAround(bool on) {
    SetBool(kFindWrapAround, on);
}

bool TSettings::FindHighlightAll() const {
    return Bool(kFindHighlightAll, false);
}
void TSettings::SetFindHighlightAll(bool on) {
    SetBool(kFindHighlightAll, on);
}

// The getter compares with the same Name() text that the setter stores, so the choice survives
// only while that name stays unchanged. Anything else in the file reads as UTF-8.
TEncodingKind TSettings::NewDocumentEncoding() const {
    return FStore->value(kNewDocumentEncoding).toString() == kWindows1252.Name()
               ? TEncodingKind::Windows1252
               : TEncodingKind::Utf8;
}
void TSettings::SetNewDocumentEncoding(TEncodingKind kind) {
    FStore->setValue(kNewDocumentEncoding, TTextEncoding(kind).Name());
}

std::filesystem::path SettingsFilePath() {
    return UserConfigDir() / "settings.ini";
}

// The path is settled only when the object is first needed, so a file given to UseSettingsFile
// beforehand is used and the default location is not looked up.
TSettings& AppSettings() {
    std::unique_ptr<TSettings>& settings = Instance();
    if (!settings) {
        if (InstanceFile().empty())
            InstanceFile() = SettingsFilePath();
        settings = std::make_unique<TSettings>(InstanceFile());
    }
    return *settings;
}

// The old object goes first, and its QSettings writes pending changes to the old file. Nothing is
// opened here; the next AppSettings() call does that. An empty fileName makes that call fall back
// to SettingsFilePath().
void UseSettingsFile(const std::filesystem::path& fileName) {
    Instance().reset();
    InstanceFile() = fileName;
}

} // namespace vantel
