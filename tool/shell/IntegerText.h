#pragma once
// Integers typed by the user or stored as text in the settings file.
#include <optional>
#include <string_view>

namespace tillora {

// Optional blanks, an optional sign and decimal digits, optional blanks; the
// value must fit an int. Nothing for any other text.
std::optional<int> IntFromText(std::string_view text);

} // namespace tillora
