/*
 * Parses a comma-separated list of keys and inclusive ranges, and tests keys against that list.
 * ParseKeyList splits the text at each comma, then splits each part at its first dash. InKeyList
 * checks the ranges in order, so overlapping or repeated ranges are allowed.
 */
#include "tool/shell/KeyList.h"

#include "tool/data/Error.h"

#include <algorithm>
#include <charconv>
#include <string>

namespace tillora {

namespace {

// Only spaces are trimmed, not tabs.
std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

std::int64_t ParseKey(std::string_view text, std::string_view part) {
    text = Trimmed(text);
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // A blank part fails the empty check. "-3" never reaches here whole: the dash splits it and
    // leaves an empty first half, which fails.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value < 0)
        throw Error("\"" + std::string(part) + "\" is not a number or a range of numbers");
    return value;
}

} // namespace

std::vector<KeyRange> ParseKeyList(std::string_view text) {
    std::vector<KeyRange> list;
    while (true) {
        const std::size_t comma = text.find(',');
        const std::string_view part = text.substr(0, comma);
        const std::size_t dash = part.find('-');
        KeyRange range{};
        if (dash == std::string_view::npos) {
            // "5" gives First = Last = 5.
            range.First = range.Last = ParseKey(part, part);
        } else {
            // "100-120" gives 100..120. In "5-7-9" the second half "7-9" does not parse, so the
            // part fails.
            range.First = ParseKey(part.substr(0, dash), part);
            range.Last = ParseKey(part.substr(dash + 1), part);
            if (range.Last < range.First)
                throw Error("\"" + std::string(part) + "\" ends below its start");
        }
        list.push_back(range);
        // An empty text or a trailing comma leaves an empty part, which raises an error.
        if (comma == std::string_view::npos)
            break;
        text.remove_prefix(comma + 1);
    }
    return list;
}

bool InKeyList(const std::vector<KeyRange>& list, std::int64_t key) {
    return std::any_of(list.begin(), list.end(),
                       [key](const KeyRange& r) { return key >= r.First && key <= r.Last; });
}

} // namespace tillora
