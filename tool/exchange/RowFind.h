#pragma once
// Find in a page of many rows: the next row whose key or any text (code, name,
// barcode) holds the text looked for, without regard to letter case.
#include "tool/data/MemTable.h"

#include <QString>

#include <string_view>
#include <vector>

namespace tillora {

// Whether a row's key field or one of its text fields contains a text,
// without regard to letter case.
class RowMatcher {
public:
    RowMatcher(const MemTable& table, std::string_view utf8Text);
    bool Matches(int row) const;
    bool Empty() const { return wanted_.isEmpty(); }

private:
    const MemTable& table_;
    QString wanted_;
    std::vector<int> fields_;
};

} // namespace tillora
