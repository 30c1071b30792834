/*
 * Defines the options, checks and actions of the `collect` and `history` commands. `Collect` names
 * the register from --register, then the fleet name in its environment, then DefaultRegisterName.
 * It opens the database before reading the register, stores one snapshot and prints its counts.
 * `History` opens the database for reading and builds a HistoryRequest from options that
 * CheckHistory and the CLI11 checks have already validated. It writes the result as JSON, else as
 * a table file, else as aligned text.
 */
#include "tool/cli/HistoryCommands.h"

#include "common/Cp1251.h"
#include "tool/catalog/PageCatalog.h"
#include "tool/cli/Fleet.h"
#include "tool/cli/TerminalText.h"
#include "tool/data/Error.h"
#include "tool/data/MemTable.h"
#include "tool/data/TableFile.h"
#include "tool/history/Collect.h"
#include "tool/history/HistoryDatabase.h"
#include "tool/history/HistoryQuery.h"
#include "tool/shell/ModelList.h"
#include "tool/shell/Settings.h"

#include <CLI/CLI.hpp>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>

namespace tillora {

namespace {

// History looks up --by with at(), which throws on an unknown key, so these keys must match the
// IsMember list on --by and its default "day".
const std::map<std::string, HistoryPeriod> kPeriods{
    {"day", HistoryPeriod::Day}, {"week", HistoryPeriod::Week}, {"month", HistoryPeriod::Month}};

// The short names of the Reports group in AllPages order. PAGE is checked against this list, so
// only a report page reaches QueryHistory.
std::vector<std::string> ReportPageNames() {
    std::vector<std::string> names;
    for (const PageInfo& page : AllPages())
        if (page.Group == PageGroup::Reports)
            names.emplace_back(page.ShortName);
    return names;
}

// Both commands resolve --db here, so by default collect writes the same database that history
// reads.
std::string Database(const HistoryOptions& options) {
    return options.Db.empty() ? DefaultHistoryPath() : options.Db;
}

// An absent figure prints as an empty cell. Decimals are clamped to 0..4 first, so 6 formats with
// 4 and -1 with 0.
std::string FigureText(const std::optional<Fixed>& value, int decimals) {
    return value ? value->Format(std::clamp(decimals, 0, 4)) : std::string();
}

// The history as aligned text: numbers to the right, texts to the left.
std::string AlignedText(const HistoryResult& result, bool each) {
    // Columns are Period, Register (only per register), Key, Name, then one per figure.
    // numbersFrom is the first figure column: 3, or 4 with Register.
    std::vector<std::string> titles{"Period"};
    if (each)
        titles.emplace_back("Register");
    titles.insert(titles.end(), {"Key", "Name"});
    const std::size_t numbersFrom = titles.size();
    for (const FigureDef& figure : result.Figures)
        titles.push_back(figure.Title);
    // The titles are the first row, so they count toward each column's width.
    std::vector<std::vector<std::string>> rows{titles};
    for (const HistoryLine& line : result.Lines) {
        std::vector<std::string> row{line.Period};
        if (each)
            row.push_back(ForTerminalCell(line.Register));
        row.push_back(std::to_string(line.Key));
        row.push_back(ForTerminalCell(line.Name));
        for (std::size_t f = 0; f < result.Figures.size(); ++f)
            row.push_back(FigureText(line.Figures[f], result.Figures[f].Decimals));
        rows.push_back(std::move(row));
    }
    // Counts UTF-8 code points by skipping continuation bytes (10xxxxxx). A five-letter Cyrillic
    // name takes 10 bytes but counts 5, so padding lines up by letters rather than bytes.
    const auto characters = [](const std::string& utf8) {
        return static_cast<std::size_t>(std::count_if(utf8.begin(), utf8.end(), [](char c) {
            return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        }));
    };
    std::vector<std::size_t> widths(titles.size(), 0);
    for (const auto& row : rows)
        for (std::size_t c = 0; c < row.size(); ++c)
            widths[c] = std::max(widths[c], characters(row[c]));
    std::string text;
    for (const auto& row : rows) {
        std::string line;
        for (std::size_t c = 0; c < row.size(); ++c) {
            // widths[c] is the maximum over all rows, so this subtraction never goes below zero.
            const std::string pad(widths[c] - characters(row[c]), ' ');
            // Right-aligned are the figure columns and numbersFrom - 2, which is Key. With
            // Register, numbersFrom is 4, so column 2 (Key) is right-aligned and Name is not.
            const bool right = c >= numbersFrom || (c == numbersFrom - 2);
            // A left-aligned last cell gets no padding, so lines never end in spaces. Cells are
            // separated by two spaces.
            line += right ? pad + row[c] : row[c] + (c + 1 < row.size() ? pad : "");
            if (c + 1 < row.size())
                line += "  ";
        }
        text += line + '\n';
    }
    return text;
}

std::string Cp1251Of(const std::string& utf8) {
    return cp1251::FromUtf8(utf8).value_or(std::string(utf8.size(), '?'));
}

// The table file of the history: the figures under their fields' names.
void SaveTableFile(const HistoryResult& result, bool each, const std::string& path) {
    // Fields are added in the order AlignedText uses for its columns. Figures are Currency fields
    // named by FigureDef::Field rather than by their titles.
    MemTable table;
    table.AddField("Period", FieldType::String);
    if (each)
        table.AddField("Register", FieldType::String);
    table.AddField("Key", FieldType::LargeInt);
    table.AddField("Name", FieldType::String);
    for (const FigureDef& figure : result.Figures)
        table.AddField(figure.Field, FieldType::Currency);
    table.Open();
    for (const HistoryLine& line : result.Lines) {
        table.Append();
        // `field` advances in the same order as the AddField calls above, so with Register
        // present, Key is field 2.
        int field = 0;
        table.Fields(field++).SetAsString(line.Period);
        if (each)
            table.Fields(field++).SetAsString(Cp1251Of(line.Register));
        table.Fields(field++).SetAsInteger(line.Key);
        table.Fields(field++).SetAsString(Cp1251Of(line.Name));
        // An absent figure leaves its field unset but still advances `field`, so later figures
        // stay in their own columns.
        for (const std::optional<Fixed>& value : line.Figures) {
            if (value)
                table.Fields(field).SetValue(Value(*value));
            ++field;
        }
        table.Post();
    }
    TableFile::Save(table, path, TableFile::kDeviceDeadline);
}

// Each figure is a string formatted with its decimals, or null when absent, keyed by its field
// name. The exact decimal text survives rather than becoming a floating-point number. "register"
// appears only with --each-register.
QJsonDocument JsonOf(const HistoryResult& result, const HistoryOptions& options) {
    QJsonArray figures;
    for (const FigureDef& figure : result.Figures)
        figures.append(QJsonObject{{"field", QString::fromStdString(figure.Field)},
                                   {"title", QString::fromStdString(figure.Title)},
                                   {"decimals", figure.Decimals}});
    QJsonArray lines;
    for (const HistoryLine& line : result.Lines) {
        QJsonObject values;
        for (std::size_t f = 0; f < result.Figures.size(); ++f)
            values.insert(QString::fromStdString(result.Figures[f].Field),
                          line.Figures[f]
                              ? QJsonValue(QString::fromStdString(
                                    line.Figures[f]->Format(result.Figures[f].Decimals)))
                              : QJsonValue());
        QJsonObject object{{"period", QString::fromStdString(line.Period)},
                           {"key", static_cast<qint64>(line.Key)},
                           {"name", QString::fromStdString(line.Name)},
                           {"figures", values}};
        if (options.EachRegister)
            object.insert("register", QString::fromStdString(line.Register));
        lines.append(object);
    }
    return QJsonDocument(QJsonObject{{"page", QString::fromStdString(options.Page)},
                                     {"by", QString::fromStdString(options.By)},
                                     {"figures", figures},
                                     {"lines", lines}});
}

// Empty text gives a null QDate. Malformed text gives an invalid one, which CheckHistory rejects
// before History runs.
QDate DateOption(const std::string& text) {
    return text.empty() ? QDate() : QDate::fromString(QString::fromStdString(text), Qt::ISODate);
}

} // namespace

// Both commands add --db through this, so it has one help text and one meaning.
static void AddDatabase(CLI::App& command, HistoryOptions& options) {
    command
        .add_option("--db", options.Db,
                    "History database: a SQLite file (default: history.sqlite in the user's data "
                    "folder) or postgresql://USER@HOST[:PORT]/DATABASE[?OPTION=VALUE&...] "
                    "(libpq's options; the password from PGPASSFILE, ~/.pgpass or PGPASSWORD)")
        ->type_name("DB");
}

// expected(1) lets --register take one name here; Collect uses only the first entry of Registers.
void CollectOptions(CLI::App& command, Options& all) {
    HistoryOptions& options = all.History;
    AddDatabase(command, options);
    command
        .add_option("--register", options.Registers,
                    "Name the register is kept under (default: SERVER:PORT/ECR; a fleet: the "
                    "name in its file)")
        ->type_name("NAME")
        ->expected(1);
}

// Collect prefers --register over the fleet name in its environment. Given with --fleet, it would
// store every register under that one name.
std::string CheckCollect(const CLI::App& /*command*/, Options& options) {
    if (!options.FleetFile.empty() && !options.History.Registers.empty())
        return "collect --fleet names each register by its fleet file: give no --register";
    return {};
}

// --register may repeat to select several registers. --json excludes -o, so History's JSON-first
// branch never silently ignores an output file.
void HistoryCommandOptions(CLI::App& command, Options& all) {
    HistoryOptions& options = all.History;
    command.add_option("PAGE", options.Page, "Report page")
        ->required()
        ->check(CLI::IsMember(ReportPageNames()));
    AddDatabase(command, options);
    command.add_option("--from", options.From, "First day (YYYY-MM-DD)")->type_name("DATE");
    command.add_option("--to", options.To, "Last day (YYYY-MM-DD)")->type_name("DATE");
    command.add_option("--by", options.By, "Period: day, week or month (default day)")
        ->check(CLI::IsMember({"day", "week", "month"}));
    command
        .add_option("--register", options.Registers,
                    "Only these registers (the option again for more; default all)")
        ->type_name("NAME");
    command.add_flag("--each-register", options.EachRegister,
                     "A line per register instead of their sum");
    CLI::Option* output =
        command.add_option("-o,--output", options.OutputFile, "Table file to write")
            ->type_name("FILE");
    command.add_flag("--json", options.Json, "One JSON document")->excludes(output);
}

// Each given date must parse as ISO. A range where --from equals --to is allowed and covers one
// day; only --from after --to is refused.
std::string CheckHistory(const CLI::App& /*command*/, Options& all) {
    const HistoryOptions& options = all.History;
    if (!all.FleetFile.empty())
        return "history answers from the database: it takes no --fleet";
    for (const std::string* date : {&options.From, &options.To})
        if (!date->empty() && !DateOption(*date).isValid())
            return "history: \"" + *date + "\" is not a date such as 2026-12-31";
    if (DateOption(options.From).isValid() && DateOption(options.To).isValid() &&
        DateOption(options.From) > DateOption(options.To))
        return "history: --from is after --to";
    return {};
}

// Constructing the database is the whole work: any error it raises reaches the caller before a
// register is read, and it is closed at once.
void PrepareCollect(const Options& options) {
    const THistoryDatabase database(Database(options.History));
}

// The name comes from --register, else the fleet variable, else DefaultRegisterName(server, port,
// ECR log number). The server, port and ECR come from the run's settings either way.
int Collect(CliRun& run) {
    const HistoryOptions& options = run.Opts().History;
    const Settings& settings = run.RunSettings();
    const CliEnvironment& env = run.Env();
    RegisterIdentity identity{options.Registers.empty() ? std::string() : options.Registers.front(),
                              settings.ServerIP, settings.ServerPort, settings.EcrLogNo};
    if (const char* fleetName = std::getenv(kFleetNameVariable); identity.Name.empty() && fleetName)
        identity.Name = fleetName;
    if (identity.Name.empty())
        identity.Name = DefaultRegisterName(identity.Server, identity.Port, identity.EcrLogNo);
    // The database first: a register is not read for a database that cannot keep it.
    THistoryDatabase database(Database(options));
    const Collected collected =
        CollectSnapshot(run.Host(), run.Model(), settings.DecPoint, identity, database);
    env.Out << fmt::format("{}: snapshot {} stored: {} pages, {} rows\n",
                           ForTerminalCell(identity.Name), collected.Id, collected.Pages,
                           collected.Rows)
            << std::flush;
    // Printed only when some names had a NUL escaped; it goes to standard error, so standard
    // output keeps its one line per snapshot.
    if (collected.EscapedTexts > 0)
        env.Err << fmt::format("{}: {} names held a NUL character, which PostgreSQL cannot keep: "
                               "they are kept with \\0 in its place (and a backslash as "
                               "\\\\), and read back as they came\n",
                               ForTerminalCell(identity.Name), collected.EscapedTexts)
                << std::flush;
    return kExitOk;
}

int History(CliRun& run) {
    const HistoryOptions& options = run.Opts().History;
    const CliEnvironment& env = run.Env();
    // kPeriods.at cannot throw here because --by was checked against the same three words.
    THistoryDatabase database(Database(options), HistoryAccess::Read);
    HistoryRequest request{options.Page,           DateOption(options.From),
                           DateOption(options.To), kPeriods.at(options.By),
                           options.Registers,      options.EachRegister};
    const HistoryResult result = QueryHistory(database, request);
    // JSON takes precedence, then -o, then aligned text on standard output; --json and -o cannot
    // both be given.
    if (options.Json)
        env.Out << JsonOf(result, options).toJson(QJsonDocument::Indented).toStdString();
    else if (!options.OutputFile.empty())
        SaveTableFile(result, options.EachRegister, options.OutputFile);
    else
        env.Out << AlignedText(result, options.EachRegister);
    env.Out << std::flush;
    return kExitOk;
}

} // namespace tillora
