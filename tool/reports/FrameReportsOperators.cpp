/*
 * Reads one table row per operator from the register and shows the fields that follow its leading
 * ones. The constructor builds the columns, names operators from table 2, sets the two totals and
 * adds the read action. The read runs TReadAllRecInTable into an emptied table, and it parses
 * every answer entry through FillRow. FillRow checks the entry, then fills column p from answer
 * field p + 3, with blanks as "0". The chart plots sales per operator.
 */
#include "tool/reports/FrameReportsOperators.h"

#include "tool/link/Fields.h"
#include "tool/operations/TableOperations.h"

namespace tillora {

namespace {

// The operator's fields begin after the row number and the field after it.
constexpr int kFirstAnswerField = 3;

constexpr auto kRight = ColumnAlignment::Right;

// An integer column, right aligned and read-only unless other flags are given. It has no width of
// its own.
FieldSpec Count(const char* name, const char* title, const char* group = "",
                unsigned flags = kReadOnly) {
    return {.Name = name,
            .Type = FieldType::Integer,
            .Title = title,
            .Alignment = kRight,
            .Flags = flags,
            .GroupTitle = group};
}

// A currency column shown with two decimals, 64 wide unless given.
FieldSpec Amount(const char* name, const char* title, const char* group, int width = 64,
                 unsigned flags = kReadOnly) {
    return {.Name = name,
            .Type = FieldType::Currency,
            .Title = title,
            .Width = width,
            .Alignment = kRight,
            .DisplayFormat = "0.00",
            .Flags = flags,
            .GroupTitle = group};
}

// The order must match the answer: column p is filled from answer field p + 3, so OperNom is field
// 3 and Total5 is field 25. The two hidden columns keep the fields after them in place.
const FieldSpec kFields[] = {
    Count("OperNom", "Number operator"),
    Count("NumClients", "Number of clients"),
    Amount("SumProd", "Sales", "Sum"),
    Amount("SumNadb", "Allowances", "Sum"),
    Amount("SumOtst", "Discounts", "Sum"),
    Amount("SumVOID", "Sum", "VOID"),
    Count("NumVOID", "Number", "VOID"),
    Amount("SumStorNo", "", "", 64, kReadOnly | kHidden),
    Count("NumStorNo", "", "", kReadOnly | kHidden),
    Amount("SumAnul", "Sum", "Canceled receipts"),
    Count("NumAnul", "Number", "Canceled receipts"),
    Amount("PlSumMain", "alternative currency", "Amount paid in", 74),
    Amount("PlSumAlt", "equivalence in main currency", "Amount paid in", 80),
    Amount("RAMain", "Received on account", "Alternative currency"),
    Amount("RAAlt", "Paid out", "Alternative currency", 74),
    Amount("POMain", "Received on account", "Main currency"),
    Amount("POAlt", "Paid out", "Main currency", 74),
    Amount("Total0", "in cash", "Payment"),
    Amount("Total1", "1", "Payment"),
    Amount("Total2", "2", "Payment"),
    Amount("Total3", "3", "Payment"),
    Amount("Total4", "4", "Payment"),
    Amount("Total5", "5", "Payment"),
};

const ActionSpec<TfrmFrameReportsOperators> kActions[] = {
    {ActionRole::Report, "acReadReport", "Read operator registers from ECR",
     &TfrmFrameReportsOperators::acReadReportExecute, kBarAndMenu, "Report"},
};

constexpr const char* kReadProgress = "Read report from ECR %d";

// Operator numbers in OperNom are named from field 2 of table 2.
const ReportNames kNames{"OperNom", {.Table = 2, .NameField = 2}};
// Up to 30 bars of SumProd per operator.
const ReportChart kChart{"OperNom", "SumProd", 30, "Sales by operator", "Operator", "Sales"};
// Total sales is taken from SumProd and Clients from NumClients.
const TotalSpec kTotals[] = {{"Total sales", "SumProd"}, {"Clients", "NumClients"}};

} // namespace

TfrmFrameReportsOperators::TfrmFrameReportsOperators(TPageHost& host, const PageInfo& info)
    : TfrmReportFrame(host, info) {
    BuildFields(kFields);
    AddNames(kNames);
    SetTotals(kTotals);
    AddActions<TfrmFrameReportsOperators>(kActions);
}

// lineWidth is not used. Only the read caption and hint are reset.
void TfrmFrameReportsOperators::SetupForModel(int /*lineWidth*/) {
    PageAction& read = ActionByName("acReadReport");
    read.Caption = read.Hint = "Read operator registers from ECR";
    DescriptionChanged();
}

// EmptiesTable drops the previous rows before the read, and ParseAll hands every entry to FillRow.
void TfrmFrameReportsOperators::acReadReportExecute() {
    RunCommand({.Operation = ReadOperation(OperationClassOf<TReadAllRecInTable>),
                .Kind = OperationKind::Read,
                .Completes = Completion::ParseAll,
                .ProgressText = kReadProgress,
                .EmptiesTable = true,
                .Restore = PageCommand::After::FirstRow});
}

const ReportChart* TfrmFrameReportsOperators::Chart() const {
    return &kChart;
}

// The operator number is the entry's first answer field, read with Int32Field and 0 as its last
// argument.
std::optional<std::int64_t>
TfrmFrameReportsOperators::AnswerNumber(const std::string& entry) const {
    return Int32Field(entry, kFirstAnswerField, 0);
}

// CheckAnswer runs before any field is set. An empty or all-space answer field is stored as "0",
// so the integer and currency columns get a number.
void TfrmFrameReportsOperators::FillRow(const std::string& entry, std::size_t index) {
    CheckAnswer(entry, index);
    for (int p = 0; p < static_cast<int>(std::size(kFields)); ++p) {
        const std::string value = GetField(entry, p + kFirstAnswerField);
        const bool blank = value.find_first_not_of(' ') == std::string::npos;
        MemTable.Fields(p).SetText(blank ? "0" : value);
    }
}

} // namespace tillora
