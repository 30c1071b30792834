#pragma once
// tillora-cli: the tool's pages and operations from a shell.
#include <ostream>
#include <string>

namespace tillora {

struct CliEnvironment {
    std::ostream& Out;
    std::ostream& Err;
    bool ErrIsTerminal = false;  // show a progress line on Err
    std::string ProgramFilePath; // where the settings file is looked for
    bool OutIsTerminal = false;  // tables on Out shown as UTF-8 text, not file bytes
};

inline constexpr int kExitOk = 0;
inline constexpr int kExitError = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitDifferent = 3; // diff: the ECR holds something else

// Runs one command line; returns the exit status.
int RunCli(int argc, const char* const* argv, const CliEnvironment& env);

} // namespace tillora
