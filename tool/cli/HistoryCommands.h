#pragma once
// tillora-cli's sales history: `collect` keeps the register's report pages in
// the history database, `history` answers from it.
#include "tool/cli/CliApp.h"
#include "tool/cli/Fleet.h"

#include <CLI/CLI.hpp>

#include <string>
#include <vector>

namespace tillora {

class TPageHost;
struct Settings;
struct TEcrModel;

struct HistoryOptions {
    std::string Db;                     // --db; empty: the default file
    std::vector<std::string> Registers; // collect: the name kept; history: those shown
    std::string Page;                   // history PAGE
    std::string From, To;               // history --from, --to (YYYY-MM-DD)
    std::string By = "day";             // history --by
    bool EachRegister = false;          // history --each-register
    std::string OutputFile;             // history -o
    bool Json = false;                  // history --json
};

struct HistoryCommands {
    CLI::App* Collect = nullptr;
    CLI::App* History = nullptr;
};

HistoryCommands AddHistoryCommands(CLI::App& app, HistoryOptions& options);

// The checks CLI11 does not make; a message for a usage error, else empty.
std::string HistoryUsageProblem(const HistoryCommands& commands, const HistoryOptions& options,
                                bool fleet);

// Before a fleet collects: the database opened and brought up to date once,
// so that a database that cannot be used stops the fleet before it starts.
void PrepareHistoryDatabase(const HistoryOptions& options);

// Reads the register's report pages and stores them as one snapshot.
int RunCollect(const HistoryOptions& options, const Settings& settings, const TEcrModel& model,
               TPageHost& host, const CliEnvironment& env);

int RunHistory(const HistoryOptions& options, const CliEnvironment& env);

} // namespace tillora
