#include "tool/backup/RegisterBackup.h"

#include "common/Cp1251.h"
#include "tool/backup/ConfirmedHost.h"
#include "tool/catalog/PageCatalog.h"
#include "tool/data/Error.h"
#include "tool/data/QtText.h"
#include "tool/data/TableFile.h"
#include "tool/data/WholeFile.h"
#include "tool/pages/PageSetup.h"
#include "tool/shell/Settings.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <fmt/format.h>

#include <algorithm>
#include <map>

namespace tillora {

namespace {

bool Programmable(const TfrmBaseFrame& page) {
    return page.FindAction(ActionRole::ReadAll) != nullptr &&
           page.FindAction(ActionRole::WriteAll) != nullptr;
}

std::string PathIn(const std::string& folder, const std::string& file) {
    return QDir(Qs(folder)).filePath(Qs(file)).toStdString();
}

// A page file a manifest names must be a regular file directly inside the
// backup folder: no path, no link, so that a restore reads nothing else.
void CheckPageFile(const std::string& folder, const std::string& name) {
    const QString file = Qs(name);
    if (file.isEmpty() || file == "." || file == ".." || file.contains(u'/') ||
        file.contains(u'\\') || file.contains(QChar(0)) || QDir::isAbsolutePath(file))
        throw Error(fmt::format("The manifest of \"{}\" names the file \"{}\", which is not a "
                                "file directly inside the backup folder.",
                                folder, name));
    const QFileInfo info(QDir(Qs(folder)).filePath(file));
    if (info.isSymLink() || (info.exists() && !info.isFile()))
        throw Error(fmt::format("{} is not a regular file of the backup (a link or a folder); "
                                "a restore reads only the backup's own files.",
                                info.filePath().toStdString()));
}

QByteArray ReadBytes(const std::string& path) {
    QFile file(Qs(path));
    if (!file.open(QIODevice::ReadOnly))
        throw Error(
            fmt::format("Cannot open file \"{}\". {}", path, file.errorString().toStdString()));
    return file.read(TableFile::kMaxFileSize + 1);
}

std::string Checksum(const QByteArray& bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().toStdString();
}

// The rows of a page by their first field, each as its fields' texts.
std::multimap<std::string, std::string> KeyedRows(const TfrmBaseFrame& page) {
    std::multimap<std::string, std::string> rows;
    const MemTable& table = page.MemTable;
    for (int row = 0; row < table.RecordCount(); ++row) {
        std::string text;
        for (int field = 1; field < table.FieldCount(); ++field)
            text += cp1251::ToUtf8(table.RowValue(row, field).AsText()) + ";";
        rows.emplace(cp1251::ToUtf8(table.RowValue(row, 0).AsText()), std::move(text));
    }
    return rows;
}

} // namespace

std::vector<const PageInfo*> ProgrammablePages(const TEcrModel& model, TPageHost& probe) {
    std::vector<const PageInfo*> pages;
    for (const PageInfo* info : ModelPages(model))
        if (Programmable(*CreatePage(*info, probe)))
            pages.push_back(info);
    std::stable_sort(pages.begin(), pages.end(), [](const PageInfo* a, const PageInfo* b) {
        return a->RestoreRank < b->RestoreRank;
    });
    return pages;
}

std::string BackupFileName(const PageInfo& page) {
    return std::string(page.ShortName) + ".csv";
}

BackupManifest ReadManifest(const std::string& folder) {
    const std::string path = PathIn(folder, kManifestName);
    if (!QFile::exists(Qs(path)))
        throw Error(fmt::format("\"{}\" holds no backup: it has no {}.", folder, kManifestName));
    QSettings ini(Qs(path), QSettings::IniFormat);
    BackupManifest manifest;
    manifest.Model = ini.value("Backup/Model").toString().toStdString();
    manifest.EcrLogNo = ini.value("Backup/EcrLogNo").toInt();
    manifest.Server = ini.value("Backup/Server").toString().toStdString();
    manifest.Created = ini.value("Backup/Created").toString().toStdString();
    // QSettings reads a value with commas as a list.
    for (const QString& name : ini.value("Backup/Pages").toStringList()) {
        ini.beginGroup(name);
        manifest.Pages.push_back({name.toStdString(), ini.value("File").toString().toStdString(),
                                  ini.value("Rows").toInt(),
                                  ini.value("Sha256").toString().toStdString()});
        ini.endGroup();
    }
    if (ini.status() != QSettings::NoError || manifest.Pages.empty())
        throw Error(fmt::format("The manifest of \"{}\" names no pages.", folder));
    for (const BackupManifest::Page& page : manifest.Pages)
        CheckPageFile(folder, page.File);
    return manifest;
}

TRegisterBackup::TRegisterBackup(TPageHost& host, const TEcrModel& model, int decPoint,
                                 std::function<void(const std::string&)> say)
    : host_(host), model_(model), decPoint_(decPoint), say_(std::move(say)) {}

std::unique_ptr<TfrmBaseFrame> TRegisterBackup::NewPage(const PageInfo& page,
                                                        TPageHost& host) const {
    std::unique_ptr<TfrmBaseFrame> frame = CreatePage(page, host);
    SetupPage(*frame, model_, decPoint_);
    return frame;
}

void TRegisterBackup::ReadPage(TfrmBaseFrame& page) const {
    // A page asks before it replaces rows; a fresh page holds none.
    page.FindAction(ActionRole::ReadAll)->Handler();
    if (page.LastOperationCancelled())
        throw ECancelled(fmt::format("Cancelled while reading {}.", page.Title()));
}

BackupManifest TRegisterBackup::Backup(const std::string& folder, bool replace) {
    const std::string manifestPath = PathIn(folder, kManifestName);
    if (QFile::exists(Qs(manifestPath)) && !replace)
        throw Error(fmt::format("\"{}\" already holds a backup; --yes replaces it.", folder));
    if (!QDir().mkpath(Qs(folder)))
        throw Error(fmt::format("Cannot create the folder \"{}\".", folder));
    // Gone before the first page is read: a backup cut short claims nothing.
    if (QFile::exists(Qs(manifestPath)) && !QFile::remove(Qs(manifestPath)))
        throw Error(fmt::format("Cannot replace \"{}\".", manifestPath));

    const Settings& settings = host_.MainSettings();
    BackupManifest manifest{std::string(model_.ModelName),
                            settings.EcrLogNo,
                            fmt::format("{}:{}", settings.ServerIP, settings.ServerPort),
                            QDateTime::currentDateTime().toString(Qt::ISODate).toStdString(),
                            {}};
    for (const PageInfo* info : ProgrammablePages(model_, host_)) {
        const std::unique_ptr<TfrmBaseFrame> page = NewPage(*info, host_);
        ReadPage(*page);
        const std::string file = BackupFileName(*info);
        const QByteArray bytes = QByteArray::fromStdString(TableFile::Write(page->MemTable));
        const int rows = page->MemTable.RecordCount();
        SaveWholeFile(PathIn(folder, file), bytes);
        manifest.Pages.push_back({std::string(info->ShortName), file, rows, Checksum(bytes)});
        say_(fmt::format("{}: {} rows", info->ShortName, rows));
    }

    QByteArray text = "[Backup]\r\n";
    text += QByteArray::fromStdString(
        fmt::format("Model={}\r\nEcrLogNo={}\r\nServer={}\r\nCreated={}\r\nPages=", manifest.Model,
                    manifest.EcrLogNo, manifest.Server, manifest.Created));
    for (std::size_t i = 0; i < manifest.Pages.size(); ++i)
        text += QByteArray::fromStdString((i == 0 ? "" : ",") + manifest.Pages[i].ShortName);
    text += "\r\n";
    for (const BackupManifest::Page& page : manifest.Pages)
        text += QByteArray::fromStdString(
            fmt::format("\r\n[{}]\r\nFile={}\r\nRows={}\r\nSha256={}\r\n", page.ShortName,
                        page.File, page.Rows, page.Checksum));
    SaveWholeFile(manifestPath, text);
    return manifest;
}

bool TRegisterBackup::Restore(const std::string& folder, const std::vector<std::string>& names) {
    const BackupManifest manifest = ReadManifest(folder);
    if (manifest.Model != model_.ModelName)
        throw Error(fmt::format("The backup is of the model {}, the register is a {}.",
                                manifest.Model, model_.ModelName));
    for (const std::string& name : names)
        if (std::none_of(manifest.Pages.begin(), manifest.Pages.end(),
                         [&](const BackupManifest::Page& p) { return p.ShortName == name; }))
            throw Error(fmt::format("The backup holds no page \"{}\".", name));

    // Every file is checked and loaded before anything is sent.
    TConfirmedHost confirmed(host_);
    std::vector<std::unique_ptr<TfrmBaseFrame>> pages;
    for (const PageInfo* info : ProgrammablePages(model_, host_)) {
        const auto entry =
            std::find_if(manifest.Pages.begin(), manifest.Pages.end(),
                         [&](const auto& p) { return p.ShortName == info->ShortName; });
        const bool named = std::find(names.begin(), names.end(), info->ShortName) != names.end();
        if (entry == manifest.Pages.end() ||
            (names.empty() ? info->Restore == RestoreWhen::WhenNamed : !named))
            continue;
        const std::string path = PathIn(folder, entry->File);
        if (Checksum(ReadBytes(path)) != entry->Checksum)
            throw Error(
                fmt::format("{} has changed since the backup: its checksum differs.", path));
        std::unique_ptr<TfrmBaseFrame> page = NewPage(*info, confirmed);
        page->LoadInputFile(path);
        const int rows = page->MemTable.RecordCount();
        if (rows != entry->Rows)
            throw Error(
                fmt::format("{} holds {} rows, its manifest says {}.", path, rows, entry->Rows));
        pages.push_back(std::move(page));
    }
    if (pages.empty())
        throw Error("Nothing to restore.");

    std::string list;
    for (const auto& page : pages)
        list += (list.empty() ? "" : ", ") + page->Title();
    if (!host_.AskYesNo(
            fmt::format("Restore {} into ECR {} from the backup of {} ({})\r\nAre you sure ?", list,
                        host_.MainSettings().EcrLogNo, manifest.Created, manifest.Server)))
        return false;
    std::string written;
    for (const auto& page : pages) {
        page->FindAction(ActionRole::WriteAll)->Handler();
        if (page->LastOperationCancelled())
            throw ECancelled(fmt::format("Cancelled while writing {}; {}.", page->Title(),
                                         written.empty() ? "no page was written whole"
                                                         : "written whole before it: " + written));
        written += (written.empty() ? "" : ", ") + page->Title();
        say_(fmt::format("{}: written", page->Title()));
    }
    return true;
}

std::vector<RowDifference> TRegisterBackup::Diff(const PageInfo& info, const std::string& file) {
    const std::unique_ptr<TfrmBaseFrame> fromFile = NewPage(info, host_);
    fromFile->LoadInputFile(file);
    return Compare(info, *fromFile);
}

std::vector<RowDifference> TRegisterBackup::Compare(const PageInfo& info,
                                                    const TfrmBaseFrame& page) {
    const std::unique_ptr<TfrmBaseFrame> fromRegister = NewPage(info, host_);
    ReadPage(*fromRegister);

    std::multimap<std::string, std::string> held = KeyedRows(*fromRegister);
    std::vector<RowDifference> differences;
    for (const auto& [key, row] : KeyedRows(page)) {
        const auto same = held.find(key);
        if (same == held.end()) {
            differences.push_back({'+', key, "", row});
            continue;
        }
        if (same->second != row)
            differences.push_back({'~', key, same->second, row});
        held.erase(same);
    }
    for (const auto& [key, row] : held)
        differences.push_back({'-', key, row, ""});
    return differences;
}

} // namespace tillora
