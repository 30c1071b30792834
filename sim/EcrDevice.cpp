/*
 * Simulates a register's command handling. Execute checks the command byte and passes the
 * subcommand and its text to Dispatch. The answer text is empty for success, "D" past the end of a
 * table, and "E" followed by a number for an error. Rows live in tables_ and sales in registers_,
 * both loaded with factory or demo data on construction. Delete-all works only as the request
 * right after the arming subcommand, which deleteAllArmed_ tracks.
 */
#include "sim/EcrDevice.h"

#include "common/Frame.h"
#include "sim/DemoData.h"
#include "sim/FactoryData.h"

#include <algorithm>
#include <limits>

namespace ecrsim {

namespace {

constexpr std::string_view kEndOfTable = "D";
constexpr std::string_view kInfoText = "QX-700 PLUS;ECRSIM;1.0;";

struct Head {
    int table;
    std::int64_t row;
    std::string_view rest;
};

// "table;row;rest": the two leading numbers and what follows them.
std::optional<Head> ParseHead(std::string_view text) {
    // Both separators must be present: "6;1;" gives table 6, row 1 and an empty rest, while "6;1"
    // is rejected.
    const std::size_t first = text.find(';');
    if (first == std::string_view::npos)
        return std::nullopt;
    const std::size_t second = text.find(';', first + 1);
    if (second == std::string_view::npos)
        return std::nullopt;
    const auto table = ParseInteger(text.substr(0, first));
    const auto row = ParseInteger(text.substr(first + 1, second - first - 1));
    // The table number must fit an int; the row is kept as parsed.
    if (!table || !row || *table < std::numeric_limits<int>::min() ||
        *table > std::numeric_limits<int>::max())
        return std::nullopt;
    return Head{static_cast<int>(*table), *row, text.substr(second + 1)};
}

std::string RowAnswer(int table, std::int64_t row, const Fields& fields) {
    // Each field is followed by a semicolon: fields "A" and "1" of row 2 in table 6 answer
    // "6;2;A;1;".
    std::string out = std::to_string(table) + ';' + std::to_string(row) + ';';
    for (const std::string& field : fields) {
        out += field;
        out += ';';
    }
    // A row longer than the answer limit answers with an error, not with a shortened row.
    if (out.size() > ecrserial::kMaxAnswerData)
        return ErrorText(EcrError::AnswerTooLong);
    return out;
}

} // namespace

std::string ErrorText(EcrError error) {
    // An error whose value is 5 becomes "E5".
    std::string text = std::to_string(static_cast<int>(error));
    text.insert(text.begin(), 'E');
    return text;
}

EcrDevice::EcrDevice(bool empty) {
    if (empty)
        LoadFactoryData(tables_);
    else
        LoadDemoData(tables_, registers_);
}

std::string EcrDevice::Execute(std::string_view request) {
    // Short requests and other command bytes also disarm delete-all, so no request can come
    // between arming and deleting.
    if (request.size() < 2 || static_cast<unsigned char>(request[0]) != ecrserial::kEcrCommand) {
        deleteAllArmed_ = false;
        return ErrorText(EcrError::UnknownCommand);
    }
    const auto sub = static_cast<unsigned char>(request[1]);
    std::string answer = Dispatch(sub, request.substr(2));
    // Set after dispatch, so a delete-all sees the arming from the previous request. Any other
    // subcommand, failed or not, clears it.
    deleteAllArmed_ = sub == subcommand::kArmDeleteAll;
    return answer;
}

std::string EcrDevice::Dispatch(unsigned char sub, std::string_view text) {
    switch (sub) {
    case subcommand::kInfo:
        return std::string(kInfoText);
    case subcommand::kWriteRow:
        return WriteRow(text);
    case subcommand::kItemReport:
        return ItemReport(text);
    case subcommand::kReadRow:
        return ReadRow(text);
    case subcommand::kDeleteItem:
        return DeleteItem(text);
    case subcommand::kDeleteAllItems:
        return DeleteAllItems();
    case subcommand::kArmDeleteAll:
        return {};
    default:
        return ErrorText(EcrError::UnknownCommand);
    }
}

std::string EcrDevice::ReadRow(std::string_view text) const {
    const auto head = ParseHead(text);
    if (!head || !head->rest.empty())
        return ErrorText(EcrError::BadSyntax);
    const TableLayout* layout = FindTable(head->table);
    if (!layout)
        return ErrorText(EcrError::UnknownTable);
    if (layout->access == TableAccess::WriteOnly)
        return ErrorText(EcrError::WriteOnlyTable);
    // A row below the table's first is raised to the first row. The next stored or report row is
    // then searched for from there.
    const std::int64_t from = std::max(head->row, layout->firstRow);
    if (from > layout->lastRow)
        return std::string(kEndOfTable);
    // Stored tables answer from tables_. The others are built from tables_ and registers_ on each
    // read.
    if (layout->source == RowSource::Stored) {
        const auto next = tables_.NextRow(layout->number, from);
        if (!next)
            return std::string(kEndOfTable);
        return RowAnswer(layout->number, next->first, *next->second);
    }
    const auto next = NextReportRow(layout->source, from, tables_, registers_);
    if (!next)
        return std::string(kEndOfTable);
    return RowAnswer(layout->number, next->first, next->second);
}

std::string EcrDevice::WriteRow(std::string_view text) {
    const auto head = ParseHead(text);
    if (!head)
        return ErrorText(EcrError::BadSyntax);
    const TableLayout* layout = FindTable(head->table);
    if (!layout)
        return ErrorText(EcrError::UnknownTable);
    if (layout->access == TableAccess::ReadOnly)
        return ErrorText(EcrError::ReadOnlyTable);
    if (head->row < layout->firstRow || head->row > layout->lastRow)
        return ErrorText(EcrError::RowOutOfRange);
    const Fields* previous = tables_.Find(layout->number, head->row);
    // CheckRow sees the existing row, if there is one, before the new row replaces it.
    auto fields = CheckRow(*layout, head->rest, previous);
    if (!fields)
        return ErrorText(EcrError::BadFields);
    // Capacity counts only against new rows, so overwriting a row of a full table still succeeds.
    if (!previous && tables_.RowCount(layout->number) >= layout->capacity)
        return ErrorText(EcrError::TableFull);
    tables_.Put(layout->number, head->row, std::move(*fields));
    return {};
}

std::string EcrDevice::ItemReport(std::string_view text) const {
    const auto head = ParseHead(text);
    if (!head || !head->rest.empty())
        return ErrorText(EcrError::BadSyntax);
    // Only the item table has this report.
    if (head->table != kItemTable)
        return ErrorText(EcrError::UnknownTable);
    const auto next = NextItemReport(head->row, tables_, registers_);
    if (!next)
        return std::string(kEndOfTable);
    return RowAnswer(kItemTable, next->first, next->second);
}

std::string EcrDevice::DeleteItem(std::string_view text) {
    const auto head = ParseHead(text);
    if (!head || !head->rest.empty())
        return ErrorText(EcrError::BadSyntax);
    if (head->table != kItemTable)
        return ErrorText(EcrError::UnknownTable);
    // Deleting an item that is not there is not an error: the item is gone either way.
    tables_.Erase(kItemTable, head->row);
    // The item's sales registers go with it.
    registers_.items.erase(head->row);
    return {};
}

std::string EcrDevice::DeleteAllItems() {
    // Without an arming request just before, nothing is cleared.
    if (!deleteAllArmed_)
        return ErrorText(EcrError::NotArmed);
    tables_.Clear(kItemTable);
    registers_.items.clear();
    return {};
}

} // namespace ecrsim
