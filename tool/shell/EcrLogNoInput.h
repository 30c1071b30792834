#pragma once
// The input of the ECR logical number.
#include <string_view>

namespace tillora {

inline constexpr std::string_view kEcrLogNoPrompt = "Select ECR Logical Number:";

// The typed number; throws tillora::Error unless it is an integer of 1..99.
int ParseEcrLogNo(std::string_view text);

} // namespace tillora
