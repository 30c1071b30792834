#pragma once
// The options of tillora-cli's `serve`.
#include <string>

namespace tillora {

struct ServeOptions {
    std::string Listen = "127.0.0.1:8080"; // --listen ADDR:PORT
    std::string TokenFile;                 // --token-file
    bool NoAuth = false;                   // --no-auth (loopback only)
    std::string BackupFolder;              // --backup-dir; empty: the user's state folder
    int GraceSeconds = 30;                 // --grace: a running operation's time to end at a stop
    bool Console = false;                  // --console: the web console at "/"
    // Parsed from Listen by the command's check.
    std::string Address;
    int Port = 0;
};

} // namespace tillora
