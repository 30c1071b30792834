#include "tool/reports/ReportFrame.h"

#include "common/Cp1251.h"
#include "tool/data/Error.h"
#include "tool/pages/PageSetup.h"

#include <fmt/format.h>

#include <algorithm>

namespace tillora {

TfrmReportFrame::TfrmReportFrame(TPageHost& host, const PageInfo& info)
    : TfrmBaseFrame(host, info) {
    permissions_ = {.Append = false, .Edit = false, .Delete = false};
}

ReportHeading TfrmReportFrame::Heading() const {
    const Settings& settings = Host().MainSettings();
    return {Title(), std::string(EcrModel(settings.EcrModelIndex).ModelName), settings.EcrLogNo};
}

std::vector<ChartBar> TfrmReportFrame::ChartBars() {
    std::vector<ChartBar> bars;
    const ReportChart* chart = Chart();
    if (chart == nullptr || !MemTable.Active())
        return bars;
    const int label = MemTable.FieldIndex(chart->LabelField);
    const int value = MemTable.FieldIndex(chart->ValueField);
    const ColumnDef plain;
    const ColumnDef& shown = ColumnByField(chart->ValueField);
    for (int row = 0; row < MemTable.RecordCount(); ++row) {
        const Value& amount = MemTable.RowValue(row, value);
        bars.push_back({cp1251::ToUtf8(CellText(plain, MemTable.RowValue(row, label))),
                        static_cast<double>(amount.AsFixed().Raw()) / Fixed::kScale,
                        CellText(shown, amount)});
    }
    // Equal values keep the table's order, so the chart does not shuffle them.
    std::stable_sort(bars.begin(), bars.end(),
                     [](const ChartBar& a, const ChartBar& b) { return a.Value > b.Value; });
    if (bars.size() > chart->MostBars)
        bars.resize(chart->MostBars);
    return bars;
}

void TfrmReportFrame::CheckAnswer(const std::string& entry, std::size_t index) {
    if (entry.empty())
        throw Error(
            fmt::format("The ECR's answer {} is empty: the report read ends there.", index + 1));
}

} // namespace tillora
