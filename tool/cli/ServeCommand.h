#pragma once
// tillora-cli serve: the registers' HTTP API, run until stopped (SIGINT,
// SIGTERM). A row of the command table.
#include "tool/cli/CliRun.h"

#include <string>

namespace CLI {
class App;
}

namespace tillora {

void ServeCommandOptions(CLI::App& command, Options& options);
std::string CheckServe(const CLI::App& command, Options& options);
int Serve(CliRun& run);

// The bearer token in the first line of `path`. Raises tillora::Error for a
// file others than its owner may read or write, or one without a token.
std::string ReadTokenFile(const std::string& path);

} // namespace tillora
