#include "tool/cli/CliApp.h"

#include "common/Cp1251.h"

#include "tool/backup/RegisterBackup.h"
#include "tool/cli/Arguments.h"
#include "tool/cli/CliHost.h"
#include "tool/cli/ExchangeCommands.h"
#include "tool/cli/Fleet.h"
#include "tool/cli/TableText.h"
#include "tool/cli/TerminalText.h"
#include "tool/data/Error.h"
#include "tool/data/TableFile.h"
#include "tool/pages/FrameIPAddress.h"
#include "tool/pages/FrameOneRowTable.h"
#include "tool/pages/PageFactory.h"
#include "tool/pages/PageSetup.h"
#include "tool/reports/ReportPrinter.h"
#include "tool/shell/KeyList.h"
#include "tool/shell/Settings.h"

#include <CLI/CLI.hpp>
#include <QDateTime>
#include <QDir>
#include <QString>
#include <QStringList>
#include <fmt/format.h>
#include <fmt/printf.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <optional>
#include <unordered_set>
#include <vector>

namespace tillora {

namespace {

// The most rows a --rows list may name where each names a row to create.
constexpr std::uint64_t kMaxListedRows = 100000;

// The command line as parsed.
struct Options {
    std::string Server;
    int Port = 0;
    std::string Password;
    std::string PasswordFile;
    int Ecr = 0;
    int Timeout = 0;
    std::string Model;
    std::string SettingsPath;
    bool Yes = false;

    std::string Page;
    std::string OutputFile;  // read -o
    std::string InputFile;   // write, show
    std::string PreviewFile; // show -o
    std::string IntoFile;    // read --rows --into
    std::string Folder;      // backup, restore, diff --backup
    std::string FleetFile;   // --fleet
    int Jobs = 4;            // --jobs
    std::string PageList;    // restore --pages
    std::string PdfFile;     // report --pdf
    std::string RowList;     // --rows: keys of the rows a command works on
    bool All = false;        // delete --all

    // write ip: the addresses to change, by the page's field order.
    std::array<std::string, TfrmFrameIpAddress::kAddressCount> Addresses;
    std::array<bool, TfrmFrameIpAddress::kAddressCount> AddressGiven{};
    // set: the function numbers and their new values (null: empty).
    std::vector<std::pair<std::int64_t, Value>> Changes;
};

// The password the command line gives, openly or out of sight (a file, the
// environment); nothing leaves the settings file's.
std::optional<std::string> CommandLinePassword(const Options& options, const CLI::App& app) {
    if (app.count("--password") != 0)
        return options.Password;
    return PasswordOutOfSight(options.PasswordFile);
}

// The options of `write ip`, in the order of the page's fields.
constexpr std::array<const char*, TfrmFrameIpAddress::kAddressCount> kAddressOptions{
    "--address", "--mask", "--gateway", "--dns", "--dns2"};
constexpr std::string_view kIpPage = "ip";

std::vector<std::string> PageNames() {
    std::vector<std::string> names;
    for (const PageInfo& page : kPages)
        names.emplace_back(page.ShortName);
    return names;
}

std::vector<std::string> ModelNames() {
    std::vector<std::string> names;
    for (const TEcrModel& model : ModelList)
        names.emplace_back(model.ModelName);
    return names;
}

// One run: the settings with the command line's values on top, the host and
// the page a command works on.
class CliRun {
public:
    CliRun(const Options& options, const CLI::App& app, const CliEnvironment& env)
        : options_(options), env_(env), settings_(LoadRunSettings(options, app, env)),
          model_(EcrModel(settings_.EcrModelIndex)),
          host_(settings_, options.Yes, env.Err, env.ErrIsTerminal) {}

    std::size_t RowsMoved() const { return host_.RowsMoved(); }

