#pragma once
// Changes the prices of the selected rows (all rows without a selection) by a
// percentage or an amount, rounded to 0.01, 0.05 or 0.10: the new prices are
// listed first; Apply gives them to the page, whose checks judge each. The
// list is a view over the lines, so that 30,000 of them show at once.
#ifndef Q_MOC_RUN // moc cannot read the C++20 of the core headers
#include "tool/exchange/PriceChange.h"
#include "tool/pages/BaseFrame.h"
#endif

#include <QDialog>

#include <vector>

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QRadioButton;
class QTableView;

namespace tillora {

class TPriceChangeDialog final : public QDialog {
    Q_OBJECT
public:
    TPriceChangeDialog(TfrmBaseFrame& page, std::vector<Bookmark> rows, QWidget* parent = nullptr);

    QRadioButton* ByAmount() const { return amount_; }
    QDoubleSpinBox* By() const { return by_; }
    QComboBox* RoundTo() const { return round_; }
    QTableView* PreviewTable() const { return preview_; }

    // The new prices of the rows, shown in the table.
    void Preview();
    // Gives them to the page; returns the rows changed.
    int Apply();

private:
    PriceChange Change() const;

    TfrmBaseFrame& page_;
    std::vector<Bookmark> rows_;
    std::vector<PriceChangeLine> lines_;
    QRadioButton* amount_ = nullptr;
    QDoubleSpinBox* by_ = nullptr;
    QComboBox* round_ = nullptr;
    QTableView* preview_ = nullptr;
    class LinesModel;
    LinesModel* linesModel_ = nullptr;
    QLabel* summary_ = nullptr;
};

} // namespace tillora
