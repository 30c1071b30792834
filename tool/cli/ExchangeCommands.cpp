#include "tool/cli/ExchangeCommands.h"

#include "tool/cli/TerminalText.h"
#include "tool/data/Error.h"
#include "tool/data/TableFile.h"
#include "tool/exchange/ColumnMatch.h"
#include "tool/exchange/SheetExport.h"
#include "tool/exchange/SheetImport.h"
#include "tool/pages/PageFactory.h"
#include "tool/pages/PageSetup.h"

#include <CLI/CLI.hpp>
#include <fmt/format.h>

namespace tillora {

namespace {

// The most refused rows listed one by one; the rest are counted.
constexpr std::size_t kListedProblems = 50;

int Import(const ExchangeOptions& options, ExchangeRun& run) {
    const std::unique_ptr<TfrmBaseFrame> page = OpenExchangePage(options.Page, run);
    if (page->Layout() != PageLayout::Grid)
        throw Error(
            fmt::format("The page \"{}\" is not a list of rows: nothing to import.", options.Page));
    const Sheet sheet = ReadSheet(
        options.Source, SheetOptions{options.Delimiter, options.Encoding, options.SheetName});
    if (sheet.Header.empty())
        throw Error(fmt::format("{}: the sheet is empty.", options.Source));
    const ColumnMapping mapping =
        MatchColumns(page->MemTable, page->Columns(), sheet.Header, options.Map);
    run.Err << ForTerminal(fmt::format("{}: {}{}\n", options.Source,
                                       sheet.Notes.empty() ? "" : sheet.Notes + "; ",
                                       DescribeMapping(page->MemTable, mapping, sheet.Header)));
    const ImportReport report = ImportSheet(*page, sheet, mapping);
    for (std::size_t i = 0; i < report.Problems.size() && i < kListedProblems; ++i)
        run.Err << ForTerminal(
            fmt::format("{}, {}\n", options.Source, DescribeProblem(report.Problems[i])));
    if (report.Problems.size() > kListedProblems)
        run.Err << fmt::format("... and {} more rows refused.\n",
                               report.Problems.size() - kListedProblems);
    if (!report.Problems.empty() && !options.SkipBad) {
        run.Err << fmt::format("{} of {} rows refused: nothing written (--skip-bad writes the "
                               "others).",
                               report.Problems.size(), sheet.Rows.size())
                << std::endl;
        return 1;
    }
    TableFile::Save(page->MemTable, options.Output);
    run.Err << fmt::format("{} rows written to {}", report.Added, options.Output);
    if (!report.Problems.empty())
        run.Err << fmt::format("; {} rows left out", report.Problems.size());
    run.Err << '.' << std::endl;
    return 0;
}

int Export(const ExchangeOptions& options, ExchangeRun& run) {
    const std::unique_ptr<TfrmBaseFrame> page = OpenExchangePage(options.Page, run);
    TableFile::LoadNamingThePlace(page->MemTable, options.Source);
    ExportTable(page->MemTable, options.Output, page->Title());
    run.Err << fmt::format("{} rows written to {}.", page->MemTable.RecordCount(), options.Output)
            << std::endl;
    return 0;
}

} // namespace

void AddExchangeCommands(CLI::App& app, CLI::App& write, ExchangeOptions& options,
                         const std::vector<std::string>& pageNames) {
    auto addPage = [&](CLI::App* command) {
        command->add_option("PAGE", options.Page, "Page, as `tillora-cli pages` lists them")
            ->required()
            ->check(CLI::IsMember(pageNames));
    };
    options.Import = app.add_subcommand(
        "import", "Turn a price list (CSV, TSV, XLSX, ODS) into the page's table file");
    addPage(options.Import);
    options.Import->add_option("SOURCE", options.Source, "The price list")->required();
    options.Import->add_option("-o,--output", options.Output, "Table file to write")
        ->type_name("FILE")
        ->required();
    options.Import
        ->add_option("--delimiter", options.Delimiter,
                     "The CSV delimiter: \",\", \";\", tab or \"|\" (default: found out)")
        ->type_name("CHAR");
    options.Import
        ->add_option("--encoding", options.Encoding,
                     "The CSV encoding: utf-8 or windows-1251 (default: found out)")
        ->type_name("NAME");
    options.Import->add_option("--sheet", options.SheetName, "The sheet (default: the first)")
        ->type_name("NAME");
    options.Import
        ->add_option("--map", options.Map,
                     "Columns for fields, e.g. PLU=Code,Name=Description,Prc=Price")
        ->type_name("FIELD=COLUMN,...");
    options.Import->add_flag("--skip-bad", options.SkipBad,
                             "Write the rows the page takes and list the others");

    options.Export = app.add_subcommand(
        "export", "Write a table file as a spreadsheet (.xlsx, .ods) or a CSV file for one");
    addPage(options.Export);
    options.Export->add_option("FILE", options.Source, "Table file")->required();
    options.Export->add_option("-o,--output", options.Output, "OUT.xlsx, OUT.ods or OUT.csv")
        ->type_name("OUT")
        ->required();

    CLI::Option* changed = write.add_flag(
        "--changed", options.Changed,
        "Send only the rows that differ from what the ECR held when last read or written");
    write
        .add_flag("--delete-missing", options.DeleteMissing,
                  "With --changed: delete the rows it held that the file lacks")
        ->needs(changed);
    write
        .add_option("--check", options.Check,
                    "With --changed: rows read back first to see that the ECR is unchanged "
                    "(default 20)")
        ->type_name("N")
        ->check(CLI::Range(0, 1000))
        ->needs(changed);
}

bool ExchangeCommandParsed(const ExchangeOptions& options) {
    return (options.Import && options.Import->parsed()) ||
           (options.Export && options.Export->parsed());
}

std::unique_ptr<TfrmBaseFrame> OpenExchangePage(const std::string& shortName, ExchangeRun& run) {
    const PageInfo* info = nullptr;
    for (int tab = 0; tab < run.Model.FramesCount; ++tab)
        if (run.Model.Frames[static_cast<std::size_t>(tab)]->ShortName == shortName)
            info = run.Model.Frames[static_cast<std::size_t>(tab)];
    if (info == nullptr)
        throw Error(
            fmt::format("The model {} has no page \"{}\".", run.Model.ModelName, shortName));
    std::unique_ptr<TfrmBaseFrame> page = CreatePage(*info, run.Host);
    if (!page)
        throw Error(fmt::format("The page \"{}\" is not available yet.", shortName));
    SetupPage(*page, run.Model, run.RunSettings.DecPoint);
    if (!page->HasTableFile())
        throw Error(fmt::format("The page \"{}\" has no table file.", shortName));
    return page;
}

int RunExchangeCommand(const ExchangeOptions& options, ExchangeRun& run) {
    if (options.Import->parsed())
        return Import(options, run);
    return Export(options, run);
}

} // namespace tillora