    int Pages() {
        for (int tab = 0; tab < model_.FramesCount; ++tab) {
            const PageInfo& page = *model_.Frames[static_cast<std::size_t>(tab)];
            env_.Out << fmt::format("{:<20}{:<32}{:>5}{}\n", page.ShortName, page.Title,
                                    page.TableNumber,
                                    PageAvailable(page) ? "" : "  (not available yet)");
        }
        return kExitOk;
    }

    int Read() {
        const std::unique_ptr<TfrmBaseFrame> page = OpenPage();
        if (rows_) {
            const PageAction& action =
                ActionFor(*page, {ActionRole::ReadSelected}, "read selected rows");
            if (!options_.IntoFile.empty())
                page->LoadInputFile(options_.IntoFile);
            const std::vector<std::int64_t> added = SelectRows(*page, /*addMissing=*/true);
            if (!RunFillingRows(*page, action, added))
                return kExitError;
        } else if (!Run(ActionFor(*page, {ActionRole::ReadAll, ActionRole::Report}, "read")))
            return kExitError;
        else
            RememberRegisterRows(*page, options_.Page, settings_, env_.Err);
        if (const auto* ip = dynamic_cast<const TfrmFrameIpAddress*>(page.get())) {
            PrintAddresses(*ip);
            return kExitOk;
        }
        if (options_.OutputFile.empty() || options_.OutputFile == "-") {
            // A terminal gets readable text; a pipe or file gets the file's own bytes.
            const std::string text = TableFile::Write(page->MemTable);
            env_.Out << (env_.OutIsTerminal ? ForTerminal(cp1251::ToUtf8(text)) : text)
                     << std::flush;
        } else
            TableFile::Save(page->MemTable, options_.OutputFile,
                            std::chrono::seconds(settings_.LinkTimeout));
        return kExitOk;
    }

    int Write() {
        if (exchange_ != nullptr && exchange_->Changed)
            return Exchange(*exchange_, options_.InputFile);
        const std::unique_ptr<TfrmBaseFrame> page = OpenPage();
        if (auto* ip = dynamic_cast<TfrmFrameIpAddress*>(page.get()))
            return WriteIp(*ip);
        const PageAction& action =
            rows_ ? ActionFor(*page, {ActionRole::WriteSelected}, "write selected rows")
                  : ActionFor(*page, {ActionRole::WriteAll}, "write");
        page->LoadInputFile(options_.InputFile);
        page->CheckInputHasRows(options_.InputFile);
        if (rows_)
            SelectRows(*page, /*addMissing=*/false);
        if (!Run(action))
            return kExitError;
        if (!rows_)
            RememberRegisterRows(*page, options_.Page, settings_, env_.Err);
        TellUnwrittenRows(*page);
        return kExitOk;
    }

    int Delete() {
        const std::unique_ptr<TfrmBaseFrame> page = OpenPage();
        const PageAction& action =
            rows_ ? ActionFor(*page, {ActionRole::DeleteSelected}, "delete selected rows")
                  : ActionFor(*page, {ActionRole::DeleteAll}, "delete all rows");
        if (rows_)
            SelectRows(*page, /*addMissing=*/true);
        return Run(action) ? kExitOk : kExitError;
    }

    int Backup() {
        BackupTool().Backup(options_.Folder, options_.Yes);
        return kExitOk;
    }

    int Restore() {
        std::vector<std::string> names;
        for (const QString& name :
             QString::fromStdString(options_.PageList).split(',', Qt::SkipEmptyParts))
            names.push_back(name.trimmed().toStdString());
        return BackupTool().Restore(options_.Folder, names) ? kExitOk : kExitError;
    }

