#pragma once
// The items report: quantity and turnover of every item with sales.
#include "tool/reports/TotalsReport.h"

namespace tillora {

extern const TotalsReportData kItemsReport;
using TfrmFramePLUDatabaseReport = TfrmTotalsReportPage<kItemsReport>;

} // namespace tillora
