#include "tool/gui/GridProxy.h"

#include "tool/gui/MemTableModel.h"

#include <cctype>
#include <string_view>

namespace tillora {

namespace {

// A text that is a number ("12.50", "7"), as a price kept as text.
std::optional<Fixed> Amount(const Value& value) {
    if (value.IsInteger())
        return Fixed::Parse(value.AsText());
    if (value.IsFixed())
        return value.AsFixed();
    // Only what may be a number is parsed: names are compared by the million.
    const std::string_view text = value.StringView();
    if (!text.empty() && (std::isdigit(static_cast<unsigned char>(text.front())) ||
                          text.front() == '-' || text.front() == '.'))
        return Fixed::Parse(text);
    return std::nullopt;
}

} // namespace

bool CellLess(const Value& a, const Value& b) {
    const bool aEmpty = a.IsNull() || (a.IsString() && a.StringView().empty());
    const bool bEmpty = b.IsNull() || (b.IsString() && b.StringView().empty());
    if (aEmpty || bEmpty)
        return aEmpty && !bEmpty;
    if (a.IsInteger() && b.IsInteger())
        return a.AsInteger() < b.AsInteger();
    const std::optional<Fixed> x = Amount(a);
    const std::optional<Fixed> y = Amount(b);
    if (x && y)
        return *x < *y;
    if (x || y)
        return x.has_value(); // numbers before texts
    if (a.IsString() && b.IsString())
        return a.StringView() < b.StringView();
    return a.AsText() < b.AsText();
}

TGridProxy::TGridProxy(TMemTableModel& source, QObject* parent)
    : QSortFilterProxyModel(parent), source_(source) {
    // Rows keep their place while they are edited; the order is taken again
    // when the table is filled anew or the user sorts again.
    setDynamicSortFilter(false);
    setSourceModel(&source_);
}

void TGridProxy::ClickColumn(int column) {
    if (column < 0 || column >= columnCount())
        return;
    if (sortColumn() != column)
        sort(column, Qt::AscendingOrder);
    else if (sortOrder() == Qt::AscendingOrder)
        sort(column, Qt::DescendingOrder);
    else
        ShowPageOrder();
}

void TGridProxy::ShowPageOrder() {
    sort(-1, Qt::AscendingOrder);
}

void TGridProxy::SetFilter(int field, const std::string& text) {
    if (text.empty())
        filters_.erase(field);
    else
        filters_[field] = text;
    invalidateFilter();
}

int TGridProxy::GridRow(int tableRow) const {
    if (tableRow < 0 || tableRow >= source_.rowCount())
        return -1;
    return mapFromSource(source_.index(tableRow, 0)).row();
}

int TGridProxy::TableRow(int gridRow) const {
    if (gridRow < 0 || gridRow >= rowCount())
        return -1;
    return mapToSource(index(gridRow, 0)).row();
}

int TGridProxy::FieldOfColumn(int column) const {
    const std::vector<ColumnDef>& columns = source_.Columns();
    if (column < 0 || column >= static_cast<int>(columns.size()))
        return -1;
    return source_.Table().FindField(columns[static_cast<std::size_t>(column)].FieldName);
}

bool TGridProxy::lessThan(const QModelIndex& left, const QModelIndex& right) const {
    const int field = FieldOfColumn(left.column());
    if (field < 0)
        return left.row() < right.row();
    const MemTable& table = source_.Table();
    const Value& a = table.ViewValue(left.row(), field);
    const Value& b = table.ViewValue(right.row(), field);
    if (CellLess(a, b))
        return true;
    if (CellLess(b, a))
        return false;
    // Equal cells keep the page's order either way (a descending sort asks
    // with the two sides swapped).
    return sortOrder() == Qt::AscendingOrder ? left.row() < right.row() : left.row() > right.row();
}

bool TGridProxy::filterAcceptsRow(int sourceRow, const QModelIndex&) const {
    const MemTable& table = source_.Table();
    // A row being typed stays in sight until it is posted.
    if (table.State() == TableState::Insert && sourceRow == table.ViewCurrentRow())
        return true;
    for (const auto& [field, text] : filters_)
        if (table.ViewValue(sourceRow, field).AsText() != text)
            return false;
    return true;
}

} // namespace tillora
