#pragma once
// The tool's settings, kept in an INI file through QSettings.
//
// Texts are UTF-8 both in this struct and in the file (QSettings in Qt 6 reads
// and writes INI values as UTF-8); the address and the password are ASCII in
// practice. The file's layout (key order, quoting of values with "," or ";")
// is QSettings' own.
#include "tool/shell/ModelList.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class QSettings;
class QString;

namespace tillora {

struct SettingKey {
    std::string_view Section;
    std::string_view Key;
    std::string_view Default; // the text a missing key reads as
};

enum class SettingId : std::size_t {
    ServerIP,
    ServerPort,
    ServerPassword,
    EcrLogNo,
    EcrModel,
    ItemLinesCount,
    DecPoint,
    LinkTimeout,
    MaxBlackChar,
};

// Every key with its default, in the order SaveSettings writes them. A missing
// "ItemLinesCount" keeps the value the field has when the settings are read;
// its default here is the value the field starts with.
inline constexpr std::array<SettingKey, 9> kSettingKeys{{
    {"SETTINGS", "ServerIP", "127.0.0.1"},
    {"SETTINGS", "ServerPort", "4999"},
    {"SETTINGS", "ServerPassword", ""},
    {"SETTINGS", "EcrLogNo", "1"},
    {"SETTINGS", "EcrModel", ModelList[0].ModelName},
    {"SETTINGS", "ItemLinesCount", "0"},
    {"SETTINGS", "DecPoint", "2"},
    {"SETTINGS", "LinkTimeout", "15"}, // seconds: the longest wait for the server
    {"Logo", "MaxBlackChar", "250"},
}};

constexpr const SettingKey& SettingKeyOf(SettingId id) {
    return kSettingKeys[static_cast<std::size_t>(id)];
}

// The default of an integer key (a compile-time reading of its text).
constexpr int DefaultInteger(SettingId id) {
    int value = 0;
    for (char c : SettingKeyOf(id).Default)
        value = value * 10 + (c - '0');
    return value;
}

inline constexpr int kItemLinesFallback = 2400; // for a stored value outside 1..15000
inline constexpr int kMaxItemLines = 15000;
inline constexpr int kMaxLinkTimeout = 3600; // seconds; a stored value outside 1.. is the default

// The open settings file, shared by everything that reads or writes settings.
class SettingsFile {
public:
    explicit SettingsFile(const QString& path);
    ~SettingsFile();
    SettingsFile(const SettingsFile&) = delete;
    SettingsFile& operator=(const SettingsFile&) = delete;

    QString Path() const;
    QSettings& Ini() { return *ini_; }

    // Writes the pending values to the file. Throws tillora::Error "Unable to
    // write to <file>" when that fails; a later write that works succeeds.
    void Sync();

private:
    std::unique_ptr<QSettings> ini_;
    bool stale_ = false; // the status of ini_ no longer tells about the next write
};

struct Settings {
    std::string ServerIP{SettingKeyOf(SettingId::ServerIP).Default};
    std::uint16_t ServerPort = DefaultInteger(SettingId::ServerPort);
    std::string ServerPassword{SettingKeyOf(SettingId::ServerPassword).Default};
    int EcrLogNo = DefaultInteger(SettingId::EcrLogNo);
    int EcrModelIndex = 1; // 1-based index into ModelList
    int ItemLinesCount = DefaultInteger(SettingId::ItemLinesCount);
    int DecPoint = DefaultInteger(SettingId::DecPoint);
    int LinkTimeout = DefaultInteger(SettingId::LinkTimeout);
    int MaxBlackChar = DefaultInteger(SettingId::MaxBlackChar);

    friend bool operator==(const Settings&, const Settings&) = default;
};

// Reads every key into `settings`. Missing keys and integer keys whose text is
// not an integer give the defaults; a port outside 0..65535 gives 4999; an
// unknown model name gives model 1; "ItemLinesCount" outside 1..15000 gives
// 2400.
void LoadSettings(SettingsFile& file, Settings& settings);

// Writes the "SETTINGS" keys and syncs the file (see SettingsFile::Sync). "MaxBlackChar" belongs to
// the logo page (SaveMaxBlackChar), so a value it wrote is never overwritten here.
void SaveSettings(SettingsFile& file, const Settings& settings);

int LoadMaxBlackChar(SettingsFile& file);
void SaveMaxBlackChar(SettingsFile& file, int maxBlackChar);

// The program file's path with its extension replaced by ".INI" when that
// folder is writable and not one of the system's program folders (an
// installed program), else "Tillora.INI" in the user's configuration folder.
// A non-empty `overridePath` (the --settings option) wins.
QString SettingsFilePath(const QString& overridePath, const QString& programFilePath);
// The same for this program (needs the QCoreApplication).
QString SettingsFilePath(const QString& overridePath);

// `path` with its extension (if any) replaced by `extension` (".INI", ".log").
QString ReplaceExtension(const QString& path, const QString& extension);

} // namespace tillora
