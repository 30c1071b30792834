#pragma once
// The baud rates the dialog offers, in the order of its list.
#include <array>
#include <cstdint>
#include <string_view>

namespace kassgate {

inline constexpr std::array<std::uint32_t, 9> kBaudRates = {2400,  4800,  9600,  14400, 19200,
                                                            28800, 38400, 57600, 115200};
inline constexpr int kDefaultBaudIndex = 6; // 38400

// The rate of a list index; any other index, also -1 for no selection, gives 115200.
std::uint32_t BaudFromIndex(int index);
// The list index of a rate, -1 when the list does not offer it.
int IndexFromBaud(std::uint32_t baud);

} // namespace kassgate
