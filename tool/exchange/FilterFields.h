#pragma once
// The fields a list of items is narrowed by in the window: its department
// and its group, found by the field's name or its column's title.
#include "tool/data/MemTable.h"
#include "tool/pages/PageDescription.h"

#include <string>
#include <vector>

namespace tillora {

struct FilterField {
    int Field = -1;
    std::string Title;     // UTF-8, for the filter bar
    std::string NamesPage; // the page whose rows name the values ("departments"); empty: none
};

std::vector<FilterField> FilterFields(const MemTable& table, const std::vector<ColumnDef>& columns);

// The name `table` gives the value `key` (Windows-1251): the first text
// field of the row whose key field holds it; empty when no row does.
std::string RowName(const MemTable& table, const std::string& key);

// The values field `field` holds, each once, in the view's order (numbers
// by their amount).
std::vector<std::string> FieldValues(const MemTable& table, int field);

} // namespace tillora
