#pragma once
// A count of rows as the messages say it: "1 row", "2 rows".
#include <cstddef>
#include <string>

namespace tillora {

inline std::string RowsText(std::size_t count) {
    return std::to_string(count) + (count == 1 ? " row" : " rows");
}

} // namespace tillora
