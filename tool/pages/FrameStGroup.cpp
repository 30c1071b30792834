/*
 * Describes the stock groups page as data: a row number and a name of up to 22 characters, keyed
 * on Row, with one read and one write command and their prompts. It also sets EmptyFieldAtEnd.
 */
#include "tool/pages/FrameStGroup.h"

namespace tillora {

namespace {

const FieldSpec kFields[] = {
    {.Name = "Row", .Title = "Number", .Width = 60, .Alignment = ColumnAlignment::Right},
    {.Name = "StGrpName", .Type = FieldType::String, .Size = 22, .Title = "Name", .Width = 220},
};

const FieldRead kReads[] = {{FieldRead::As::Integer}, {FieldRead::As::Text}};

// Row numbers outside 1-99 are refused, with the bounds filled in as integers, e.g. "1 - 99".
const RowCheck kChecks[] = {
    {"Row", RowCheck::Is::InRange, 1, 99, "Valid stock group is: %d - %d",
     RowCheck::Args::Integers},
};

} // namespace

const TablePageData kStockGroupsPage{
    .ClassName = "TfrmFrameStGroup",
    .Fields = kFields,
    .Reads = kReads,
    .Checks = kChecks,
    .KeyField = "Row",
    .ReadAction = "acReadStGrps",
    .ReadCaption = "Read stock groups from ECR",
    .WriteAction = "acWriteStGrps",
    .WriteCaption = "Write stock groups into ECR",
    .Category = "StGroups",
    .MenuSeparator = false,
    .Texts = {.ReadQuestion = "Reading stock groups from ECR will destroy all existing stock "
                              "groups!\r\nAre you sure ?",
              .ReadProgress = "Read ALL items from ECR %d",
              .WriteQuestion = "Record of the stock group in the ECR\r\nAre you sure ?",
              .WriteProgress = "Write stock group %d"},
    .EmptyFieldAtEnd = true,
};

} // namespace tillora
