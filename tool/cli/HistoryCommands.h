#pragma once
// tillora-cli's sales history: `collect` keeps the register's report pages in
// the history database, `history` answers from it. Rows of the command table.
#include "tool/cli/CliRun.h"

#include <string>

namespace CLI {
class App;
}

namespace tillora {

void CollectOptions(CLI::App& command, Options& options);
std::string CheckCollect(const CLI::App& command, Options& options);
// Before a fleet collects: the database opened and brought up to date once,
// so that a database that cannot be used stops the fleet before it starts.
void PrepareCollect(const Options& options);
// Reads the register's report pages and stores them as one snapshot.
int Collect(CliRun& run);

void HistoryCommandOptions(CLI::App& command, Options& options);
std::string CheckHistory(const CLI::App& command, Options& options);
int History(CliRun& run);

} // namespace tillora
