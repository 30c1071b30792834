#pragma once
// The register's sales counters, and the report rows it answers from them.
#include "sim/EcrTables.h"
#include "tool/data/Fixed.h"

#include <array>
#include <cstdint>
#include <map>
#include <utility>

namespace ecrsim {

struct Totals {
    tillora::Fixed quantity;
    tillora::Fixed amount;
};

// Operator registers after the operator's number: clients, sales, ..., payment 5.
inline constexpr std::size_t kOperatorRegisterCount = 22;
inline constexpr std::size_t kEcrRegisterCount = 43;

struct Registers {
    std::map<std::int64_t, Totals> items;
    std::map<std::int64_t, Totals> departments;
    std::map<std::int64_t, Totals> stockGroups;
    std::map<std::int64_t, std::array<tillora::Fixed, kOperatorRegisterCount>> operators;
    std::array<tillora::Fixed, kEcrRegisterCount> ecr{};
};

// Whether a register position holds a count (sent whole) rather than an amount;
// positions count from 1, as the reports number them.
bool IsOperatorCount(std::size_t position);
bool IsEcrCount(std::size_t position);

// The row at or after `row` of a report table: its number and its fields.
std::optional<std::pair<std::int64_t, Fields>>
NextReportRow(RowSource source, std::int64_t row, const EcrTables& tables, const Registers& regs);

// The item report entry at or after `item`, for items with sales: the item
// number and the fields after it (the item's own fields, quantity, amount).
std::optional<std::pair<std::int64_t, Fields>>
NextItemReport(std::int64_t item, const EcrTables& tables, const Registers& regs);

} // namespace ecrsim
