/*
 * tillora-cli's entry point builds a CLI11 app from the global options plus one subcommand per
 * CliCommands() entry, all bound to one shared Options struct. After parsing, the following checks
 * run in order: man-page output, a subcommand being present, JSON support, the command's own
 * Check, and the --rows list. The command then runs against one register, or once per register
 * with --fleet. The subcommands vector is parallel to CliCommands() by index, and the search for
 * the parsed subcommand relies on that. Failures go to standard error and, when JSON is asked for,
 * also go to standard output as an error document.
 */
#include "tool/cli/CliApp.h"

#include "tool/cli/Arguments.h"
#include "tool/cli/CliOutput.h"
#include "tool/cli/Commands.h"
#include "tool/cli/Fleet.h"
#include "tool/cli/ManPage.h"
#include "tool/cli/TerminalText.h"
#include "tool/data/Error.h"
#include "tool/exchange/PageJson.h"

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace tillora {

namespace {

// These names feed the IsMember check, so --model accepts only a name from ModelList.
std::vector<std::string> ModelNames() {
    std::vector<std::string> names;
    for (const TEcrModel& model : ModelList)
        names.emplace_back(model.ModelName);
    return names;
}

void AddGlobalOptions(CLI::App& app, Options& options) {
    app.name("tillora-cli");
    // Help does not show the Options fields' initial values as defaults. The help texts give the
    // real defaults, which come from the settings.
    app.option_defaults()->always_capture_default(false);
    app.add_option("--server", options.Server,
                   "ECR server address (default: from the settings, 127.0.0.1)")
        ->type_name("IP");
    app.add_option("--port", options.Port, "ECR server TCP port (default: from the settings, 4999)")
        ->type_name("N")
        ->check(CLI::Range(1, 65535));
    app.add_option("--password", options.Password,
                   "ECR server password (seen by every user in the process list: prefer "
                   "--password-file or TILLORA_PASSWORD)")
        ->type_name("TEXT");
    app.add_option("--password-file", options.PasswordFile,
                   "Read the ECR server password from the first line of FILE (without it and "
                   "--password: the environment variable TILLORA_PASSWORD, then the settings)")
        ->type_name("FILE");
    app.add_option("--ecr", options.Ecr, "ECR logical number, 1 to 99")
        ->type_name("N")
        ->check(CLI::Range(1, 99));
    app.add_option("--timeout", options.Timeout,
                   "Seconds to wait for the ECR server at most (default 15)")
        ->type_name("SECONDS")
        ->check(CLI::Range(1, kMaxLinkTimeout));
    app.add_option("--model", options.Model, "ECR model")
        ->type_name("NAME")
        ->check(CLI::IsMember(ModelNames()));
    app.add_option("--settings", options.SettingsPath,
                   "Settings file (default: the tool's own); it is only read")
        ->type_name("FILE");
    app.add_option("--fleet", options.FleetFile,
                   "Run the command against every register of this table file (columns Name, "
                   "Server, Port, EcrLogNo), each with its own output and with the password in "
                   "its environment, not in its arguments; SIGINT or SIGTERM ends the runs in "
                   "progress, starts no more and prints the summary so far")
        ->type_name("FILE");
    app.add_option("--jobs", options.Jobs,
                   "Servers served at once with --fleet (default 4); the registers behind one "
                   "server (its address and port) run one after another")
        ->type_name("N")
        ->check(CLI::Range(1, 64));
    app.add_flag("--yes,-y", options.Yes,
                 "Answer Yes to every question (without it a question fails the command)");
    app.add_flag("--json", options.Json,
                 "Print one JSON document on standard output: the command's result (a page's "
                 "columns and rows, every value as the table file's text; the differences; the "
                 "backup), the --fleet summary, or the error as {\"error\": {\"message\", "
                 "\"code\"}} with the usual exit status");
}

// The commands --fleet runs, for its usage error.
std::string FleetCommands() {
    // The result is the names of the commands whose Fleet is set, joined by ", ", followed by a
    // note that each needs its output named.
    std::string names;
    for (const CliCommand& command : CliCommands())
        if (command.Fleet)
            names += std::string(names.empty() ? "" : ", ") + command.Name;
    return names + " (each with its output named)";
}

// How a failed command line ends: its message on standard error and, with
// --json, as the error document on standard output.
int Failure(const CliEnvironment& env, bool json, const std::string& message, const char* code,
            int status) {
    // The message is made fit for the terminal only on standard error. The JSON document keeps the
    // message as given.
    env.Err << "tillora-cli: " << ForTerminal(message) << std::endl;
    if (json)
        PrintJson(env.Out, ErrorJson(message, code));
    return status;
}

int UsageError(const CliEnvironment& env, bool json, const std::string& problem) {
    return Failure(env, json, problem, "usage", kExitUsage);
}

// Whether the command line asks for JSON, before CLI11 has taken it in.
bool AsksForJson(int argc, const char* const* argv) {
    // Starting at argv[min(argc, 1)] skips the program name, and an argc of 0 scans nothing. Only
    // the exact token "--json" counts.
    return std::any_of(argv + std::min(argc, 1), argv + argc,
                       [](const char* arg) { return std::string_view(arg) == "--json"; });
}

// The commands that print a JSON document of their own, for the usage error.
std::string JsonCommands(const std::vector<CLI::App*>& subcommands) {
    // Index i in `subcommands` is CliCommands()[i], because RunCli adds the subcommands in that
    // order.
    std::string names;
    for (std::size_t i = 0; i < subcommands.size(); ++i)
        if (subcommands[i]->get_option_no_throw("--json") != nullptr)
            names += std::string(names.empty() ? "" : ", ") + CliCommands()[i].Name;
    return names;
}

int RunOnFleet(int argc, const char* const* argv, const CliEnvironment& env,
               const CliCommand& command, const Options& options, const CLI::App& app) {
    // A usage error is returned when the command cannot run on a fleet. It is also returned when
    // the command needs a named output (FleetOutput) and that option was left empty.
    if (!command.Fleet ||
        (command.FleetOutput != nullptr && (options.*command.FleetOutput).empty()))
        return UsageError(env, options.Json, "--fleet runs " + FleetCommands());
    FleetRun run{env.ProgramFilePath,
                 FleetArgs(argc, argv),
                 {},
                 options.Jobs,
                 CommandLinePassword(options, app),
                 options.Json};
    // Each register's run makes its usual output; the JSON is the summary's.
    std::erase(run.Args, "--json");
    // The output option is passed separately from Args, for RunFleet to use per register.
    if (command.FleetOutput != nullptr)
        run.Outputs.push_back(options.*command.FleetOutput);
    if (command.BeforeFleet != nullptr)
        command.BeforeFleet(options);
    // The fleet table is loaded only now, after every usage check has passed.
    return RunFleet(run, LoadFleet(options.FleetFile), env.Out);
}

// Runs the command parsed, on the fleet or on the register of the settings;
// the exit status.
int RunCommand(int argc, const char* const* argv, const CliEnvironment& env,
               const CliCommand& command, const Options& options, const CLI::App& app, bool json) {
    try {
        // A command that reads the fleet file itself (ReadsFleet) runs locally, even with --fleet
        // set.
        if (!options.FleetFile.empty() && !command.ReadsFleet)
            return RunOnFleet(argc, argv, env, command, options, app);
        CliRun run(options, app, env);
        const int status = command.Run(run);
        // When kFleetMemberVariable is set in the environment, the number of rows moved is written
        // to standard error after kFleetRowsLine.
        if (std::getenv(kFleetMemberVariable) != nullptr)
            env.Err << kFleetRowsLine << run.RowsMoved() << std::endl;
        // A command that fails without an error has had a question refused
        // (and said so on standard error); its JSON says so too.
        if (json && status == kExitError)
            PrintJson(env.Out, run.Refused()
                                   ? ErrorJson("A question was refused: run with --yes to "
                                               "answer Yes.",
                                               "refused")
                                   : ErrorJson("The command failed.", "error"));
        return status;
    } catch (const EUsage& e) {
        // A usage problem raised while running exits with kExitUsage. Any other std::exception
        // exits with kExitError under the code "error".
        return UsageError(env, json, e.what());
    } catch (const std::exception& e) {
        return Failure(env, json, e.what(), "error", kExitError);
    }
}

} // namespace

int RunCli(int argc, const char* const* argv, const CliEnvironment& env) {
    Options options;
    CLI::App app{"tillora-cli: reads, writes and shows the tables of an ECR through its ECR "
                 "server (kassgate).\nConnection defaults come from the settings file; the "
                 "options below override them for this run only."};
    AddGlobalOptions(app, options);
    // The man page's sections, for the build.
    bool manCommands = false;
    bool manOptions = false;
    app.add_flag("--man-commands", manCommands, "")->group("");
    app.add_flag("--man-options", manOptions, "")->group("");
    // Zero subcommands are allowed so that --help and the --man-* flags work alone. A missing
    // command is reported after parsing instead.
    app.require_subcommand(0, 1);
    std::vector<CLI::App*> subcommands;
    for (const CliCommand& command : CliCommands()) {
        CLI::App* sub = app.add_subcommand(command.Name, command.Help);
        if (command.AddOptions != nullptr)
            command.AddOptions(*sub, options);
        subcommands.push_back(sub);
    }

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // app.exit prints the help or the parse error. A code of 0 (for example, from --help) maps
        // to kExitOk and prints no JSON error.
        const int code = app.exit(e, env.Out, env.Err);
        if (code != 0 && AsksForJson(argc, argv))
            PrintJson(env.Out, ErrorJson(e.what(), "usage"));
        return code == 0 ? kExitOk : kExitUsage;
    }
    // Man-page output is checked before the command check, so it needs no subcommand.
    if (manCommands || manOptions) {
        env.Out << (manCommands ? ManPageCommands(app) : ManPageOptions(app)) << std::flush;
        return kExitOk;
    }
    const CliCommand* command = nullptr;
    CLI::App* parsed = nullptr;
    for (std::size_t i = 0; i < subcommands.size(); ++i)
        if (subcommands[i]->parsed()) {
            command = &CliCommands()[i];
            parsed = subcommands[i];
        }
    // history's own --json sets its options; either asks for JSON.
    const bool json = options.Json || options.History.Json;
    // Both flags are set to the same value, so the shared code and the history command agree on
    // whether JSON is wanted.
    options.Json = options.History.Json = json;
    if (command == nullptr)
        return UsageError(env, json, "a command is required; --help lists them");
    // This check is skipped with --fleet, because the fleet summary supplies the JSON document.
    if (json && options.FleetFile.empty() && parsed->get_option_no_throw("--json") == nullptr)
        return UsageError(env, json,
                          fmt::format("--json: {} prints no JSON document (JSON comes from {}, "
                                      "and from the --fleet summary)",
                                      command->Name, JsonCommands(subcommands)));
    // Check returns an empty string when the options are consistent.
    if (command->Check != nullptr)
        if (const std::string problem = command->Check(*parsed, options); !problem.empty())
            return UsageError(env, json, problem);
    // The list is parsed only when the subcommand has --rows and the user gave it. A ParseKeyList
    // error becomes a usage error prefixed with "--rows: ".
    if (parsed->get_option_no_throw("--rows") != nullptr && parsed->count("--rows") != 0) {
        try {
            options.Rows = ParseKeyList(options.RowList);
        } catch (const Error& e) {
            return UsageError(env, json, std::string("--rows: ") + e.what());
        }
    }

    return RunCommand(argc, argv, env, *command, options, app, json);
}

} // namespace tillora
