#pragma once
// Find in a page of many rows: the next row whose key or any text (code, name,
// barcode) holds the text looked for, without regard to letter case.
#include "tool/data/MemTable.h"

#include <string_view>

namespace tillora {

// The first row (table order, 0-based) from `from` on, going round to the
// top, whose key field or a text field contains `utf8Text`; -1 for none.
int FindRow(const MemTable& table, std::string_view utf8Text, int from);

} // namespace tillora
