#pragma once
// What every tillora-cli command works with: the command line as parsed, the
// run's settings and model, the pages' host, and the steps commands share
// (open a page, find its action, run it, select rows, change settings).
#include "tool/cli/CliApp.h"
#include "tool/cli/CliHost.h"
#include "tool/cli/ExchangeOptions.h"
#include "tool/cli/HistoryOptions.h"
#include "tool/cli/ServeOptions.h"
#include "tool/pages/BaseFrame.h"
#include "tool/pages/PageInfo.h"
#include "tool/shell/KeyList.h"
#include "tool/shell/ModelList.h"
#include "tool/shell/Settings.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace CLI {
class App;
}

namespace tillora {

class TRegisterBackup;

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
    bool Json = false;     // --json: one JSON document on standard output
    std::string FleetFile; // --fleet
    int Jobs = 4;          // --jobs

    std::string Page;
    std::string OutputFile;                 // read -o
    std::string InputFile;                  // write, show
    std::string PreviewFile;                // show -o
    std::string IntoFile;                   // read --rows --into
    std::string Folder;                     // backup, restore, diff --backup
    std::string PageList;                   // restore --pages
    std::string PdfFile;                    // report --pdf
    std::string RowList;                    // --rows: keys of the rows a command works on
    bool All = false;                       // delete --all
    std::vector<std::string> SettingTexts;  // set: N=VALUE
    std::vector<std::string> SettingValues; // write: a page's setting options
    // set, and write with a page's setting options: the settings' numbers
    // and their texts, in the order given.
    std::vector<std::pair<std::int64_t, std::string>> Changes;
    std::optional<std::vector<KeyRange>> Rows; // --rows, parsed
    HistoryOptions History;                    // collect, history
    ExchangeOptions Exchange;                  // import, export, write --changed
    ServeOptions Serve;                        // serve
};

// The password the command line gives, openly or out of sight (a file, the
// environment); nothing leaves the settings file's.
std::optional<std::string> CommandLinePassword(const Options& options, const CLI::App& app);

class CliRun {
public:
    CliRun(const Options& options, const CLI::App& app, const CliEnvironment& env);

    const Options& Opts() const { return options_; }
    const CliEnvironment& Env() const { return env_; }
    const Settings& RunSettings() const { return settings_; }
    const TEcrModel& Model() const { return model_; }
    TCliHost& Host() { return host_; }
    std::size_t RowsMoved() const { return host_.RowsMoved(); }

    // The page of the command, set up as the main window sets up its pages.
    std::unique_ptr<TfrmBaseFrame> OpenPage();
    // The page's action for the first of `roles` it has.
    const PageAction& ActionFor(TfrmBaseFrame& page, std::initializer_list<ActionRole> roles,
                                const char* what) const;
    // Runs one of the page's commands through the page's register session;
    // false when its question was refused or it was cancelled. Rows that
    // could not be remembered as the register's are told on standard error.
    bool Run(TfrmBaseFrame& page, const PageAction& action);
    // Whether the last command run, or a step the command says was refused
    // (NoteRefused), had its question answered No.
    bool Refused() const { return refused_; }
    void NoteRefused() { refused_ = true; }

    // Selects the rows whose key (the first field) is in the --rows list, as
    // the grid's selection; with addMissing, a listed key the table lacks
    // gets a new row first. Returns the keys of the rows added.
    std::vector<std::int64_t> SelectRows(TfrmBaseFrame& page, bool addMissing);
    // Runs a selective read. The rows `added` only named a key to read: the
    // register has no row of a key whose row the read did not post, so that
    // row goes again and the output holds only what the register has.
    bool RunFillingRows(TfrmBaseFrame& page, const PageAction& action,
                        const std::vector<std::int64_t>& added);
    // Rows that the page's write leaves out, named so that nobody is surprised.
    void TellUnwrittenRows(TfrmBaseFrame& page) const;

    // The settings of Options::Changes: each is checked before the link
    // opens (`label` names it in an error), the page is read (with
    // `readFirst`), changed and written. With `confirm` the changes are asked
    // first. Returns the changes as lines "N description: before -> after",
    // or nothing when a question was refused.
    std::optional<std::string> ChangeSettings(TfrmBaseFrame& page,
                                              const std::function<std::string(std::int64_t)>& label,
                                              bool readFirst, bool confirm);

    TRegisterBackup BackupTool();

private:
    const Options& options_;
    const CliEnvironment& env_;
    Settings settings_;
    const TEcrModel& model_;
    TCliHost host_;
    bool refused_ = false;
};

} // namespace tillora
