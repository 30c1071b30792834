#pragma once
// The turnover chart beside a report's table: horizontal bars, largest first,
// drawn again after every change of the report's rows.
#ifndef Q_MOC_RUN // moc cannot read the C++20 of the core headers
#include "tool/reports/ReportFrame.h"
#endif

#include <QWidget>

#include <string>
#include <vector>

class QChartView;

namespace tillora {

class TMemTableModel;

class TReportChartView final : public QWidget {
    Q_OBJECT
public:
    TReportChartView(TfrmReportFrame& page, TMemTableModel& model, QWidget* parent = nullptr);

    // The bars shown now (what tests look at).
    const std::vector<ChartBar>& Bars() const { return bars_; }

private:
    void Update();

    TfrmReportFrame& page_;
    std::vector<ChartBar> bars_;
    QChartView* view_ = nullptr;
};

} // namespace tillora
