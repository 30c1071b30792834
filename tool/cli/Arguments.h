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

// "N=VALUE" of `set`: a setting's number from 1 and its text (the page
// checks it; nothing after "=" empties a setting).
std::optional<std::pair<std::int64_t, std::string>> ParseSetting(std::string_view text);

// The server password when neither --password nor --password-file gives one;
// a fleet gives it to each register's run this way too.
inline constexpr const char* kPasswordVariable = "TILLORA_PASSWORD";

// The server password kept out of the process list: the first line of
// `passwordFile` (without its line end) when one is named, else the
// environment's kPasswordVariable; nothing when neither gives one. Raises
// tillora::Error when the file cannot be read or its first line is empty.
std::optional<std::string> PasswordOutOfSight(const std::string& passwordFile);

// The command line without what a fleet gives each register (its connection
// and password) or takes for itself.
std::vector<std::string> FleetArgs(int argc, const char* const* argv);

} // namespace tillora
