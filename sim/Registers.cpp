/*
 * Builds report rows from the stored tables and the sales counters. A stock group or department is
 * listed if the table has its row or the counters have it. Its row carries the amount with 2
 * decimals and the quantity with 3, zero where there are no counters. An operator row holds the
 * operator's first stored field, its number and its register values. The ECR report is a single
 * row 1, and the item report skips items without a stored row or with both totals zero. Each
 * lookup returns the first entry at or after the requested number.
 */
#include "sim/Registers.h"

#include <algorithm>
#include <set>

namespace ecrsim {

namespace {

constexpr int kOperatorTable = 2;
constexpr int kDepartmentTable = 8;
constexpr int kStockGroupTable = 13;
// The department report numbers department 0 as 100.
constexpr std::int64_t kDepartmentZeroInReport = 100;

std::string Whole(tillora::Fixed value) {
    return value.Format(0);
}

// Wide register rows send amounts in their shortest form so that they fit one answer.
std::string Compact(tillora::Fixed value) {
    return value.ToString();
}

// Numbers that exist in a table or have counters, in report order.
std::set<std::int64_t> ReportNumbers(const EcrTables& tables, int table,
                                     const std::map<std::int64_t, Totals>& totals,
                                     std::int64_t zeroAs) {
    std::set<std::int64_t> numbers;
    // With zeroAs 100, department 0 is listed as 100; with zeroAs 0, numbers stay as they are.
    auto add = [&](std::int64_t n) { numbers.insert(n == 0 && zeroAs ? zeroAs : n); };
    for (const auto& entry : tables.Rows(table))
        add(entry.first);
    for (const auto& entry : totals)
        add(entry.first);
    return numbers;
}

std::optional<std::pair<std::int64_t, Fields>>
TotalsRow(const EcrTables& tables, int table, const std::map<std::int64_t, Totals>& totals,
          std::int64_t zeroAs, std::int64_t row) {
    const std::set<std::int64_t> numbers = ReportNumbers(tables, table, totals, zeroAs);
    const auto it = numbers.lower_bound(row);
    if (it == numbers.end())
        return std::nullopt;
    // Maps the report number back to the counter key, so row 100 of the department report reads
    // department 0's totals.
    const std::int64_t key = zeroAs && *it == zeroAs ? 0 : *it;
    const auto found = totals.find(key);
    const Totals t = found == totals.end() ? Totals{} : found->second;
    return std::make_pair(*it, Fields{t.amount.Format(2), t.quantity.Format(3)});
}

std::optional<std::pair<std::int64_t, Fields>>
OperatorRow(const EcrTables& tables, const Registers& regs, std::int64_t row) {
    std::set<std::int64_t> numbers;
    for (const auto& entry : tables.Rows(kOperatorTable))
        numbers.insert(entry.first);
    for (const auto& entry : regs.operators)
        numbers.insert(entry.first);
    const auto it = numbers.lower_bound(row);
    if (it == numbers.end())
        return std::nullopt;
    const Fields* op = tables.Find(kOperatorTable, *it);
    // An operator with counters but no stored row gets an empty first field.
    Fields fields{op ? op->front() : std::string(), std::to_string(*it)};
    const auto found = regs.operators.find(*it);
    for (std::size_t p = 1; p <= kOperatorRegisterCount; ++p) {
        const tillora::Fixed v =
            found == regs.operators.end() ? tillora::Fixed() : found->second[p - 1];
        // Position p counts from 1 and is stored at index p - 1; counts go out with no decimals,
        // amounts in their shortest form.
        fields.push_back(IsOperatorCount(p) ? Whole(v) : Compact(v));
    }
    return std::make_pair(*it, std::move(fields));
}

} // namespace

bool IsOperatorCount(std::size_t position) {
    return position == 1 || position == 6 || position == 8 || position == 10;
}

bool IsEcrCount(std::size_t position) {
    static constexpr std::array<std::size_t, 9> kCounts{1, 4, 6, 8, 12, 16, 18, 20, 22};
    return std::find(kCounts.begin(), kCounts.end(), position) != kCounts.end();
}

std::optional<std::pair<std::int64_t, Fields>>
NextReportRow(RowSource source, std::int64_t row, const EcrTables& tables, const Registers& regs) {
    switch (source) {
    case RowSource::StockGroupReport:
        return TotalsRow(tables, kStockGroupTable, regs.stockGroups, 0, row);
    case RowSource::DepartmentReport:
        return TotalsRow(tables, kDepartmentTable, regs.departments, kDepartmentZeroInReport, row);
    case RowSource::OperatorReport:
        return OperatorRow(tables, regs, row);
    case RowSource::EcrReport: {
        // Rows 0 and 1 both give row 1, and any later row ends the report.
        if (row > 1)
            return std::nullopt;
        Fields fields;
        for (std::size_t p = 1; p <= kEcrRegisterCount; ++p)
            fields.push_back(IsEcrCount(p) ? Whole(regs.ecr[p - 1]) : Compact(regs.ecr[p - 1]));
        return std::make_pair(std::int64_t{1}, std::move(fields));
    }
    case RowSource::Stored:
        break;
    }
    return std::nullopt;
}

std::optional<std::pair<std::int64_t, Fields>>
NextItemReport(std::int64_t item, const EcrTables& tables, const Registers& regs) {
    for (auto it = regs.items.lower_bound(item); it != regs.items.end(); ++it) {
        const Fields* row = tables.Find(kItemTable, it->first);
        const Totals& t = it->second;
        // Skips a counter entry whose item row is gone or whose totals are both zero, and moves on
        // to the next item.
        if (!row || (t.quantity == tillora::Fixed() && t.amount == tillora::Fixed()))
            continue;
        Fields fields = *row;
        fields.push_back(t.quantity.Format(3));
        fields.push_back(t.amount.Format(2));
        return std::make_pair(it->first, std::move(fields));
    }
    return std::nullopt;
}

} // namespace ecrsim
