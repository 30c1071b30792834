#pragma once
// The server without a window: the same start and stop as the dialog, failures
// on stderr, running until SIGINT or SIGTERM.
#include "server/app/ServerSettings.h"

#include <iosfwd>

namespace kassgate {

// Needs a QCoreApplication. Returns the program's exit code: 0 after a signal
// ended a started server, 1 when the server could not start.
int RunHeadless(const ServerSettings& settings, std::ostream& out, std::ostream& err);

} // namespace kassgate