    // Exit 0 when the register holds what the file(s) hold, 3 when not.
    int Diff() {
        TRegisterBackup tool = BackupTool();
        std::vector<std::pair<const PageInfo*, std::string>> compared;
        if (!options_.Folder.empty()) {
            for (const BackupManifest::Page& page : ReadManifest(options_.Folder).Pages)
                if (const PageInfo* info = FindPageByShortName(page.ShortName))
                    compared.emplace_back(info, QDir(QString::fromStdString(options_.Folder))
                                                    .filePath(QString::fromStdString(page.File))
                                                    .toStdString());
        } else {
            compared.emplace_back(FindPageByShortName(options_.Page), options_.InputFile);
        }
        bool equal = true;
        for (const auto& [info, file] : compared) {
            const std::vector<RowDifference> differences = tool.Diff(*info, file);
            for (const RowDifference& d : differences)
                env_.Out << fmt::format("{} {} {}: {}\n", info->ShortName, d.Kind,
                                        ForTerminalCell(d.Key),
                                        ForTerminalCell(d.Kind == '~' ? d.Register + " -> " + d.File
                                                        : d.Kind == '+' ? d.File
                                                                        : d.Register));
            equal = equal && differences.empty();
        }
        env_.Out << std::flush;
        return equal ? kExitOk : kExitDifferent;
    }

    int Show() {
        const std::unique_ptr<TfrmBaseFrame> page = OpenPage();
        page->LoadInputFile(options_.InputFile);
        if (!options_.PreviewFile.empty())
            page->SavePreview(options_.PreviewFile);
        const std::string summary = page->InputSummary();
        env_.Out << (summary.empty() ? TableText(*page) : ForTerminal(summary)) << std::flush;
        return kExitOk;
    }

    // Reads the row, changes the given functions' values and writes it back
    // after a question. Every value is checked before the link opens.
    int Set() {
        const std::unique_ptr<TfrmBaseFrame> page = OpenPage();
        auto* params = dynamic_cast<TfrmFrameOneRowTable*>(page.get());
        if (params == nullptr)
            throw Error(fmt::format("The page \"{}\" has no numbered settings.", options_.Page));
        for (const auto& [number, value] : options_.Changes) {
            const ParamRowSpec* row = params->ParamRow(number);
            if (row == nullptr)
                throw Error(
                    fmt::format("The page \"{}\" has no function {}.", options_.Page, number));
            if (row->Reserved)
                throw Error(fmt::format("Function {} is reserved: it is never written.", number));
            if (row->Kept)
                TfrmFrameOneRowTable::RefuseKept(*row);
            try {
                TfrmFrameOneRowTable::CheckValue(*row, value);
            } catch (const Error& e) {
                throw Error(fmt::format("{}={}: {} \"{}\" takes {} to {}.", number, value.AsText(),
                                        e.what(), row->Description, row->Min, row->Max));
            }
        }
        if (!Run(ActionFor(*page, {ActionRole::ReadAll}, "read")))
            return kExitError;
        std::string changes;
        for (const auto& [number, value] : options_.Changes) {
            const Value before = params->ValueOf(number);
            params->SetValue(number, value);
            changes +=
                fmt::format("{} {}: {} -> {}\n", number, params->ParamRow(number)->Description,
                            Shown(before), Shown(value));
        }
        const std::string question =
            fmt::format("Set in {} of ECR {}:\r\n{}Are you sure ?", page->Title(),
                        settings_.EcrLogNo, ToCrLf(changes));
        if (!host_.AskYesNo(question))
            return kExitError;
        if (!Run(ActionFor(*page, {ActionRole::WriteAll}, "write")))
            return kExitError;
        env_.Out << changes << std::flush;
        return kExitOk;
    }

    // Reads a report page from the ECR and writes its printout as a PDF file.
    int Report() {
        const std::unique_ptr<TfrmBaseFrame> page = OpenPage();
        auto* report = dynamic_cast<TfrmReportFrame*>(page.get());
        if (report == nullptr)
            throw Error(fmt::format("The page \"{}\" is not a report.", options_.Page));
        if (!Run(ActionFor(*page, {ActionRole::Report}, "report")))
            return kExitError;
        WriteReportPdf(*report, options_.PdfFile, QDateTime::currentDateTime());
        return kExitOk;
    }

