#include "tool/gui/ReportChartView.h"

#include "tool/gui/MemTableModel.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QHorizontalBarSeries>
#include <QVBoxLayout>

#include <QValueAxis>
#include <algorithm>

namespace tillora {

TReportChartView::TReportChartView(TfrmReportFrame& page, TMemTableModel& model, QWidget* parent)
    : QWidget(parent), page_(page) {
    setObjectName("ReportChart");
    view_ = new QChartView(this);
    view_->setRenderHint(QPainter::Antialiasing);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    // A read resumes the table's display updates with one reset.
    connect(&model, &TMemTableModel::tableReset, this, &TReportChartView::Update);
    connect(&model, &QAbstractItemModel::rowsInserted, this, &TReportChartView::Update);
    connect(&model, &QAbstractItemModel::rowsRemoved, this, &TReportChartView::Update);
    connect(&model, &QAbstractItemModel::dataChanged, this, &TReportChartView::Update);
    Update();
}

void TReportChartView::Update() {
    bars_ = page_.ChartBars();
    const ReportChart* chartInfo = page_.Chart();
    auto* chart = new QChart();
    chart->setTitle(chartInfo ? QString::fromUtf8(chartInfo->Title) : QString());
    chart->legend()->hide();
    auto* set = new QBarSet(QString());
    QStringList labels;
    // Horizontal bars are drawn from the bottom up: the largest goes last.
    // Each bar is named by its number and its amount as the table shows it.
    double largest = 0;
    for (auto bar = bars_.rbegin(); bar != bars_.rend(); ++bar) {
        *set << bar->Value;
        labels << QString::fromStdString(bar->Label + "  " + bar->ValueText);
        largest = std::max(largest, bar->Value);
    }
    auto* series = new QHorizontalBarSeries();
    series->append(set);
    chart->addSeries(series);
    auto* categories = new QBarCategoryAxis();
    categories->append(labels);
    chart->addAxis(categories, Qt::AlignLeft);
    series->attachAxis(categories);
    auto* values = new QValueAxis();
    values->setLabelFormat(QStringLiteral("%.0f"));
    values->setRange(0, largest > 0 ? largest : 1);
    values->applyNiceNumbers();
    chart->addAxis(values, Qt::AlignBottom);
    series->attachAxis(values);
    QChart* old = view_->chart();
    view_->setChart(chart);
    delete old;
}

} // namespace tillora
