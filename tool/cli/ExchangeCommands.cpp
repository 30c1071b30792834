/*
 * Implements the `import`, `export` and `write --changed` commands on a page object opened for the
 * run's model. Each command's entry point builds an ExchangeRun from the CliRun and opens the page
 * through OpenExchangePage, which refuses a page the model lacks or a page with no table file.
 * Import reads a sheet and matches its columns to the page's fields, loads the rows through
 * ImportSheet, and saves the page's table only when no row was refused or --skip-bad is given.
 * Export loads a table file into the page and writes it out as a sheet. The changed write first
 * checks that the page has the selected-row actions it needs, then hands the file's rows to
 * WriteChangedRows over a RegisterSession.
 */
#include "tool/cli/ExchangeCommands.h"

#include "common/Cp1251.h"
#include "tool/catalog/PageCatalog.h"
#include "tool/cli/TerminalText.h"
#include "tool/data/Error.h"
#include "tool/data/RowsText.h"
#include "tool/data/TableFile.h"
#include "tool/exchange/ColumnMatch.h"
#include "tool/exchange/LastKnownState.h"
#include "tool/exchange/SheetExport.h"
#include "tool/exchange/SheetImport.h"
#include "tool/pages/PageSetup.h"
#include "tool/session/ChangedWrite.h"

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include <sstream>

