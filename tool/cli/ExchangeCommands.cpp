#include "tool/cli/ExchangeCommands.h"

#include "common/Cp1251.h"
#include "tool/catalog/PageCatalog.h"
#include "tool/cli/TerminalText.h"
#include "tool/data/Error.h"
#include "tool/data/TableFile.h"
#include "tool/exchange/ColumnMatch.h"
#include "tool/exchange/LastKnownState.h"
#include "tool/exchange/SheetExport.h"
#include "tool/exchange/SheetImport.h"
#include "tool/pages/PageSetup.h"

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include <algorithm>
#include <unordered_set>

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

RegisterPlace PlaceOf(const Settings& settings, const std::string& page) {
    return {settings.ServerIP, settings.ServerPort, settings.EcrLogNo, page};
}

// The page's action for `role`, or an error naming what --changed needs.
const PageAction& NeededAction(const TfrmBaseFrame& page, ActionRole role,
                               const std::string& name) {
    const PageAction* action = page.FindAction(role);
    if (action == nullptr || !action->Handler)
        throw Error(fmt::format("The page \"{}\" writes only whole tables: write it without "
                                "--changed.",
                                name));
    return *action;
}

// Runs a page command; false when its question was refused.
bool RunAction(const PageAction& action, ExchangeRun& run) {
    action.Handler();
    return !run.Host.QuestionRefused();
}

// Copies row `row` of `from` into a new row of `to` (tables of the same fields).
void CopyRow(const MemTable& from, int row, MemTable& to) {
    to.Append();
    try {
        for (int field = 0; field < from.FieldCount(); ++field)
            to.Fields(field).SetValue(from.RowValue(row, field));
        to.Post();
    } catch (...) {
        to.Cancel();
        throw;
    }
}

void SelectAll(TfrmBaseFrame& page) {
    std::vector<Bookmark>& selection = page.Selection();
    selection.clear();
    for (page.MemTable.First(); !page.MemTable.Eof(); page.MemTable.Next())
        selection.push_back(page.MemTable.GetBookmark());
}

// Reads the sampled rows of the state back from the register; refuses when
// one differs or is gone.
void CheckSample(const MemTable& state, const QDateTime& when, int keyField,
                 const ExchangeOptions& options, ExchangeRun& run) {
    const std::vector<int> sample = SampleRows(state.RecordCount(), options.Check);
    if (sample.empty())
        return;
    const std::unique_ptr<TfrmBaseFrame> check = OpenExchangePage(options.Page, run);
    for (int row : sample)
        CopyRow(state, row, check->MemTable);
    SelectAll(*check);
    MemTable& table = check->MemTable;
    std::unordered_set<std::string> answered;
    const MemTable::Event afterPost = table.AfterPost;
    table.AfterPost = [&](MemTable& t) {
        answered.insert(t.Fields(keyField).AsText());
        if (afterPost)
            afterPost(t);
    };
    const bool ran = RunAction(NeededAction(*check, ActionRole::ReadSelected, options.Page), run);
    table.AfterPost = afterPost;
    if (!ran || check->LastOperationCancelled())
        throw Error("The check of the register's rows did not run: nothing written.");
    for (std::size_t i = 0; i < sample.size(); ++i) {
        const std::string key = state.RowValue(sample[i], keyField).AsText();
        int at = -1;
        for (int row = 0; row < table.RecordCount() && at < 0; ++row)
            if (table.RowValue(row, keyField).AsText() == key)
                at = row;
        if (answered.contains(key) && at >= 0 && SameRow(table, at, state, sample[i]))
            continue;
        run.Err << ForTerminal(
            fmt::format("{} {}: {}\n", table.FieldDefAt(keyField).Name, cp1251::ToUtf8(key),
                        answered.contains(key) ? "not as it was written" : "no longer in the ECR"));
        throw Error(fmt::format("The ECR was changed since {}; read it again or write all.",
                                when.toLocalTime().toString(Qt::ISODate).toStdString()));
    }
}

} // namespace

void RememberRegisterRows(const TfrmBaseFrame& page, const std::string& shortName,
                          const Settings& settings, std::ostream& err) {
    if (!page.HasTableFile() || page.Layout() != PageLayout::Grid)
        return;
    try {
        LastKnownState::Remember(PlaceOf(settings, shortName), page.MemTable);
    } catch (const Error& e) {
        err << "tillora-cli: the register's rows are not remembered: " << ForTerminal(e.what())
            << std::endl;
    }
}

