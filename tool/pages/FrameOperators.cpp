/*
 * Describes the operators page as data for TfrmDataPage: three columns, how each is read back from
 * the register, the row checks, and the actions and texts of a read and a write. Rows are keyed by
 * operator number.
 */
#include "tool/pages/FrameOperators.h"

namespace tillora {

namespace {

const FieldSpec kFields[] = {
    {.Name = "Number", .Title = "Number", .Width = 60, .Alignment = ColumnAlignment::Right},
    {.Name = "Name", .Type = FieldType::String, .Size = 10, .Title = "Name", .Width = 156},
    {.Name = "Password", .Type = FieldType::String, .Size = 8, .Title = "Password", .Width = 79},
};

// The password is kept as typed; read back, it is the register's number.
const FieldRead kReads[] = {
    {FieldRead::As::Integer},
    {FieldRead::As::Text},
    {FieldRead::As::IntegerText},
};

// The number must lie in 1 to 30. The password must first be a whole-number text and then lie in 1
// to 99999999, which fits its eight characters. The range messages take the two bounds through
// their %d.
const RowCheck kChecks[] = {
    {"Number", RowCheck::Is::InRange, 1, 30, "Valid codes are operators from %d to %d",
     RowCheck::Args::Integers},
    {"Password", RowCheck::Is::Int32Text, 0, 0, "Valid characters for password are from 0 to 9!"},
    {"Password", RowCheck::Is::Int32TextRange, 1, 99999999,
     "Valid password is the operator from %d to %d", RowCheck::Args::Integers},
};

} // namespace

const TablePageData kOperatorsPage{
    .ClassName = "TfrmFrameOperators",
    .Fields = kFields,
    .Reads = kReads,
    .Checks = kChecks,
    .KeyField = "Number",
    .ReadAction = "acReadOperators",
    .ReadCaption = "Read operators",
    .WriteAction = "acWriteOperators",
    .WriteCaption = "Write operators",
    .Category = "Operators",
    .MenuSeparator = true,
    .Texts =
        {.ReadQuestion =
             "Reading operators from ECR will destroy all existing operators!\r\nAre you sure ?",
         .ReadProgress = "Read operators from ECR %d",
         .WriteQuestion = "Write operators list to ECR\r\nAre you sure ?",
         .WriteProgress = "Write operators into ECR %d"},
};

} // namespace tillora
