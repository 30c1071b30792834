#pragma once
// The options of tillora-cli's `import`, `export` and `write --changed`.
#include <string>

namespace tillora {

struct ExchangeOptions {
    std::string Page;
    std::string Source;
    std::string Output;
    std::string Delimiter;
    std::string Encoding;
    std::string SheetName;
    std::string Map;
    bool SkipBad = false;
    std::string Decimal; // "point" or "comma"; empty: decided per column
    bool Round = false;
    bool EmptyAsDefault = false;
    bool PadBarcodes = false;

    // write --changed
    bool Changed = false;
    bool DeleteMissing = false;
    int Check = 20;
};

} // namespace tillora
