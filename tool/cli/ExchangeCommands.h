#pragma once
// tillora-cli's price list commands: `import PAGE SOURCE -o FILE` (a CSV, TSV,
// XLSX or ODS sheet into a table file), `export PAGE FILE -o OUT` and the
// options of `write --changed`.
#include "tool/cli/CliHost.h"
#include "tool/cli/CliRun.h"
#include "tool/pages/BaseFrame.h"
#include "tool/shell/ModelList.h"

#include <ostream>
#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace tillora {

// `import PAGE SOURCE -o FILE` and `export PAGE FILE -o OUT`: rows of the
// command table.
void ImportOptions(CLI::App& command, Options& options);
int ImportCommand(CliRun& run);
void ExportOptions(CLI::App& command, Options& options);
int ExportCommand(CliRun& run);

// --changed, --delete-missing and --check of `write`.
void ChangedWriteOptions(CLI::App& write, Options& options);
// `write PAGE FILE --changed` of the run.
int ChangedWrite(CliRun& run);

// What a command borrows of the run.
struct ExchangeRun {
    TCliHost& Host;
    const TEcrModel& Model;
    const Settings& RunSettings;
    std::ostream& Out;
    std::ostream& Err;
};

// `write PAGE FILE --changed`: checks a sample of the remembered rows against
// the register, then writes the file's rows that differ from them (and with
// --delete-missing deletes the remembered rows the file lacks). Returns the
// exit status; raises tillora::Error.
int RunChangedWrite(const ExchangeOptions& options, const std::string& file, ExchangeRun& run);

// The page `shortName` of the run's model, set up as the window sets it up.
std::unique_ptr<TfrmBaseFrame> OpenExchangePage(const std::string& shortName, ExchangeRun& run);

} // namespace tillora
