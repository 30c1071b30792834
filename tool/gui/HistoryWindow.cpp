/*
 * Shows one report's sales history from a snapshot database as a chart and a grid, and prints it
 * or saves it as PDF. Build creates the choices, buttons and views and lays them out. OpenDatabase
 * opens the database named in the edit and fills the register list. ShowHistory opens the database
 * when none is open, queries with the current choices into result_, fills the grid and the figure
 * list, and calls DrawChart, which builds a new chart from result_. Paint puts the heading, the
 * chart and the grid, as an HTML table, on a printer or PDF writer.
 */
#include "tool/gui/HistoryWindow.h"
#include "tool/catalog/PageCatalog.h"

#include "tool/gui/FileChoice.h"
#include "tool/history/HistoryChart.h"
#include "tool/history/HistoryDatabase.h"
#include "tool/shell/ModelList.h"

#include <QAbstractTextDocumentLayout>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTimeAxis>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLegendMarker>
#include <QLineEdit>
#include <QLineSeries>
#include <QListWidget>
#include <QMessageBox>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTableView>
#include <QTextDocument>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>

namespace tillora {

namespace {

QString FigureText(const std::optional<Fixed>& value, int decimals) {
    // Decimals are clamped to 0..4 before formatting, so 7 gives 4 places; no value gives an empty
    // cell.
    return value ? QString::fromStdString(value->Format(std::clamp(decimals, 0, 4))) : QString();
}

} // namespace

THistoryWindow::THistoryWindow(const std::string& database, QWidget* parent)
    : QWidget(parent, Qt::Window) {
    setObjectName("HistoryWindow");
    setWindowTitle(QStringLiteral("Sales history"));
    Build(database);
    resize(1000, 700);
}

THistoryWindow::~THistoryWindow() = default;

// LayOut needs every widget the others create, so it runs last; the buttons are handed over
// because no member keeps them.
void THistoryWindow::Build(const std::string& database) {
    BuildChoices(database);
    const Buttons buttons = BuildButtons();
    BuildViews();
    LayOut(buttons);
}

// The database, the report, the period and the figure.
void THistoryWindow::BuildChoices(const std::string& database) {
    edDatabase_ = new QLineEdit(QString::fromStdString(database));
    edDatabase_->setObjectName("edDatabase");
    edDatabase_->setToolTip(QStringLiteral(
        "A SQLite file, or postgresql://USER@HOST[:PORT]/DATABASE (the password from "
        "PGPASSWORD or a pgpass file)"));
    cbReport_ = new QComboBox;
    cbReport_->setObjectName("cbReport");
    // Only pages of the Reports group are listed; each item's data is the page's short name, which
    // Request sends as the report.
    for (const PageInfo& page : AllPages())
        if (page.Group == PageGroup::Reports)
            cbReport_->addItem(
                QString::fromUtf8(page.Title.data(), static_cast<qsizetype>(page.Title.size())),
                QString::fromUtf8(page.ShortName.data(),
                                  static_cast<qsizetype>(page.ShortName.size())));
    cbBy_ = new QComboBox;
    cbBy_->setObjectName("cbBy");
    // The period is kept as an int in the item data; Request and DrawChart cast it back.
    cbBy_->addItem(QStringLiteral("Day"), static_cast<int>(HistoryPeriod::Day));
    cbBy_->addItem(QStringLiteral("Week"), static_cast<int>(HistoryPeriod::Week));
    cbBy_->addItem(QStringLiteral("Month"), static_cast<int>(HistoryPeriod::Month));
    // By default the period runs from a month ago to today.
    edFrom_ = new QDateEdit(QDate::currentDate().addMonths(-1));
    edFrom_->setObjectName("edFrom");
    edTo_ = new QDateEdit(QDate::currentDate());
    edTo_->setObjectName("edTo");
    for (QDateEdit* edit : {edFrom_, edTo_}) {
        edit->setCalendarPopup(true);
        edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    }
    chPerRegister_ = new QCheckBox(QStringLiteral("A line per re&gister"));
    chPerRegister_->setObjectName("chPerRegister");
    cbFigure_ = new QComboBox;
    cbFigure_->setObjectName("cbFigure");
    // A new figure only redraws from result_; a new per-register choice queries again, as the
    // lines themselves differ.
    connect(cbFigure_, &QComboBox::currentIndexChanged, this, [this] { DrawChart(); });
    connect(chPerRegister_, &QCheckBox::toggled, this, [this] { ShowHistory(); });
}

THistoryWindow::Buttons THistoryWindow::BuildButtons() {
    auto* btOpen = new QPushButton(QStringLiteral("&Open"));
    btOpen->setObjectName("btOpen");
    connect(btOpen, &QPushButton::clicked, this, [this] { OpenDatabase(); });

    auto* btShow = new QPushButton(QStringLiteral("&Show"));
    btShow->setObjectName("btShow");
    // The default button: Enter in the window shows the history.
    btShow->setDefault(true);
    connect(btShow, &QPushButton::clicked, this, [this] { ShowHistory(); });
    auto* btPrint = new QPushButton(QStringLiteral("Pri&nt..."));
    btPrint->setObjectName("btPrint");
    connect(btPrint, &QPushButton::clicked, this, [this] { Print(); });
    auto* btPdf = new QPushButton(QStringLiteral("&PDF..."));
    btPdf->setObjectName("btPdf");
    connect(btPdf, &QPushButton::clicked, this, [this] {
        const QString file =
            ChooseSaveFile(this, QStringLiteral("Save as PDF"), {}, QStringLiteral("PDF (*.pdf)"));
        // An empty name means the dialog was cancelled.
        if (!file.isEmpty())
            SavePdf(file);
    });

    return {btOpen, btShow, btPrint, btPdf};
}

// The registers summed, the chart and the grid of the figures.
void THistoryWindow::BuildViews() {
    lbRegisters_ = new QListWidget;
    lbRegisters_->setObjectName("lbRegisters");
    lbRegisters_->setToolTip(QStringLiteral("The registers summed: every one that is ticked"));
    chart_ = new QChartView;
    chart_->setRenderHint(QPainter::Antialiasing);
    // model_ is owned by the window; the widgets made here get their parent when LayOut puts them
    // in place.
    model_ = new QStandardItemModel(this);
    grid_ = new QTableView;
    grid_->setObjectName("grid");
    grid_->setModel(model_);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->verticalHeader()->hide();
}

void THistoryWindow::LayOut(const Buttons& buttons) {
    auto* databaseRow = new QHBoxLayout;
    auto* databaseLabel = new QLabel(QStringLiteral("&Database:"));
    databaseLabel->setBuddy(edDatabase_);
    databaseRow->addWidget(databaseLabel);
    databaseRow->addWidget(edDatabase_, 1);
    databaseRow->addWidget(buttons.Open);
    auto* choice = new QHBoxLayout;
    // Each label is the buddy of its field, so the ampersand's key moves focus to the field.
    const std::pair<const char*, QWidget*> fields[] = {{"&Report:", cbReport_},
                                                       {"&By:", cbBy_},
                                                       {"&From:", edFrom_},
                                                       {"&To:", edTo_},
                                                       {"F&igure:", cbFigure_}};
    for (const auto& [caption, widget] : fields) {
        auto* label = new QLabel(QString::fromUtf8(caption));
        label->setBuddy(widget);
        choice->addWidget(label);
        choice->addWidget(widget);
    }
    choice->addWidget(chPerRegister_);
    choice->addStretch(1);
    choice->addWidget(buttons.Show);
    choice->addWidget(buttons.Print);
    choice->addWidget(buttons.Pdf);
    auto* views = new QSplitter(Qt::Vertical);
    views->addWidget(chart_);
    views->addWidget(grid_);
    auto* body = new QSplitter(Qt::Horizontal);
    body->addWidget(lbRegisters_);
    body->addWidget(views);
    // Extra width goes to the chart and grid, not to the register list.
    body->setStretchFactor(1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(databaseRow);
    layout->addLayout(choice);
    // The note sits between the choices and the views, hidden until an opened database has no
    // registers.
    layout->addWidget(BuildEmptyNote());
    layout->addWidget(body, 1);
}

QWidget* THistoryWindow::BuildEmptyNote() {
    emptyNote_ = new QWidget;
    emptyNote_->setObjectName("EmptyNote");
    emptyNote_->setStyleSheet(QStringLiteral("QWidget#EmptyNote { background: #fff3c4; }"));
    auto* text = new QLabel(QStringLiteral(
        "No snapshots yet: collect with <code>tillora-cli collect</code> or File, Collect now."));
    auto* collect = new QPushButton(QStringLiteral("&Collect now"));
    collect->setObjectName("btCollect");
    // With no OnCollect set the click does nothing; OpenDatabase also hides the button then.
    connect(collect, &QPushButton::clicked, this, [this] {
        if (OnCollect)
            OnCollect();
    });
    auto* row = new QHBoxLayout(emptyNote_);
    row->addWidget(text, 1);
    row->addWidget(collect);
    emptyNote_->hide();
    return emptyNote_;
}

QChart* THistoryWindow::Chart() const {
    return chart_->chart();
}

void THistoryWindow::Fail(const std::exception& e) {
    QMessageBox::warning(this, windowTitle(), QString::fromUtf8(e.what()));
}

bool THistoryWindow::OpenDatabase() {
    try {
        // The old database is closed before the new one opens. If opening throws, database_ stays
        // empty and the next ShowHistory tries again.
        database_.reset();
        database_ = std::make_unique<THistoryDatabase>(edDatabase_->text().toStdString());
        lbRegisters_->clear();
        // Every register starts ticked, which Request sends as an empty list.
        for (const std::string& name : HistoryRegisters(*database_)) {
            auto* item = new QListWidgetItem(QString::fromStdString(name), lbRegisters_);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Checked);
        }
        emptyNote_->setVisible(lbRegisters_->count() == 0);
        // Found by the object name set in BuildEmptyNote.
        emptyNote_->findChild<QPushButton*>("btCollect")->setVisible(OnCollect != nullptr);
        return true;
    } catch (const std::exception& e) {
        Fail(e);
        return false;
    }
}

HistoryRequest THistoryWindow::Request() const {
    // In HistoryRequest's order: report short name, first day, last day, period, the registers
    // (filled below) and the per-register flag.
    HistoryRequest request{cbReport_->currentData().toString().toStdString(),
                           edFrom_->date(),
                           edTo_->date(),
                           static_cast<HistoryPeriod>(cbBy_->currentData().toInt()),
                           {},
                           chPerRegister_->isChecked()};
    bool all = true;
    for (int i = 0; i < lbRegisters_->count(); ++i) {
        const QListWidgetItem* item = lbRegisters_->item(i);
        if (item->checkState() == Qt::Checked)
            request.Registers.push_back(item->text().toStdString());
        else
            all = false;
    }
    // All ticked, including an empty list, gives an empty list; none ticked gives one empty name,
    // kept apart from the empty list that means all.
    if (all)
        request.Registers.clear();
    else if (request.Registers.empty())
        request.Registers.push_back({}); // none ticked: nothing to show
    return request;
}

void THistoryWindow::ShowHistory() {
    // OpenDatabase has already reported its failure.
    if (!database_ && !OpenDatabase())
        return;
    try {
        const HistoryRequest request = Request();
        result_ = QueryHistory(*database_, request);
        // The flag and the period are kept with result_, so the grid and chart follow the query,
        // not choices changed since.
        eachRegister_ = request.EachRegister;
        by_ = request.By;
    } catch (const std::exception& e) {
        // On failure the grid and chart keep the last result.
        Fail(e);
        return;
    }
    QStringList titles{QStringLiteral("Period")};
    if (eachRegister_)
        titles << QStringLiteral("Register");
    titles << QStringLiteral("Key") << QStringLiteral("Name");
    // The index of the first figure column. Example: without registers the titles are Period, Key,
    // Name, so this is 3, with Key at 1 and Name at 2.
    const int numbersFrom = static_cast<int>(titles.size());
    for (const FigureDef& figure : result_.Figures)
        titles << QString::fromStdString(figure.Title);
    model_->clear();
    model_->setHorizontalHeaderLabels(titles);
    for (const HistoryLine& line : result_.Lines) {
        QList<QStandardItem*> row{new QStandardItem(QString::fromStdString(line.Period))};
        if (eachRegister_)
            row << new QStandardItem(QString::fromStdString(line.Register));
        row << new QStandardItem(QString::number(line.Key))
            << new QStandardItem(QString::fromStdString(line.Name));
        for (std::size_t f = 0; f < result_.Figures.size(); ++f)
            row << new QStandardItem(FigureText(line.Figures[f], result_.Figures[f].Decimals));
        // Key and every figure are right-aligned and Name is skipped. Example: with registers
        // numbersFrom is 4, so c runs from 2 (Key), skips 3 (Name) and goes on from 4.
        for (int c = numbersFrom - 2; c < row.size(); ++c)
            if (c != numbersFrom - 1)
                row[c]->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        model_->appendRow(row);
    }
    grid_->resizeColumnsToContents();

    const QString figure = cbFigure_->currentText();
    // Blocking the signals keeps clear and addItem from redrawing the chart for each item; one
    // DrawChart runs at the end.
    const QSignalBlocker quiet(cbFigure_);
    cbFigure_->clear();
    for (const FigureDef& def : result_.Figures)
        cbFigure_->addItem(QString::fromStdString(def.Title));
    // The turnover where the page has one: the last figure is the amount.
    const int kept = cbFigure_->findText(figure);
    // The figure shown before is kept if the new result has it, otherwise the last one.
    cbFigure_->setCurrentIndex(kept >= 0 ? kept : cbFigure_->count() - 1);
    DrawChart();
}

namespace {

// A period's width on each side of the periods shown, so that a single one
// shows, and the ticks on whole periods, at most a dozen of them.
void SetTimeRange(QDateTimeAxis& axis, QDate first, QDate last, HistoryPeriod by) {
    // Periods are placed at midnight of their first day.
    const auto at = [](QDate day) { return QDateTime(day, QTime(0, 0)); };
    if (by == HistoryPeriod::Month) {
        const QDate start = first.addMonths(-1);
        // One month is added before the first period, and months counts from there to the last,
        // both ends included. Example: the same first and last month give 2, step 1, shown 2 and 3
        // ticks, a month's margin on each side; a last month 29 after the first gives 31, step 3,
        // shown 33 and 12 ticks.
        const int months = (last.year() - start.year()) * 12 + last.month() - start.month() + 1;
        const int step = (months + 11) / 12;
        const int shown = (months + step - 1) / step * step;
        axis.setRange(at(start), at(start.addMonths(shown)));
        axis.setTickCount(shown / step + 1);
        return;
    }
    // Days and weeks work the same in units of 1 or 7 days. Example: a single day gives start one
    // day before, units 2, shown 2 and 3 ticks.
    const qint64 unit = by == HistoryPeriod::Week ? 7 : 1;
    const QDate start = first.addDays(-unit);
    const qint64 units = (start.daysTo(last) + unit) / unit;
    const qint64 step = (units + 11) / 12;
    const qint64 shown = (units + step - 1) / step * step;
    axis.setRange(at(start), at(start.addDays(shown * unit)));
    axis.setTickCount(static_cast<int>(shown / step + 1));
}

} // namespace

void THistoryWindow::DrawChart() {
    // A new chart is built each time and swapped in at the end.
    auto* chart = new QChart();
    chart->setTitle(cbReport_->currentText() + " - " + cbFigure_->currentText());
    const int figure = cbFigure_->currentIndex();
    // With no figure or no lines the chart has only its title.
    if (figure >= 0 && !result_.Lines.empty()) {
        const HistoryChartData data =
            ChartOf(result_, static_cast<std::size_t>(figure), eachRegister_);
        // A time axis: the periods stand at their first days, and a period
        // without a value is a gap in its line.
        auto* periods = new QDateTimeAxis();
        const bool months = by_ == HistoryPeriod::Month;
        periods->setFormat(months ? QStringLiteral("yyyy-MM") : QStringLiteral("yyyy-MM-dd"));
        // The axis title comes from the period of the shown result, not from the current choice.
        periods->setTitleText(cbBy_->itemText(cbBy_->findData(static_cast<int>(by_))));
        periods->setLabelsAngle(-45); // whole dates, side by side
        chart->addAxis(periods, Qt::AlignBottom);
        auto* values = new QValueAxis();
        values->setTitleText(cbFigure_->currentText());
        chart->addAxis(values, Qt::AlignLeft);
        // A period's x value is its first day in milliseconds since the epoch, as QDateTimeAxis
        // expects.
        const auto at = [&data](std::size_t period) {
            return static_cast<qreal>(
                QDateTime(data.Starts[period], QTime(0, 0)).toMSecsSinceEpoch());
        };
        // Starting both at 0 keeps zero on the value axis.
        double low = 0;
        double high = 0;
        for (const HistorySeries& series : data.Series) {
            QColor color;
            bool named = false;
            // Each stretch is a run of periods with values and becomes its own line, so a missing
            // period leaves a gap.
            for (const std::vector<std::size_t>& stretch : Stretches(data, series)) {
                auto* line = new QLineSeries();
                line->setName(QString::fromStdString(series.Name));
                line->setPointsVisible(true); // a period alone is a point
                for (const std::size_t period : stretch) {
                    const double value = *series.Values[period];
                    line->append(at(period), value);
                    low = std::min(low, value);
                    high = std::max(high, value);
                }
                chart->addSeries(line);
                line->attachAxis(periods);
                line->attachAxis(values);
                // The stretches of one series are one line: one colour, one name.
                if (color.isValid())
                    line->setColor(color);
                color = line->color();
                for (QLegendMarker* marker : chart->legend()->markers(line))
                    marker->setVisible(!named);
                named = true;
            }
        }
        SetTimeRange(*periods, data.Starts.front(), data.Starts.back(), by_);
        // Flat data still gets a range: all values 0 give 0 to 1.
        values->setRange(low, high > low ? high : low + 1);
        values->applyNiceNumbers();
    }
    QChart* old = chart_->chart();
    chart_->setChart(chart);
    // The view releases the old chart to its caller on setChart, so it is deleted here after the
    // swap.
    delete old;
}

void THistoryWindow::SavePdf(const QString& fileName) {
    QPdfWriter pdf(fileName);
    pdf.setTitle(windowTitle());
    pdf.setResolution(96); // the chart and the text at the sizes the window shows
    pdf.setPageSize(QPageSize(QPageSize::A4));
    pdf.setPageOrientation(QPageLayout::Landscape);
    Paint(pdf);
}

void THistoryWindow::Print() {
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(windowTitle());
    printer.setPageOrientation(QPageLayout::Landscape);
    // The preview asks for the pages through paintRequested each time it needs them.
    QPrintPreviewDialog preview(&printer, this);
    connect(&preview, &QPrintPreviewDialog::paintRequested, this,
            [this](QPrinter* target) { Paint(*target); });
    preview.exec();
}

QString THistoryWindow::Heading() const {
    QStringList registers;
    for (int i = 0; i < lbRegisters_->count(); ++i)
        if (lbRegisters_->item(i)->checkState() == Qt::Checked)
            registers << lbRegisters_->item(i)->text();
    // All ticked, or an empty list, reads "all"; none ticked of a filled list reads "none".
    if (registers.size() == lbRegisters_->count())
        registers = QStringList{QStringLiteral("all")};
    return QStringLiteral("%1 - %2\nFrom %3 to %4, by %5\nRegisters: %6")
        .arg(cbReport_->currentText(), cbFigure_->currentText(),
             edFrom_->date().toString(Qt::ISODate), edTo_->date().toString(Qt::ISODate),
             cbBy_->currentText().toLower(),
             registers.isEmpty() ? QStringLiteral("none") : registers.join(QStringLiteral(", ")));
}

void THistoryWindow::Paint(QPagedPaintDevice& pdf) {
    QPainter painter(&pdf);
    const QRect whole = painter.viewport();
    // The heading says what the pages show: report, figure, period, registers.
    QFont font = painter.font();
    // The heading is drawn at 1.2 times the painter's font size.
    font.setPointSizeF(font.pointSizeF() * 1.2);
    painter.setFont(font);
    // Measured and then drawn in the same rect, wrapped to the page width, so its height places
    // the chart.
    const QRect heading =
        painter.boundingRect(whole, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, Heading());
    painter.drawText(heading, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, Heading());
    const QRect page = whole;
    // The chart takes the rest of the first page, 8 pixels below the heading.
    chart_->render(&painter, whole.adjusted(0, heading.height() + 8, 0, 0));
    // The grid on the pages after the chart.
    QString html = "<table border=1 cellspacing=0 cellpadding=2><tr>";
    for (int c = 0; c < model_->columnCount(); ++c)
        html += "<th>" + model_->horizontalHeaderItem(c)->text().toHtmlEscaped() + "</th>";
    html += "</tr>";
    for (int r = 0; r < model_->rowCount(); ++r) {
        html += "<tr>";
        for (int c = 0; c < model_->columnCount(); ++c) {
            const QStandardItem* item = model_->item(r, c);
            // Right-aligned grid cells, the key and the figures, stay right-aligned in the table.
            html += ((item->textAlignment() & Qt::AlignRight) != 0 ? "<td align=right>" : "<td>") +
                    item->text().toHtmlEscaped() + "</td>";
        }
        html += "</tr>";
    }
    html += "</table>";
    QTextDocument table;
    // The document is laid out at the paint device's resolution, so its sizes match the painter's.
    table.documentLayout()->setPaintDevice(&pdf);
    table.setHtml(html);
    // The table's pages are the painter's whole page.
    table.setPageSize(page.size());
    // Each table page starts a new sheet, so the table begins after the chart. The painter is
    // moved up by p page heights and only that page's slice is drawn.
    for (int p = 0; p < table.pageCount(); ++p) {
        pdf.newPage();
        painter.save();
        painter.translate(0, -p * page.height());
        table.drawContents(&painter, QRectF(0, p * page.height(), page.width(), page.height()));
        painter.restore();
    }
}

} // namespace tillora
