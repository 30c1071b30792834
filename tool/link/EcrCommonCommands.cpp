/*
 * Runs one RPR command on the link under the link's logical number and returns its answer text.
 * WriteRow and ReadRow build the "table;row;" prefix: table 0, row 15 gives "0;15;".
 */
#include "tool/link/EcrCommonCommands.h"

#include <algorithm>
#include <fmt/format.h>

namespace tillora {

std::string TEcrCommonCommands::Run(std::uint8_t cmd, std::string_view text) {
    std::string answer;
    ExecCommand(MakePacket(ecrlink::kSetRpr, cmd, LogNo(), text), answer);
    return answer;
}

void TEcrCommonCommands::WriteRow(std::int32_t table, std::int64_t row, std::string_view fields) {
    std::string text = fmt::format("{};{};", table, row);
    text += fields;
    text.resize(std::min(text.size(), kMaxRowText));
    Run(ecrlink::kCmdWriteRow, text);
}

std::string TEcrCommonCommands::ReadRow(std::int32_t table, std::int64_t row) {
    std::string answer = Run(ecrlink::kCmdReadRow, fmt::format("{};{};", table, row));
    // Field 1 is dropped from the answer before the text is cut to the row length.
    CutField(answer, 1);
    answer.resize(std::min(answer.size(), kMaxRowText));
    return answer;
}

} // namespace tillora
