/*
 * Defines every tillora-cli command as an entry of one table. Each entry names a function that
 * adds the command's options to a CLI11 subcommand, an optional check that runs after parsing and
 * returns an error text (empty when the command line is fine), and a runner that works on a CliRun
 * and returns the exit status. Most runners open a page, find the action for a role, run it
 * through the register session, and then print the table, the page's summary or JSON. Backup,
 * restore and diff go through the backup tool instead. Checks also fill Options::Changes from what
 * was parsed, and runners read it.
 */
#include "tool/cli/Commands.h"

#include "common/Cp1251.h"
#include "tool/backup/RegisterBackup.h"
#include "tool/catalog/PageCatalog.h"
#include "tool/cli/Arguments.h"
#include "tool/cli/CliOutput.h"
#include "tool/cli/ExchangeCommands.h"
#include "tool/cli/HistoryCommands.h"
#include "tool/cli/ServeCommand.h"
#include "tool/cli/TableText.h"
#include "tool/cli/TerminalText.h"
#include "tool/data/Error.h"
#include "tool/data/QtText.h"
#include "tool/data/TableFile.h"
#include "tool/exchange/PageJson.h"
#include "tool/reports/ReportPrinter.h"

#include <CLI/CLI.hpp>
#include <QDateTime>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <fmt/format.h>

#include <algorithm>
#include <chrono>

