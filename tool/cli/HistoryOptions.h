#pragma once
// The options of tillora-cli's `collect` and `history`.
#include <string>
#include <vector>

namespace tillora {

struct HistoryOptions {
    std::string Db;                     // --db; empty: the default file
    std::vector<std::string> Registers; // collect: the name kept; history: those shown
    std::string Page;                   // history PAGE
    std::string From, To;               // history --from, --to (YYYY-MM-DD)
    std::string By = "day";             // history --by
    bool EachRegister = false;          // history --each-register
    std::string OutputFile;             // history -o
    bool Json = false;                  // history --json
};

} // namespace tillora
