/*
 * Backs up a register's programmable pages to a folder of table files and an INI manifest,
 * restores them, and compares a file with what the register holds. `Backup` reads each page in
 * `RestoreRank` order, saves its file, and records rows, SHA-256 and bad texts, writing the
 * manifest last. `Restore` reads the manifest, then checks and loads every chosen page before
 * asking once. It then writes the pages in order, stopping at the first that does not finish. The
 * diff methods load a file into one fresh page and compare it by key with another page freshly
 * read from the register.
 */
#include "tool/backup/RegisterBackup.h"

#include "common/Cp1251.h"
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
#include <set>

namespace tillora {

namespace {

// A page counts only if it can both read all rows and write all rows back.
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
    // Any separator, NUL or absolute form would let the name reach outside the folder, so all are
    // refused.
    if (file.isEmpty() || file == "." || file == ".." || file.contains(u'/') ||
        file.contains(u'\\') || file.contains(QChar(0)) || QDir::isAbsolutePath(file))
        throw Error(fmt::format("The manifest of \"{}\" names the file \"{}\", which is not a "
                                "file directly inside the backup folder.",
                                folder, name));
    const QFileInfo info(QDir(Qs(folder)).filePath(file));
    // A link is refused even when it points to a file. A missing name passes here and fails when
    // `ReadBytes` cannot open it.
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
    // One byte past the limit is read, so an oversized file stays oversized and
    // `LoadLeavingOutBadTexts` leaves it to the page's loader.
    return file.read(TableFile::kMaxFileSize + 1);
}

// A value the manifest's reader (QSettings) takes as it is: quoted, so that
// ";" and "," are text, with "\\" and "\"" escaped.
std::string IniQuoted(const std::string& text) {
    // For example, a"b\c becomes "a\"b\\c".
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '\\' || c == '"')
            quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

// How many rows the bad texts are in (a row may hold more than one).
std::size_t RowsOf(const std::vector<BadText>& texts) {
    // Counting (page, row) pairs makes two bad fields of one row count once.
    std::set<std::pair<std::string, int>> rows;
    for (const BadText& text : texts)
        rows.emplace(text.Page, text.Row);
    return rows.size();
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
        // Each field after the key is followed by ';', so fields a and b give "a;b;". A multimap
        // keeps rows that share a key.
        for (int field = 1; field < table.FieldCount(); ++field)
            text += cp1251::ToUtf8(table.RowValue(row, field).AsText()) + ";";
        rows.emplace(cp1251::ToUtf8(table.RowValue(row, 0).AsText()), std::move(text));
    }
    return rows;
}

} // namespace

std::vector<const PageInfo*> ProgrammablePages(const TEcrModel& model, TPageHost& probe) {
    std::vector<const PageInfo*> pages;
    // Each candidate page is created with `probe` only to test for the two actions, then
    // discarded.
    for (const PageInfo* info : ModelPages(model))
        if (Programmable(*CreatePage(*info, probe)))
            pages.push_back(info);
    // A stable sort keeps the model's order among pages of equal rank.
    std::stable_sort(pages.begin(), pages.end(), [](const PageInfo* a, const PageInfo* b) {
        return a->RestoreRank < b->RestoreRank;
    });
    return pages;
}

std::string BackupFileName(const PageInfo& page) {
    return std::string(page.ShortName) + ".csv";
}

QByteArray ManifestText(const BackupManifest& manifest) {
    QByteArray text = "[Backup]\r\n";
    text += QByteArray::fromStdString(
        fmt::format("Model={}\r\nEcrLogNo={}\r\nServer={}\r\nCreated={}\r\nPages=", manifest.Model,
                    manifest.EcrLogNo, manifest.Server, manifest.Created));
    // The names are comma-joined, which `QSettings` reads back as a list in `ReadManifest`.
    for (std::size_t i = 0; i < manifest.Pages.size(); ++i)
        text += QByteArray::fromStdString((i == 0 ? "" : ",") + manifest.Pages[i].ShortName);
    text += "\r\n";
    for (const BackupManifest::Page& page : manifest.Pages) {
        text += QByteArray::fromStdString(
            fmt::format("\r\n[{}]\r\nFile={}\r\nRows={}\r\nSha256={}\r\n", page.ShortName,
                        page.File, page.Rows, page.Checksum));
        if (page.BadTexts.empty())
            continue;
        text += QByteArray::fromStdString(fmt::format("BadTexts={}\r\n", page.BadTexts.size()));
        for (std::size_t i = 0; i < page.BadTexts.size(); ++i)
            text += QByteArray::fromStdString(
                fmt::format("BadText{}={}\r\n", i + 1, IniQuoted(page.BadTexts[i])));
    }
    return text;
}

