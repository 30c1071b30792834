/*
 * Converts between positions in kBaudRates and the rates themselves.
 */
#include "server/app/BaudRates.h"

#include <algorithm>

namespace kassgate {

std::uint32_t BaudFromIndex(int index) {
    // Out-of-range indexes give 115200, the list's highest rate.
    if (index < 0 || index >= static_cast<int>(kBaudRates.size()))
        return 115200;
    return kBaudRates[static_cast<std::size_t>(index)];
}

int IndexFromBaud(std::uint32_t baud) {
    const auto found = std::find(kBaudRates.begin(), kBaudRates.end(), baud);
    return found == kBaudRates.end() ? -1 : static_cast<int>(found - kBaudRates.begin());
}

} // namespace kassgate
