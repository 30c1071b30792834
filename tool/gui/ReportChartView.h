#pragma once
// The chart beside a report's table: horizontal bars labelled by number and
// name, the value at each bar's end, axis titles with the currency, sorted by
// value or by number, and a calm note when no row has a value. Drawn again
// after every change of the report's rows.
#ifndef Q_MOC_RUN // moc cannot read the C++20 of the core headers
#include "tool/reports/ReportFrame.h"
#endif

#include <QWidget>

#include <string>
#include <vector>

class QChartView;
class QComboBox;
class QGraphicsSimpleTextItem;
class QLabel;
class QStackedWidget;

namespace tillora {

class TMemTableModel;

class TReportChartView final : public QWidget {
    Q_OBJECT
public:
    TReportChartView(TfrmReportFrame& page, TMemTableModel& model, QWidget* parent = nullptr);

    // What tests look at: the bars shown now (top to bottom), the axis
    // titles, the value texts at the bars' ends, the empty state.
    const std::vector<ChartBar>& Bars() const { return bars_; }
    QString CategoryAxisTitle() const;
    QString ValueAxisTitle() const;
    QStringList CategoryLabels() const;
    QStringList ValueLabels() const;
    bool ShowsEmptyState() const;
    void SetOrder(ChartOrder order);

private:
    void Update();
    void PlaceValueLabels();

    TfrmReportFrame& page_;
    ChartOrder order_ = ChartOrder::ByValue;
    std::vector<ChartBar> bars_;
    QComboBox* orderBox_ = nullptr;
    QStackedWidget* stack_ = nullptr;
    QChartView* view_ = nullptr;
    QLabel* empty_ = nullptr;
    std::vector<QGraphicsSimpleTextItem*> valueLabels_;
};

} // namespace tillora