BackupManifest ReadManifest(const std::string& folder) {
    const std::string path = PathIn(folder, kManifestName);
    // This is checked first because `QSettings` would read a missing file as empty.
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
        BackupManifest::Page page{name.toStdString(),
                                  ini.value("File").toString().toStdString(),
                                  ini.value("Rows").toInt(),
                                  ini.value("Sha256").toString().toStdString(),
                                  {}};
        // As many as there are, whatever the count beside them says.
        for (int i = 1; ini.contains(QString("BadText%1").arg(i)); ++i)
            page.BadTexts.push_back(
                ini.value(QString("BadText%1").arg(i)).toString().toStdString());
        manifest.Pages.push_back(std::move(page));
        ini.endGroup();
    }
    // A manifest `QSettings` cannot parse is reported the same way as one without pages.
    if (ini.status() != QSettings::NoError || manifest.Pages.empty())
        throw Error(fmt::format("The manifest of \"{}\" names no pages.", folder));
    // Every file name is checked before any is read, so `Restore` opens nothing outside the
    // folder.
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

// `Handler` reports through `LastOutcome`. Anything but `Done`, including a refused question or a
// cancelled read, becomes `ECancelled`.
void TRegisterBackup::ReadPage(TfrmBaseFrame& page) const {
    // A page asks before it replaces rows; a fresh page holds none.
    page.FindAction(ActionRole::ReadAll)->Handler();
    if (page.LastOutcome() != TfrmBaseFrame::Outcome::Done)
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
    // `Server` records the connection as ip:port and `Created` records local ISO time. `Restore`
    // shows both in its question.
    BackupManifest manifest{std::string(model_.ModelName),
                            settings.EcrLogNo,
                            fmt::format("{}:{}", settings.ServerIP, settings.ServerPort),
                            QDateTime::currentDateTime().toString(Qt::ISODate).toStdString(),
                            {}};
    for (const PageInfo* info : ProgrammablePages(model_, host_)) {
        const std::unique_ptr<TfrmBaseFrame> page = NewPage(*info, host_);
        ReadPage(*page);
        const std::string file = BackupFileName(*info);
        // The checksum is taken from the same bytes that are saved, so `Restore` sees a match
        // unless the file changed.
        const QByteArray bytes = QByteArray::fromStdString(TableFile::Write(page->MemTable));
        const int rows = page->MemTable.RecordCount();
        SaveWholeFile(PathIn(folder, file), bytes);
        std::vector<std::string> badTexts;
        // Bad texts are still saved in the file; they are only named, and `Restore` leaves those
        // rows out.
        for (const BadText& text : FindBadTexts(info->ShortName, page->MemTable)) {
            badTexts.push_back(text.Line());
            say_(fmt::format("Warning: {} A restore leaves this row out.", text.Line()));
        }
        manifest.Pages.push_back(
            {std::string(info->ShortName), file, rows, Checksum(bytes), std::move(badTexts)});
        say_(fmt::format("{}: {} rows", info->ShortName, rows));
    }

    // The manifest goes last, so a folder whose backup stopped partway has none and `ReadManifest`
    // refuses it.
    SaveWholeFile(manifestPath, ManifestText(manifest));
    return manifest;
}