    // import, export, and write --changed when `changedFile` is given.
    int Exchange(const ExchangeOptions& exchange, const std::string& changedFile = {}) {
        ExchangeRun run{host_, model_, settings_, env_.Out, env_.Err};
        if (changedFile.empty())
            return RunExchangeCommand(exchange, run);
        ExchangeOptions write = exchange;
        write.Page = options_.Page;
        return RunChangedWrite(write, changedFile, run);
    }
    void SetExchange(const ExchangeOptions* exchange) { exchange_ = exchange; }

    // The --rows list, parsed before anything else happens.
    void SetRows(std::optional<std::vector<KeyRange>> rows) { rows_ = std::move(rows); }

private:
    static std::string Shown(const Value& value) {
        return value.IsNull() ? "(empty)" : value.AsText();
    }

    static std::string ToCrLf(const std::string& text) {
        std::string out;
        for (char c : text) {
            if (c == '\n')
                out += '\r';
            out += c;
        }
        return out;
    }

    void PrintAddresses(const TfrmFrameIpAddress& page) {
        for (std::size_t i = 0; i < TfrmFrameIpAddress::kAddressCount; ++i)
            env_.Out << fmt::format("{:<17}{}\n", TfrmFrameIpAddress::kAddressFields[i].Caption,
                                    ForTerminalCell(page.Address(i)));
        env_.Out << std::flush;
    }

    // The given addresses are checked first; the others are read from the
    // register so that only the given ones change. The page's warning is the
    // question.
    int WriteIp(TfrmFrameIpAddress& page) {
        std::array<std::string, TfrmFrameIpAddress::kAddressCount> given;
        bool all = true;
        for (std::size_t i = 0; i < given.size(); ++i) {
            if (!options_.AddressGiven[i]) {
                all = false;
                continue;
            }
            given[i] = TfrmFrameIpAddress::FitToMask(options_.Addresses[i]);
            try {
                TfrmFrameIpAddress::CheckAddress(TfrmFrameIpAddress::kAddressFields[i], given[i]);
            } catch (const Error& e) {
                throw Error(std::string(kAddressOptions[i]) + ": " + e.what());
            }
        }
        if (!all && !Run(ActionFor(page, {ActionRole::ReadAll}, "read")))
            return kExitError;
        for (std::size_t i = 0; i < given.size(); ++i)
            if (options_.AddressGiven[i])
                page.SetAddress(i, given[i]);
        if (!Run(ActionFor(page, {ActionRole::WriteAll}, "write")))
            return kExitError;
        PrintAddresses(page);
        return kExitOk;
    }

