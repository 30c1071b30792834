#pragma once
// Reading and writing one row of an ECR table inside an open command link.
#include "tool/link/Fields.h"
#include "tool/link/KasgatRPRCommands.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace tillora {

class TEcrCommonCommands : public TKasgatRPRCommands {
public:
    // CMD 6 with "table;row;" followed by `fields`, cut to 255 characters.
    void WriteRow(std::int32_t table, std::int64_t row, std::string_view fields);
    // CMD 9 with "table;row;"; the answer without its first field, so that
    // field 1 is the row the ECR answered with. A "D" answer comes back as it is.
    std::string ReadRow(std::int32_t table, std::int64_t row);

protected:
    // Runs `cmd` with `text` on this link and returns the answer text.
    std::string Run(std::uint8_t cmd, std::string_view text);
};

} // namespace tillora
