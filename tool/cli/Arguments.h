#pragma once
// Texts of tillora-cli's command line that need more than CLI11's checks.
#include "tool/data/Value.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tillora {

// A dotted IPv4 text as a user writes it: four groups of one to three digits.
bool IsDottedAddress(std::string_view text);

// "N=VALUE" of `set`: a function number from 1 and a whole number, or nothing
// after "=" for an empty value.
std::optional<std::pair<std::int64_t, Value>> ParseSetting(std::string_view text);

// The command line without what a fleet gives each register (its connection)
// or takes for itself.
std::vector<std::string> FleetArgs(int argc, const char* const* argv);

} // namespace tillora
