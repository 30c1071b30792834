#pragma once
// The rows the register holds, table by table, kept in row order. Rows that were
// never written do not exist, so a sparse table (items) costs only its rows.
#include "sim/TableLayout.h"

#include <cstdint>
#include <map>
#include <utility>

namespace ecrsim {

class EcrTables {
public:
    using TableRows = std::map<std::int64_t, Fields>;

    const Fields* Find(int table, std::int64_t row) const;
    // The first existing row at or after `row`.
    std::optional<std::pair<std::int64_t, const Fields*>> NextRow(int table,
                                                                  std::int64_t row) const;
    void Put(int table, std::int64_t row, Fields fields);
    bool Erase(int table, std::int64_t row);
    void Clear(int table);
    std::size_t RowCount(int table) const;
    const TableRows& Rows(int table) const;

private:
    std::map<int, TableRows> tables_;
};

} // namespace ecrsim
