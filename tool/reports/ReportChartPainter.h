#pragma once
// A report's chart drawn with a painter, for the printout and the PDF (no
// widgets): its title, one horizontal bar per row labelled by number and
// name with its value at the bar's end, and the axis titles; or the empty
// state's text when no row has a value.
#include "tool/reports/ReportFrame.h"

#include <QRectF>

#include <vector>

class QPainter;

namespace tillora {

class ReportChartPainter {
public:
    ReportChartPainter(const ReportChart& chart, std::vector<ChartBar> bars,
                       std::string valueTitle);

    // The height the chart needs at `width` for the painter's device.
    double Height(QPainter& painter) const;
    void Paint(QPainter& painter, const QRectF& area) const;

private:
    const ReportChart& chart_;
    std::vector<ChartBar> bars_;
    std::string valueTitle_;
};

} // namespace tillora
