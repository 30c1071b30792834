#pragma once
// The turnover report by stock group.
#include "tool/reports/TotalsReport.h"

namespace tillora {

extern const TotalsReportData kStockGroupsReport;
using TfrmFrameReportsStGrp = TfrmTotalsReportPage<kStockGroupsReport>;

} // namespace tillora
