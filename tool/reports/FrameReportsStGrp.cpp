/*
 * Describes the stock group turnover report as the data of a TotalsReportPage, with amount and
 * quantity at entry fields 2 and 3.
 */
#include "tool/reports/FrameReportsStGrp.h"

#include "tool/operations/TableOperations.h"

namespace tillora {

namespace {

constexpr auto kFields = NumberedTotalsFields(50);

} // namespace

// Unlike departments, number 0 is kept as 0 and names come from field 2 of table 13.
const TotalsReportData kStockGroupsReport{
    .Fields = kFields,
    .WideNumber = false,
    .QuantityField = 3,
    .AmountField = 2,
    .ZeroNumber = 0,
    .ReadAction = "acReadReport",
    .ReadCaption = "Read stock groups from ECR",
    .Operation = OperationClassOf<TReadAllRecInTable>,
    .ReadQuestion = nullptr,
    .Chart = {"Row", "Sum", 100, "Turnover by stock group", "Stock group", "Turnover"},
    .Names = {"Row", {.Table = 13, .NameField = 2}},
};

} // namespace tillora
