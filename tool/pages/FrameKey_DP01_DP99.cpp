/*
 * Describes the department keys page entirely as data: two columns (a department number and a
 * 64-bit value), the check on that value, and the read and write actions with their questions and
 * progress texts. All of it is handed to TfrmDataPage through kKeysPage.
 */
#include "tool/pages/FrameKey_DP01_DP99.h"

namespace tillora {

namespace {

const FieldSpec kFields[] = {
    {.Name = "DepartNo", .Title = "Departament", .Width = 90, .Alignment = ColumnAlignment::Right},
    {.Name = "Value",
     .Type = FieldType::LargeInt,
     .Title = "Value",
     .Width = 150,
     .Alignment = ColumnAlignment::Right},
};

const FieldRead kReads[] = {{FieldRead::As::Integer}, {FieldRead::As::Int64Text}};

// The value must be a 64-bit integer text from 0 to 999999999999999 (fifteen nines), which a
// LargeInt field holds.
const RowCheck kChecks[] = {
    {"Value", RowCheck::Is::Int64TextRange, 0, 999999999999999, "Недопустима стойност за PLU код!"},
};

} // namespace

const TablePageData kKeysPage{
    .ClassName = "TfrmFrameKey_DP01_DP99",
    .Fields = kFields,
    .Reads = kReads,
    .Checks = kChecks,
    .KeyField = nullptr,
    .ReadAction = "acReadStGrps",
    .ReadCaption = "Read value of keys",
    .WriteAction = "acWriteStGrps",
    .WriteCaption = "Record the values of keys in ECR",
    .Category = "Keys",
    .MenuSeparator = true,
    .Texts = {.ReadQuestion = "Reading stock groups from ECR will destroy all existing stock "
                              "groups!\r\nAre you sure ?",
              .ReadProgress = "Read department from ECR %d",
              .WriteQuestion = "Write of key parameters DP01..DP99 в КА\r\nAre you sure ?",
              .WriteProgress = "Write department into ECR %d"},
};

} // namespace tillora