    static Settings LoadRunSettings(const Options& options, const CLI::App& app,
                                    const CliEnvironment& env) {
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

    TRegisterBackup BackupTool() {
        return TRegisterBackup(host_, model_, settings_.DecPoint,
                               [this](const std::string& line) { env_.Err << line << '\n'; });
    }

    // The page of the command, set up as the main window sets up its pages.
    std::unique_ptr<TfrmBaseFrame> OpenPage() {
        const PageInfo* info = nullptr;
        for (int tab = 0; tab < model_.FramesCount; ++tab)
            if (model_.Frames[static_cast<std::size_t>(tab)]->ShortName == options_.Page)
                info = model_.Frames[static_cast<std::size_t>(tab)];
        if (info == nullptr)
            throw Error(
                fmt::format("The model {} has no page \"{}\".", model_.ModelName, options_.Page));
        std::unique_ptr<TfrmBaseFrame> page = CreatePage(*info, host_);
        if (!page)
            throw Error(fmt::format("The page \"{}\" is not available yet.", options_.Page));
        SetupPage(*page, model_, settings_.DecPoint);
        if (!page->HasTableFile() && (!options_.OutputFile.empty() || !options_.IntoFile.empty()))
            throw Error(fmt::format("The page \"{}\" has no table file.", options_.Page));
        return page;
    }

    // Selects the rows whose key (the first field) is in the --rows list, as
    // the grid's selection; with addMissing, a listed key the table lacks
    // gets a new row first. Returns the keys of the rows added.
    std::vector<std::int64_t> SelectRows(TfrmBaseFrame& page, bool addMissing) {
        std::vector<std::int64_t> added;
        tillora::MemTable& table = page.MemTable;
        if (table.FieldCount() == 0)
            throw Error(fmt::format("The page \"{}\" has no rows to select.", options_.Page));
        const std::string key = table.FieldDefAt(0).Name;
        if (addMissing) {
            std::uint64_t count = 0;
            for (const KeyRange& range : *rows_)
                count += static_cast<std::uint64_t>(range.Last - range.First) + 1;
            if (count > kMaxListedRows)
                throw Error(fmt::format("The list names {} rows; at most {} can be named.", count,
                                        kMaxListedRows));
            for (const KeyRange& range : *rows_)
                for (std::int64_t k = range.First; k <= range.Last; ++k)
                    if (!table.Locate(key, Value(k))) {
                        table.Append();
                        table.Fields(0).SetAsInteger(k);
                        table.Post();
                        added.push_back(k);
                    }
        }
        std::vector<Bookmark>& selection = page.Selection();
        selection.clear();
        for (table.First(); !table.Eof(); table.Next())
            if (InKeyList(*rows_, table.Fields(0).AsInteger()))
                selection.push_back(table.GetBookmark());
        if (selection.empty())
            throw Error("No row of the table is in the list.");
        return added;
    }

    // Runs a selective read. The rows `added` only named a key to read: the
    // register has no row of a key whose row the read did not post, so that
    // row goes again and the output holds only what the register has.
    bool RunFillingRows(TfrmBaseFrame& page, const PageAction& action,
                        const std::vector<std::int64_t>& added) {
        tillora::MemTable& table = page.MemTable;
        std::unordered_set<std::int64_t> filled;
        const tillora::MemTable::Event afterPost = table.AfterPost;
        table.AfterPost = [&filled, &afterPost](tillora::MemTable& t) {
            filled.insert(t.Fields(0).AsInteger());
            if (afterPost)
                afterPost(t);
        };
        bool done = false;
        try {
            done = Run(action);
        } catch (...) {
            table.AfterPost = afterPost;
            throw;
        }
        table.AfterPost = afterPost;
        const std::string key = table.FieldDefAt(0).Name;
        std::size_t missing = 0;
        for (std::int64_t k : added)
            if (!filled.contains(k) && table.Locate(key, Value(k))) {
                table.Delete();
                ++missing;
            }
        if (missing > 0)
            env_.Err << fmt::format("{} of the listed rows {} not in the register.\n", missing,
                                    missing == 1 ? "is" : "are");
        table.First();
        return done;
    }

    // Rows that the page's write leaves out, named so that nobody is surprised.
    void TellUnwrittenRows(TfrmBaseFrame& page) const {
        const tillora::MemTable& table = page.MemTable;
        if (page.Columns().empty())
            return;
        const std::string& title = page.Columns().front().Title;
        for (int row = 0; row < table.RecordCount(); ++row)
            if (const std::string note = page.RowNote(row); !note.empty())
                env_.Err << title << ' ' << cp1251::ToUtf8(table.RowValue(row, 0).AsText()) << ": "
                         << note << '\n';
        env_.Err << std::flush;
    }

    // The page's action for the first of `roles` it has.
    const PageAction& ActionFor(TfrmBaseFrame& page, std::initializer_list<ActionRole> roles,
                                const char* what) const {
        for (ActionRole role : roles)
            if (const PageAction* action = page.FindAction(role); action && action->Handler)
                return *action;
        throw Error(fmt::format("The page \"{}\" cannot {}.", options_.Page, what));
    }

    // False when a question of the command was refused.
    bool Run(const PageAction& action) {
        action.Handler();
        return !host_.QuestionRefused();
    }

    const Options& options_;
    const CliEnvironment& env_;
    Settings settings_;
    const TEcrModel& model_;
    TCliHost host_;
    std::optional<std::vector<KeyRange>> rows_;
    const ExchangeOptions* exchange_ = nullptr;
};

} // namespace

int RunCli(int argc, const char* const* argv, const CliEnvironment& env) {
    Options options;
    CLI::App app{"tillora-cli: reads, writes and shows the tables of an ECR through its ECR "
                 "server (kassgate).\nConnection defaults come from the settings file; the "
                 "options below override them for this run only."};
    app.name("tillora-cli");
    app.option_defaults()->always_capture_default(false);
    app.add_option("--server", options.Server, "ECR server address")->type_name("IP");
    app.add_option("--port", options.Port, "ECR server TCP port")
        ->type_name("N")
        ->check(CLI::Range(1, 65535));
    app.add_option("--password", options.Password,
                   "ECR server password (seen by every user in the process list: prefer "
                   "--password-file or TILLORA_PASSWORD)")
        ->type_name("TEXT");
    app.add_option("--password-file", options.PasswordFile,
                   "Read the ECR server password from the first line of FILE")
        ->type_name("FILE");
    app.add_option("--ecr", options.Ecr, "ECR logical number")
        ->type_name("N")
        ->check(CLI::Range(1, 99));
    app.add_option("--timeout", options.Timeout,
                   "Seconds to wait for the ECR server at most (default 15)")
        ->type_name("SECONDS")
        ->check(CLI::Range(1, kMaxLinkTimeout));
    app.add_option("--model", options.Model, "ECR model")
        ->type_name("NAME")
        ->check(CLI::IsMember(ModelNames()));
    app.add_option("--settings", options.SettingsPath,
                   "Settings file (default: the tool's own); it is only read")
        ->type_name("FILE");
    app.add_option("--fleet", options.FleetFile,
                   "Run the command against every register of this table file (columns Name, "
                   "Server, Port, EcrLogNo), each with its own output")
        ->type_name("FILE");
    app.add_option("--jobs", options.Jobs, "Registers served at once with --fleet (default 4)")
        ->type_name("N")
        ->check(CLI::Range(1, 64));
    app.add_flag("--yes,-y", options.Yes,
                 "Answer Yes to every question (without it a question fails the command)");
    app.require_subcommand(1);

    const auto pageNames = PageNames();
    auto addPage = [&](CLI::App* command) {
        command->add_option("PAGE", options.Page, "Page, as `tillora-cli pages` lists them")
            ->required()
            ->check(CLI::IsMember(pageNames));
    };
    CLI::App* pages = app.add_subcommand("pages", "List the model's pages in tab order");
    CLI::App* read = app.add_subcommand("read", "Read a page's table from the ECR");
    addPage(read);
    read->add_option("-o,--output", options.OutputFile,
                     "Table file to write (default: standard output)")
        ->type_name("FILE");
    CLI::App* write = app.add_subcommand(
        "write", "Write a table file into the ECR (the page ip: the addresses given)");
    addPage(write);
    write->add_option("FILE", options.InputFile,
                      "Table file (the logo: a picture; none for the page ip)");
    const char* const addressHelp[] = {"ip: the IP address", "ip: the subnet mask",
                                       "ip: the default gateway", "ip: the preferred DNS server",
                                       "ip: the alternative DNS server"};
    const CLI::Validator dotted(
        [](std::string& text) {
            return IsDottedAddress(text) ? std::string()
                                         : "\"" + text + "\" is not an address such as 10.0.0.1";
        },
        "");
    for (std::size_t i = 0; i < kAddressOptions.size(); ++i)
        write->add_option(kAddressOptions[i], options.Addresses[i], addressHelp[i])
            ->type_name("A.B.C.D")
            ->check(dotted);
    auto addRows = [&](CLI::App* command, const char* what) {
        return command->add_option("--rows,--plu", options.RowList, what)->type_name("LIST");
    };
    CLI::Option* readRows = addRows(read, "Read only the rows with these keys (e.g. 5,7,100-120)");
    read->add_option("--into", options.IntoFile,
                     "Table file the rows read are merged into (with --rows)")
        ->type_name("FILE")
        ->needs(readRows);
    addRows(write, "Write only the file's rows with these keys");
    CLI::App* show = app.add_subcommand("show", "Check a table file and show it as text");
    addPage(show);
    show->add_option("FILE", options.InputFile, "Table file (the logo: a picture)")->required();
    show->add_option("-o,--output", options.PreviewFile,
                     "PNG file for the print preview (the logo)")
        ->type_name("PREVIEW.png");
    CLI::App* remove = app.add_subcommand("delete", "Delete rows in the ECR");
    addPage(remove);
    CLI::Option* removeAll = remove->add_flag("--all", options.All, "Delete every row");
    CLI::Option* removeRows = addRows(remove, "Delete the rows with these keys");
    removeAll->excludes(removeRows);
    CLI::App* set = app.add_subcommand(
        "set", "Read a parameter page's row, change the given functions and write it back");
    addPage(set);
    std::vector<std::string> settingTexts;
    set->add_option("SETTING", settingTexts,
                    "N=VALUE: function number N gets VALUE (N= empties it)")
        ->required()
        ->type_name("N=VALUE");

    CLI::App* backup =
        app.add_subcommand("backup", "Read every programmable page of the ECR into a folder");
    backup->add_option("DIR", options.Folder, "Folder (an existing backup needs --yes)")
        ->required();
    CLI::App* restore = app.add_subcommand(
        "restore", "Write a backup into the ECR (every file is checked before anything is sent)");
    restore->add_option("DIR", options.Folder, "Backup folder")->required();
    restore
        ->add_option("--pages", options.PageList,
                     "Only these pages, e.g. departments,items (ip only when named)")
        ->type_name("LIST");
    CLI::App* diff = app.add_subcommand(
        "diff", "List what a write of a file (or a backup) would change in the ECR; exit 3 when "
                "anything would");
    diff->add_option("PAGE", options.Page, "Page")->check(CLI::IsMember(pageNames));
    diff->add_option("FILE", options.InputFile, "Table file");
    CLI::Option* diffBackup =
        diff->add_option("--backup", options.Folder, "Compare every page of this backup");
    diffBackup->type_name("DIR");

    CLI::App* report =
        app.add_subcommand("report", "Read a report page from the ECR and print it to a PDF file");
    addPage(report);
    report->add_option("--pdf", options.PdfFile, "PDF file to write")
        ->type_name("FILE")
        ->required();

    ExchangeOptions exchange;
    AddExchangeCommands(app, *write, exchange, pageNames);

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        const int code = app.exit(e, env.Out, env.Err);
        return code == 0 ? kExitOk : kExitUsage;
    }

