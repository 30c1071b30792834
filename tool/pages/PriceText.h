#pragma once
// Prices kept as text, as the departments and items pages keep them: "0.00"
// when DecPoint is not 0, whole numbers when it is 0.
#include "tool/data/DecimalText.h"
#include "tool/data/MemTable.h"

#include <string>
#include <string_view>

namespace tillora {

inline constexpr const char* kIncorrectSumMessage = "Incorrect sum!";
inline constexpr const char* kVeryLargePriceMessage = "Very large price!";

// The decimals a price of the page holds: 2 when DecPoint is not 0, else 0.
int PriceDecimals(int decPoint);

// "19.999 has more decimals than the ECR holds (2)."
std::string TooManyDecimalsMessage(std::string_view text, int decPoint);

// The check of a price typed into the grid: raises tillora::Error with
// "Incorrect sum!" for a text that is no number (DecPoint not 0: a money
// value with "."; 0: a 32-bit integer) and "Very large price!" above
// 9999999.99 (9999999); otherwise, with DecPoint not 0, replaces the text by
// the value rounded once to two decimals, formatted "0.00". The user sees
// the value it became. Negative values pass.
void CheckTypedPrice(std::string& text, int decPoint);

// A price that nobody sees being taken (a file, an import, JSON): exactly
// the value written, or refused. `value` in the form the page keeps. With
// `round`, more decimals than the page holds are rounded half away from zero
// and `rounded` is set; without, they are refused (TooManyDecimalsMessage).
// "Very large price!" above the largest price.
std::string ExactPrice(const Decimal& value, int decPoint, bool round = false,
                       bool* rounded = nullptr);

// A price field checked whatever filled it (a file, a restore, JSON): an
// empty field passes; a price that is no number, too large or with more
// decimals than the page holds is refused; another takes the page's form
// ("1.5" becomes "1.50"). Nothing is rounded.
void CheckPriceField(Field field, int decPoint);

// A price read back from the ECR as the page stores it: with DecPoint not 0
// the money value ("0.00", 0.00 for no number), with 0 the 32-bit integer
// (0 for no number).
std::string PriceFromEcr(std::string_view field, int decPoint);

} // namespace tillora
