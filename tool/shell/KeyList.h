#pragma once
// A list of row keys as typed on a command line: numbers and ranges separated
// by commas ("5,7,100-120").
#include <cstdint>
#include <string_view>
#include <vector>

namespace tillora {

struct KeyRange {
    std::int64_t First;
    std::int64_t Last; // inclusive, >= First
};

// Raises tillora::Error naming the part that does not parse: an empty part, a
// number that is not a whole non-negative 64-bit number, a range whose end
// is below its start.
std::vector<KeyRange> ParseKeyList(std::string_view text);

bool InKeyList(const std::vector<KeyRange>& list, std::int64_t key);

} // namespace tillora
