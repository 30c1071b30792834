/*
 * Draws a report page's chart as one horizontal bar series beside its table. Update() asks the
 * page for its bars in the chosen order and builds a fresh QChart with a category axis and a value
 * axis. It adds one text item per bar for its value, swaps the chart into the view and deletes the
 * previous one. PlaceValueLabels() puts those texts at the bars' ends, and runs again whenever the
 * plot area changes. The order combo and the model's reset, insert, remove and data-change signals
 * all lead to Update(), and the stack shows a note in place of the chart when there are no bars.
 */
#include "tool/gui/ReportChartView.h"

#include "tool/data/QtText.h"
#include "tool/gui/MemTableModel.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QFont>
#include <QGraphicsSimpleTextItem>
#include <QHBoxLayout>
#include <QHorizontalBarSeries>
#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>

namespace tillora {

namespace {

// Room to the right of the largest bar for its value.
constexpr double kValueRoom = 1.18;
const QColor kBarColour(0x3b, 0x7d, 0xd8);

// The labels of a chart beside a table: a point smaller than the table's.
QFont LabelFont() {
    // The default font one point smaller, but never below 7: a 9-point default gives 8, and an
    // 7.5-point one gives 7.
    QFont font;
    font.setPointSizeF(std::max(7.0, font.pointSizeF() - 1));
    return font;
}

} // namespace

// Combo index 0 ("Largest first") matches order_'s ByValue default. The last call draws the rows
// already present at construction.
TReportChartView::TReportChartView(TfrmReportFrame& page, TMemTableModel& model, QWidget* parent)
    : QWidget(parent), page_(page) {
    setObjectName("ReportChart");
    orderBox_ = new QComboBox(this);
    orderBox_->setObjectName("ChartOrder");
    orderBox_->addItem(QStringLiteral("Largest first"));
    orderBox_->addItem(QStringLiteral("In number order"));
    orderBox_->setToolTip(QStringLiteral("The order of the bars"));
    view_ = new QChartView(this);
    view_->setRenderHint(QPainter::Antialiasing);
    empty_ = new QLabel(Qs(kNoSalesText), this);
    empty_->setObjectName("ChartEmpty");
    empty_->setAlignment(Qt::AlignCenter);
    empty_->setEnabled(false); // drawn in the calm grey of disabled text
    stack_ = new QStackedWidget(this);
    stack_->addWidget(view_);
    stack_->addWidget(empty_);

    auto* bar = new QHBoxLayout();
    bar->addStretch(1);
    auto* sortLabel = new QLabel(QStringLiteral("&Bars:"), this);
    sortLabel->setBuddy(orderBox_);
    bar->addWidget(sortLabel);
    bar->addWidget(orderBox_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(bar);
    layout->addWidget(stack_, 1);

    // Index 1 means by number, and anything else by value. SetOrder() works by moving this index,
    // so it redraws only when the index actually changes.
    connect(orderBox_, &QComboBox::currentIndexChanged, this, [this](int index) {
        order_ = index == 1 ? ChartOrder::ByNumber : ChartOrder::ByValue;
        Update();
    });
    // A read resumes the table's display updates with one reset.
    connect(&model, &TMemTableModel::tableReset, this, &TReportChartView::Update);
    connect(&model, &QAbstractItemModel::rowsInserted, this, &TReportChartView::Update);
    connect(&model, &QAbstractItemModel::rowsRemoved, this, &TReportChartView::Update);
    connect(&model, &QAbstractItemModel::dataChanged, this, &TReportChartView::Update);
    Update();
}

void TReportChartView::SetOrder(ChartOrder order) {
    orderBox_->setCurrentIndex(order == ChartOrder::ByNumber ? 1 : 0);
}

// Builds a whole new chart each time rather than editing the old one.
void TReportChartView::Update() {
    bars_ = page_.ChartBars(order_);
    const ReportChart* info = page_.Chart();
    // With no bars the note is shown, but an empty chart is still built, so the axis getters keep
    // answering.
    stack_->setCurrentWidget(bars_.empty() ? static_cast<QWidget*>(empty_) : view_);
    auto* chart = new QChart();
    chart->setTitle(info ? Qs(info->Title) : QString());
    chart->legend()->hide();
    chart->setMargins(QMargins(4, 4, 4, 4));
    auto* set = new QBarSet(QString());
    set->setColor(kBarColour);
    QStringList labels;
    // Horizontal bars are drawn from the bottom up: the first bar goes last.
    double largest = 0;
    // The bars are appended in reverse: with bars A(5), B(3), C(1) from top to bottom, the set
    // gets C, B, A and A is drawn at the top. largest ends at 5.
    for (auto bar = bars_.rbegin(); bar != bars_.rend(); ++bar) {
        *set << bar->Value;
        labels << Qs(bar->Label);
        largest = std::max(largest, bar->Value);
    }
    auto* series = new QHorizontalBarSeries();
    series->append(set);
    chart->addSeries(series);
    auto* categories = new QBarCategoryAxis();
    categories->append(labels);
    categories->setTitleText(info ? Qs(info->CategoryTitle) : QString());
    categories->setLabelsFont(LabelFont());
    chart->addAxis(categories, Qt::AlignLeft);
    series->attachAxis(categories);
    auto* values = new QValueAxis();
    // Leaves room past the largest bar: a largest value of 50 gives 0 to 59 before
    // applyNiceNumbers rounds the range to tick values. With no positive value the range is 0 to
    // 1.
    values->setRange(0, largest > 0 ? largest * kValueRoom : 1);
    values->applyNiceNumbers();
    // Decided after the nice numbers. Below 10, ticks such as 0, 0.5, 1, 1.5 would otherwise read
    // 0, 0, 1, 2.
    values->setLabelFormat(values->max() < 10 ? QStringLiteral("%.1f") : QStringLiteral("%.0f"));
    // The currency on a line of its own: a narrow chart keeps it whole.
    values->setTitleText(
        Qs(page_.ValueAxisTitle()).replace(QStringLiteral(" ("), QStringLiteral("<br>(")));
    values->setLabelsFont(LabelFont());
    chart->addAxis(values, Qt::AlignBottom);
    series->attachAxis(values);

    // The old items are cleared, not deleted: they are children of the old chart and go with it
    // below.
    valueLabels_.clear();
    for (auto bar = bars_.rbegin(); bar != bars_.rend(); ++bar) {
        // Each text is a child of the new chart, made in the same bottom-up order as the set, with
        // a z value that keeps it above the bars.
        auto* text = new QGraphicsSimpleTextItem(Qs(bar->ValueText), chart);
        text->setFont(LabelFont());
        text->setZValue(10);
        valueLabels_.push_back(text);
    }
    connect(chart, &QChart::plotAreaChanged, this, &TReportChartView::PlaceValueLabels);
    // setChart releases the previous chart without deleting it, so it is deleted here after the
    // swap.
    QChart* old = view_->chart();
    view_->setChart(chart);
    delete old;
    // The labels are placed at once as well, not only when the plot area later changes.
    PlaceValueLabels();
}

// Label i pairs with bar count-1-i because both run bottom-up. The bar's end is mapped from
// (Value, i), where i is the category position, and the text goes 4 pixels to the right of it,
// centred vertically.
void TReportChartView::PlaceValueLabels() {
    QChart* chart = view_->chart();
    if (chart == nullptr || chart->series().isEmpty())
        return;
    QAbstractSeries* series = chart->series().front();
    const auto count = static_cast<int>(valueLabels_.size());
    for (int i = 0; i < count; ++i) {
        // valueLabels_ runs bottom-up, as the bars do.
        const ChartBar& bar = bars_[static_cast<std::size_t>(count - 1 - i)];
        const QPointF end = chart->mapToPosition(QPointF(bar.Value, i), series);
        QGraphicsSimpleTextItem* text = valueLabels_[static_cast<std::size_t>(i)];
        text->setPos(end.x() + 4, end.y() - text->boundingRect().height() / 2);
    }
}

// Reads the current chart's first vertical axis. The result is empty when there is none.
QString TReportChartView::CategoryAxisTitle() const {
    const auto axes = view_->chart()->axes(Qt::Vertical);
    return axes.isEmpty() ? QString() : axes.front()->titleText();
}

QString TReportChartView::ValueAxisTitle() const {
    const auto axes = view_->chart()->axes(Qt::Horizontal);
    return axes.isEmpty() ? QString() : axes.front()->titleText();
}

// The labels come back as an empty list when there is no axis, or when the axis is not a category
// axis.
QStringList TReportChartView::CategoryLabels() const {
    const auto axes = view_->chart()->axes(Qt::Vertical);
    auto* categories = axes.isEmpty() ? nullptr : qobject_cast<QBarCategoryAxis*>(axes.front());
    return categories ? categories->categories() : QStringList();
}

QStringList TReportChartView::ValueLabels() const {
    QStringList texts;
    for (const QGraphicsSimpleTextItem* text : valueLabels_)
        texts << text->text();
    return texts;
}

// True while the stack shows the no-sales note.
bool TReportChartView::ShowsEmptyState() const {
    return stack_->currentWidget() == empty_;
}

} // namespace tillora
