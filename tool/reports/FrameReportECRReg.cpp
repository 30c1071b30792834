/*
 * Shows the register's 43 totals as fixed rows: a description, a hidden position number, a
 * reserved flag and a Value. SetupForModel empties the table and adds one row per position of
 * kRegisterPositions. A read then runs TReadAllRecInTable until one row has been parsed, and
 * FillOneRow writes every table row's Value from that line. Position n is read from field n + 1 of
 * the line, shown as a count or as an amount with two decimals. The payment positions 23 to 28
 * feed the chart, and positions 2 and 1 give the Sales and Customers totals.
 */
#include "tool/reports/FrameReportECRReg.h"

#include "tool/data/Error.h"
#include "tool/link/Fields.h"
#include "tool/operations/TableOperations.h"

#include <array>

namespace tillora {

namespace {

// Descriptions longer than this are cut when the rows are added.
constexpr int kDescriptionSize = 42;
// A Value text is cut to this length before it is stored.
constexpr int kValueSize = 10;

// The column indexes of kFields, in the same order.
enum Fields { fDescription, fFieldNo, fReserved, fFunctionNo, fValue };

// Only Description and Value are columns. The other three fields are kept per row for filling and
// for the chart.
const FieldSpec kFields[] = {
    {.Name = "Description",
     .Type = FieldType::String,
     .Size = kDescriptionSize,
     .Title = "Description",
     .Width = 330,
     .Flags = kReadOnly},
    {.Name = "FieldNo", .Flags = kNoColumn},
    {.Name = "Reserved", .Type = FieldType::Boolean, .Flags = kNoColumn},
    {.Name = "FunctionNo", .Flags = kNoColumn},
    {.Name = "Value",
     .Type = FieldType::String,
     .Size = kValueSize,
     .Title = "Value",
     .Width = 110,
     .Alignment = ColumnAlignment::Right,
     .Flags = kReadOnly},
};

const ActionSpec<TfrmFrameReportsECRREg> kActions[] = {
    {ActionRole::Report, "acReadReport", "Read ECR registers",
     &TfrmFrameReportsECRREg::acReadReportExecute, kBarAndMenu, "Report"},
};

using K = TfrmFrameReportsECRREg::Kind;
// Reserved positions show as amounts and are flagged in their row's Reserved field.
constexpr TfrmFrameReportsECRREg::Position kReserved{"Reserved", K::Amount, true};

// Entry n - 1 describes position n, so the cash payment at index 22 is position 23. The array size
// fixes the count at kPositions, 43.
constexpr std::array<TfrmFrameReportsECRREg::Position, TfrmFrameReportsECRREg::kPositions>
    kRegisterPositions{{
        {"Number of customers", K::Count, false},
        {"Amount sales", K::Amount, false},
        {"Amount additions", K::Amount, false},
        {"Number additions", K::Count, false},
        {"Amount discounts", K::Amount, false},
        {"Number of discount", K::Count, false},
        {"Amount VOID", K::Amount, false},
        {"Number VOID", K::Count, false},
        kReserved,
        kReserved,
        {"Amount anulments (annulments receipt)", K::Amount, false},
        {"Number annulments receipt", K::Count, false},
        {"Amount paid in alternative currency", K::Amount, false},
        {"Amount paid in main currency", K::Amount, false},
        {"Amount received on account", K::Amount, false},
        {"Number received on account", K::Count, false},
        {"Amount paid out", K::Amount, false},
        {"Number paid out", K::Count, false},
        {"Amount received on account in alt. currency", K::Amount, false},
        {"Number received on account in alt. currency", K::Count, false},
        {"Amount paid out in alt. currency", K::Amount, false},
        {"Number paid out in alt. currency", K::Count, false},
        {"Payment in cash", K::Amount, false},
        {"Payment 1", K::Amount, false},
        {"Payment 2", K::Amount, false},
        {"Payment 3", K::Amount, false},
        {"Payment 4", K::Amount, false},
        {"Payment 5", K::Amount, false},
        kReserved,
        kReserved,
        kReserved,
        kReserved,
        kReserved,
        kReserved,
        {"Amounts tax group 1", K::Amount, false},
        {"Amounts tax group 2", K::Amount, false},
        {"Amounts tax group 3", K::Amount, false},
        {"Amounts tax group 4", K::Amount, false},
        {"Amounts tax group 5", K::Amount, false},
        {"Amounts tax group 6", K::Amount, false},
        {"Amounts tax group 7", K::Amount, false},
        {"Amounts tax group 8", K::Amount, false},
        kReserved,
    }};

constexpr const char* kReadProgress = "Read report from ECR %d";

// The payments by kind: cash and payments 1 to 5.
constexpr int kFirstPayment = 23;
// Positions 23 (cash) through 28 (payment 5), matching kChart's six bars.
constexpr int kLastPayment = 28;
// The position numbers that Totals reads for Customers and Sales.
constexpr int kCustomers = 1;
constexpr int kSales = 2;
const ReportChart kChart{"Description", "Value", 6, "Payments by kind", "Payment", "Amount"};
// Returned as the no-row message when a read parses nothing.
constexpr const char* kNoRegisters = "The ECR sent no register row: the values stay as they were.";

// An empty string also counts as blank, because find_first_not_of then finds nothing.
bool Blank(const std::string& text) {
    return text.find_first_not_of(' ') == std::string::npos;
}

} // namespace

TfrmFrameReportsECRREg::TfrmFrameReportsECRREg(TPageHost& host, const PageInfo& info)
    : TfrmReportFrame(host, info) {
    BuildFields(kFields);
    AddActions<TfrmFrameReportsECRREg>(kActions);
}

// Field numbers are 1-based. 0 or 44 throw an Error that names the number.
const TfrmFrameReportsECRREg::Position& TfrmFrameReportsECRREg::PositionAt(int fieldNo) {
    if (fieldNo < 1 || fieldNo > kPositions)
        throw Error("No register position " + std::to_string(fieldNo));
    return kRegisterPositions[static_cast<std::size_t>(fieldNo - 1)];
}

// lineWidth is not used. Captions are reset on each call.
void TfrmFrameReportsECRREg::SetupForModel(int /*lineWidth*/) {
    ColumnByField("Description").Title = "Description";
    ColumnByField("Value").Title = "Value";
    PageAction& read = ActionByName("acReadReport");
    read.Caption = read.Hint = "Read ECR registers";
    if (!MemTable.Active())
        MemTable.Open();
    // Set up once per page; a second call must not add the positions twice.
    MemTable.EmptyTable();
    // The rows are added in position order 1..43, so the first row holds position 1.
    FillRegisterRows();
    MemTable.First();
    DescriptionChanged();
}

// Every row gets function number 0, so FunctionNo stays unset for all of them.
void TfrmFrameReportsECRREg::FillRegisterRows() {
    for (int fieldNo = 1; fieldNo <= kPositions; ++fieldNo) {
        const Position& position = PositionAt(fieldNo);
        AddRegisterRow(fieldNo, position.Description, 0, position.Reserved);
    }
}

void TfrmFrameReportsECRREg::AddRegisterRow(int fieldNo, const std::string& description,
                                            int functionNo, bool reserved) {
    AppendRow([&] {
        // Cut to the column size, so a long description does not overflow the string field.
        MemTable.Fields(fDescription).SetText(description.substr(0, kDescriptionSize));
        MemTable.Fields(fFieldNo).SetAsInteger(fieldNo);
        MemTable.Fields(fReserved).SetAsBoolean(reserved);
        // 0 means no function number, and the field is left unset.
        if (functionNo != 0)
            MemTable.Fields(fFunctionNo).SetAsInteger(functionNo);
    });
}

// ParseOneRow ends the read after one parsed row. Its line goes to FillOneRow, and the cursor
// returns to the first row.
void TfrmFrameReportsECRREg::acReadReportExecute() {
    RunCommand({.Operation = OperationClassOf<TReadAllRecInTable>,
                .Kind = OperationKind::Read,
                .Completes = Completion::ParseOneRow,
                .ProgressText = kReadProgress,
                .Restore = PageCommand::After::FirstRow});
}

// A count that is blank shows "0", and any other count text is kept unchanged. An amount that does
// not parse becomes a default Fixed, formatted with two decimals like every amount.
std::string TfrmFrameReportsECRREg::ValueText(Kind kind, const std::string& field) {
    if (kind == Kind::Count)
        return Blank(field) ? "0" : field;
    const Fixed amount = Fixed::Parse(field).value_or(Fixed());
    return amount.Format(2);
}

// A read that ended before any answer (RESULT 13 on row 1) has nothing to
// show; the previous values are kept rather than half replaced.
std::string TfrmFrameReportsECRREg::NoRowMessage() const {
    return kNoRegisters;
}

const ReportChart* TfrmFrameReportsECRREg::Chart() const {
    return &kChart;
}

// A row with no position number is never charted, which leaves out the reserved and count rows
// outside 23..28.
bool TfrmFrameReportsECRREg::InChart(int row) const {
    const Value& fieldNo = MemTable.RowValue(row, fFieldNo);
    return !fieldNo.IsNull() && fieldNo.AsInteger() >= kFirstPayment &&
           fieldNo.AsInteger() <= kLastPayment;
}

// A linear scan of all rows. The first row whose position matches wins, and rows with no position
// are skipped.
std::string TfrmFrameReportsECRREg::ValueAt(int fieldNo) {
    for (int row = 0; row < MemTable.RecordCount(); ++row)
        if (!MemTable.RowValue(row, fFieldNo).IsNull() &&
            MemTable.RowValue(row, fFieldNo).AsInteger() == fieldNo)
            return MemTable.RowValue(row, fValue).AsText();
    return {};
}

// With no table, or no rows, no totals are shown. Otherwise Sales comes from position 2 and
// Customers from position 1, as the Value texts they hold.
std::vector<ReportTotal> TfrmFrameReportsECRREg::Totals() {
    if (!MemTable.Active() || MemTable.IsEmpty())
        return {};
    return {{"Sales", ValueAt(kSales)}, {"Customers", ValueAt(kCustomers)}};
}

// Walks every row, reserved ones included, and edits and posts each in turn. The cursor ends past
// the last row.
void TfrmFrameReportsECRREg::FillOneRow(const std::string& line) {
    for (MemTable.First(); !MemTable.Eof(); MemTable.Next()) {
        const auto fieldNo = static_cast<int>(MemTable.Fields(fFieldNo).AsInteger());
        // A position this page does not describe (a loaded file's) is an amount.
        const Kind kind =
            fieldNo >= 1 && fieldNo <= kPositions ? PositionAt(fieldNo).Shown : Kind::Amount;
        // Position 1 is read from the line's field 2, and position 43 from field 44.
        const std::string value = ValueText(kind, GetField(line, fieldNo + 1));
        MemTable.Edit();
        MemTable.Fields(fValue).SetText(value.substr(0, kValueSize));
        MemTable.Post();
    }
}

} // namespace tillora
