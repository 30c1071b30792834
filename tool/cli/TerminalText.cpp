/*
 * Escapes text for the terminal. ForTerminal drops the CR of each CR LF and keeps LF and TAB,
 * while ForTerminalCell keeps neither; both go through Escaped.
 */
#include "tool/cli/TerminalText.h"

#include <fmt/format.h>

namespace tillora {

namespace {

std::string Escaped(std::string_view text, bool keepLineBreaks) {
    std::string shown;
    shown.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        const bool c1 = c == 0xC2 && i + 1 < text.size() &&
                        static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                        static_cast<unsigned char>(text[i + 1]) <= 0x9F;
        const bool kept = keepLineBreaks && (c == '\n' || c == '\t');
        if ((c < 0x20 && !kept) || c == 0x7F) {
            shown += fmt::format("\\x{:02X}", c);
        } else if (c1) {
            shown += fmt::format("\\u{:04X}", static_cast<unsigned char>(text[++i]));
        } else {
            shown += static_cast<char>(c);
        }
    }
    return shown;
}

} // namespace

std::string ForTerminal(std::string text) {
    // Searching again from `at` after erasing the CR finds the next pair. A lone CR stays and is
    // escaped as \x0D.
    for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at))
        text.erase(at, 1);
    return Escaped(text, true);
}

std::string ForTerminalCell(std::string_view text) {
    return Escaped(text, false);
}

} // namespace tillora
