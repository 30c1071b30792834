/*
 * Keeps every table as an ordered map from row number to fields, inside a map keyed by table
 * number. Reads go through Rows, which hands back one shared empty map for a table never written,
 * so Find, NextRow and RowCount never create a table.
 */
#include "sim/EcrTables.h"

namespace ecrsim {

const Fields* EcrTables::Find(int table, std::int64_t row) const {
    const TableRows& rows = Rows(table);
    const auto it = rows.find(row);
    return it == rows.end() ? nullptr : &it->second;
}

std::optional<std::pair<std::int64_t, const Fields*>> EcrTables::NextRow(int table,
                                                                         std::int64_t row) const {
    const TableRows& rows = Rows(table);
    // lower_bound gives the first row not less than `row`: with rows 3 and 8, NextRow(t, 5) gives
    // row 8, and asking again with 9 gives nothing.
    const auto it = rows.lower_bound(row);
    if (it == rows.end())
        return std::nullopt;
    return std::make_pair(it->first, &it->second);
}

void EcrTables::Put(int table, std::int64_t row, Fields fields) {
    // operator[] creates the table on its first write and replaces a row that already exists.
    tables_[table][row] = std::move(fields);
}

bool EcrTables::Erase(int table, std::int64_t row) {
    const auto it = tables_.find(table);
    return it != tables_.end() && it->second.erase(row) > 0;
}

void EcrTables::Clear(int table) {
    tables_.erase(table);
}

std::size_t EcrTables::RowCount(int table) const {
    return Rows(table).size();
}

const EcrTables::TableRows& EcrTables::Rows(int table) const {
    static const TableRows kNone;
    const auto it = tables_.find(table);
    return it == tables_.end() ? kNone : it->second;
}

} // namespace ecrsim
