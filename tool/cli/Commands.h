#pragma once
// tillora-cli's commands as one table: each row names a command, says what it
// does (for --help and the man page), adds its options, checks what CLI11
// cannot, and runs it. A new command is one row and one function.
#include "tool/cli/CliRun.h"

#include <span>
#include <string>

namespace CLI {
class App;
}

namespace tillora {

struct CliCommand {
    const char* Name;
    const char* Usage; // what follows the name, e.g. "PAGE [-o FILE]"
    const char* Help;  // one sentence
    // Adds the command's arguments and options; may be null.
    void (*AddOptions)(CLI::App& command, Options& options);
    // The usage error of what was given, or empty; may be null.
    std::string (*Check)(const CLI::App& command, Options& options);
    int (*Run)(CliRun& run);
    // Whether --fleet may run it, and which option names its output (made
    // per register, and then required); null for none.
    bool Fleet = false;
    std::string Options::*FleetOutput = nullptr;
    // Run once before the fleet's registers (a shared output made ready); may be null.
    void (*BeforeFleet)(const Options& options) = nullptr;
    // Whether the command reads --fleet itself (serve: one process for them all).
    bool ReadsFleet = false;
};

std::span<const CliCommand> CliCommands();

} // namespace tillora
