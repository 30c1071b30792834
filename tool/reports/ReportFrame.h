#pragma once
// The base of the report pages: a read-only table that one command fills from
// the ECR's report tables, shown in the report layout (two-level titles, a
// printout, a chart where the page has one, its totals under the table).
// A report whose rows are numbered operators, departments, stock groups or
// items reads their names with it and shows them in a "Name" column that its
// table file does not keep.
#include "tool/pages/BaseFrame.h"
#include "tool/reports/ReportNames.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tillora {

// What a printed report names above its table.
struct ReportHeading {
    std::string Title; // UTF-8
    std::string Model;
    int EcrLogNo = 0;
};

// The chart of a report: one bar per row with a value, labelled by its number
// (and its name) and measured by another field; the largest MostBars rows.
struct ReportChart {
    const char* LabelField;
    const char* ValueField;
    std::size_t MostBars;
    const char* Title;         // UTF-8
    const char* CategoryTitle; // the bars' axis: "Department", ...
    const char* ValueTitle;    // the values' axis, before its currency: "Turnover"
};

// The order of a chart's bars, top to bottom.
enum class ChartOrder { ByValue, ByNumber };

struct ChartBar {
    std::string Label; // UTF-8: the number and the name
    double Value = 0;
    std::string ValueText; // as the value's column shows it
};

// One total under a report's table: "Total turnover" and its text.
struct ReportTotal {
    std::string Label; // UTF-8
    std::string Value;
};

// A total of one field over all rows, shown in the field's column format.
struct TotalSpec {
    const char* Label;
    const char* Field;
};

// Where a report's names come from: the field of its rows that numbers them
// and the register's programmed table that names them.
struct ReportNames {
    const char* NumberField;
    NamesSource Source;
};

// The names column's field.
inline constexpr const char* kNameField = "Name";
// What a chart shows when no row has a value.
inline constexpr const char* kNoSalesText = "No sales in this report";

class TfrmReportFrame : public TfrmBaseFrame {
public:
    TfrmReportFrame(TPageHost& host, const PageInfo& info);

    PageLayout Layout() const override { return PageLayout::Report; }

    ReportHeading Heading() const;
    // The page's chart, or null for a report without one.
    virtual const ReportChart* Chart() const { return nullptr; }
    // The bars of the chart from the table as it is now: rows without a
    // value are left out; none without a chart.
    std::vector<ChartBar> ChartBars(ChartOrder order = ChartOrder::ByValue);
    // The values' axis title with the currency: "Turnover (BGN)".
    std::string ValueAxisTitle() const;
    // The totals under the table, from the rows as they are now.
    virtual std::vector<ReportTotal> Totals();
    // "Total turnover: 41.15    Total quantity: 22.250" (UTF-8); empty for none.
    std::string TotalsText();

    // The name of the row with this number from the last read; empty if none.
    std::string NameOf(std::int64_t number) const;

protected:
    // Refuses an empty answer text: the ECR always sends at least a row
    // number or its end-of-table mark, so an empty one is a broken answer.
    static void CheckAnswer(const std::string& entry, std::size_t index);

    // Adds the "Name" column after the number's (call after BuildFields):
    // read with the report, kept out of the table file.
    void AddNames(const ReportNames& names);
    // The operation of the page's read: `report` itself, or with the names.
    OperationClass ReadOperation(OperationClass report);
    // The number an answer text gives its row (what the name is read by).
    virtual std::optional<std::int64_t> AnswerNumber(const std::string& /*entry*/) const {
        return std::nullopt;
    }
    // Whether a row (table order) has a bar in the chart.
    virtual bool InChart(int /*row*/) const { return true; }
    void SetTotals(std::span<const TotalSpec> totals) { totals_ = totals; }

    void PrepareOperation(TEcrCommThread& operation) override;

private:
    void FillName(tillora::MemTable& table);

    const ReportNames* names_ = nullptr;
    OperationClass report_ = nullptr;
    NameMap nameOf_;
    std::span<const TotalSpec> totals_;
};

} // namespace tillora
