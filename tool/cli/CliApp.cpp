#include "tool/cli/CliApp.h"

#include "tool/cli/Arguments.h"
#include "tool/cli/Commands.h"
#include "tool/cli/Fleet.h"
#include "tool/cli/TerminalText.h"
#include "tool/data/Error.h"

#include <CLI/CLI.hpp>

#include <cstdlib>
#include <vector>

namespace tillora {

namespace {

std::vector<std::string> ModelNames() {
    std::vector<std::string> names;
    for (const TEcrModel& model : ModelList)
        names.emplace_back(model.ModelName);
    return names;
}

void AddGlobalOptions(CLI::App& app, Options& options) {
    app.name("tillora-cli");
    app.option_defaults()->always_capture_default(false);
    app.add_option("--server", options.Server, "ECR server address")->type_name("IP");
    app.add_option("--port", options.Port, "ECR server TCP port")
        ->type_name("N")
        ->check(CLI::Range(1, 65535));
    app.add_option("--password", options.Password,
                   "ECR server password (seen by every user in the process list: prefer "
                   "--password-file or TILLORA_PASSWORD)")
        ->type_name("TEXT");
    app.add_option("--password-file", options.PasswordFile,
                   "Read the ECR server password from the first line of FILE")
        ->type_name("FILE");
    app.add_option("--ecr", options.Ecr, "ECR logical number")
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
                   "Server, Port, EcrLogNo), each with its own output")
        ->type_name("FILE");
    app.add_option("--jobs", options.Jobs, "Registers served at once with --fleet (default 4)")
        ->type_name("N")
        ->check(CLI::Range(1, 64));
    app.add_flag("--yes,-y", options.Yes,
                 "Answer Yes to every question (without it a question fails the command)");
}

// The commands --fleet runs, for its usage error.
std::string FleetCommands() {
    std::string names;
    for (const CliCommand& command : CliCommands())
        if (command.Fleet)
            names += std::string(names.empty() ? "" : ", ") + command.Name;
    return names + " (each with its output named)";
}

int UsageError(const CliEnvironment& env, const std::string& problem) {
    env.Err << "tillora-cli: " << problem << std::endl;
    return kExitUsage;
}

int RunOnFleet(int argc, const char* const* argv, const CliEnvironment& env,
               const CliCommand& command, const Options& options, const CLI::App& app) {
    if (!command.Fleet ||
        (command.FleetOutput != nullptr && (options.*command.FleetOutput).empty()))
        return UsageError(env, "--fleet runs " + FleetCommands());
    FleetRun run{env.ProgramFilePath,
                 FleetArgs(argc, argv),
                 {},
                 options.Jobs,
                 CommandLinePassword(options, app)};
    if (command.FleetOutput != nullptr)
        run.Outputs.push_back(options.*command.FleetOutput);
    if (command.BeforeFleet != nullptr)
        command.BeforeFleet(options);
    return RunFleet(run, LoadFleet(options.FleetFile), env.Out);
}

} // namespace

int RunCli(int argc, const char* const* argv, const CliEnvironment& env) {
    Options options;
    CLI::App app{"tillora-cli: reads, writes and shows the tables of an ECR through its ECR "
                 "server (kassgate).\nConnection defaults come from the settings file; the "
                 "options below override them for this run only."};
    AddGlobalOptions(app, options);
    bool man = false;
    app.add_flag("--man-commands", man, "")->group(""); // the man page's commands, for the build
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
        const int code = app.exit(e, env.Out, env.Err);
        return code == 0 ? kExitOk : kExitUsage;
    }
    if (man) {
        env.Out << ManPageCommands() << std::flush;
        return kExitOk;
    }
    const CliCommand* command = nullptr;
    CLI::App* parsed = nullptr;
    for (std::size_t i = 0; i < subcommands.size(); ++i)
        if (subcommands[i]->parsed()) {
            command = &CliCommands()[i];
            parsed = subcommands[i];
        }
    if (command == nullptr)
        return UsageError(env, "a command is required; --help lists them");
    if (command->Check != nullptr)
        if (const std::string problem = command->Check(*parsed, options); !problem.empty())
            return UsageError(env, problem);
    if (parsed->get_option_no_throw("--rows") != nullptr && parsed->count("--rows") != 0) {
        try {
            options.Rows = ParseKeyList(options.RowList);
        } catch (const Error& e) {
            return UsageError(env, std::string("--rows: ") + e.what());
        }
    }

    try {
        if (!options.FleetFile.empty() && !command->ReadsFleet)
            return RunOnFleet(argc, argv, env, *command, options, app);
        CliRun run(options, app, env);
        const int status = command->Run(run);
        if (std::getenv(kFleetMemberVariable) != nullptr)
            env.Err << kFleetRowsLine << run.RowsMoved() << std::endl;
        return status;
    } catch (const std::exception& e) {
        env.Err << "tillora-cli: " << ForTerminal(e.what()) << std::endl;
        return kExitError;
    }
}

} // namespace tillora
