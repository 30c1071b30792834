/*
 * Describes the items report as the data of a TotalsReportPage. It has three read-only columns:
 * item code, quantity to three places and total to two. The quantity is taken from field 2 of each
 * entry and the amount from field 3. Its chart shows the 20 largest totals. Names are looked up by
 * item code in field 2 of table 0.
 */
#include "tool/reports/FramePLUDatabaseReport.h"

#include "tool/operations/TableOperations.h"

namespace tillora {

namespace {

constexpr auto kRight = ColumnAlignment::Right;

// Plu is a LargeInt, matching WideNumber below, while Qty and Total are currency values shown with
// 3 and 2 decimals.
const FieldSpec kFields[] = {
    {.Name = "Plu",
     .Type = FieldType::LargeInt,
     .Title = "PLU code",
     .Width = 75,
     .Alignment = kRight,
     .Flags = kReadOnly},
    {.Name = "Qty",
     .Type = FieldType::Currency,
     .Title = "Quantity",
     .Width = 74,
     .Alignment = kRight,
     .DisplayFormat = "0.000",
     .Flags = kReadOnly},
    {.Name = "Total",
     .Type = FieldType::Currency,
     .Title = "Total",
     .Width = 80,
     .Alignment = kRight,
     .DisplayFormat = "0.00",
     .Flags = kReadOnly},
};

} // namespace

// The item report's entries are "item;quantity;amount;".
const TotalsReportData kItemsReport{
    .Fields = kFields,
    .WideNumber = true,
    .QuantityField = 2,
    .AmountField = 3,
    .ZeroNumber = 0,
    .ReadAction = "acItemsReport",
    .ReadCaption = "Get items report from ECR",
    .Operation = OperationClassOf<TReadItemReport>,
    .ReadQuestion =
        "Reading items report from ECR will destroy existing items report!\r\nAre you sure ?",
    .Chart = {"Plu", "Total", 20, "Top 20 items by turnover", "Item", "Turnover"},
    .Names = {"Plu", {.Table = 0, .NameField = 2}},
};

} // namespace tillora