namespace tillora {

namespace {

// Options of `write` that change one setting of a page each, so that a user
// writes `write ip --gateway 10.0.0.1` instead of a table file.
struct SettingOption {
    const char* Name;
    std::string_view Page;
    std::int64_t Number; // the page's setting
    const char* Help;
};

// Entry i's value is parsed into Options::SettingValues[i], and CheckWrite turns each option
// actually given into a change of its setting Number. In this table, only the page ip has setting
// options.
constexpr SettingOption kSettingOptions[] = {
    {"--address", "ip", 1, "ip: the IP address"},
    {"--mask", "ip", 2, "ip: the subnet mask"},
    {"--gateway", "ip", 3, "ip: the default gateway"},
    {"--dns", "ip", 4, "ip: the preferred DNS server"},
    {"--dns2", "ip", 5, "ip: the alternative DNS server"},
};

// All pages are listed, not only the model's. An unknown name therefore fails at parse time, while
// a page the model lacks fails later in OpenPage.
std::vector<std::string> PageNames() {
    std::vector<std::string> names;
    for (const PageInfo& page : AllPages())
        names.emplace_back(page.ShortName);
    return names;
}

void AddPage(CLI::App& command, Options& options) {
    command.add_option("PAGE", options.Page, "Page, as `tillora-cli pages` lists them")
        ->required()
        ->check(CLI::IsMember(PageNames()));
}

// The command's --json (also given before the command, as a global option).
void AddJson(CLI::App& command, Options& options) {
    command.add_flag("--json", options.Json, "Print one JSON document on standard output");
}

// A page as JSON: one without a table file (the logo's picture) has no rows to give.
QJsonObject PageDocument(const TfrmBaseFrame& page) {
    // EUsage makes this a usage error, exit 2, rather than a failed run.
    if (!page.HasTableFile())
        throw EUsage(fmt::format("--json: the page \"{}\" has no table file to give as JSON.",
                                 page.Info().ShortName));
    return PageJson(page.Info(), page);
}

CLI::Option* AddRows(CLI::App& command, Options& options, const char* what) {
    // --plu is a second name for --rows. The text is kept unparsed here, and Options::Rows holds
    // the parsed list.
    return command.add_option("--rows,--plu", options.RowList, what)->type_name("LIST");
}

// Joins the names with ", ", so {"--address", "--mask"} gives "--address, --mask", and an empty
// list gives "".
std::string Joined(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "" : ", ") + name;
    return text;
}

// The setting options of a page.
std::vector<std::string> OptionsOf(std::string_view page) {
    std::vector<std::string> names;
    // The result is empty for a page without setting options, which CheckWrite takes to mean the
    // page is written from a table file.
    for (const SettingOption& option : kSettingOptions)
        if (option.Page == page)
            names.emplace_back(option.Name);
    return names;
}

// ---- pages ----

void PagesOptions(CLI::App& command, Options& options) {
    AddJson(command, options);
}

int Pages(CliRun& run) {
    if (run.Opts().Json) {
        PrintJson(run.Env().Out, QJsonObject{{"model", Qs(run.Model().ModelName)},
                                             {"pages", PagesJson(run.Model())}});
        return kExitOk;
    }
    // Each page gets one row: name padded to 20, title to 32, table number right-aligned in 5. A
    // longer value is not cut, it pushes the rest of the row right.
    for (const PageInfo* page : ModelPages(run.Model()))
        run.Env().Out << fmt::format("{:<20}{:<32}{:>5}\n", page->ShortName, page->Title,
                                     page->TableNumber);
    return kExitOk;
}

// ---- read ----

void ReadOptions(CLI::App& command, Options& options) {
    AddPage(command, options);
    command
        .add_option("-o,--output", options.OutputFile,
                    "Table file to write (default: standard output)")
        ->type_name("FILE");
    CLI::Option* rows =
        AddRows(command, options, "Read only the rows with these keys (e.g. 5,7,100-120)");
    // --into only makes sense with --rows, so CLI11 refuses it alone.
    command
        .add_option("--into", options.IntoFile,
                    "Table file the rows read are merged into (with --rows)")
        ->type_name("FILE")
        ->needs(rows);
    AddJson(command, options);
}

int Read(CliRun& run) {
    const Options& options = run.Opts();
    const std::unique_ptr<TfrmBaseFrame> page = run.OpenPage();
    if (options.Json && !page->HasTableFile())
        PageDocument(*page); // refused before the register is asked
    // With --rows, the rows of --into are loaded first, listed keys missing from them are added,
    // and after the read the added keys the register lacks are removed. The output is the file's
    // rows with the listed ones refreshed from the register.
    if (options.Rows) {
        const PageAction& action =
            run.ActionFor(*page, {ActionRole::ReadSelected}, "read selected rows");
        // Loading the file before SelectRows means keys already in it are found by Locate, not
        // added again, so the read updates those rows in place.
        if (!options.IntoFile.empty())
            page->LoadInputFile(options.IntoFile);
        const std::vector<std::int64_t> added = run.SelectRows(*page, /*addMissing=*/true);
        if (!run.RunFillingRows(*page, action, added))
            return kExitError;
    } else {
        // A page without a usable ReadAll action is read through its Report action instead.
        const PageAction& action =
            run.ActionFor(*page, {ActionRole::ReadAll, ActionRole::Report}, "read");
        if (!run.Run(*page, action))
            return kExitError;
    }
    std::ostream& out = run.Env().Out;
    // "-" means standard output. A named file is saved, and without --json nothing more is
    // printed. With --json, the JSON document still follows on standard output.
    if (!options.OutputFile.empty() && options.OutputFile != "-") {
        TableFile::Save(page->MemTable, options.OutputFile,
                        std::chrono::seconds(run.RunSettings().LinkTimeout));
        if (!options.Json)
            return kExitOk;
    }
    if (options.Json) {
        PrintJson(out, PageDocument(*page));
        return kExitOk;
    }
    // A page that tells its rows in words (the IP settings) does so; else a
    // terminal gets readable text and a pipe or file the file's own bytes.
    if (const std::string summary = page->InputSummary(); !summary.empty())
        out << ForTerminal(summary);
    else {
        const std::string text = TableFile::Write(page->MemTable);
        // The table text is CP1251. It is converted to UTF-8 only for a terminal, so a pipe or
        // redirect receives exactly the bytes the file would hold.
        out << (run.Env().OutIsTerminal ? ForTerminal(cp1251::ToUtf8(text)) : text);
    }
    out << std::flush;
    return kExitOk;
}

// ---- write ----

void WriteOptions(CLI::App& command, Options& options) {
    AddPage(command, options);
    command.add_option("FILE", options.InputFile,
                       "Table file (the logo: a picture; none for the page ip)");
    // CLI11 treats an empty string from the validator as valid and any other string as the error
    // message.
    const CLI::Validator dotted(
        [](std::string& text) {
            return IsDottedAddress(text) ? std::string()
                                         : "\"" + text + "\" is not an address such as 10.0.0.1";
        },
        "");
    // The vector is sized before the options bind to its elements. Resizing it later could move
    // those elements away from where CLI11 writes the parsed values.
    options.SettingValues.assign(std::size(kSettingOptions), {});
    for (std::size_t i = 0; i < std::size(kSettingOptions); ++i)
        command
            .add_option(kSettingOptions[i].Name, options.SettingValues[i], kSettingOptions[i].Help)
            ->type_name("A.B.C.D")
            ->check(dotted);
    AddRows(command, options, "Write only the file's rows with these keys");
    ChangedWriteOptions(command, options);
}

std::string CheckWrite(const CLI::App& command, Options& options) {
    options.Changes.clear();
    for (std::size_t i = 0; i < std::size(kSettingOptions); ++i) {
        const SettingOption& option = kSettingOptions[i];
        if (command.count(option.Name) == 0)
            continue;
        if (option.Page != options.Page)
            return fmt::format("{} is for the page {} only", option.Name, option.Page);
        options.Changes.emplace_back(option.Number, options.SettingValues[i]);
    }
    const std::vector<std::string> own = OptionsOf(options.Page);
    // A page without setting options needs a table file, and nothing else is checked here.
    if (own.empty())
        return options.InputFile.empty() ? "write needs a table file" : "";
    if (!options.InputFile.empty())
        return fmt::format("write {} takes no file: give the settings to change ({})", options.Page,
                           Joined(own));
    if (command.count("--rows") != 0)
        return fmt::format("write {} takes no --rows", options.Page);
    if (options.Changes.empty())
        return fmt::format("write {} needs at least one of {}", options.Page, Joined(own));
    return {};
}

int WriteSettings(CliRun& run, TfrmBaseFrame& page) {
    const Options& options = run.Opts();
    // The label maps a setting number back to the first option with that number, for error texts.
    // A number with no option gets an empty label, and the page's message stays bare.
    const auto label = [](std::int64_t number) {
        for (const SettingOption& option : kSettingOptions)
            if (option.Number == number)
                return std::string(option.Name);
        return std::string();
    };
    // The settings not given are read from the register, so only the given change.
    const bool readFirst = options.Changes.size() < OptionsOf(options.Page).size();
    if (!run.ChangeSettings(page, label, readFirst, /*confirm=*/false))
        return kExitError;
    run.Env().Out << ForTerminal(page.InputSummary()) << std::flush;
    return kExitOk;
}

int Write(CliRun& run) {
    const Options& options = run.Opts();
    // --changed is handled entirely by ChangedWrite, which opens its own page.
    if (options.Exchange.Changed)
        return ChangedWrite(run);
    const std::unique_ptr<TfrmBaseFrame> page = run.OpenPage();
    if (!options.Changes.empty())
        return WriteSettings(run, *page);
    // The action is looked up before the file is loaded, so a page lacking it fails without
    // reading the file.
    const PageAction& action =
        options.Rows ? run.ActionFor(*page, {ActionRole::WriteSelected}, "write selected rows")
                     : run.ActionFor(*page, {ActionRole::WriteAll}, "write");
    page->LoadInputFile(options.InputFile);
    page->CheckInputHasRows(options.InputFile);
    // With addMissing false, only rows of the file whose keys are listed are selected, and no key
    // is created. A list that matches none of them throws.
    if (options.Rows)
        run.SelectRows(*page, /*addMissing=*/false);
    if (!run.Run(*page, action))
        return kExitError;
    // Reached only after a successful write. Rows the page left out are named on standard error.
    run.TellUnwrittenRows(*page);
    return kExitOk;
}

// ---- show ----

void ShowOptions(CLI::App& command, Options& options) {
    AddPage(command, options);
    command.add_option("FILE", options.InputFile, "Table file (the logo: a picture)")->required();
    command
        .add_option("-o,--output", options.PreviewFile, "PNG file for the print preview (the logo)")
        ->type_name("PREVIEW.png");
    AddJson(command, options);
}

int Show(CliRun& run) {
    const std::unique_ptr<TfrmBaseFrame> page = run.OpenPage();
    // Called for its throw: a page without a table file is refused before the input file is
    // loaded.
    if (run.Opts().Json && !page->HasTableFile())
        PageDocument(*page);
    page->LoadInputFile(run.Opts().InputFile);
    // The preview is written before any text output, so it exists even when --json follows.
    if (!run.Opts().PreviewFile.empty())
        page->SavePreview(run.Opts().PreviewFile);
    if (run.Opts().Json) {
        PrintJson(run.Env().Out, PageDocument(*page));
        return kExitOk;
    }
    const std::string summary = page->InputSummary();
    run.Env().Out << (summary.empty() ? TableText(*page) : ForTerminal(summary)) << std::flush;
    return kExitOk;
}

// ---- delete ----

void DeleteOptions(CLI::App& command, Options& options) {
    AddPage(command, options);
    CLI::Option* all = command.add_flag("--all", options.All, "Delete every row");
    CLI::Option* rows = AddRows(command, options, "Delete the rows with these keys");
    // With --all excluding --rows and CheckDelete requiring one of them, exactly one is given.
    all->excludes(rows);
}

std::string CheckDelete(const CLI::App& command, Options& options) {
    return !options.All && command.count("--rows") == 0 ? "delete needs --all or --rows LIST" : "";
}

int Delete(CliRun& run) {
    const std::unique_ptr<TfrmBaseFrame> page = run.OpenPage();
    const bool rows = run.Opts().Rows.has_value();
    const PageAction& action =
        rows ? run.ActionFor(*page, {ActionRole::DeleteSelected}, "delete selected rows")
             : run.ActionFor(*page, {ActionRole::DeleteAll}, "delete all rows");
    // Listed keys that the table lacks are added as rows, so each one can be selected and named to
    // the register's delete.
    if (rows)
        run.SelectRows(*page, /*addMissing=*/true);
    return run.Run(*page, action) ? kExitOk : kExitError;
}

// ---- set ----

void SetOptions(CLI::App& command, Options& options) {
    AddPage(command, options);
    command
        .add_option("SETTING", options.SettingTexts,
                    "N=VALUE: setting (function) number N gets VALUE (N= empties it)")
        ->required()
        ->type_name("N=VALUE");
}

// Each N=VALUE is parsed, and a setting number given twice is rejected. For example, "1=a 1=b"
// gives "set: function 1 is given twice". Changes keeps the order given.
std::string CheckSet(const CLI::App& /*command*/, Options& options) {
    options.Changes.clear();
    for (const std::string& text : options.SettingTexts) {
        auto setting = ParseSetting(text);
        if (!setting)
            return "set: \"" + text + "\" is not N=VALUE (a setting's number and its value)";
        for (const auto& change : options.Changes)
            if (change.first == setting->first)
                return fmt::format("set: function {} is given twice", change.first);
        options.Changes.push_back(std::move(*setting));
    }
    return {};
}

// Reads the row, changes the given settings and writes it back after a
// question. Every value is checked before the link opens.
int Set(CliRun& run) {
    const std::unique_ptr<TfrmBaseFrame> page = run.OpenPage();
    // set always reads first and asks before writing. It passes no labels, so an error carries the
    // page's message alone.
    const std::optional<std::string> changes = run.ChangeSettings(
        *page, [](std::int64_t) { return std::string(); }, /*readFirst=*/true, /*confirm=*/true);
    if (!changes)
        return kExitError;
    run.Env().Out << ForTerminal(*changes) << std::flush;
    return kExitOk;
}

// ---- report ----

void ReportOptions(CLI::App& command, Options& options) {
    AddPage(command, options);
    command.add_option("--pdf", options.PdfFile, "PDF file to write")->type_name("FILE");
    AddJson(command, options);
}

std::string CheckReport(const CLI::App& /*command*/, Options& options) {
    // At least one output is needed: --pdf, --json, or both.
    return options.PdfFile.empty() && !options.Json ? "report needs --pdf FILE or --json" : "";
}

// Reads a report page from the ECR and writes its printout as a PDF file,
// and with --json prints its rows.
int Report(CliRun& run) {
    const std::unique_ptr<TfrmBaseFrame> page = run.OpenPage();
    // Only a report frame can be printed as a PDF, so any other page is refused before the
    // register is asked.
    auto* report = dynamic_cast<TfrmReportFrame*>(page.get());
    if (report == nullptr)
        throw Error(fmt::format("The page \"{}\" is not a report.", run.Opts().Page));
    if (!run.Run(*page, run.ActionFor(*page, {ActionRole::Report}, "report")))
        return kExitError;
    if (!run.Opts().PdfFile.empty())
        WriteReportPdf(*report, run.Opts().PdfFile, QDateTime::currentDateTime());
    if (run.Opts().Json)
        PrintJson(run.Env().Out, PageDocument(*page));
    return kExitOk;
}

// ---- backup, restore, diff ----

// restore, diff --backup: rows were left out (each named on standard error),
// for a text of theirs that cannot be sent to the ECR; the rest was done.
constexpr int kExitLeftOut = 4;

// [{"page": ..., "key": ..., "field": ..., "message": ...}, ...]
QJsonArray BadTextsJson(const std::vector<BadText>& texts) {
    QJsonArray array;
    for (const BadText& text : texts)
        array.append(QJsonObject{{"page", Qs(text.Page)},
                                 {"key", Qs(text.Key)},
                                 {"field", Qs(text.Field)},
                                 {"message", Qs(text.Problem)}});
    return array;
}

void BackupOptions(CLI::App& command, Options& options) {
    command.add_option("DIR", options.Folder, "Folder (an existing backup needs --yes)")
        ->required();
    AddJson(command, options);
}

// {"folder": ..., "pages": [{"page": ..., "file": ..., "rows": N}, ...]}
QJsonObject FolderDocument(const std::string& folder,
                           const std::vector<BackupManifest::Page>& pages) {
    QJsonArray array;
    for (const BackupManifest::Page& page : pages)
        array.append(QJsonObject{
            {"page", Qs(page.ShortName)}, {"file", Qs(page.File)}, {"rows", page.Rows}});
    return QJsonObject{{"folder", Qs(folder)}, {"pages", array}};
}

int Backup(CliRun& run) {
    // --yes is passed on as the permission to write into a folder that already holds a backup.
    const BackupManifest manifest = run.BackupTool().Backup(run.Opts().Folder, run.Opts().Yes);
    if (run.Opts().Json) {
        QJsonObject document = FolderDocument(run.Opts().Folder, manifest.Pages);
        document.insert("model", Qs(manifest.Model));
        document.insert("ecr", manifest.EcrLogNo);
        document.insert("created", Qs(manifest.Created));
        PrintJson(run.Env().Out, document);
    }
    return kExitOk;
}

void RestoreOptions(CLI::App& command, Options& options) {
    command.add_option("DIR", options.Folder, "Backup folder")->required();
    command
        .add_option("--pages", options.PageList,
                    "Only these pages, e.g. departments,items (ip only when named)")
        ->type_name("LIST");
    AddJson(command, options);
}

int Restore(CliRun& run) {
    std::vector<std::string> names;
    // --pages is split on commas with empty parts dropped and names trimmed, so " departments,
    // ,items" gives {departments, items}.
    for (const QString& name :
         QString::fromStdString(run.Opts().PageList).split(',', Qt::SkipEmptyParts))
        names.push_back(name.trimmed().toStdString());
    const RestoreOutcome outcome = run.BackupTool().Restore(run.Opts().Folder, names);
    // A restore that did not go through counts as refused and exits 1.
    if (!outcome.Done) {
        run.NoteRefused();
        return kExitError;
    }
    if (run.Opts().Json) {
        std::vector<BackupManifest::Page> written;
        // The JSON lists the manifest's pages that Restore reports as written, in manifest order,
        // each with its file and row count.
        for (const BackupManifest::Page& page : ReadManifest(run.Opts().Folder).Pages)
            if (std::find(outcome.Pages.begin(), outcome.Pages.end(), page.ShortName) !=
                outcome.Pages.end())
                written.push_back(page);
        QJsonObject document = FolderDocument(run.Opts().Folder, written);
        document.insert("refused", BadTextsJson(outcome.LeftOut));
        PrintJson(run.Env().Out, document);
    }
    // A restore that wrote everything else but left rows out exits 4, not 0.
    return outcome.LeftOut.empty() ? kExitOk : kExitLeftOut;
}

void DiffOptions(CLI::App& command, Options& options) {
    command.add_option("PAGE", options.Page, "Page")->check(CLI::IsMember(PageNames()));
    command.add_option("FILE", options.InputFile, "Table file");
    command.add_option("--backup", options.Folder, "Compare every page of this backup")
        ->type_name("DIR");
    AddJson(command, options);
}

std::string CheckDiff(const CLI::App& /*command*/, Options& options) {
    // The check passes when exactly one form is given. PAGE FILE alone gives true == false and
    // passes, and --backup alone gives false == true and passes. Both forms, or neither, or PAGE
    // without FILE give equal sides and the error.
    return options.Folder.empty() == (options.Page.empty() || options.InputFile.empty())
               ? "diff needs PAGE FILE or --backup DIR"
               : "";
}

// Exit 0 when the register holds what the file(s) hold, 3 when not, 4 when
// it holds what a backup holds but for rows left out.
int Diff(CliRun& run) {
    const Options& options = run.Opts();
    TRegisterBackup tool = run.BackupTool();
    std::vector<std::pair<const PageInfo*, std::string>> compared;
    if (!options.Folder.empty()) {
        // Manifest pages whose names FindPage does not know are skipped. File names are resolved
        // inside the backup folder.
        for (const BackupManifest::Page& page : ReadManifest(options.Folder).Pages)
            if (const PageInfo* info = FindPage(page.ShortName))
                compared.emplace_back(info, QDir(QString::fromStdString(options.Folder))
                                                .filePath(QString::fromStdString(page.File))
                                                .toStdString());
    } else {
        compared.emplace_back(&PageNamed(options.Page), options.InputFile);
    }
    bool equal = true;
    std::ostream& out = run.Env().Out;
    QJsonArray json;
    std::vector<BadText> leftOut;
    for (const auto& [info, file] : compared) {
        // Backup comparisons add every row they could not compare to leftOut, across all pages.
        const std::vector<RowDifference> differences =
            options.Folder.empty() ? tool.Diff(*info, file)
                                   : tool.DiffBackupFile(*info, file, leftOut);
        // One differing page makes the whole run unequal.
        equal = equal && differences.empty();
        if (options.Json) {
            for (const RowDifference& d : differences)
                json.append(QJsonObject{{"page", Qs(info->ShortName)},
                                        {"kind", QString(QChar::fromLatin1(d.Kind))},
                                        {"key", Qs(d.Key)},
                                        {"register", Qs(d.Register)},
                                        {"file", Qs(d.File)}});
            continue;
        }
        // A "~" line shows REGISTER -> FILE, a "+" line shows the file's value, and any other kind
        // shows the register's value. An example line is "PAGE ~ KEY: old -> new".
        for (const RowDifference& d : differences)
            out << fmt::format("{} {} {}: {}\n", info->ShortName, d.Kind, ForTerminalCell(d.Key),
                               ForTerminalCell(d.Kind == '~'   ? d.Register + " -> " + d.File
                                               : d.Kind == '+' ? d.File
                                                               : d.Register));
    }
    for (const BadText& text : leftOut)
        run.Env().Err << "Not compared: " << text.Line() << '\n';
    if (options.Json) {
        QJsonObject document{{"equal", equal}, {"differences", json}};
        if (!options.Folder.empty())
            document.insert("unread", BadTextsJson(leftOut));
        PrintJson(out, document);
    }
    out << std::flush;
    // Differences win over left-out rows: exit 3 if anything differs, else 4 if rows were left
    // out, else 0.
    return !equal ? kExitDifferent : leftOut.empty() ? kExitOk : kExitLeftOut;
}

// Each entry gives the name, usage, description, option adder, check (nullptr for none) and runner
// in that order, followed by optional fields.
constexpr CliCommand kCommands[] = {
    {"pages", "", "List the model's pages in tab order", &PagesOptions, nullptr, &Pages},
    {"read", "PAGE [-o FILE] [--rows LIST [--into FILE]]",
     "Read a page's table from the ECR, into a table file or to standard output", &ReadOptions,
     nullptr, &Read, true, &Options::OutputFile},
    {"write", "PAGE FILE [--rows LIST | --changed [--delete-missing]] | ip --address A.B.C.D ...",
     "Write a table file into the ECR (the page ip: the addresses given)", &WriteOptions,
     &CheckWrite, &Write, true},
    {"show", "PAGE FILE [-o PREVIEW.png]", "Check a table file and show it as text", &ShowOptions,
     nullptr, &Show},
    {"delete", "PAGE --all|--rows LIST", "Delete rows in the ECR", &DeleteOptions, &CheckDelete,
     &Delete},
    {"set", "PAGE N=VALUE ...",
     "Read a page's settings, change the given ones (each checked first) and write them back",
     &SetOptions, &CheckSet, &Set},
    {"report", "PAGE --pdf FILE | --json",
     "Read a report page from the ECR and print it to a PDF file (or its rows as JSON)",
     &ReportOptions, &CheckReport, &Report},
    {"backup", "DIR",
     "Read every programmable page of the ECR into a folder, with a manifest; a row holding a "
     "text the ECR cannot be sent back (a control character such as ESC) is kept, and named in "
     "a warning and in the manifest",
     &BackupOptions, nullptr, &Backup, true, &Options::Folder},
    {"restore", "DIR [--pages LIST]",
     "Write a backup into the ECR (every file is checked before anything is sent: only regular "
     "files directly inside DIR, each with the checksum and row count of the manifest). A row "
     "holding a text the ECR cannot be sent (a control character such as ESC) is left out and "
     "named, the rest is written, and the exit status is 4",
     &RestoreOptions, nullptr, &Restore, true},
    {"diff", "PAGE FILE | --backup DIR",
     "List what a write of a file (or a backup) would change in the ECR; exit 3 when anything "
     "would. A backup's rows that a restore leaves out are named on standard error and not "
     "compared (exit 4 when nothing else differs)",
     &DiffOptions, &CheckDiff, &Diff, true},
    {"import", "PAGE SOURCE -o FILE [--map FIELD=COLUMN,...] [--skip-bad]",
     "Turn a price list (CSV, TSV, XLSX, ODS) into the page's table file, every row checked as "
     "the page checks it",
     &ImportOptions, nullptr, &ImportCommand},
    {"export", "PAGE FILE -o OUT.xlsx|OUT.ods|OUT.csv",
     "Write a table file as a spreadsheet (.xlsx, .ods) or a CSV file for one. XLSX and ODS "
     "keep barcodes as they are; a spreadsheet program that opens the CSV takes them for "
     "numbers and drops their leading zeros, so use XLSX or ODS for a list to edit there",
     &ExportOptions, nullptr, &ExportCommand},
    {"collect", "[--db DB] [--register NAME]",
     "Read the report pages of the ECR (or of each register of --fleet) and keep them in the "
     "history database as one snapshot",
     &CollectOptions, &CheckCollect, &Collect, true, nullptr, &PrepareCollect},
    {"history", "PAGE [--db DB] [--from DATE] [--to DATE] [--by day|week|month] [-o FILE|--json]",
     "Show a report page's history from the database: each key's figures summed by period over "
     "the registers, the last snapshot of a register and day standing for that day",
     &HistoryCommandOptions, &CheckHistory, &History},
    {"serve",
     "[--listen ADDR:PORT] (--token-file FILE | --no-auth) [--backup-dir DIR] [--grace SECONDS]",
     "Run the registers' HTTP API (JSON) until stopped: the register of the options as "
     "\"default\", or every register of --fleet by its name",
     &ServeCommandOptions, &CheckServe, &Serve, false, nullptr, nullptr, true},
};

} // namespace

// The span views the static table, so it stays valid for the whole program.
std::span<const CliCommand> CliCommands() {
    return kCommands;
}

} // namespace tillora
