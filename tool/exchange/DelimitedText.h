#pragma once
// Delimited text as shops' programs write it (CSV, TSV): the delimiter, the
// encoding (UTF-8 with or without byte-order mark, or Windows-1251) and a
// decimal comma are found out unless the options name them.
#include "tool/exchange/Sheet.h"

#include <string_view>

namespace tillora {

// `tabByDefault`: a .tsv file, where tab is the delimiter when the text
// shows none. Raises tillora::Error for an unknown option or a text that is
// not in the encoding the options name.
Sheet ReadDelimitedText(std::string_view bytes, const SheetOptions& options,
                        bool tabByDefault = false);

} // namespace tillora
