/*
 * Describes the departments page to the generic table page: its columns, how each column is read
 * from an ECR entry, the checks on a row, its key, actions, captions and confirmation texts.
 */
#include "tool/pages/FrameDepartments_QX_700_Plus.h"

namespace tillora {

namespace {

const FieldSpec kFields[] = {
    {.Name = "Row", .Title = "Number", .Width = 60, .Alignment = ColumnAlignment::Right},
    {.Name = "DepName", .Type = FieldType::String, .Size = 22, .Title = "Name", .Width = 220},
    {.Name = "VAT", .Title = "VAT", .Width = 50, .Alignment = ColumnAlignment::Right},
    {.Name = "Price",
     .Type = FieldType::String,
     .Size = 10,
     .Title = "Price",
     .Width = 90,
     .Alignment = ColumnAlignment::Right},
};

// One read per field, in kFields order: a missing number becomes its index plus one, a missing VAT
// group becomes 2, and Price is read as a price.
const FieldRead kReads[] = {
    {FieldRead::As::Integer, FieldRead::Fallback::IndexPlusOne},
    {FieldRead::As::Text},
    {FieldRead::As::Integer, FieldRead::Fallback::Constant, 2},
    {FieldRead::As::Price},
};

// VAT must lie in 0 to 8 and the department number in 0 to 99; the messages print the bounds as
// decimals and integers respectively.
const RowCheck kChecks[] = {
    {"VAT", RowCheck::Is::InRange, 0, 8, "Valid VAT is: %0.2f - %0.2f", RowCheck::Args::Decimals},
    {"Row", RowCheck::Is::InRange, 0, 99, "Valid department is: %d - %d", RowCheck::Args::Integers},
};

} // namespace

// Price is named as the price field, and the key is Row.
const TablePageData kDepartmentsPage{
    .ClassName = "TfrmFrameDepartments_QX_700_Plus",
    .Fields = kFields,
    .Reads = kReads,
    .Checks = kChecks,
    .KeyField = "Row",
    .ReadAction = "acReadDepartments",
    .ReadCaption = "Read departments from ECR",
    .WriteAction = "acWriteDepartments",
    .WriteCaption = "Write departments into ECR",
    .Category = "Departments",
    .MenuSeparator = true,
    .Texts = {.ReadQuestion = "Reading department from ECR will destroy all existing "
                              "departments!\r\nAre you sure ?",
              .ReadProgress = "Read department from ECR %d",
              .WriteQuestion = "Write department to ECR\r\nAre you sure ?",
              .WriteProgress = "Write department into ECR %d"},
    .EmptyFieldAtEnd = true,
    .PriceField = "Price",
};

} // namespace tillora
