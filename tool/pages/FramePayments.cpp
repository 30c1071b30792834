/*
 * Describes the payments page as data: a line number and a text of up to 10 characters, keyed on
 * Line, with its read and write commands, their prompts and progress texts. The write starts at
 * the second row, and that row carries a note giving the reason.
 */
#include "tool/pages/FramePayments.h"

namespace tillora {

namespace {

const FieldSpec kFields[] = {
    {.Name = "Line", .Title = "Line", .Width = 62, .Alignment = ColumnAlignment::Right},
    {.Name = "Text", .Type = FieldType::String, .Size = 10, .Title = "Text", .Width = 103},
};

const FieldRead kReads[] = {{FieldRead::As::Integer}, {FieldRead::As::Text}};

// Line is accepted from the smallest int64 up to 6, so in effect only line numbers above 6 are
// refused.
const RowCheck kChecks[] = {
    {"Line", RowCheck::Is::InRange, std::numeric_limits<std::int64_t>::min(), 6,
     "Incorrect number of lines!"},
};

} // namespace

const TablePageData kPaymentsPage{
    .ClassName = "TfrmTypePayments",
    .Fields = kFields,
    .Reads = kReads,
    .Checks = kChecks,
    .KeyField = "Line",
    .ReadAction = "acReadPayments",
    .ReadCaption = "Read payments from ECR",
    .WriteAction = "acWritePayments",
    .WriteCaption = "Write payments into ECR",
    .Category = "Payments",
    .MenuSeparator = true,
    .Texts = {.ReadQuestion =
                  "Reading payments from ECR will destroy existing payments!\r\nAre you sure ?",
              .ReadProgress = "Read payments from ECR %d",
              .WriteQuestion = "Write payments to ECR\r\nAre you sure ?",
              .WriteProgress = "Write payments into ECR %d"},
    .WritesFromSecondRow = true,
    .UnwrittenRowNote = "Not written into the ECR: the write starts at the second line, "
                        "because the register's first payment line is fixed.",
};

} // namespace tillora
