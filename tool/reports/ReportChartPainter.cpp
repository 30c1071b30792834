/*
 * Draws a report's horizontal bar chart into a given area of a QPainter. The chart title comes
 * first, then either the no-sales text or a category title and one row per bar: a label, a bar
 * scaled to the largest value and the value text after it. Axes and the value title close the
 * chart. Height gives the space Paint uses, measured with the same fonts on the same device, so a
 * caller can reserve it first.
 */
#include "tool/reports/ReportChartPainter.h"
#include "tool/data/QtText.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

namespace tillora {

namespace {

constexpr int kTextPoints = 8;
constexpr int kTitlePoints = 10;
const QColor kBarColour(0x3b, 0x7d, 0xd8);

QFont Font(int points, bool bold = false) {
    return QFont(QStringLiteral("DejaVu Sans"), points, bold ? QFont::Bold : QFont::Normal);
}

} // namespace

// The bars and value title are moved in, while the chart is held by reference and must outlive the
// painter.
ReportChartPainter::ReportChartPainter(const ReportChart& chart, std::vector<ChartBar> bars,
                                       std::string valueTitle)
    : chart_(chart), bars_(std::move(bars)), valueTitle_(std::move(valueTitle)) {}

// Two title lines, 1.6 text lines per bar, and 3 text lines for the category and value titles.
// With no bars one row is counted, which holds the no-sales text. For 10 bars and a text height of
// 12 this gives 2 × title height + 192 + 36.
double ReportChartPainter::Height(QPainter& painter) const {
    const QFontMetricsF text(Font(kTextPoints), painter.device());
    const QFontMetricsF title(Font(kTitlePoints, true), painter.device());
    const double rows = std::max<double>(1, static_cast<double>(bars_.size()));
    return title.height() * 2 + rows * text.height() * 1.6 + text.height() * 3;
}

void ReportChartPainter::Paint(QPainter& painter, const QRectF& area) const {
    // Every pen and font change below is undone by the matching restore, on both return paths.
    painter.save();
    const QFont textFont = Font(kTextPoints);
    const QFontMetricsF text(textFont, painter.device());
    const QFontMetricsF titleMetrics(Font(kTitlePoints, true), painter.device());
    double y = area.top();
    painter.setPen(Qt::black);
    painter.setFont(Font(kTitlePoints, true));
    painter.drawText(QRectF(area.left(), y, area.width(), titleMetrics.height() * 1.5),
                     Qt::AlignLeft | Qt::AlignVCenter, Qs(chart_.Title));
    // The title takes 1.5 lines, and the following half line is a gap.
    y += titleMetrics.height() * 2;
    painter.setFont(textFont);
    if (bars_.empty()) {
        painter.drawText(QRectF(area.left(), y, area.width(), text.height() * 2), Qt::AlignCenter,
                         Qs(kNoSalesText));
        painter.restore();
        return;
    }
    // Labels on the left, as wide as the widest (at most a third of the width).
    double labelWidth = text.horizontalAdvance(Qs(chart_.CategoryTitle));
    double valueWidth = 0;
    double largest = 0;
    for (const ChartBar& bar : bars_) {
        labelWidth = std::max(labelWidth, text.horizontalAdvance(Qs(bar.Label)));
        valueWidth = std::max(valueWidth, text.horizontalAdvance(Qs(bar.ValueText)));
        largest = std::max(largest, bar.Value);
    }
    const double pad = text.averageCharWidth();
    // A long label is capped at a third of the width and elided when drawn.
    labelWidth = std::min(labelWidth + pad, area.width() / 3);
    const double left = area.left() + labelWidth + pad;
    // The room left for bars after the labels, the widest value text and two pads. It is at least
    // 1, so a narrow area gives no negative length.
    const double span = std::max(1.0, area.right() - left - valueWidth - 2 * pad);
    const double rowHeight = text.height() * 1.6;
    // The bars' axis title above the labels.
    painter.setFont(Font(kTextPoints, true));
    painter.drawText(QRectF(area.left(), y, labelWidth, text.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, Qs(chart_.CategoryTitle));
    y += text.height() * 1.2;
    painter.setFont(textFont);
    const double top = y;
    for (const ChartBar& bar : bars_) {
        const QRectF label(area.left(), y, labelWidth, rowHeight);
        painter.drawText(label, Qt::AlignRight | Qt::AlignVCenter,
                         text.elidedText(Qs(bar.Label), Qt::ElideRight, labelWidth));
        // Bars scale to the largest value: with span 300 and largest 200, a value of 50 draws 75
        // long. If no value is above 0, every bar has length 0.
        const double length = largest > 0 ? span * bar.Value / largest : 0;
        // The bar fills the middle 70% of its row, leaving 15% above and below.
        painter.fillRect(QRectF(left, y + rowHeight * 0.15, length, rowHeight * 0.7), kBarColour);
        painter.drawText(QRectF(left + length + pad, y, valueWidth + pad, rowHeight),
                         Qt::AlignLeft | Qt::AlignVCenter, Qs(bar.ValueText));
        y += rowHeight;
    }
    // A pen of width 0 is Qt's cosmetic pen, drawn one pixel wide whatever the transform.
    painter.setPen(QPen(Qt::black, 0));
    painter.drawLine(QPointF(left, top), QPointF(left, y));
    painter.drawLine(QPointF(left, y), QPointF(left + span, y));
    painter.setFont(Font(kTextPoints, true));
    // The value title sits under the horizontal axis, centred on the bar span.
    painter.drawText(QRectF(left, y + text.height() * 0.3, span, text.height() * 1.2),
                     Qt::AlignCenter, Qs(valueTitle_));
    painter.restore();
}

} // namespace tillora
