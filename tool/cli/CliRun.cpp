/*
 * Builds the state that every command shares and the steps that commands chain on an open page. A
 * page is opened by name for the run's model, its action is looked up by role, and each run goes
 * through a RegisterSession whose outcome records whether a question was refused. Row selection
 * and setting changes both work on the page's table and its first field as the key. SelectRows
 * must come before a run that acts on the selection.
 */
#include "tool/cli/CliRun.h"

#include "common/Cp1251.h"
#include "tool/backup/RegisterBackup.h"
#include "tool/catalog/PageCatalog.h"
#include "tool/cli/Arguments.h"
#include "tool/cli/TerminalText.h"
#include "tool/data/Error.h"
#include "tool/pages/PageSetup.h"
#include "tool/session/RegisterSession.h"

#include <CLI/CLI.hpp>
#include <QString>
#include <fmt/format.h>

#include <unordered_set>

namespace tillora {

namespace {

// The most rows a --rows list may name where each names a row to create.
constexpr std::uint64_t kMaxListedRows = 100000;

// A command-line value overrides the settings file only when count shows the option was actually
// given, so an option's default, such as Port 0, never replaces a stored value. The model name is
// turned into a model index here.
Settings LoadRunSettings(const Options& options, const CLI::App& app, const CliEnvironment& env) {
    Settings settings;
    SettingsFile file(SettingsFilePath(QString::fromStdString(options.SettingsPath),
                                       QString::fromStdString(env.ProgramFilePath)));
    LoadSettings(file, settings);
    if (app.count("--server") != 0)
        settings.ServerIP = options.Server;
    if (app.count("--port") != 0)
        settings.ServerPort = static_cast<std::uint16_t>(options.Port);
    if (const auto password = CommandLinePassword(options, app))
        settings.ServerPassword = *password;
    if (app.count("--ecr") != 0)
        settings.EcrLogNo = options.Ecr;
    if (app.count("--timeout") != 0)
        settings.LinkTimeout = options.Timeout;
    if (app.count("--model") != 0)
        settings.EcrModelIndex = FindModel(options.Model);
    return settings;
}

// Turns each LF into CR LF for the question text, which uses CR LF line breaks. For example, "1 a:
// x -> y\n" becomes "1 a: x -> y\r\n". Other characters pass through unchanged.
std::string ToCrLf(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

} // namespace

// An open --password wins. Without it, the result is whatever PasswordOutOfSight finds. When that
// is nothing, the settings file's password stays.
std::optional<std::string> CommandLinePassword(const Options& options, const CLI::App& app) {
    if (app.count("--password") != 0)
        return options.Password;
    return PasswordOutOfSight(options.PasswordFile);
}

// Members initialise in declaration order, so settings_ is complete before model_ and host_ are
// built from it.
CliRun::CliRun(const Options& options, const CLI::App& app, const CliEnvironment& env)
    : options_(options), env_(env), settings_(LoadRunSettings(options, app, env)),
      model_(EcrModel(settings_.EcrModelIndex)),
      host_(settings_, options.Yes, env.Err, env.ErrIsTerminal) {}

std::unique_ptr<TfrmBaseFrame> CliRun::OpenPage() {
    const PageInfo* info = FindPage(options_.Page);
    // An unknown page name and a page that the model lacks both give the same error.
    if (info == nullptr || !OnModel(info->Models, ModelIndex(model_)))
        throw Error(
            fmt::format("The model {} has no page \"{}\".", model_.ModelName, options_.Page));
    std::unique_ptr<TfrmBaseFrame> page = CreatePage(*info, host_);
    SetupPage(*page, model_, settings_.DecPoint);
    // The options -o and --into both need a table file, so such a page is rejected here, before
    // any contact with the register.
    if (!page->HasTableFile() && (!options_.OutputFile.empty() || !options_.IntoFile.empty()))
        throw Error(fmt::format("The page \"{}\" has no table file.", options_.Page));
    return page;
}

const PageAction& CliRun::ActionFor(TfrmBaseFrame& page, std::initializer_list<ActionRole> roles,
                                    const char* what) const {
    // Roles are tried in the order given. A role whose action exists but has no handler counts as
    // missing. For example, {ReadAll, Report} falls back to Report when the page's ReadAll has no
    // handler.
    for (ActionRole role : roles)
        if (const PageAction* action = page.FindAction(role); action && action->Handler)
            return *action;
    throw Error(fmt::format("The page \"{}\" cannot {}.", options_.Page, what));
}

bool CliRun::Run(TfrmBaseFrame& page, const PageAction& action) {
    // The session is keyed by server, port, ECR number and the page's short name.
    RegisterSession session(page, {settings_.ServerIP, settings_.ServerPort, settings_.EcrLogNo,
                                   std::string(page.Info().ShortName)});
    const VerbResult result = session.Run(action);
    // Each run overwrites refused_, so the flag reflects only the latest run unless NoteRefused
    // sets it afterwards.
    refused_ = result.How == VerbResult::Ended::Refused;
    if (!result.NotRemembered.empty())
        env_.Err << "tillora-cli: the register's rows are not remembered: "
                 << ForTerminal(result.NotRemembered) << std::endl;
    return result.Done();
}

std::vector<std::int64_t> CliRun::SelectRows(TfrmBaseFrame& page, bool addMissing) {
    std::vector<std::int64_t> added;
    tillora::MemTable& table = page.MemTable;
    if (table.FieldCount() == 0)
        throw Error(fmt::format("The page \"{}\" has no rows to select.", options_.Page));
    const std::string key = table.FieldDefAt(0).Name;
    const std::vector<KeyRange>& rows = *options_.Rows;
    // The listed rows are counted before anything is appended, so an oversized list fails with the
    // table unchanged. For example, 5,7,100-120 counts 1+1+21 = 23 rows.
    if (addMissing) {
        std::uint64_t count = 0;
        for (const KeyRange& range : rows)
            count += static_cast<std::uint64_t>(range.Last - range.First) + 1;
        if (count > kMaxListedRows)
            throw Error(fmt::format("The list names {} rows; at most {} can be named.", count,
                                    kMaxListedRows));
        // A listed key that the table lacks gets a new row holding only that key. The keys are
        // returned, so RunFillingRows can drop the rows the register turns out not to have.
        for (const KeyRange& range : rows)
            for (std::int64_t k = range.First; k <= range.Last; ++k)
                if (!table.Locate(key, Value(k))) {
                    table.Append();
                    table.Fields(0).SetAsInteger(k);
                    table.Post();
                    added.push_back(k);
                }
    }
    // The selection is rebuilt from scratch as bookmarks of every row whose first field is in the
    // list, whether the row was already there or was just added.
    std::vector<Bookmark>& selection = page.Selection();
    selection.clear();
    for (table.First(); !table.Eof(); table.Next())
        if (InKeyList(rows, table.Fields(0).AsInteger()))
            selection.push_back(table.GetBookmark());
    // This happens, for example, when a write's --rows names only keys that the loaded file lacks,
    // since addMissing is false then.
    if (selection.empty())
        throw Error("No row of the table is in the list.");
    return added;
}

bool CliRun::RunFillingRows(TfrmBaseFrame& page, const PageAction& action,
                            const std::vector<std::int64_t>& added) {
    tillora::MemTable& table = page.MemTable;
    std::unordered_set<std::int64_t> filled;
    // AfterPost is wrapped to record every key the read posts, chaining to the previous handler.
    // It is restored on both the normal path and the exception path, so the page keeps its own
    // handler afterwards.
    const tillora::MemTable::Event afterPost = table.AfterPost;
    table.AfterPost = [&filled, &afterPost](tillora::MemTable& t) {
        filled.insert(t.Fields(0).AsInteger());
        if (afterPost)
            afterPost(t);
    };
    bool done = false;
    try {
        done = Run(page, action);
    } catch (...) {
        table.AfterPost = afterPost;
        throw;
    }
    table.AfterPost = afterPost;
    const std::string key = table.FieldDefAt(0).Name;
    std::size_t missing = 0;
    // An added row that the read never posted is a key the register does not have, so it is
    // deleted. For example, with --rows 5-7 and 6 absent from both table and register, row 6 is
    // added, never posted, deleted, and reported as one missing row.
    for (std::int64_t k : added)
        if (!filled.contains(k) && table.Locate(key, Value(k))) {
            table.Delete();
            ++missing;
        }
    if (missing > 0)
        env_.Err << fmt::format("{} of the listed rows {} not in the register.\n", missing,
                                missing == 1 ? "is" : "are");
    // Moves the cursor back to the first row for whatever reads the table next.
    table.First();
    return done;
}

void CliRun::TellUnwrittenRows(TfrmBaseFrame& page) const {
    const tillora::MemTable& table = page.MemTable;
    if (page.Columns().empty())
        return;
    const std::string& title = page.Columns().front().Title;
    // Prints one line per row that has a note: the first column's title, the row's first value
    // converted from CP1251 to UTF-8, and the note. A page with no columns prints nothing.
    for (int row = 0; row < table.RecordCount(); ++row)
        if (const std::string note = page.RowNote(row); !note.empty())
            env_.Err << title << ' ' << cp1251::ToUtf8(table.RowValue(row, 0).AsText()) << ": "
                     << note << '\n';
    env_.Err << std::flush;
}

std::optional<std::string>
CliRun::ChangeSettings(TfrmBaseFrame& page, const std::function<std::string(std::int64_t)>& label,
                       bool readFirst, bool confirm) {
    if (!page.HasSettings())
        page.SettingName(options_.Changes.front().first); // raises the page's refusal
    // Every value is checked before any link opens, so a bad value fails without touching the
    // register. A non-empty label prefixes the page's message, as in "--gateway: ...".
    for (const auto& [number, text] : options_.Changes) {
        try {
            page.CheckSetting(number, text);
        } catch (const Error& e) {
            const std::string named = label(number);
            throw Error(named.empty() ? std::string(e.what()) : named + ": " + e.what());
        }
    }
    // Reading first means that settings not being changed keep the register's values when the
    // whole page is written back.
    if (readFirst && !Run(page, ActionFor(page, {ActionRole::ReadAll}, "read")))
        return std::nullopt;
    std::string changes;
    // Each line records the setting's text before and after SetSetting, so it shows the value as
    // the page stored it, as in "3 NAME: old -> new".
    for (const auto& [number, text] : options_.Changes) {
        const std::string before = page.SettingText(number);
        page.SetSetting(number, text);
        changes += fmt::format("{} {}: {} -> {}\n", number, page.SettingName(number), before,
                               page.SettingText(number));
    }
    // Nothing has been written yet when this question is refused, so the register is left as it
    // was.
    if (confirm && !host_.AskYesNo(fmt::format("Set in {} of ECR {}:\r\n{}Are you sure ?",
                                               page.Title(), settings_.EcrLogNo, ToCrLf(changes))))
        return std::nullopt;
    if (!Run(page, ActionFor(page, {ActionRole::WriteAll}, "write")))
        return std::nullopt;
    return changes;
}

// The backup tool's log lines go to standard error, keeping standard output free for --json.
TRegisterBackup CliRun::BackupTool() {
    return TRegisterBackup(host_, model_, settings_.DecPoint,
                           [this](const std::string& line) { env_.Err << line << '\n'; });
}

} // namespace tillora