RestoreOutcome TRegisterBackup::Restore(const std::string& folder,
                                        const std::vector<std::string>& names) {
    const BackupManifest manifest = ReadManifest(folder);
    // The name is compared as exact text, so a backup restores only into the same model.
    if (manifest.Model != model_.ModelName)
        throw Error(fmt::format("The backup is of the model {}, the register is a {}.",
                                manifest.Model, model_.ModelName));
    for (const std::string& name : names)
        if (std::none_of(manifest.Pages.begin(), manifest.Pages.end(),
                         [&](const BackupManifest::Page& p) { return p.ShortName == name; }))
            throw Error(fmt::format("The backup holds no page \"{}\".", name));

    // Every file is checked and loaded before anything is sent. The pages'
    // own questions are answered by the one question of the restore, below.
    ConfirmedBefore confirmed;
    std::vector<std::unique_ptr<TfrmBaseFrame>> pages;
    RestoreOutcome outcome;
    // Iterating `ProgrammablePages` rather than the manifest keeps restore order by `RestoreRank`,
    // and ignores manifest pages this model lacks.
    for (const PageInfo* info : ProgrammablePages(model_, host_)) {
        const auto entry =
            std::find_if(manifest.Pages.begin(), manifest.Pages.end(),
                         [&](const auto& p) { return p.ShortName == info->ShortName; });
        const bool named = std::find(names.begin(), names.end(), info->ShortName) != names.end();
        // With no names, pages marked `WhenNamed` are skipped. With names, only the named pages
        // are kept.
        if (entry == manifest.Pages.end() ||
            (names.empty() ? info->Restore == RestoreWhen::WhenNamed : !named))
            continue;
        const std::string path = PathIn(folder, entry->File);
        const QByteArray bytes = ReadBytes(path);
        if (Checksum(bytes) != entry->Checksum)
            throw Error(
                fmt::format("{} has changed since the backup: its checksum differs.", path));
        std::unique_ptr<TfrmBaseFrame> page = NewPage(*info, host_);
        // `confirmed` is declared before `pages`, so it outlives every page holding its address.
        page->AnswerQuestionsWith(&confirmed);
        LoadedPageFile loaded = LoadLeavingOutBadTexts(*page, path, bytes);
        // `Rows` counts the left-out rows as well, so it must match the manifest exactly.
        if (loaded.Rows != entry->Rows)
            throw Error(fmt::format("{} holds {} rows, its manifest says {}.", path, loaded.Rows,
                                    entry->Rows));
        // A page is dropped only when bad texts emptied it. A file that had no rows is kept and
        // written.
        const bool nothingLeft = !loaded.LeftOut.empty() && page->MemTable.IsEmpty();
        outcome.LeftOut.insert(outcome.LeftOut.end(), loaded.LeftOut.begin(), loaded.LeftOut.end());
        if (!nothingLeft)
            pages.push_back(std::move(page));
    }
    if (pages.empty())
        throw Error(outcome.LeftOut.empty()
                        ? "Nothing to restore."
                        : "Nothing to restore: every row holds a text that cannot be sent to "
                          "the ECR.");
    for (const BadText& text : outcome.LeftOut)
        say_(fmt::format("Left out: {}", text.Line()));

    std::string list;
    for (const auto& page : pages)
        list += (list.empty() ? "" : ", ") + page->Title();
    const std::string leftOut =
        outcome.LeftOut.empty()
            ? ""
            : fmt::format("{} rows are left out: a text of theirs cannot be sent to the ECR.\r\n",
                          RowsOf(outcome.LeftOut));
    // On No, the outcome returns with `Done` false and no pages, but with `LeftOut` filled.
    if (!host_.AskYesNo(fmt::format(
            "Restore {} into ECR {} from the backup of {} ({})\r\n{}Are you sure ?", list,
            host_.MainSettings().EcrLogNo, manifest.Created, manifest.Server, leftOut)))
        return outcome;
    std::string written;
    for (const auto& page : pages) {
        // Pages are written one after another. The cancel message lists those already written
        // whole, since they stay on the register.
        page->FindAction(ActionRole::WriteAll)->Handler();
        if (page->LastOutcome() != TfrmBaseFrame::Outcome::Done)
            throw ECancelled(fmt::format("Cancelled while writing {}; {}.", page->Title(),
                                         written.empty() ? "no page was written whole"
                                                         : "written whole before it: " + written));
        written += (written.empty() ? "" : ", ") + page->Title();
        outcome.Pages.emplace_back(page->Info().ShortName);
        say_(fmt::format("{}: written", page->Title()));
    }
    outcome.Done = true;
    return outcome;
}

std::vector<RowDifference> TRegisterBackup::Diff(const PageInfo& info, const std::string& file) {
    const std::unique_ptr<TfrmBaseFrame> fromFile = NewPage(info, host_);
    // The page's own loader is used here, so any bad text refuses the whole file.
    fromFile->LoadInputFile(file);
    return Compare(info, *fromFile);
}

std::vector<RowDifference> TRegisterBackup::DiffBackupFile(const PageInfo& info,
                                                           const std::string& file,
                                                           std::vector<BadText>& leftOut) {
    const std::unique_ptr<TfrmBaseFrame> fromFile = NewPage(info, host_);
    const LoadedPageFile loaded = LoadLeavingOutBadTexts(*fromFile, file, ReadBytes(file));
    std::set<std::string> skipped;
    for (const BadText& text : loaded.LeftOut)
        skipped.insert(text.Key);
    leftOut.insert(leftOut.end(), loaded.LeftOut.begin(), loaded.LeftOut.end());
    return Compare(info, *fromFile, skipped);
}

std::vector<RowDifference> TRegisterBackup::Compare(const PageInfo& info, const TfrmBaseFrame& page,
                                                    const std::set<std::string>& skipped) {
    const std::unique_ptr<TfrmBaseFrame> fromRegister = NewPage(info, host_);
    ReadPage(*fromRegister);

    std::multimap<std::string, std::string> held = KeyedRows(*fromRegister);
    for (const std::string& key : skipped)
        held.erase(key);
    std::vector<RowDifference> differences;
    for (const auto& [key, row] : KeyedRows(page)) {
        // Erasing each matched entry pairs duplicate keys one by one. A third row under a key held
        // twice becomes '+'.
        const auto same = held.find(key);
        if (same == held.end()) {
            differences.push_back({'+', key, "", row});
            continue;
        }
        if (same->second != row)
            differences.push_back({'~', key, same->second, row});
        held.erase(same);
    }
    // Rows the file lacks remain in `held` and are reported as '-'.
    for (const auto& [key, row] : held)
        differences.push_back({'-', key, row, ""});
    return differences;
}

} // namespace tillora
