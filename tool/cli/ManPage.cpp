/*
 * Builds man page sections in roff from the CLI11 app and the command table. Roff escapes hyphens
 * and backslashes; Names renders an option's short and long names in bold and its value name in
 * italic. ManPageCommands walks CliCommands() and looks up each command's subcommand in `app` to
 * list its options through OptionList. ManPageOptions lists the options of `app` itself.
 */
#include "tool/cli/ManPage.h"

#include "tool/cli/Commands.h"

#include <CLI/CLI.hpp>

namespace tillora {

namespace {

// "\fB\-y\fR, \fB\-\-yes\fR \fIN\fR" for an option's names and value.
std::string Names(const CLI::Option& option) {
    std::string roff;
    // Short names come before long ones. Each is escaped, so "-y" becomes "\-y".
    for (const std::string& name : option.get_snames())
        roff += (roff.empty() ? "" : ", ") + std::string("\\fB") + Roff("-" + name) + "\\fR";
    for (const std::string& name : option.get_lnames())
        roff += (roff.empty() ? "" : ", ") + std::string("\\fB") + Roff("--" + name) + "\\fR";
    // Only an option that takes a value (expected_max > 0) shows a value name, so flags get none.
    // The type name is cut at its first ':', so "N:INT in [1 - 99]" shows as "N".
    if (const std::string type = option.get_type_name();
        !type.empty() && option.get_expected_max() > 0)
        roff += " \\fI" + Roff(type.substr(0, type.find(':'))) + "\\fR"; // "N:INT in [1 - 99]"
    return roff;
}

// The options of `app` that a user gives (no hidden, no positional ones),
// as "NAMES, NAMES" on one line.
std::string OptionList(const CLI::App& app) {
    std::string list;
    for (const CLI::Option* option : app.get_options()) {
        // Skipped are options with an empty group, the help option, and options with no long name
        // (the positionals).
        if (option->get_group().empty() || option == app.get_help_ptr() ||
            option->get_lnames().empty())
            continue;
        list += (list.empty() ? "" : ", ") + Names(*option);
    }
    return list;
}

} // namespace

// Each '-' or '\' gets a backslash before it: "--db" becomes "\-\-db".
std::string Roff(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '-' || c == '\\')
            out += '\\';
        out += c;
    }
    return out;
}

std::string ManPageCommands(const CLI::App& app) {
    std::string roff = ".SH COMMANDS\n";
    for (const CliCommand& command : CliCommands()) {
        roff += ".TP\n.B " + Roff(command.Name);
        // An empty usage string adds no italic usage after the name.
        if (*command.Usage != '\0')
            roff += " \\fI" + Roff(command.Usage) + "\\fR";
        roff += "\n" + Roff(command.Help) + ".\n";
        // A command with no subcommand in `app`, or one whose options are all skipped, gets no
        // Options line.
        if (const CLI::App* sub = app.get_subcommand(command.Name); sub != nullptr)
            if (const std::string options = OptionList(*sub); !options.empty())
                roff += "Options: " + options + ".\n";
    }
    return roff;
}

std::string ManPageOptions(const CLI::App& app) {
    std::string roff = ".SH OPTIONS\n";
    for (const CLI::Option* option : app.get_options()) {
        if (option->get_group().empty())
            continue;
        // The help option's own description is replaced with text covering both its uses.
        const std::string help = option == app.get_help_ptr()
                                     ? "Show the commands, or every option of a command"
                                     : option->get_description();
        roff += ".TP\n" + Names(*option) + "\n" + Roff(help) + ".\n";
    }
    return roff;
}

} // namespace tillora
