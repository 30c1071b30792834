/*
 * Holds a sheet's rows compactly and reads sheets from files. SheetRow keeps all its cells in one
 * string with the end offset of each cell, plus kinds for some cells. SheetBudget checks each
 * gathered row against the cell, row and memory limits. SheetFromRows takes the first row holding
 * anything as the header and keeps only the later rows that hold anything. ReadSheet picks a
 * reader by the file's suffix and turns running out of memory into an Error.
 */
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

std::string_view Trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// A row whose cells are all blank or whitespace counts as empty.
bool HoldsAnything(const SheetRow& row) {
    for (std::size_t column = 0; column < row.CellCount(); ++column)
        if (!Trimmed(row.Cell(column)).empty())
            return true;
    return false;
}

QByteArray ReadWhole(const std::string& path) {
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        throw Error(
            fmt::format("Cannot open file \"{}\". {}", path, file.errorString().toStdString()));
    // One byte more than the limit is read, so an oversized file is detected without reading all
    // of it.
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

// Letters count from A = 1 with no zero: column 0 gives "A", 25 gives "Z", and 26 gives n = 27,
// first 'A' from 26 % 26, then n = 1 and another 'A', so "AA".
std::string ColumnName(std::size_t column) {
    std::string name;
    for (std::size_t n = column + 1; n > 0; n = (n - 1) / 26)
        name.insert(name.begin(), static_cast<char>('A' + (n - 1) % 26));
    return name;
}

SheetRow::SheetRow(int number, const std::vector<std::string>& cells, std::vector<CellKind> kinds)
    : Number(number), kinds_(std::move(kinds)) {
    for (const std::string& cell : cells)
        AddCell(cell);
}

// A cell runs from the previous cell's end to its own; for cells "ab" and "c", text_ is "abc",
// ends_ {2, 3}, and cell 1 is substr(2, 1). A column past the last gives an empty view.
std::string_view SheetRow::Cell(std::size_t column) const {
    if (column >= ends_.size())
        return {};
    const std::uint32_t begin = column == 0 ? 0 : ends_[column - 1];
    return std::string_view(text_).substr(begin, ends_[column] - begin);
}

std::vector<std::string> SheetRow::Cells() const {
    std::vector<std::string> cells;
    cells.reserve(ends_.size());
    for (std::size_t column = 0; column < ends_.size(); ++column)
        cells.emplace_back(Cell(column));
    return cells;
}

void SheetRow::AddCell(std::string_view text) {
    // A row is at most kMaxColumns cells of kMaxCellBytes: its ends fit.
    text_.append(text);
    ends_.push_back(static_cast<std::uint32_t>(text_.size()));
}

void SheetRow::SetCell(std::size_t column, std::string_view text, CellKind kind) {
    if (column >= ends_.size()) {
        // Skipped columns become empty cells by repeating the current end.
        ends_.resize(column, static_cast<std::uint32_t>(text_.size()));
        AddCell(text);
    } else {
        // Written again: rare (a JSON row giving a field twice is refused
        // before), so the row is rebuilt.
        std::vector<std::string> cells = Cells();
        cells[column] = std::string(text);
        text_.clear();
        ends_.clear();
        for (const std::string& cell : cells)
            AddCell(cell);
    }
    // Kinds are stored only when a non-Text kind is set or the column already has one; gaps are
    // filled with Text.
    if (kind != CellKind::Text || column < kinds_.size()) {
        if (kinds_.size() <= column)
            kinds_.resize(column + 1, CellKind::Text);
        kinds_[column] = kind;
    }
}

void SheetRow::DropEmptyTail() {
    // Only cells of zero length are dropped, not those of blanks; kinds are cut to match.
    while (!ends_.empty() && Cell(ends_.size() - 1).empty())
        ends_.pop_back();
    if (kinds_.size() > ends_.size())
        kinds_.resize(ends_.size());
}

void SheetRow::ForgetTextKinds() {
    if (std::all_of(kinds_.begin(), kinds_.end(),
                    [](CellKind kind) { return kind == CellKind::Text; }))
        kinds_.clear();
}

void SheetRow::Clear() {
    text_.clear();
    ends_.clear();
    kinds_.clear();
}

// Swapping with empty containers frees their capacity, which Clear keeps.
void SheetRow::Release() {
    std::string().swap(text_);
    std::vector<std::uint32_t>().swap(ends_);
    std::vector<CellKind>().swap(kinds_);
}

// An estimate of the memory the row takes, counting one byte per kind.
std::int64_t SheetRow::Cost() const {
    return static_cast<std::int64_t>(sizeof(SheetRow) + text_.size() +
                                     ends_.size() * sizeof(std::uint32_t) + kinds_.size());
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

// `copies` lets one row stand for several identical rows; the counters grow only after every check
// has passed.
void SheetBudget::Take(const SheetRow& row, std::int64_t copies) {
    for (std::size_t column = 0; column < row.CellCount(); ++column)
        CheckCell(row.Number, column, row.Cell(column).size());
    // The header and kMaxRows rows after it: a table file of the most rows
    // a table holds is read back whole.
    if (rows_ + copies > SheetLimits::kMaxRows + 1)
        throw Error(fmt::format("{} has more than {} rows.", place_.empty() ? "The file" : place_,
                                SheetLimits::kMaxRows));
    const std::int64_t cost = row.Cost();
    const std::int64_t room = SheetLimits::kMaxHeldBytes - held_;
    // room / cost estimates where the limit would be crossed: cost 100, room 250 and 5 copies need
    // 500, so the message names the row two after this one.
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
    // The header's cells are trimmed, and its empty trailing cells are kept.
    auto row = std::find_if(rows.begin(), rows.end(), HoldsAnything);
    if (row == rows.end())
        return sheet;
    sheet.HeaderNumber = row->Number;
    for (std::size_t column = 0; column < row->CellCount(); ++column)
        sheet.Header.emplace_back(Trimmed(row->Cell(column)));
    // The rows that hold anything move up in place: a second vector of a
    // million rows would take as much again.
    auto kept = rows.begin();
    for (++row; row != rows.end(); ++row) {
        if (!HoldsAnything(*row))
            continue;
        row->DropEmptyTail();
        *kept++ = std::move(*row);
    }
    rows.erase(kept, rows.end());
    sheet.Rows = std::move(rows);
    return sheet;
}

namespace {

Sheet ReadSheetOfType(const std::string& path, const SheetOptions& options) {
    // The suffix is lowered, so ".XLSX" is read like ".xlsx".
    const QString suffix = QFileInfo(QString::fromStdString(path)).suffix().toLower();
    if (suffix == u"xlsx" || suffix == u"xlsm")
        return ReadXlsx(path, options.SheetName);
    if (suffix == u"ods")
        return ReadOds(path, options.SheetName);
    if (suffix == u"xls")
        throw Error(fmt::format("{}: the old Excel format (.xls) is not read; save the sheet as "
                                ".xlsx, .ods or .csv.",
                                path));
    // Any other suffix is read whole as delimited text, with the last flag true for .tsv and .tab;
    // its errors gain the path.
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
