#pragma once
// Prices kept as text, as the departments and items pages keep them: "0.00"
// when DecPoint is not 0, whole numbers when it is 0.
#include "tool/data/MemTable.h"

#include <string>
#include <string_view>

namespace tillora {

inline constexpr const char* kIncorrectSumMessage = "Incorrect sum!";
inline constexpr const char* kVeryLargePriceMessage = "Very large price!";

// The check of a price typed into the grid: raises tillora::Error with
// "Incorrect sum!" for a text that is no number (DecPoint not 0: a money
// value; 0: a 32-bit integer) and "Very large price!" above 9999999.99
// (9999999); otherwise, with DecPoint not 0, replaces the text by the value
// formatted "0.00". Negative values pass.
void CheckTypedPrice(std::string& text, int decPoint);

// A price field checked as a typed price is (CheckTypedPrice), whatever
// filled it (a file, a restore): an empty field passes, a price that is no
// number or too large is refused, another takes the typed price's form.
void CheckPriceField(Field field, int decPoint);

// A price read back from the ECR as the page stores it: with DecPoint not 0
// the money value ("0.00", 0.00 for no number), with 0 the 32-bit integer
// (0 for no number).
std::string PriceFromEcr(std::string_view field, int decPoint);

} // namespace tillora
