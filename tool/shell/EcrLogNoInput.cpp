/*
 * Checks the typed ECR logical number.
 */
#include "tool/shell/EcrLogNoInput.h"

#include "tool/data/Error.h"
#include "tool/shell/IntegerText.h"

namespace tillora {

int ParseEcrLogNo(std::string_view text) {
    // Text that is not an integer becomes 0 and gets the same error as a number out of range.
    const int number = IntFromText(text).value_or(0);
    if (number <= 0 || number >= 100)
        throw Error("Error ECR locgical number !\r\nValid number is between 1 and 99.");
    return number;
}

} // namespace tillora
