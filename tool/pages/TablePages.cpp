// The pages that are all data on TfrmTablePage, as rows of one table: each
// page's fields, how they are read back, its checks and its texts.
#include "tool/pages/FrameDepartments_QX_700_Plus.h"
#include "tool/pages/FrameKey_DP01_DP99.h"
#include "tool/pages/FrameOperators.h"
#include "tool/pages/FramePayments.h"
#include "tool/pages/FrameStGroup.h"

#include <limits>

namespace tillora {

// ---- Operators ----

namespace operators {

// Name and Password are string columns of sizes 10 and 8; Number has no Type and takes the
// FieldSpec default.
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

// The two password checks run in order. "12a" fails Int32Text and gets the characters message,
// while "0" parses and then fails the 1..99999999 range. The 0, 0 of the first only fill the slots
// before its message.
const RowCheck kChecks[] = {
    {"Number", RowCheck::Is::InRange, 1, 30, "Valid codes are operators from %d to %d",
     RowCheck::Args::Integers},
    {"Password", RowCheck::Is::Int32Text, 0, 0, "Valid characters for password are from 0 to 9!"},
    {"Password", RowCheck::Is::Int32TextRange, 1, 99999999,
     "Valid password is the operator from %d to %d", RowCheck::Args::Integers},
};

} // namespace operators

// Number is the unique index, so operators are kept by number. A separator parts the read and
// write commands in the menu.
const TablePageData kOperatorsPage{
    .Fields = operators::kFields,
    .Reads = operators::kReads,
    .Checks = operators::kChecks,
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

// ---- Departments ----

namespace departments {

// Price is a 10-character string column. The page names it below as its PriceField, so it gets the
// typed-price check.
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

// Read back, a number that is not an integer becomes the entry's index plus one, so the entry at
// index 2 becomes 3. A VAT that is not an integer becomes 2.
const FieldRead kReads[] = {
    {FieldRead::As::Integer, FieldRead::Fallback::IndexPlusOne},
    {FieldRead::As::Text},
    {FieldRead::As::Integer, FieldRead::Fallback::Constant, 2},
    {FieldRead::As::Price},
};

// VAT is checked before Row, so a row with VAT 9 and number 120 is refused with the VAT message.
// Decimals fills its two %0.2f with 0 and 8.
const RowCheck kChecks[] = {
    {"VAT", RowCheck::Is::InRange, 0, 8, "Valid VAT is: %0.2f - %0.2f", RowCheck::Args::Decimals},
    {"Row", RowCheck::Is::InRange, 0, 99, "Valid department is: %d - %d", RowCheck::Args::Integers},
};

} // namespace departments

// Unlike operators, each row text ends with an empty field, and Price gets the typed-price check.
const TablePageData kDepartmentsPage{
    .Fields = departments::kFields,
    .Reads = departments::kReads,
    .Checks = departments::kChecks,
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

// ---- Stock groups ----

namespace stock_groups {

const FieldSpec kFields[] = {
    {.Name = "Row", .Title = "Number", .Width = 60, .Alignment = ColumnAlignment::Right},
    {.Name = "StGrpName", .Type = FieldType::String, .Size = 22, .Title = "Name", .Width = 220},
};

// Both reads use the default Index fallback: a number that is not an integer takes the entry's
// index, not index plus one as departments do.
const FieldRead kReads[] = {{FieldRead::As::Integer}, {FieldRead::As::Text}};

// Rows run 1..99 here, while departments also accept 0.
const RowCheck kChecks[] = {
    {"Row", RowCheck::Is::InRange, 1, 99, "Valid stock group is: %d - %d",
     RowCheck::Args::Integers},
};

} // namespace stock_groups

// No separator between read and write in the menu. Rows end with an empty field, as departments
// do.
const TablePageData kStockGroupsPage{
    .Fields = stock_groups::kFields,
    .Reads = stock_groups::kReads,
    .Checks = stock_groups::kChecks,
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

// ---- Department keys ----

namespace keys {

// Value is a LargeInt column, because the check below allows up to fifteen digits.
const FieldSpec kFields[] = {
    {.Name = "DepartNo", .Title = "Departament", .Width = 90, .Alignment = ColumnAlignment::Right},
    {.Name = "Value",
     .Type = FieldType::LargeInt,
     .Title = "Value",
     .Width = 150,
     .Alignment = ColumnAlignment::Right},
};

// A Value read back empty or all spaces becomes "0". Any other text is kept as it is, and it is
// only checked when the row is posted.
const FieldRead kReads[] = {{FieldRead::As::Integer}, {FieldRead::As::Int64Text}};

// The range is 0 to 999999999999999, and the message takes no arguments. No check covers DepartNo.
const RowCheck kChecks[] = {
    {"Value", RowCheck::Is::Int64TextRange, 0, 999999999999999, "Недопустима стойност за PLU код!"},
};

} // namespace keys

// With no key field, rows stay in the order they are added, and DepartNo is not made unique.
const TablePageData kKeysPage{
    .Fields = keys::kFields,
    .Reads = keys::kReads,
    .Checks = keys::kChecks,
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

// ---- Payments ----

namespace payments {

const FieldSpec kFields[] = {
    {.Name = "Line", .Title = "Line", .Width = 62, .Alignment = ColumnAlignment::Right},
    {.Name = "Text", .Type = FieldType::String, .Size = 10, .Title = "Text", .Width = 103},
};

// The default Index fallback numbers a line that is not an integer by its index.
const FieldRead kReads[] = {{FieldRead::As::Integer}, {FieldRead::As::Text}};

// Only the upper bound acts, because the lower one is the smallest int64. Any line up to 6 passes,
// 0 and negatives included.
const RowCheck kChecks[] = {
    {"Line", RowCheck::Is::InRange, std::numeric_limits<std::int64_t>::min(), 6,
     "Incorrect number of lines!"},
};

} // namespace payments

// The first line is left out of the write. UnwrittenRowNote is the text that row shows in its
// place.
const TablePageData kPaymentsPage{
    .Fields = payments::kFields,
    .Reads = payments::kReads,
    .Checks = payments::kChecks,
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