    const bool rowsGiven = (read->parsed() && read->count("--rows") != 0) ||
                           (write->parsed() && write->count("--rows") != 0) ||
                           (remove->parsed() && remove->count("--rows") != 0);
    if (remove->parsed() && !options.All && !rowsGiven) {
        env.Err << "tillora-cli: delete needs --all or --rows LIST" << std::endl;
        return kExitUsage;
    }
    if (write->parsed()) {
        bool anyAddress = false;
        for (std::size_t i = 0; i < kAddressOptions.size(); ++i) {
            options.AddressGiven[i] = write->count(kAddressOptions[i]) != 0;
            anyAddress = anyAddress || options.AddressGiven[i];
        }
        const bool ip = options.Page == kIpPage;
        const char* problem = nullptr;
        if (ip && !options.InputFile.empty())
            problem = "write ip takes no file: give the addresses to change "
                      "(--address, --mask, --gateway, --dns, --dns2)";
        else if (ip && write->count("--rows") != 0)
            problem = "write ip takes no --rows";
        else if (ip && !anyAddress)
            problem = "write ip needs at least one of --address, --mask, --gateway, --dns, --dns2";
        else if (!ip && anyAddress)
            problem = "the address options are for the page ip only";
        else if (!ip && options.InputFile.empty())
            problem = "write needs a table file";
        if (problem != nullptr) {
            env.Err << "tillora-cli: " << problem << std::endl;
            return kExitUsage;
        }
    }
    if (set->parsed()) {
        for (const std::string& text : settingTexts) {
            auto setting = ParseSetting(text);
            if (!setting) {
                env.Err << "tillora-cli: set: \"" << text
                        << "\" is not N=VALUE (a function number, a whole number or nothing)"
                        << std::endl;
                return kExitUsage;
            }
            for (const auto& [number, value] : options.Changes)
                if (number == setting->first) {
                    env.Err << "tillora-cli: set: function " << number << " is given twice"
                            << std::endl;
                    return kExitUsage;
                }
            options.Changes.push_back(std::move(*setting));
        }
    }
    if (diff->parsed() &&
        (options.Folder.empty() == (options.Page.empty() || options.InputFile.empty()))) {
        env.Err << "tillora-cli: diff needs PAGE FILE or --backup DIR" << std::endl;
        return kExitUsage;
    }
    std::optional<std::vector<KeyRange>> rows;
    if (rowsGiven) {
        try {
            rows = ParseKeyList(options.RowList);
        } catch (const Error& e) {
            env.Err << "tillora-cli: --rows: " << e.what() << std::endl;
            return kExitUsage;
        }
    }

