#pragma once
// A report of turnover and quantity by number: departments, stock groups and
// items. The pages differ only by the data below; each row of the ECR's answer
// gives a number, a quantity and an amount, in the page's order.
#include "tool/reports/ReportFrame.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tillora {

struct TotalsReportData {
    // Three fields: the number (the unique key), the quantity, the turnover.
    std::span<const FieldSpec> Fields;
    bool WideNumber;         // the number is read as 64-bit (items), else 32-bit
    int QuantityField;       // answer field of the quantity (2 or 3)
    int AmountField;         // answer field of the turnover
    std::int64_t ZeroNumber; // the number the ECR sends for number 0; 0 for none
    const char* ReadAction;
    const char* ReadCaption; // caption and hint
    OperationClass Operation;
    const char* ReadQuestion; // asked when the table has rows; nullptr: never
    ReportChart Chart;
    ReportNames Names; // the number is Fields[0]
};

class TfrmTotalsReport : public TfrmReportFrame {
public:
    TfrmTotalsReport(TPageHost& host, const PageInfo& info, const TotalsReportData& data);

    const ReportChart* Chart() const override { return &data_.Chart; }

    void acReadReportExecute();

protected:
    void FillRow(const std::string& entry, std::size_t index) override;
    std::optional<std::int64_t> AnswerNumber(const std::string& entry) const override;

private:
    std::int64_t Number(const std::string& entry) const;

    const TotalsReportData& data_;
    std::array<TotalSpec, 2> totals_{};
};

// The fields of the department and stock group reports: the number, the
// quantity (kept, not shown) and the turnover.
constexpr std::array<FieldSpec, 3> NumberedTotalsFields(int numberWidth) {
    return {{
        {.Name = "Row",
         .Title = "Row",
         .Width = numberWidth,
         .Alignment = ColumnAlignment::Right,
         .Flags = kReadOnly},
        {.Name = "QTY",
         .Type = FieldType::Currency,
         .Title = "Quantity",
         .Width = 78,
         .Alignment = ColumnAlignment::Right,
         .DisplayFormat = "0.000",
         .Flags = kReadOnly | kHidden},
        {.Name = "Sum",
         .Type = FieldType::Currency,
         .Title = "Turnover",
         .Width = 77,
         .Alignment = ColumnAlignment::Right,
         .DisplayFormat = "0.00",
         .Flags = kReadOnly},
    }};
}

// The page class of one TotalsReportData.
template <const TotalsReportData& Data> class TfrmTotalsReportPage : public TfrmTotalsReport {
public:
    TfrmTotalsReportPage(TPageHost& host, const PageInfo& info)
        : TfrmTotalsReport(host, info, Data) {}
};

} // namespace tillora
