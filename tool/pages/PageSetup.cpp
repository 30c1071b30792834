/*
 * Prepares a page for a model, and turns field values into cell text and alignment for any host
 * that shows a page's grid.
 */
#include "tool/pages/PageSetup.h"

#include <algorithm>

namespace tillora {

namespace {

// Decimals of a display format such as "0.00"; -1 for none.
int FormatDecimals(const std::string& format) {
    if (format.empty())
        return -1;
    // For example, in "0.00" the dot is at 1 of 4 characters, which gives 2 decimals; "0" gives 0.
    // The empty format's -1 makes CellText fall back to the value's own text.
    const std::size_t dot = format.find('.');
    return dot == std::string::npos ? 0 : static_cast<int>(format.size() - dot - 1);
}

} // namespace

void SetupPage(TfrmBaseFrame& page, const TEcrModel& model, int decPoint) {
    page.SetDecPoint(decPoint);
    page.SetupForModel(model.LineWidth);
    // The table is opened only when it is not yet active, so setting a page up twice keeps its
    // open table.
    if (!page.MemTable.Active())
        page.MemTable.Open();
    page.CheckColumns();
}

std::string CellText(const ColumnDef& column, const Value& value) {
    if (value.IsNull())
        return {};
    if (value.IsString())
        return std::string(value.StringView());
    const int decimals = FormatDecimals(column.DisplayFormat);
    // Integers also take the format, so 5 under "0.00" shows "5.00". The decimals are capped at 4.
    if (decimals >= 0 && (value.IsFixed() || value.IsInteger()))
        return value.AsFixed().Format(std::min(decimals, 4));
    return value.AsText();
}

Qt::Alignment CellAlignment(ColumnAlignment alignment) {
    switch (alignment) {
    case ColumnAlignment::Center:
        return Qt::AlignHCenter | Qt::AlignVCenter;
    case ColumnAlignment::Right:
        return Qt::AlignRight | Qt::AlignVCenter;
    case ColumnAlignment::Left:
        break;
    }
    return Qt::AlignLeft | Qt::AlignVCenter;
}

} // namespace tillora
