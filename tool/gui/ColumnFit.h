#pragma once
// Columns that fit: each grid column as wide as its title (a group title
// across its columns) and its contents need, never narrower than the page
// declares, and one column, the page's widest text, that takes the width the
// window has to spare. A column the user has sized keeps the user's width.
#include <QObject>

#include <map>
#include <string>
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
    // The widths the user gave columns, by their fields' names; set: as if
    // the user had given them (the window's next start).
    const std::map<std::string, int>& ChosenWidths() const { return chosen_; }
    void SetChosenWidths(std::map<std::string, int> widths);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Measure();
    void Spread();

    QTableView& grid_;
    QObject* viewport_ = nullptr;
    TMemTableModel& model_;
    std::vector<int> natural_;
    std::map<std::string, int> chosen_; // by field name
    int stretch_ = -1;
    bool spreading_ = false; // the widths being set are this object's
};

} // namespace tillora
