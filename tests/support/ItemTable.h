#pragma once
// A memory table with the item page's fields, keyed on the PLU code, for the
// table tests and benchmarks until the item page itself exists.
#include "tool/data/MemTable.h"

namespace testsupport {

inline void DefineItems(tillora::MemTable& table) {
    using tillora::FieldType;
    table.AddField("PLU", FieldType::LargeInt);
    table.AddField("Name", FieldType::String, 22);
    table.AddField("VAT", FieldType::Integer);
    table.AddField("Prc", FieldType::String, 10);
    table.AddField("PrcType", FieldType::Integer);
    table.AddField("Stn", FieldType::Integer);
    table.AddField("Grp", FieldType::Integer);
    table.AddField("Bar", FieldType::String, 15);
    table.SetKeyField("PLU");
    table.Open();
}

} // namespace testsupport
