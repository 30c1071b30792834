/*
 * Carries out the window's three register commands and shows their results in message boxes. Each
 * command builds a TRegisterBackup whose `say` callback collects the step lines into a local
 * vector. It then runs a backup, a restore or a comparison. A thrown ECancelled is caught and
 * turned into a warning, or into an empty result. Any other exception reaches the caller. The
 * collected lines are appended to a final summary, whose kind becomes a warning when texts were
 * kept as found or rows were left out.
 */
#include "tool/backup/RegisterTasks.h"

#include <QDir>
#include <QFile>
#include <fmt/format.h>

#include <algorithm>
#include <vector>

namespace tillora {

namespace {

// Keys beyond this many are counted, not listed, in a message.
constexpr std::size_t kListedKeys = 20;

// A message box with only an OK button; unless told otherwise, it is an information box.
void Tell(TPageHost& host, const std::string& text, int kind = mkInformation) {
    host.MsgBox(MsgBoxRequest{text, kind, kMbOk, {}, 0});
}

// Each line is preceded by a CRLF, so the result can follow a colon and still start on its own
// line. For example, {"a", "b"} gives "\r\na\r\nb", and an empty vector gives an empty string.
std::string Lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines)
        text += "\r\n" + line;
    return text;
}

// Lists at most kListedKeys keys, joined by ", ". For 23 keys, the first 20 are listed and " and 3
// more" is added.
std::string KeyList(const std::vector<std::string>& keys) {
    std::string text;
    for (std::size_t i = 0; i < keys.size() && i < kListedKeys; ++i)
        text += (i == 0 ? "" : ", ") + keys[i];
    if (keys.size() > kListedKeys)
        text += fmt::format(" and {} more", keys.size() - kListedKeys);
    return text;
}

} // namespace

void BackUpRegister(TPageHost& host, const TEcrModel& model, int decPoint,
                    const std::string& folder) {
    // The question depends on an existing manifest, not on the folder existing. A folder that
    // holds other files but no manifest is used without asking. A Yes is passed on as `replace`,
    // because Backup refuses to overwrite without it.
    const bool replace =
        QFile::exists(QDir(QString::fromStdString(folder)).filePath(kManifestName));
    if (replace &&
        !host.AskYesNo(fmt::format("\"{}\" already holds a backup.\r\nReplace it ?", folder)))
        return;
    std::vector<std::string> lines;
    TRegisterBackup backup(host, model, decPoint,
                           [&](const std::string& line) { lines.push_back(line); });
    BackupManifest manifest;
    try {
        // Only ECancelled is handled here. Errors of any other type propagate out of the command.
        manifest = backup.Backup(folder, replace);
    } catch (const ECancelled& e) {
        Tell(host, fmt::format("{}\r\nThe folder holds no complete backup.", e.what()), mkWarning);
        return;
    }
    // When any page kept rows whose texts cannot be sent back, the closing summary is shown as a
    // warning rather than as information. The warnings themselves are already among the collected
    // lines.
    const bool badTexts =
        std::any_of(manifest.Pages.begin(), manifest.Pages.end(),
                    [](const BackupManifest::Page& page) { return !page.BadTexts.empty(); });
    Tell(host,
         fmt::format("The backup of ECR {} is in \"{}\":{}", host.MainSettings().EcrLogNo, folder,
                     Lines(lines)),
         badTexts ? mkWarning : mkInformation);
}

void RestoreRegister(TPageHost& host, const TEcrModel& model, int decPoint,
                     const std::string& folder) {
    std::vector<std::string> lines;
    TRegisterBackup backup(host, model, decPoint,
                           [&](const std::string& line) { lines.push_back(line); });
    RestoreOutcome outcome;
    try {
        // The empty page list lets Restore choose the pages itself. Restore asks its own question;
        // when that question is refused (Done false), nothing was written and no message follows.
        outcome = backup.Restore(folder, {});
        if (!outcome.Done)
            return;
    } catch (const ECancelled& e) {
        Tell(host, e.what(), mkWarning);
        return;
    }
    // Rows left out turn the report into a warning whose wording says the restore was partial.
    if (outcome.LeftOut.empty())
        Tell(host, fmt::format("ECR {} has been restored from \"{}\":{}",
                               host.MainSettings().EcrLogNo, folder, Lines(lines)));
    else
        Tell(host,
             fmt::format("ECR {} has been restored from \"{}\" but for the rows left out:{}",
                         host.MainSettings().EcrLogNo, folder, Lines(lines)),
             mkWarning);
}

std::map<std::string, std::string> CompareWithRegister(TPageHost& host, const TEcrModel& model,
                                                       int decPoint, const PageInfo& info,
                                                       const TfrmBaseFrame& page) {
    // No step lines are wanted for a comparison, so `say` discards them.
    TRegisterBackup backup(host, model, decPoint, [](const std::string&) {});
    std::vector<RowDifference> differences;
    try {
        differences = backup.Compare(info, page);
    } catch (const ECancelled&) {
        // A cancelled comparison shows nothing and marks no rows.
        return {};
    }
    std::map<std::string, std::string> marks;
    std::vector<std::string> changed, added, missing;
    // A changed row's mark quotes the register's version of the row. An added row is marked as
    // absent from the ECR. Any other kind (a row only the register holds) gets no mark, because
    // the page has no row to mark, and it is only named in the summary.
    for (const RowDifference& difference : differences) {
        if (difference.Kind == '~') {
            marks[difference.Key] = "Differs from the ECR, which holds: " + difference.Register;
            changed.push_back(difference.Key);
        } else if (difference.Kind == '+') {
            marks[difference.Key] = "Not in the ECR";
            added.push_back(difference.Key);
        } else {
            missing.push_back(difference.Key);
        }
    }
    const int ecr = host.MainSettings().EcrLogNo;
    if (differences.empty()) {
        Tell(host, fmt::format("{} holds the same rows as ECR {}.", page.Title(), ecr));
        return marks;
    }
    std::string text = fmt::format("{} compared with ECR {}:", page.Title(), ecr);
    if (!changed.empty())
        text += fmt::format("\r\n{} rows differ: {}", changed.size(), KeyList(changed));
    if (!added.empty())
        text += fmt::format("\r\n{} rows are not in the ECR: {}", added.size(), KeyList(added));
    if (!missing.empty())
        text += fmt::format("\r\n{} rows of the ECR are not on the page: {}", missing.size(),
                            KeyList(missing));
    // The marks come only from changed or added rows. A comparison whose sole differences are
    // missing rows shows no note about marks.
    if (!marks.empty())
        text += "\r\nThe rows that a write would change are marked.";
    Tell(host, text);
    return marks;
}

} // namespace tillora
