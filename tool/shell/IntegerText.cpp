/*
 * Reads an int from typed or stored text, allowing surrounding spaces and tabs and an optional
 * sign.
 */
#include "tool/shell/IntegerText.h"

#include <charconv>

namespace tillora {

std::optional<int> IntFromText(std::string_view text) {
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    // from_chars accepts '-' but not '+', so a plus is removed here. The digit check below stops
    // "+-5" from reading as -5.
    const bool plus = !text.empty() && text.front() == '+';
    if (plus)
        text.remove_prefix(1);
    if (text.empty() || (plus && (text.front() < '0' || text.front() > '9')))
        return std::nullopt;
    int value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // Out-of-range values and trailing characters, as in "12a", give nothing.
    if (ec != std::errc() || ptr != end)
        return std::nullopt;
    return value;
}

} // namespace tillora
