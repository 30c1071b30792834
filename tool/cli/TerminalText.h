#pragma once
// Text from a register, a file or the server shown on a terminal: control
// characters are written out as "\xNN" (C1 controls as "\uNNNN"), so such text
// never moves the cursor, recolours the terminal or forges a line of output.
#include <string>
#include <string_view>

namespace tillora {

// A message: the string table's CR LF line ends become LF; LF and TAB stay.
std::string ForTerminal(std::string text);

// One cell or field of one line of output: every control character escaped.
std::string ForTerminalCell(std::string_view text);

} // namespace tillora
