#pragma once
// The turnover report by department.
#include "tool/reports/TotalsReport.h"

namespace tillora {

extern const TotalsReportData kDepartmentsReport;
using TfrmFrameReportsDepartments = TfrmTotalsReportPage<kDepartmentsReport>;

} // namespace tillora
