#include "tool/shell/Settings.h"

#include "tool/data/Error.h"
#include "tool/shell/IntegerText.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>

#include <fmt/printf.h>

#include <limits>
#include <optional>

namespace tillora {

namespace {

QString KeyPath(SettingId id) {
    const SettingKey& key = SettingKeyOf(id);
    return QString::fromUtf8(key.Section.data(), static_cast<qsizetype>(key.Section.size())) + '/' +
           QString::fromUtf8(key.Key.data(), static_cast<qsizetype>(key.Key.size()));
}

// The stored text of a key, nothing when the key is missing. An unquoted value
// with commas reads as a list in QSettings; it is one text here.
std::optional<std::string> ReadText(SettingsFile& file, SettingId id) {
    const QVariant value = file.Ini().value(KeyPath(id));
    if (!value.isValid())
        return std::nullopt;
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(',').toStdString();
    return value.toString().toStdString();
}

std::string ReadString(SettingsFile& file, SettingId id) {
    return ReadText(file, id).value_or(std::string(SettingKeyOf(id).Default));
}

int ReadInteger(SettingsFile& file, SettingId id, int fallback) {
    const std::optional<std::string> text = ReadText(file, id);
    if (!text)
        return fallback;
    return IntFromText(*text).value_or(fallback);
}

void Write(SettingsFile& file, SettingId id, const std::string& text) {
    file.Ini().setValue(KeyPath(id), QString::fromStdString(text));
}

void Write(SettingsFile& file, SettingId id, int value) {
    file.Ini().setValue(KeyPath(id), value);
}

} // namespace

SettingsFile::SettingsFile(const QString& path)
    : ini_(std::make_unique<QSettings>(path, QSettings::IniFormat)) {}

SettingsFile::~SettingsFile() = default;

QString SettingsFile::Path() const {
    return ini_->fileName();
}

void SettingsFile::Sync() {
    // QSettings reports a failed write only while its status is clean, and a
    // status once set stays (a malformed file read earlier, a failed write).
    // So ask whether the file can be written at all, and after any error write
    // through a fresh object: values still waiting for the file are shared
    // between the objects of one file, so none is lost.
    if (stale_) {
        ini_ = std::make_unique<QSettings>(Path(), QSettings::IniFormat);
        stale_ = false;
    }
    const bool writable = ini_->isWritable();
    ini_->sync();
    const QSettings::Status status = ini_->status();
    stale_ = status != QSettings::NoError;
    if (!writable || status == QSettings::AccessError)
        throw Error(fmt::sprintf("Unable to write to %s", Path().toStdString()));
}

void LoadSettings(SettingsFile& file, Settings& settings) {
    settings.ServerIP = ReadString(file, SettingId::ServerIP);

    const int port =
        ReadInteger(file, SettingId::ServerPort, DefaultInteger(SettingId::ServerPort));
    settings.ServerPort =
        static_cast<std::uint16_t>(port >= 0 && port <= std::numeric_limits<std::uint16_t>::max()
                                       ? port
                                       : DefaultInteger(SettingId::ServerPort));

    settings.ServerPassword = ReadString(file, SettingId::ServerPassword);
    settings.EcrLogNo = ReadInteger(file, SettingId::EcrLogNo, DefaultInteger(SettingId::EcrLogNo));

    const int model = FindModel(ReadString(file, SettingId::EcrModel));
    settings.EcrModelIndex = model > 0 ? model : 1;

    settings.ItemLinesCount = ReadInteger(file, SettingId::ItemLinesCount, settings.ItemLinesCount);
    if (settings.ItemLinesCount < 1 || settings.ItemLinesCount > kMaxItemLines)
        settings.ItemLinesCount = kItemLinesFallback;

    settings.DecPoint = ReadInteger(file, SettingId::DecPoint, DefaultInteger(SettingId::DecPoint));
    settings.LinkTimeout =
        ReadInteger(file, SettingId::LinkTimeout, DefaultInteger(SettingId::LinkTimeout));
    if (settings.LinkTimeout < 1 || settings.LinkTimeout > kMaxLinkTimeout)
        settings.LinkTimeout = DefaultInteger(SettingId::LinkTimeout);
    settings.MaxBlackChar = LoadMaxBlackChar(file);
}

void SaveSettings(SettingsFile& file, const Settings& settings) {
    Write(file, SettingId::ServerIP, settings.ServerIP);
    Write(file, SettingId::ServerPort, settings.ServerPort);
    Write(file, SettingId::ServerPassword, settings.ServerPassword);
    Write(file, SettingId::EcrLogNo, settings.EcrLogNo);
    Write(file, SettingId::EcrModel, std::string(EcrModel(settings.EcrModelIndex).ModelName));
    Write(file, SettingId::ItemLinesCount, settings.ItemLinesCount);
    Write(file, SettingId::DecPoint, settings.DecPoint);
    Write(file, SettingId::LinkTimeout, settings.LinkTimeout);
    file.Sync();
}

int LoadMaxBlackChar(SettingsFile& file) {
    return ReadInteger(file, SettingId::MaxBlackChar, DefaultInteger(SettingId::MaxBlackChar));
}

void SaveMaxBlackChar(SettingsFile& file, int maxBlackChar) {
    Write(file, SettingId::MaxBlackChar, maxBlackChar);
    file.Sync();
}

QString ReplaceExtension(const QString& path, const QString& extension) {
    const qsizetype nameStart = path.lastIndexOf('/') + 1;
    const qsizetype dot = path.lastIndexOf('.');
    // A name's leading dot (".config") starts no extension.
    const qsizetype end = dot > nameStart ? dot : path.size();
    return path.left(end) + extension;
}

namespace {

// A folder of the installed system's programs (/usr/bin, /usr/local/bin, /bin):
// writable for root, but no place for one user's settings and log.
bool IsSystemProgramFolder(const QString& folder) {
    return folder.startsWith(QStringLiteral("/usr/")) || folder == QStringLiteral("/bin") ||
           folder == QStringLiteral("/sbin");
}

} // namespace

QString SettingsFilePath(const QString& overridePath, const QString& programFilePath) {
    if (!overridePath.isEmpty())
        return overridePath;
    if (!programFilePath.isEmpty()) {
        const QFileInfo program(programFilePath);
        if (QFileInfo(program.absolutePath()).isWritable() &&
            !IsSystemProgramFolder(program.absolutePath()))
            return ReplaceExtension(program.absoluteFilePath(), QStringLiteral(".INI"));
    }
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Tillora.INI");
}

QString SettingsFilePath(const QString& overridePath) {
    return SettingsFilePath(overridePath, QCoreApplication::applicationFilePath());
}

} // namespace tillora
