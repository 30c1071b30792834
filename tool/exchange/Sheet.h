#pragma once
// One sheet of a spreadsheet or delimited text file as the import sees it:
// its header and rows of cells, each row with the number a spreadsheet shows
// for it (from 1). Cells are UTF-8 text: a spreadsheet's numbers as
// PlainNumber writes them, delimited text as the file writes it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tillora {

// What a spreadsheet says a cell holds, so that a number is taken only where
// the cell is one. Delimited text and JSON say nothing: their cells are Text.
enum class CellKind : std::uint8_t {
    Text,    // a text cell, or any cell of delimited text
    Number,  // as PlainNumber gives it; a zero-padding format's zeros in front
    Date,    // a date, or a date and time: "2024-03-01", "2024-03-01 12:30:00"
    Time,    // a time of day or a duration: "12:30:00"
    Boolean, // "TRUE" or "FALSE"
    Error,   // an error value as the sheet shows it: "#N/A", "#DIV/0!"
    NoValue, // a formula the file keeps no value of (files written by scripts): its text
};

// One row of a sheet. Its cells are kept in one text, each cell ending
// where its end says, so that a row of short cells takes little more than
// its text: a price list of a million rows must fit beside the table it
// fills.
class SheetRow {
public:
    SheetRow() = default;
    explicit SheetRow(int number) : Number(number) {}
    // The cells at once; `kinds` per cell, shorter for Text ones.
    SheetRow(int number, const std::vector<std::string>& cells, std::vector<CellKind> kinds = {});

    int Number = 0; // as the spreadsheet numbers it; the header is row 1 of most files

    std::size_t CellCount() const { return ends_.size(); }
    bool Empty() const { return ends_.empty(); }
    // The cell's text; empty past the last cell.
    std::string_view Cell(std::size_t column) const;
    // Copies of the cells, for a preview and for tests.
    std::vector<std::string> Cells() const;
    CellKind KindOf(std::size_t column) const {
        return column < kinds_.size() ? kinds_[column] : CellKind::Text;
    }

    // A cell after the last.
    void AddCell(std::string_view text);
    // The cell at `column`, with empty cells before it where there were none.
    void SetCell(std::size_t column, std::string_view text, CellKind kind = CellKind::Text);
    // Drops the empty cells after the last that holds anything.
    void DropEmptyTail();
    // Forgets the kinds when every cell is Text.
    void ForgetTextKinds();
    // No cells; keeps the room taken, for the next row.
    void Clear();
    // No cells, and gives back the room they took.
    void Release();

    // The memory the row takes: itself and its cells' text, ends and kinds.
    std::int64_t Cost() const;

private:
    std::string text_;
    std::vector<std::uint32_t> ends_;
    std::vector<CellKind> kinds_;
};

struct Sheet {
    std::vector<std::string> Header;
    int HeaderNumber = 0;
    std::vector<SheetRow> Rows; // the rows after the header that hold anything
    // What was found out about the file (the delimiter, the encoding),
    // UTF-8, for the user; empty for a spreadsheet.
    std::string Notes;
    // Whether a cell loses the blanks around it when it is taken: a
    // spreadsheet's cells do; values given as JSON are taken as they are.
    bool TrimCells = true;
};

// What a reader is told; empty texts: found out from the file.
struct SheetOptions {
    std::string Delimiter; // ",", ";", "tab" or "\t", "|"
    std::string Encoding;  // "utf-8" or "windows-1251" (also "cp1251")
    std::string SheetName; // a spreadsheet's sheet; empty: the first
};

// The limits every reader keeps, so that no file takes unbounded memory.
struct SheetLimits {
    static constexpr std::int64_t kMaxRows = 1'000'000; // after the header
    static constexpr std::size_t kMaxColumns = 256;
    static constexpr std::int64_t kMaxBytes = 256LL * 1024 * 1024;
    // The longest text of one cell (UTF-8 bytes). A register's fields hold
    // tens of characters; a cell far longer is no value of a price list,
    // and a file that repeats one would expand without end.
    static constexpr std::size_t kMaxCellBytes = 8 * 1024;
    // What the rows of one sheet may take in memory, cells and texts
    // together (RowCost): twice what a price list of the most rows takes.
    static constexpr std::int64_t kMaxHeldBytes = 512LL * 1024 * 1024;
};

// "A", "Z", "AA": a column (from 0) as spreadsheets name it.
std::string ColumnName(std::size_t column);

// Keeps a reader's rows within SheetLimits: refuses a cell past
// kMaxCellBytes with its row and column, and the row at which the rows
// would pass kMaxRows or kMaxHeldBytes, before anything is copied.
class SheetBudget {
public:
    // `place` begins every message (the file and its sheet); empty: the
    // caller puts the file's name before the message.
    explicit SheetBudget(std::string place) : place_(std::move(place)) {}

    void CheckCell(int row, std::size_t column, std::size_t bytes) const;
    // Checks the row's cells and counts `copies` of it, numbered from
    // row.Number on.
    void Take(const SheetRow& row, std::int64_t copies = 1);

private:
    std::string Where(int row) const;

    std::string place_;
    std::int64_t rows_ = 0;
    std::int64_t held_ = 0;
};

// Reads the file at `path` (UTF-8) by its extension: .csv, .tsv, .txt as
// delimited text, .xlsx, .ods as spreadsheets. Raises tillora::Error naming
// the file when it cannot be read or is no such file.
Sheet ReadSheet(const std::string& path, const SheetOptions& options);

// The rows of a sheet from its table of rows (first row that holds anything
// is the header). Cells after the last non-empty one are dropped.
Sheet SheetFromRows(std::vector<SheetRow> rows);

} // namespace tillora
