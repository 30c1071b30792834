#pragma once
// tillora-cli's man page sections, made at build time from the same command
// table and option definitions that --help shows, so that the two never part.
#include <string>
#include <string_view>

namespace CLI {
class App;
}

namespace tillora {

// Roff text: a hyphen is a minus sign in a command line.
std::string Roff(std::string_view text);

// ".SH COMMANDS": each command with its usage, its help and its options.
std::string ManPageCommands(const CLI::App& app);

// ".SH OPTIONS": the options every command takes.
std::string ManPageOptions(const CLI::App& app);

} // namespace tillora
