#pragma once
// The program's command line: the mode, the start values of the server and the
// simulated ECR.
#include "server/app/ServerSettings.h"

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>

namespace kassgate {

// The server password when neither --password nor --password-file gives one.
inline constexpr const char* kPasswordVariable = "KASSGATE_PASSWORD";

struct CommandLine {
    bool headless = false;
    bool simulate = false; // serve a simulated ECR on a pseudo-terminal
    bool simEmpty = false;
    std::uint64_t simSeed = 1;
    bool listPorts = false;
    bool probe = false;
    std::optional<std::string> probePort; // without one: each port of the machine
    ServerSettings settings;
};

// Fills line from the arguments. Returns the exit code when the program is to end
// at once: 0 after --help (printed on out), non-zero after an error (told on err).
std::optional<int> ParseCommandLine(int argc, const char* const* argv, CommandLine& line,
                                    std::ostream& out, std::ostream& err);

} // namespace kassgate