int RunChangedWrite(const ExchangeOptions& options, const std::string& file, ExchangeRun& run) {
    const std::unique_ptr<TfrmBaseFrame> page = OpenExchangePage(options.Page, run);
    const PageAction& write = NeededAction(*page, ActionRole::WriteSelected, options.Page);
    NeededAction(*page, ActionRole::ReadSelected, options.Page);
    if (options.DeleteMissing)
        NeededAction(*page, ActionRole::DeleteSelected, options.Page);
    page->LoadInputFile(file);
    const RegisterPlace place = PlaceOf(run.RunSettings, options.Page);
    // The state is only compared with: it needs the page's fields, not its checks.
    MemTable stateTable;
    for (const FieldDef& def : page->MemTable.FieldDefs())
        stateTable.AddField(def.Name, def.Type, def.Size);
    if (page->MemTable.KeyField() >= 0)
        stateTable.SetKeyField(page->MemTable.FieldDefAt(page->MemTable.KeyField()).Name);
    stateTable.Open();
    const std::optional<QDateTime> when = LastKnownState::Recall(place, stateTable);
    if (!when)
        throw Error(fmt::format("Nothing is known of the page \"{}\" of ECR {} at {}:{}: read "
                                "it or write it whole first.",
                                options.Page, place.Ecr, place.Server, place.Port));
    const int keyField = std::max(page->MemTable.KeyField(), 0);
    const RowChanges changes = CompareRows(page->MemTable, stateTable, keyField);
    const std::size_t deletes = options.DeleteMissing ? changes.Missing.size() : 0;
    if (changes.Changed.empty() && deletes == 0) {
        run.Err << fmt::format("Nothing changed since {}: nothing sent.",
                               when->toLocalTime().toString(Qt::ISODate).toStdString())
                << std::endl;
        return 0;
    }
    CheckSample(stateTable, *when, keyField, options, run);

    const std::string key = stateTable.FieldDefAt(keyField).Name;
    // The rows to delete, taken before the state changes under them.
    std::vector<Value> goneKeys;
    const std::unique_ptr<TfrmBaseFrame> gone =
        deletes > 0 ? OpenExchangePage(options.Page, run) : nullptr;
    for (std::size_t i = 0; i < deletes; ++i) {
        goneKeys.push_back(stateTable.RowValue(changes.Missing[i], keyField));
        CopyRow(stateTable, changes.Missing[i], gone->MemTable);
    }
    if (!changes.Changed.empty()) {
        std::vector<Bookmark>& selection = page->Selection();
        selection.clear();
        int row = 0;
        auto next = changes.Changed.begin();
        for (page->MemTable.First(); !page->MemTable.Eof() && next != changes.Changed.end();
             page->MemTable.Next(), ++row)
            if (row == *next) {
                selection.push_back(page->MemTable.GetBookmark());
                ++next;
            }
        if (!RunAction(write, run))
            return 1;
        // The state follows each step that ended well.
        for (int changed : changes.Changed) {
            if (stateTable.Locate(key, page->MemTable.RowValue(changed, keyField))) {
                stateTable.Edit();
                for (int field = 0; field < stateTable.FieldCount(); ++field)
                    stateTable.Fields(field).SetValue(page->MemTable.RowValue(changed, field));
                stateTable.Post();
            } else {
                CopyRow(page->MemTable, changed, stateTable);
            }
        }
        LastKnownState::Remember(place, stateTable);
    }
    if (gone) {
        SelectAll(*gone);
        if (!RunAction(NeededAction(*gone, ActionRole::DeleteSelected, options.Page), run))
            return 1;
        for (const Value& value : goneKeys)
            if (stateTable.Locate(key, value))
                stateTable.Delete();
        LastKnownState::Remember(place, stateTable);
    }
    run.Err << fmt::format("{} rows written, {} deleted; {} unchanged rows not sent.",
                           changes.Changed.size(), deletes, changes.Unchanged)
            << std::endl;
    return 0;
}

namespace {

void AddPage(CLI::App& command, ExchangeOptions& options) {
    std::vector<std::string> names;
    for (const PageInfo& page : AllPages())
        names.emplace_back(page.ShortName);
    command.add_option("PAGE", options.Page, "Page, as `tillora-cli pages` lists them")
        ->required()
        ->check(CLI::IsMember(names));
}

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
}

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
    changed->excludes("--rows");
}

int ChangedWrite(CliRun& run) {
    ExchangeOptions options = run.Opts().Exchange;
    options.Page = run.Opts().Page;
    ExchangeRun exchange = RunOf(run);
    return RunChangedWrite(options, run.Opts().InputFile, exchange);
}

std::unique_ptr<TfrmBaseFrame> OpenExchangePage(const std::string& shortName, ExchangeRun& run) {
    const PageInfo* info = FindPage(shortName);
    if (info == nullptr || !OnModel(info->Models, ModelIndex(run.Model)))
        throw Error(
            fmt::format("The model {} has no page \"{}\".", run.Model.ModelName, shortName));
    std::unique_ptr<TfrmBaseFrame> page = CreatePage(*info, run.Host);
    SetupPage(*page, run.Model, run.RunSettings.DecPoint);
    if (!page->HasTableFile())
        throw Error(fmt::format("The page \"{}\" has no table file.", shortName));
    return page;
}

} // namespace tillora
