#include "tool/pages/FrameTable2QX700PLUS.h"

namespace tillora {

namespace {

// FunctionNo equals FieldNo. "ECR Type" is the register's own: shown as read
// and written back as it was. An empty value passes everywhere: in rows 2 to
// 15 it counts as 0.
const ParamRowSpec kRows[] = {
    {1, "Logical number", false, 1, 99},
    {2, "ECR Type", false, 0, 1, /*Kept=*/true},
    {3, "Open the drawer at every total"},
    {4, "Reserved", true},
    {5, "Reserved", true},
    {6, "Work without password"},
    {7, "Clear quantity at Z-Report"},
    {8, "Consistent report ecr"},
    {9, "Consistent report operators"},
    {10, "Consistent report items"},
    {11, "Consistent report departments"},
    {12, "Consistent report stock groups"},
    {13, "Periodic reports"},
    {14, "Auto Power Off in REG mode between the receipts"},
    {15, "Only the administrator closed"},
};

// "from ECR" in the write texts is the string table's own.
const OneRowPageSpec kPage{
    .Rows = kRows,
    .DescriptionWidth = 560,
    .ReadCaption = "Read parameters from ECR",
    .WriteCaption = "Write parameters from ECR",
};

} // namespace

TfrmFrameTable2QX700PLUS::TfrmFrameTable2QX700PLUS(TPageHost& host, const PageInfo& info)
    : TfrmFrameOneRowTable(host, info, kPage) {}

} // namespace tillora
