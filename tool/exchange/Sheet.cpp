#include "tool/exchange/Sheet.h"

#include "tool/data/Error.h"
#include "tool/exchange/DelimitedText.h"
#include "tool/exchange/Spreadsheets.h"

#include <QFile>
#include <QFileInfo>
#include <fmt/format.h>

#include <algorithm>
#include <new>

namespace tillora {

namespace {

std::string Trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

bool HoldsAnything(const SheetRow& row) {
    return std::any_of(row.Cells.begin(), row.Cells.end(),
                       [](const std::string& cell) { return !Trimmed(cell).empty(); });
}

QByteArray ReadWhole(const std::string& path) {
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        throw Error(
            fmt::format("Cannot open file \"{}\". {}", path, file.errorString().toStdString()));
    QByteArray data = file.read(SheetLimits::kMaxBytes + 1);
    if (file.error() != QFileDevice::NoError)
        throw Error(
            fmt::format("Cannot open file \"{}\". {}", path, file.errorString().toStdString()));
    if (data.size() > SheetLimits::kMaxBytes)
        throw Error(fmt::format("{}: the file is larger than {} MB.", path,
                                SheetLimits::kMaxBytes / (1024 * 1024)));
    return data;
}

} // namespace

std::string ColumnName(std::size_t column) {
    std::string name;
    for (std::size_t n = column + 1; n > 0; n = (n - 1) / 26)
        name.insert(name.begin(), static_cast<char>('A' + (n - 1) % 26));
    return name;
}

std::int64_t RowCost(const SheetRow& row) {
    std::int64_t cost = static_cast<std::int64_t>(sizeof(SheetRow) + row.Kinds.size() +
                                                  row.Cells.size() * sizeof(std::string));
    for (const std::string& cell : row.Cells)
        cost += static_cast<std::int64_t>(cell.size());
    return cost;
}

std::string SheetBudget::Where(int row) const {
    return place_.empty() ? fmt::format("Row {}", row) : fmt::format("{}, row {}", place_, row);
}

void SheetBudget::CheckCell(int row, std::size_t column, std::size_t bytes) const {
    if (bytes > SheetLimits::kMaxCellBytes)
        throw Error(fmt::format("{}, column {}: the cell holds more than {} KB of text, far more "
                                "than any field of the register holds.",
                                Where(row), ColumnName(column), SheetLimits::kMaxCellBytes / 1024));
}

void SheetBudget::Take(const SheetRow& row, std::int64_t copies) {
    for (std::size_t column = 0; column < row.Cells.size(); ++column)
        CheckCell(row.Number, column, row.Cells[column].size());
    if (rows_ + copies > SheetLimits::kMaxRows)
        throw Error(fmt::format("{} has more than {} rows.", place_.empty() ? "The file" : place_,
                                SheetLimits::kMaxRows));
    const std::int64_t cost = RowCost(row);
    const std::int64_t room = SheetLimits::kMaxHeldBytes - held_;
    if (cost * copies > room)
        throw Error(fmt::format("{}: the rows read so far take more than {} MB; no price list "
                                "is so large.",
                                Where(row.Number + static_cast<int>(room / cost)),
                                SheetLimits::kMaxHeldBytes / (1024 * 1024)));
    rows_ += copies;
    held_ += cost * copies;
}

Sheet SheetFromRows(std::vector<SheetRow> rows) {
    Sheet sheet;
    auto row = std::find_if(rows.begin(), rows.end(), HoldsAnything);
    if (row == rows.end())
        return sheet;
    sheet.HeaderNumber = row->Number;
    for (const std::string& cell : row->Cells)
        sheet.Header.push_back(Trimmed(cell));
    for (++row; row != rows.end(); ++row) {
        if (!HoldsAnything(*row))
            continue;
        while (!row->Cells.empty() && row->Cells.back().empty())
            row->Cells.pop_back();
        sheet.Rows.push_back(std::move(*row));
    }
    return sheet;
}

namespace {

Sheet ReadSheetOfType(const std::string& path, const SheetOptions& options) {
    const QString suffix = QFileInfo(QString::fromStdString(path)).suffix().toLower();
    if (suffix == u"xlsx" || suffix == u"xlsm")
        return ReadXlsx(path, options.SheetName);
    if (suffix == u"ods")
        return ReadOds(path, options.SheetName);
    if (suffix == u"xls")
        throw Error(fmt::format("{}: the old Excel format (.xls) is not read; save the sheet as "
                                ".xlsx, .ods or .csv.",
                                path));
    const QByteArray data = ReadWhole(path);
    try {
        return ReadDelimitedText(
            std::string_view(data.constData(), static_cast<std::size_t>(data.size())), options,
            suffix == u"tsv" || suffix == u"tab");
    } catch (const Error& e) {
        throw Error(fmt::format("{}: {}", path, e.what()));
    }
}

} // namespace

Sheet ReadSheet(const std::string& path, const SheetOptions& options) {
    try {
        return ReadSheetOfType(path, options);
    } catch (const std::bad_alloc&) {
        throw Error(fmt::format("{}: there is not enough memory to read it.", path));
    }
}

} // namespace tillora