    if (!options.FleetFile.empty()) {
        const bool fleetCommand = backup->parsed() || restore->parsed() || write->parsed() ||
                                  diff->parsed() || read->parsed();
        if (!fleetCommand || (read->parsed() && options.OutputFile.empty())) {
            env.Err << "tillora-cli: --fleet runs backup, restore, write, diff or read -o FILE"
                    << std::endl;
            return kExitUsage;
        }
        try {
            FleetRun run{env.ProgramFilePath,
                         FleetArgs(argc, argv),
                         {},
                         options.Jobs,
                         CommandLinePassword(options, app)};
            if (backup->parsed())
                run.Outputs.push_back(options.Folder);
            if (read->parsed())
                run.Outputs.push_back(options.OutputFile);
            return RunFleet(run, LoadFleet(options.FleetFile), env.Out);
        } catch (const std::exception& e) {
            env.Err << "tillora-cli: " << ForTerminal(e.what()) << std::endl;
            return kExitError;
        }
    }

    try {
        CliRun run(options, app, env);
        run.SetRows(std::move(rows));
        run.SetExchange(&exchange);
        const int status = [&] {
            if (pages->parsed())
                return run.Pages();
            if (ExchangeCommandParsed(exchange))
                return run.Exchange(exchange);
            if (read->parsed())
                return run.Read();
            if (write->parsed())
                return run.Write();
            if (remove->parsed())
                return run.Delete();
            if (set->parsed())
                return run.Set();
            if (backup->parsed())
                return run.Backup();
            if (restore->parsed())
                return run.Restore();
            if (diff->parsed())
                return run.Diff();
            if (report->parsed())
                return run.Report();
            return run.Show();
        }();
        if (std::getenv(kFleetMemberVariable) != nullptr)
            env.Err << kFleetRowsLine << run.RowsMoved() << std::endl;
        return status;
    } catch (const std::exception& e) {
        env.Err << "tillora-cli: " << ForTerminal(e.what()) << std::endl;
        return kExitError;
    }
}

} // namespace tillora
