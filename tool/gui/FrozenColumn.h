#pragma once
// The key column kept in sight while the grid scrolls right: a second view of
// the same rows over the grid's left edge, showing only the first visible
// column, with the grid's selection and vertical position. It appears once
// the grid is scrolled sideways; a click on it goes back to the key, and a
// current cell it would cover is scrolled clear of it.
#include <QObject>

class QModelIndex;
class QTableView;

namespace tillora {

class TFrozenColumn final : public QObject {
    Q_OBJECT
public:
    explicit TFrozenColumn(QTableView& grid);

    QTableView* View() const { return frozen_; }
    // The grid's column that stays in sight, or -1.
    int Column() const { return column_; }
    // Follows the grid's columns (hidden ones, widths, the header's height).
    void Update();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Place();
    // Scrolls the grid back until `current` is clear of the frozen column.
    void KeepInSight(const QModelIndex& current);

    QTableView& grid_;
    QTableView* frozen_ = nullptr;
    int column_ = -1;
};

} // namespace tillora
