#pragma once
// The grid's view order and filter over a page's table model: a click on a
// column title sorts by it, a second click reverses, a third goes back to
// the page's own order; rows may be limited to one value of a field (a
// department, a group). The page keeps its rows and their order: only the
// grid's rows are arranged.
#ifndef Q_MOC_RUN // moc cannot read the C++20 of the core headers
#include "tool/data/Value.h"
#endif

#include <QSortFilterProxyModel>

#include <map>
#include <string>

namespace tillora {

class TMemTableModel;

// How two cells of one field compare in the view order: numbers (and
// prices kept as text) by their amount, texts by their bytes, empty first.
bool CellLess(const Value& a, const Value& b);

class TGridProxy final : public QSortFilterProxyModel {
    Q_OBJECT
public:
    explicit TGridProxy(TMemTableModel& source, QObject* parent = nullptr);

    // A click on a column's title: ascending, descending, the page's order.
    void ClickColumn(int column);
    // The page's own order again.
    void ShowPageOrder();
    // The column sorted by (-1: the page's order) and its direction.
    int SortColumn() const { return sortColumn(); }
    Qt::SortOrder Order() const { return sortOrder(); }

    // Shows only rows whose field `field` holds `text` (the table's bytes);
    // an empty text shows every row again.
    void SetFilter(int field, const std::string& text);
    bool Filtered() const { return !filters_.empty(); }

    // Table rows (the model's view rows) and grid rows; -1 for none.
    int GridRow(int tableRow) const;
    int TableRow(int gridRow) const;

protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    int FieldOfColumn(int column) const;

    TMemTableModel& source_;
    std::map<int, std::string> filters_; // field -> text
};

} // namespace tillora
