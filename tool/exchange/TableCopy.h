#pragma once
// Tables of a page's rows made for comparing: opened like the page's table,
// without its checks, and filled row by row.
#include "tool/data/MemTable.h"

namespace tillora {

// Opens `state` empty with the fields and key of `like`: a table that is only
// compared with, without the page's checks.
void OpenLike(const MemTable& like, MemTable& state);
// Copies row `row` of `from` into a new row of `to` (tables of the same fields).
void CopyRow(const MemTable& from, int row, MemTable& to);

} // namespace tillora