namespace tillora {

namespace {

// The most refused rows listed one by one; the rest are counted.
constexpr std::size_t kListedProblems = 50;

// Returns 0 once the table file is saved, or 1 when rows were refused without --skip-bad; every
// other failure is raised as Error.
int Import(const ExchangeOptions& options, ExchangeRun& run) {
    const std::unique_ptr<TfrmBaseFrame> page = OpenExchangePage(options.Page, run);
    // This is checked before SOURCE is read, so a page of the wrong kind fails without the sheet
    // being opened.
    if (page->Layout() != PageLayout::Grid)
        throw Error(
            fmt::format("The page \"{}\" is not a list of rows: nothing to import.", options.Page));
    Sheet sheet = ReadSheet(options.Source,
                            SheetOptions{options.Delimiter, options.Encoding, options.SheetName});
    // With no header there are no column names for MatchColumns to match against the page's
    // fields.
    if (sheet.Header.empty())
        throw Error(fmt::format("{}: the sheet is empty.", options.Source));
    const ColumnMapping mapping =
        MatchColumns(page->MemTable, page->Columns(), sheet.Header, options.Map);
    // Notes from reading the sheet, if there are any, go before the mapping, joined by "; ", on
    // one stderr line escaped by ForTerminal: "SOURCE: NOTES; MAPPING".
    run.Err << ForTerminal(fmt::format("{}: {}{}\n", options.Source,
                                       sheet.Notes.empty() ? "" : sheet.Notes + "; ",
                                       DescribeMapping(page->MemTable, mapping, sheet.Header)));
    ImportRules how;
    // With any value other than the two names, in practice the empty default since the option
    // admits only these, the mark is decided per column.
    how.Decimal = options.Decimal == "comma"   ? ImportRules::Mark::Comma
                  : options.Decimal == "point" ? ImportRules::Mark::Point
                                               : ImportRules::Mark::Decide;
    how.Round = options.Round;
    how.EmptyAsDefault = options.EmptyAsDefault;
    how.PadBarcodes = options.PadBarcodes;
    // The row count is taken before the sheet is moved into ImportSheet and becomes the "of N
    // rows" in the refusal message.
    const std::size_t rows = sheet.Rows.size();
    const ImportReport report = ImportSheet(*page, std::move(sheet), mapping, how);
    // At most kListedProblems lines are listed: with 73 refused rows, 50 are printed and the line
    // after them reads "... and 23 more rows refused."
    for (std::size_t i = 0; i < report.Problems.size() && i < kListedProblems; ++i)
        run.Err << ForTerminal(
            fmt::format("{}, {}\n", options.Source, DescribeProblem(report.Problems[i])));
    if (report.Problems.size() > kListedProblems)
        run.Err << fmt::format("... and {} more rows refused.\n",
                               report.Problems.size() - kListedProblems);
    // Without --skip-bad, one refused row is enough to leave OUTPUT unsaved.
    if (!report.Problems.empty() && !options.SkipBad) {
        run.Err << fmt::format("{} of {} rows refused: nothing written (--skip-bad writes the "
                               "others).",
                               report.Problems.size(), rows)
                << std::endl;
        return 1;
    }
    // The page's MemTable now holds the rows that ImportSheet added, and those are what Save
    // writes.
    TableFile::Save(page->MemTable, options.Output);
    run.Err << fmt::format("{} written to {}", RowsText(static_cast<std::size_t>(report.Added)),
                           options.Output);
    if (!report.Problems.empty())
        run.Err << fmt::format("; {} left out", RowsText(report.Problems.size()));
    if (report.Rounded > 0)
        run.Err << fmt::format("; {} with the price rounded half up",
                               RowsText(static_cast<std::size_t>(report.Rounded)));
    if (report.Padded > 0)
        run.Err << fmt::format("; {} with the barcode padded with zeros",
                               RowsText(static_cast<std::size_t>(report.Padded)));
    run.Err << '.' << std::endl;
    return 0;
}

// The count reported is the page table's RecordCount after loading SOURCE; no row is checked or
// refused on the way out.
int Export(const ExchangeOptions& options, ExchangeRun& run) {
    const std::unique_ptr<TfrmBaseFrame> page = OpenExchangePage(options.Page, run);
    TableFile::LoadNamingThePlace(page->MemTable, options.Source);
    ExportTable(page->MemTable, options.Output, page->Title(), page->Columns());
    run.Err << fmt::format("{} written to {}.",
                           RowsText(static_cast<std::size_t>(page->MemTable.RecordCount())),
                           options.Output)
            << std::endl;
    return 0;
}

// The register a RegisterSession talks to is taken from the run's settings (server, port, ECR
// number), with the page's short name added.
RegisterPlace PlaceOf(const Settings& settings, const std::string& page) {
    return {settings.ServerIP, settings.ServerPort, settings.EcrLogNo, page};
}

// The page's action for `role`, or an error naming what --changed needs.
const PageAction& NeededAction(const TfrmBaseFrame& page, ActionRole role,
                               const std::string& name) {
    // An action that exists but has no Handler counts as missing, too.
    const PageAction* action = page.FindAction(role);
    if (action == nullptr || !action->Handler)
        throw Error(fmt::format("The page \"{}\" writes only whole tables: write it without "
                                "--changed.",
                                name));
    return *action;
}

} // namespace

// The needed actions are checked before the file is loaded, so a page that cannot do --changed
// fails before anything is read or sent; DeleteSelected is needed only with --delete-missing.
int RunChangedWrite(const ExchangeOptions& options, const std::string& file, ExchangeRun& run) {
    const std::unique_ptr<TfrmBaseFrame> page = OpenExchangePage(options.Page, run);
    NeededAction(*page, ActionRole::WriteSelected, options.Page);
    NeededAction(*page, ActionRole::ReadSelected, options.Page);
    if (options.DeleteMissing)
        NeededAction(*page, ActionRole::DeleteSelected, options.Page);
    page->LoadInputFile(file);
    std::ostringstream named; // the rows the check found changed
    // The lambda captures options and run by reference to open fresh copies of the page, so both
    // must outlive the call; `named` collects the text of the rows found changed.
    ChangedWriteRun steps{[&] { return OpenExchangePage(options.Page, run); }, named};
    RegisterSession session(*page, PlaceOf(run.RunSettings, options.Page));
    ChangedWriteResult result;
    try {
        result = WriteChangedRows(session, {options.Check, options.DeleteMissing}, steps);
    } catch (const Error&) {
        run.Err << ForTerminal(named.str());
        throw;
    }
    // Stopped exits with 1 and prints nothing here; only Written goes on to the summary line.
    switch (result.Result) {
    case ChangedWriteResult::Outcome::NothingChanged:
        run.Err << fmt::format("Nothing changed since {}: nothing sent.",
                               result.Since.toLocalTime().toString(Qt::ISODate).toStdString())
                << std::endl;
        return 0;
    case ChangedWriteResult::Outcome::Stopped:
        return 1;
    case ChangedWriteResult::Outcome::Written:
        break;
    }
    run.Err << fmt::format("{} rows written, {} deleted; {} unchanged rows not sent.",
                           result.Written, result.Deleted, result.Unchanged)
            << std::endl;
    return 0;
}

namespace {

// PAGE accepts only the short names of AllPages, so CLI11 rejects an unknown page before any
// command runs; whether the run's model has the page is checked later, in OpenExchangePage.
void AddPage(CLI::App& command, ExchangeOptions& options) {
    std::vector<std::string> names;
    for (const PageInfo& page : AllPages())
        names.emplace_back(page.ShortName);
    command.add_option("PAGE", options.Page, "Page, as `tillora-cli pages` lists them")
        ->required()
        ->check(CLI::IsMember(names));
}

// The ExchangeRun holds references into run (host, model, settings, streams), so it must not
// outlive run.
ExchangeRun RunOf(CliRun& run) {
    return {run.Host(), run.Model(), run.RunSettings(), run.Env().Out, run.Env().Err};
}

} // namespace

void ImportOptions(CLI::App& command, Options& all) {
    ExchangeOptions& options = all.Exchange;
    AddPage(command, options);
    command.add_option("SOURCE", options.Source, "The price list")->required();
    command.add_option("-o,--output", options.Output, "Table file to write")
        ->type_name("FILE")
        ->required();
    command
        .add_option("--delimiter", options.Delimiter,
                    "The CSV delimiter: \",\", \";\", tab or \"|\" (default: found out)")
        ->type_name("CHAR");
    command
        .add_option("--encoding", options.Encoding,
                    "The CSV encoding: utf-8 or windows-1251 (default: found out)")
        ->type_name("NAME");
    command.add_option("--sheet", options.SheetName, "The sheet (default: the first)")
        ->type_name("NAME");
    command
        .add_option("--map", options.Map,
                    "Columns for fields, e.g. PLU=Code,Name=Description,Prc=Price")
        ->type_name("FIELD=COLUMN,...");
    command.add_flag("--skip-bad", options.SkipBad,
                     "Write the rows the page takes and list the others");
    // Only "point" and "comma" pass the check; when the option is not given, Decimal stays empty.
    command
        .add_option("--decimal", options.Decimal,
                    "The decimal mark of numbers written as text: point or comma (default: "
                    "decided per column; a column that reads both ways is refused)")
        ->type_name("point|comma")
        ->check(CLI::IsMember({"point", "comma"}));
    command.add_flag("--round", options.Round,
                     "Round prices with more decimals than the ECR holds half up (default: "
                     "refused); the rows rounded are counted");
    command.add_flag("--empty-as-default", options.EmptyAsDefault,
                     "An empty cell takes the page's default (default: refused where the "
                     "default is not empty)");
    command.add_flag("--pad-barcodes", options.PadBarcodes,
                     "Put back the leading zeros a spreadsheet dropped from a barcode whose "
                     "check digit is right (default: refused)");
}

// Import reads the options and writes its messages through the ExchangeRun's references.
int ImportCommand(CliRun& run) {
    ExchangeRun exchange = RunOf(run);
    return Import(run.Opts().Exchange, exchange);
}

void ExportOptions(CLI::App& command, Options& all) {
    ExchangeOptions& options = all.Exchange;
    AddPage(command, options);
    command.add_option("FILE", options.Source, "Table file")->required();
    command.add_option("-o,--output", options.Output, "OUT.xlsx, OUT.ods or OUT.csv")
        ->type_name("OUT")
        ->required();
}

int ExportCommand(CliRun& run) {
    ExchangeRun exchange = RunOf(run);
    return Export(run.Opts().Exchange, exchange);
}

void ChangedWriteOptions(CLI::App& write, Options& all) {
    ExchangeOptions& options = all.Exchange;
    // The flag's Option is kept so that --delete-missing and --check can require it and it can
    // exclude --rows.
    CLI::Option* changed = write.add_flag(
        "--changed", options.Changed,
        "Send only the rows that differ from what the ECR held when last read or written");
    write
        .add_flag("--delete-missing", options.DeleteMissing,
                  "With --changed: delete the rows it held that the file lacks")
        ->needs(changed);
    // The range check allows 0 to 1000 rows read back; when the option is not given,
    // ExchangeOptions supplies 20.
    write
        .add_option("--check", options.Check,
                    "With --changed: rows read back first to see that the ECR is unchanged "
                    "(default 20)")
        ->type_name("N")
        ->check(CLI::Range(0, 1000))
        ->needs(changed);
    // --rows is an option of write added elsewhere; CLI11 refuses a command line that gives both.
    changed->excludes("--rows");
}

int ChangedWrite(CliRun& run) {
    // The options are copied because write's PAGE lives in Opts().Page rather than in
    // Exchange.Page; the copy carries it without changing the run's options.
    ExchangeOptions options = run.Opts().Exchange;
    options.Page = run.Opts().Page;
    ExchangeRun exchange = RunOf(run);
    return RunChangedWrite(options, run.Opts().InputFile, exchange);
}

std::unique_ptr<TfrmBaseFrame> OpenExchangePage(const std::string& shortName, ExchangeRun& run) {
    const PageInfo* info = FindPage(shortName);
    // An unknown name and a page not on this model both yield the same message.
    if (info == nullptr || !OnModel(info->Models, ModelIndex(run.Model)))
        throw Error(
            fmt::format("The model {} has no page \"{}\".", run.Model.ModelName, shortName));
    std::unique_ptr<TfrmBaseFrame> page = CreatePage(*info, run.Host);
    // The page is set up with the run's model and decimal point before its table file is checked,
    // as the window sets it up.
    SetupPage(*page, run.Model, run.RunSettings.DecPoint);
    if (!page->HasTableFile())
        throw Error(fmt::format("The page \"{}\" has no table file.", shortName));
    return page;
}

} // namespace tillora
