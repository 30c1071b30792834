/*
 * Reads fields from ECR row texts by counting separators within the first kMaxRowText characters,
 * and parses whole numbers strictly. GetField copies a field, and CutField also removes it with
 * its separator. The Parse and Field helpers accept only a sign and digits in range, and return
 * nothing or the given fallback otherwise.
 */
#include "tool/link/Fields.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <utility>

namespace tillora {

namespace {

std::string_view Counted(std::string_view text) {
    return text.substr(0, kMaxRowText);
}

// Start and end (separator position) of field n, or nothing.
std::optional<std::pair<std::size_t, std::size_t>> FieldSpan(std::string_view text, int n,
                                                             char sep) {
    // Fields count from 1; 0 or a negative n finds nothing.
    if (n < 1)
        return std::nullopt;
    std::size_t start = 0;
    for (int i = 1;; ++i) {
        const std::size_t end = text.find(sep, start);
        // A last field with no ";" after it is not counted: in "a;b" field 2 is not found.
        if (end == std::string_view::npos)
            return std::nullopt;
        if (i == n)
            return std::pair{start, end};
        start = end + 1;
    }
}

} // namespace

std::string GetField(std::string_view text, int n, char sep) {
    text = Counted(text);
    const auto span = FieldSpan(text, n, sep);
    if (!span)
        return {};
    return std::string(text.substr(span->first, span->second - span->first));
}

std::string CutField(std::string& text, int n, char sep) {
    // The span is found within the first 255 characters only. CutField("7;15;x;", 1) returns "7"
    // and leaves "15;x;".
    const auto span = FieldSpan(Counted(text), n, sep);
    if (!span)
        return {};
    std::string field = text.substr(span->first, span->second - span->first);
    // The text is cut to 255 characters before the field is removed, so a longer text also loses
    // its tail.
    text.resize(std::min(text.size(), kMaxRowText));
    text.erase(span->first, span->second + 1 - span->first);
    return field;
}

bool IsDecimalNumber(std::string_view text) {
    if (!text.empty() && (text.front() == '-' || text.front() == '+'))
        text.remove_prefix(1);
    if (text.empty())
        return false;
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

std::optional<std::int64_t> ParseInt64(std::string_view text) {
    if (!IsDecimalNumber(text))
        return std::nullopt;
    // from_chars rejects a leading "+", so it is dropped here; a "-" stays for from_chars to read.
    if (text.front() == '+')
        text.remove_prefix(1);
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // A value outside the 64-bit range makes from_chars fail with result_out_of_range, which gives
    // nothing.
    if (ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::int64_t Int64Field(std::string_view text, int n, std::int64_t fallback) {
    return ParseInt64(GetField(text, n)).value_or(fallback);
}

std::optional<std::int32_t> ParseInt32(std::string_view text) {
    const std::optional<std::int64_t> value = ParseInt64(text);
    if (!value || *value < std::numeric_limits<std::int32_t>::min() ||
        *value > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(*value);
}

std::int64_t Int32Field(std::string_view text, int n, std::int64_t fallback) {
    // The value is held to the 32-bit range, though it is returned widened to 64 bits.
    const std::optional<std::int32_t> value = ParseInt32(GetField(text, n));
    return value ? *value : fallback;
}

} // namespace tillora
