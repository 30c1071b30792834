#pragma once
// Delimited text as shops' programs write it (CSV, TSV): the delimiter and
// the encoding (UTF-8 with or without byte-order mark, UTF-16 with its mark,
// or Windows-1251) are found out unless the options name them. Cells are
// taken as the file writes them: whether "1,299" is a decimal comma is for
// the import to decide from the whole column. A "'" that an export put before
// a cell beginning like a formula ("'=A1") is taken off.
#include "tool/exchange/Sheet.h"

#include <string_view>

namespace tillora {

// `tabByDefault`: a .tsv file, where tab is the delimiter when the text
// shows none. Raises tillora::Error for an unknown option, a text that is
// not in the encoding the options name (or UTF-8 but for stray bytes, with
// their lines), and a quote that breaks a cell ("A"B"), with its row.
Sheet ReadDelimitedText(std::string_view bytes, const SheetOptions& options,
                        bool tabByDefault = false);

} // namespace tillora
