#pragma once
// tillora-cli's price list commands: `import PAGE SOURCE -o FILE` (a CSV, TSV,
// XLSX or ODS sheet into a table file), `export PAGE FILE -o OUT` and the
// options of `write --changed`.
#include "tool/cli/CliHost.h"
#include "tool/pages/BaseFrame.h"
#include "tool/shell/ModelList.h"

#include <ostream>
#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace tillora {

struct ExchangeOptions {
    std::string Page;
    std::string Source;
    std::string Output;
    std::string Delimiter;
    std::string Encoding;
    std::string SheetName;
    std::string Map;
    bool SkipBad = false;

    // write --changed
    bool Changed = false;
    bool DeleteMissing = false;
    int Check = 20;

    CLI::App* Import = nullptr;
    CLI::App* Export = nullptr;
};

// Adds `import` and `export` to `app` and --changed, --delete-missing and
// --check to its `write` command.
void AddExchangeCommands(CLI::App& app, CLI::App& write, ExchangeOptions& options,
                         const std::vector<std::string>& pageNames);

// Whether the command line is `import` or `export`.
bool ExchangeCommandParsed(const ExchangeOptions& options);

// What a command borrows of the run.
struct ExchangeRun {
    TCliHost& Host;
    const TEcrModel& Model;
    const Settings& RunSettings;
    std::ostream& Out;
    std::ostream& Err;
};

// Runs `import` or `export`; returns the exit status. Raises tillora::Error.
int RunExchangeCommand(const ExchangeOptions& options, ExchangeRun& run);

// After a whole page was read from or written to the register: remembers
// its rows as the register's (a failure to is told on `err`, not raised).
void RememberRegisterRows(const TfrmBaseFrame& page, const std::string& shortName,
                          const Settings& settings, std::ostream& err);

// `write PAGE FILE --changed`: checks a sample of the remembered rows against
// the register, then writes the file's rows that differ from them (and with
// --delete-missing deletes the remembered rows the file lacks). Returns the
// exit status; raises tillora::Error.
int RunChangedWrite(const ExchangeOptions& options, const std::string& file, ExchangeRun& run);

// The page `shortName` of the run's model, set up as the window sets it up.
std::unique_ptr<TfrmBaseFrame> OpenExchangePage(const std::string& shortName, ExchangeRun& run);

} // namespace tillora
