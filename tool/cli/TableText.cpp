/*
 * Renders a page's table as plain aligned text. ShownColumns picks the page's visible column
 * definitions that map to a field of its MemTable. TableText converts each cell to escaped UTF-8
 * and widens each column to its longest text, and AppendCell pads every cell to that width by the
 * column's alignment. Widths count UTF-8 characters, not bytes, so Cyrillic text converted from
 * Windows-1251 lines up. The result is a title line, then one line per record, each ending in a
 * newline.
 */
#include "tool/cli/TableText.h"

#include "tool/cli/TerminalText.h"

#include "common/Cp1251.h"
#include "tool/pages/BaseFrame.h"
#include "tool/pages/PageSetup.h"

#include <algorithm>
#include <vector>

namespace tillora {

namespace {

constexpr const char* kColumnGap = "  ";

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), that is code points: "ж" is
// two bytes but one character.
std::size_t Characters(const std::string& utf8) {
    return static_cast<std::size_t>(std::count_if(utf8.begin(), utf8.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

struct Column {
    int Field = -1;
    const ColumnDef* Def = nullptr;
    std::string Title;
    std::size_t Width = 0;
};

std::vector<Column> ShownColumns(TfrmBaseFrame& page) {
    std::vector<Column> columns;
    for (const ColumnDef& def : page.Columns()) {
        const int field = page.MemTable.FindField(def.FieldName);
        // A visible column whose field the table lacks is left out, so the width and cell loops
        // below only see columns that have a field.
        if (def.Visible && field >= 0)
            columns.push_back({field, &def, def.Title.empty() ? def.FieldName : def.Title});
    }
    return columns;
}

void AppendCell(std::string& line, const std::string& text, const Column& column, bool last) {
    // Width is at least the text's character count (TableText sets it so), so this subtraction
    // cannot wrap.
    const std::size_t pad = column.Width - Characters(text);
    std::size_t before = 0;
    if (column.Def->Alignment == ColumnAlignment::Right)
        before = pad;
    else if (column.Def->Alignment == ColumnAlignment::Center)
        before = pad / 2;
    line.append(before, ' ');
    line += text;
    // The last cell gets no trailing padding and no gap, so no line ends in blanks.
    if (!last)
        line.append(pad - before, ' ').append(kColumnGap);
}

} // namespace

std::string TableText(TfrmBaseFrame& page) {
    std::vector<Column> columns = ShownColumns(page);
    const tillora::MemTable& table = page.MemTable;
    // One row of finished cell texts per record, in column order. Widths are measured on these
    // escaped texts, since escaping turns one control character into four characters.
    std::vector<std::vector<std::string>> cells(static_cast<std::size_t>(table.RecordCount()));
    for (Column& column : columns)
        column.Width = Characters(column.Title);
    for (int row = 0; row < table.RecordCount(); ++row)
        for (const Column& column : columns) {
            cells[static_cast<std::size_t>(row)].push_back(ForTerminalCell(
                cp1251::ToUtf8(CellText(*column.Def, table.RowValue(row, column.Field)))));
        }
    for (const auto& row : cells)
        for (std::size_t c = 0; c < columns.size(); ++c)
            columns[c].Width = std::max(columns[c].Width, Characters(row[c]));

    std::string text;
    auto appendLine = [&](auto cellOf) {
        std::string line;
        for (std::size_t c = 0; c < columns.size(); ++c)
            AppendCell(line, cellOf(c), columns[c], c + 1 == columns.size());
        text += line;
        text += '\n';
    };
    // The title line comes first, padded to the same widths as the rows below it.
    appendLine([&](std::size_t c) { return columns[c].Title; });
    for (const auto& row : cells)
        appendLine([&](std::size_t c) { return row[c]; });
    return text;
}

} // namespace tillora
