/*
 * Builds a report page of numbered rows from one TotalsReportData. The constructor sets up the
 * three columns, keys the table on the number, adds two totals (turnover and quantity) and
 * registers a single read command. Reading runs that command, which empties the table and parses
 * every row of the answer. FillRow turns each answer row into a number, a quantity and an amount.
 * FillRow and AnswerNumber share Number, so both map the ECR's zero number the same way.
 */
#include "tool/reports/TotalsReport.h"

#include "tool/data/Error.h"
#include "tool/link/Fields.h"

#include <limits>

namespace tillora {

namespace {

constexpr const char* kReadProgress = "Read report from ECR %d";

// Positions of the three columns, both in data_.Fields and in MemTable.
enum Fields { fNumber, fQuantity, fAmount };

} // namespace

TfrmTotalsReport::TfrmTotalsReport(TPageHost& host, const PageInfo& info,
                                   const TotalsReportData& data)
    : TfrmReportFrame(host, info), data_(data) {
    // The Fields enum indexes data_.Fields by position, so any count other than three would
    // misplace or overrun the columns.
    if (data_.Fields.size() != 3)
        throw Error("A totals report has a number, a quantity and a turnover");
    BuildFields(data_.Fields);
    MemTable.SetKeyField(data_.Fields[fNumber].Name);
    AddNames(data_.Names);
    totals_[0] = {"Total turnover", data_.Fields[fAmount].Name};
    totals_[1] = {"Total quantity", data_.Fields[fQuantity].Name};
    SetTotals(totals_);
    const ActionSpec<TfrmTotalsReport> actions[] = {
        {ActionRole::Report, data_.ReadAction, data_.ReadCaption,
         &TfrmTotalsReport::acReadReportExecute, kBarAndMenu, "Report"},
    };
    AddActions<TfrmTotalsReport>(actions);
}

void TfrmTotalsReport::acReadReportExecute() {
    // Asks ReadQuestion only when the table already has rows, empties the table before the answer
    // is parsed and returns to the first row afterwards.
    RunCommand({.Operation = ReadOperation(data_.Operation),
                .Kind = OperationKind::Read,
                .Completes = Completion::ParseAll,
                .Question = data_.ReadQuestion,
                .AskWhen = PageCommand::Ask::WhenTableHasRows,
                .ProgressText = kReadProgress,
                .EmptiesTable = true,
                .Restore = PageCommand::After::FirstRow});
}

std::int64_t TfrmTotalsReport::Number(const std::string& entry) const {
    // Field 1 of the answer holds the number.
    const std::int64_t number =
        data_.WideNumber ? Int64Field(entry, 1, 0) : Int32Field(entry, 1, 0);
    // With ZeroNumber 1000, an answer number of 1000 becomes 0. Every other number passes through,
    // and so does every number when ZeroNumber is 0.
    return data_.ZeroNumber != 0 && number == data_.ZeroNumber ? 0 : number;
}

std::optional<std::int64_t> TfrmTotalsReport::AnswerNumber(const std::string& entry) const {
    return Number(entry);
}

void TfrmTotalsReport::FillRow(const std::string& entry, std::size_t index) {
    CheckAnswer(entry, index);
    const std::int64_t number = Number(entry);
    // A quantity or amount that does not parse is stored as Fixed() instead of being rejected.
    auto amount = [&](int n) { return Fixed::Parse(GetField(entry, n)).value_or(Fixed()); };
    MemTable.Fields(fNumber).SetAsInteger(number);
    MemTable.Fields(fQuantity).SetAsFixed(amount(data_.QuantityField));
    MemTable.Fields(fAmount).SetAsFixed(amount(data_.AmountField));
}

} // namespace tillora
