#pragma once
// Columns that fit: each grid column as wide as its title (a group title
// across its columns) and its contents need, never narrower than the page
// declares, and one column, the page's widest text, that takes the width the
// window has to spare.
#include <QObject>

#include <vector>

class QTableView;

namespace tillora {

class TMemTableModel;

class TColumnFit final : public QObject {
    Q_OBJECT
public:
    TColumnFit(QTableView& grid, TMemTableModel& model);

    // Measures every column again (titles, fonts or rows changed) and sets
    // the widths.
    void Fit();
    // The column that takes the spare width, or -1.
    int StretchColumn() const { return stretch_; }
    // The width column `column` needs, before any spare width.
    int NaturalWidth(int column) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Measure();
    void Spread();

    QTableView& grid_;
    QObject* viewport_ = nullptr;
    TMemTableModel& model_;
    std::vector<int> natural_;
    int stretch_ = -1;
};

} // namespace tillora
