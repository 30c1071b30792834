/*
 * Describes the department turnover report as the data of a TotalsReportPage, with entries giving
 * the amount in field 2 and the quantity in field 3, and names taken from field 2 of table 8.
 */
#include "tool/reports/FrameReportsDepartments.h"

#include "tool/operations/TableOperations.h"

namespace tillora {

namespace {

// The same field set as the stock group report, built with 130 in place of its 50.
constexpr auto kFields = NumberedTotalsFields(130);

} // namespace

// The register reports department 0 as number 100.
const TotalsReportData kDepartmentsReport{
    .Fields = kFields,
    .WideNumber = false,
    .QuantityField = 3,
    .AmountField = 2,
    .ZeroNumber = 100,
    .ReadAction = "acReadReport",
    .ReadCaption = "Read the report by department",
    .Operation = OperationClassOf<TReadAllRecInTable>,
    .ReadQuestion = nullptr,
    .Chart = {"Row", "Sum", 100, "Turnover by department", "Department", "Turnover"},
    .Names = {"Row", {.Table = 8, .NameField = 2}},
};

} // namespace tillora
