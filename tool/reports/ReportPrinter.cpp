/*
 * Lays out and paints a report page on a paged device. PaintReport chooses the orientation from
 * the table's screen width, sets the margins and runs ReportPainter. WriteReportPdf paints into an
 * in-memory PDF and saves it whole. ReportPainter measures its fonts once and splits the rows into
 * table pages; the totals and the chart then follow the last row, on extra pages when they do not
 * fit. PlaceAfterTable must predict the same breaks that PaintAfterTable takes, or the "Page n of
 * m" counts would be wrong.
 */
#include "tool/reports/ReportPrinter.h"

#include "common/Cp1251.h"
#include "tool/data/Error.h"
#include "tool/data/QtText.h"
#include "tool/data/WholeFile.h"
#include "tool/pages/PageSetup.h"
#include "tool/reports/ReportChartPainter.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <vector>

namespace tillora {

namespace {

constexpr double kMarginMm = 12.0;
constexpr int kPdfResolution = 300;
// A table wider than this (screen pixels) is printed across the page.
constexpr int kPortraitWidth = 700;
constexpr int kTextPoints = 8;
constexpr int kTitlesPoints = 7;
constexpr int kTitlePoints = 14;
// The largest bars of a chart that fit one page.
constexpr std::size_t kMostPrintedBars = 25;

struct PrintColumn {
    const ColumnDef* Def;
    int Field;
    double X = 0;
    double Width = 0;
};

// The columns the window shows, laid out across `width` device units in
// proportion to their widths on screen, each wide enough for the longest word
// of its title.
std::vector<PrintColumn> LayOutColumns(TfrmBaseFrame& page, double width,
                                       const QFontMetricsF& titles, double pad) {
    // Runs two passes. Each visible column first takes the larger of its proportional share and
    // its longest title word plus padding. All widths are then scaled so they add up to `width`.
    // Example: screen widths 100 and 300 across 800 units give 200 and 600. If the first title's
    // word needs 260, the sum is 860, and scaling gives about 242 and 558.
    std::vector<PrintColumn> columns;
    double total = 0;
    for (const ColumnDef& def : page.Columns()) {
        const int field = page.MemTable.FindField(def.FieldName);
        if (!def.Visible || field < 0)
            continue;
        columns.push_back({&def, field});
        // A width below 1 counts as 1, so neither the proportions nor the divisions can meet zero.
        total += std::max(def.Width, 1);
    }
    double sum = 0;
    for (PrintColumn& column : columns) {
        double word = 0;
        for (const QString& part : Qs(column.Def->Title).split(' ', Qt::SkipEmptyParts))
            word = std::max(word, titles.horizontalAdvance(part));
        column.Width =
            std::max(width * std::max(column.Def->Width, 1) / std::max(total, 1.0), word + 2 * pad);
        sum += column.Width;
    }
    double x = 0;
    for (PrintColumn& column : columns) {
        column.Width *= width / std::max(sum, 1.0);
        column.X = x;
        x += column.Width;
    }
    return columns;
}

bool HasGroups(const std::vector<PrintColumn>& columns) {
    return std::any_of(columns.begin(), columns.end(),
                       [](const PrintColumn& c) { return !c.Def->GroupTitle.empty(); });
}

class ReportPainter {
public:
    ReportPainter(QPainter& painter, QPagedPaintDevice& device, TfrmReportFrame& page,
                  const QDateTime& when)
        : p_(painter), device_(device), page_(page), when_(when) {}

    void Paint() {
        const QRect area = p_.viewport();
        width_ = area.width();
        height_ = area.height();
        textFont_ = QFont(QStringLiteral("DejaVu Sans"), kTextPoints);
        titleFont_ = QFont(QStringLiteral("DejaVu Sans"), kTitlePoints, QFont::Bold);
        headFont_ = QFont(QStringLiteral("DejaVu Sans"), kTitlesPoints, QFont::Bold);
        const QFontMetricsF metrics(textFont_, p_.device());
        // A row is one and a half text lines high; cells are padded by half an average character
        // on each side.
        rowHeight_ = metrics.height() * 1.5;
        pad_ = metrics.averageCharWidth() * 0.5;
        columns_ = LayOutColumns(page_, width_, QFontMetricsF(headFont_, p_.device()), pad_);
        groups_ = HasGroups(columns_);
        headingHeight_ = QFontMetricsF(titleFont_, p_.device()).height() * 1.4 + rowHeight_ * 1.6;
        titleRow_ = rowHeight_ * 2.2; // room for a title on two lines
        footerHeight_ = rowHeight_ * 1.5;

        const int rows = page_.MemTable.RecordCount();
        const double body = height_ - headingHeight_ - TitlesHeight() - footerHeight_;
        // At least one row per page and at least one table page, so a page with no rows still
        // prints its heading and titles. Example: 50 rows at 20 per page give 3 pages.
        const int perPage = std::max(1, static_cast<int>(body / rowHeight_));
        const int tablePages = std::max(1, (rows + perPage - 1) / perPage);
        totals_ = Qs(page_.TotalsText());
        if (const ReportChart* chart = page_.Chart()) {
            std::vector<ChartBar> bars = page_.ChartBars(ChartOrder::ByValue);
            // Bars arrive largest first, so this cut keeps the largest 25 of the chart's own
            // MostBars.
            if (bars.size() > kMostPrintedBars)
                bars.resize(kMostPrintedBars);
            chart_.emplace(*chart, std::move(bars), page_.ValueAxisTitle());
        }
        // What follows the table: its totals, then the chart, each on a new
        // page when the last one has no room left.
        const int lastRows = rows - (tablePages - 1) * perPage;
        const Placement after =
            PlaceAfterTable(headingHeight_ + TitlesHeight() + lastRows * rowHeight_);
        const int pages = tablePages + after.ExtraPages;
        int number = 1;
        // Every table page repeats the heading and the column titles; only the last one goes on to
        // the totals and the chart.
        for (; number <= tablePages; ++number) {
            if (number > 1 && !device_.newPage())
                throw Error("The report cannot be printed.");
            double y = PaintHeading();
            y = PaintTitles(y);
            const int first = (number - 1) * perPage;
            for (int row = first; row < std::min(rows, first + perPage); ++row)
                y = PaintRow(row, y);
            if (number == tablePages)
                PaintAfterTable(y, number, pages);
            else
                PaintFooter(number, pages);
        }
    }

private:
    struct Placement {
        int ExtraPages = 0;
    };

    double Bottom() const { return height_ - footerHeight_; }
    double TotalsHeight() const { return totals_.isEmpty() ? 0 : rowHeight_ * 1.6; }
    double ChartHeight() { return chart_ ? chart_->Height(p_) + rowHeight_ : 0; }

    // Mirrors PaintAfterTable without drawing anything. Totals that would cross the footer start a
    // new page below the heading, and the chart is then checked from there. A chart taller than a
    // whole page still counts as one extra page.
    Placement PlaceAfterTable(double y) {
        Placement placement;
        if (y + TotalsHeight() > Bottom()) {
            ++placement.ExtraPages;
            y = headingHeight_;
        }
        y += TotalsHeight();
        if (chart_ && y + ChartHeight() > Bottom())
            ++placement.ExtraPages;
        return placement;
    }

    void NextPage(int& number, int pages) {
        // Closes the current page with its footer before starting the next. `number` advances
        // through the reference, so the caller's later footer shows the new page. Column titles
        // are not repeated on these pages.
        PaintFooter(number, pages);
        if (!device_.newPage())
            throw Error("The report cannot be printed.");
        ++number;
        PaintHeading();
    }

    void PaintAfterTable(double y, int number, int pages) {
        if (!totals_.isEmpty()) {
            if (y + TotalsHeight() > Bottom()) {
                NextPage(number, pages);
                y = headingHeight_;
            }
            p_.setFont(headFont_);
            p_.drawText(QRectF(0, y, width_, TotalsHeight()), Qt::AlignLeft | Qt::AlignVCenter,
                        totals_);
            y += TotalsHeight();
        }
        if (chart_) {
            if (y + ChartHeight() > Bottom()) {
                NextPage(number, pages);
                y = headingHeight_;
            }
            // The chart starts one row below y; ChartHeight includes that gap, so the gap is taken
            // off the chart's area.
            chart_->Paint(p_, QRectF(0, y + rowHeight_, width_, ChartHeight() - rowHeight_));
        }
        PaintFooter(number, pages);
    }

    // Columns with groups need two title rows: the group above and the column title below.
    double TitlesHeight() const { return groups_ ? titleRow_ * 2 : titleRow_; }

    double PaintHeading() {
        const ReportHeading heading = page_.Heading();
        p_.setFont(titleFont_);
        // The same title height that headingHeight_ was built from, so the table starts just below
        // this line.
        const double titleHeight = QFontMetricsF(titleFont_, p_.device()).height() * 1.4;
        p_.drawText(QRectF(0, 0, width_, titleHeight), Qt::AlignLeft | Qt::AlignVCenter,
                    Qs(heading.Title));
        p_.setFont(textFont_);
        const std::string line = fmt::format(
            "ECR model: {}    ECR logical number: {}    {}", heading.Model, heading.EcrLogNo,
            when_.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")).toStdString());
        p_.drawText(QRectF(0, titleHeight, width_, rowHeight_), Qt::AlignLeft | Qt::AlignVCenter,
                    Qs(line));
        return headingHeight_;
    }

    void Cell(const QRectF& rect, const QString& text, Qt::Alignment alignment, bool wrap) {
        p_.drawRect(rect);
        const QRectF inner = rect.adjusted(pad_, 0, -pad_, 0);
        // Text is inset by the padding on both sides and wraps only where the caller asks, as the
        // titles do.
        p_.drawText(inner, static_cast<int>(alignment) | (wrap ? Qt::TextWordWrap : 0), text);
    }

    double PaintTitles(double y) {
        p_.setFont(headFont_);
        p_.setPen(QPen(Qt::black, 0));
        const Qt::Alignment centre = Qt::AlignCenter;
        for (std::size_t i = 0; i < columns_.size(); ++i) {
            const PrintColumn& column = columns_[i];
            const std::string& group = column.Def->GroupTitle;
            if (group.empty()) {
                Cell(QRectF(column.X, y, column.Width, TitlesHeight()), Qs(column.Def->Title),
                     centre, true);
                continue;
            }
            // A grouped column's own title fills the lower title row; the group cell spans the run
            // of adjacent columns that share the group. A group that appears again after other
            // columns gets a second cell.
            Cell(QRectF(column.X, y + titleRow_, column.Width, titleRow_), Qs(column.Def->Title),
                 centre, true);
            // One cell over the neighbours with the same group, drawn by the first.
            if (i > 0 && columns_[i - 1].Def->GroupTitle == group)
                continue;
            double span = 0;
            for (std::size_t j = i; j < columns_.size() && columns_[j].Def->GroupTitle == group;
                 ++j)
                span += columns_[j].Width;
            Cell(QRectF(column.X, y, span, titleRow_), Qs(group), centre, true);
        }
        return y + TitlesHeight();
    }

    double PaintRow(int row, double y) {
        p_.setFont(textFont_);
        for (const PrintColumn& column : columns_) {
            const std::string text =
                CellText(*column.Def, page_.MemTable.RowValue(row, column.Field));
            // Cell texts are Windows-1251 and are converted to UTF-8 for Qt.
            Cell(QRectF(column.X, y, column.Width, rowHeight_), Qs(cp1251::ToUtf8(text)),
                 CellAlignment(column.Def->Alignment), false);
        }
        return y + rowHeight_;
    }

    void PaintFooter(int number, int pages) {
        p_.setFont(textFont_);
        // The page number sits at the bottom right, inside the footer band that Bottom() keeps
        // free.
        p_.drawText(QRectF(0, height_ - footerHeight_, width_, footerHeight_),
                    Qt::AlignRight | Qt::AlignBottom,
                    Qs(fmt::format("Page {} of {}", number, pages)));
    }

    QPainter& p_;
    QPagedPaintDevice& device_;
    TfrmReportFrame& page_;
    QDateTime when_;
    std::vector<PrintColumn> columns_;
    QString totals_;
    std::optional<ReportChartPainter> chart_;
    bool groups_ = false;
    double width_ = 0;
    double height_ = 0;
    QFont textFont_;
    QFont titleFont_;
    QFont headFont_;
    double rowHeight_ = 0;
    double pad_ = 0;
    double headingHeight_ = 0;
    double titleRow_ = 0;
    double footerHeight_ = 0;
};

// Sums the screen widths of the visible columns, including any whose field is missing from the
// table; PaintReport compares the total with kPortraitWidth.
int TableWidth(TfrmBaseFrame& page) {
    int width = 0;
    for (const ColumnDef& def : page.Columns())
        if (def.Visible)
            width += def.Width;
    return width;
}

} // namespace

void PaintReport(QPagedPaintDevice& device, TfrmReportFrame& page, const QDateTime& when) {
    device.setPageOrientation(TableWidth(page) > kPortraitWidth ? QPageLayout::Landscape
                                                                : QPageLayout::Portrait);
    device.setPageMargins(QMarginsF(kMarginMm, kMarginMm, kMarginMm, kMarginMm),
                          QPageLayout::Millimeter);
    QPainter painter;
    if (!painter.begin(&device))
        throw Error("The report cannot be printed.");
    ReportPainter(painter, device, page, when).Paint();
    painter.end();
}

void WriteReportPdf(TfrmReportFrame& page, const std::string& path, const QDateTime& when) {
    QByteArray pdf;
    {
        // The writer and the buffer close at the end of this block, before the bytes are saved. A
        // failure while painting throws before SaveWholeFile, so no file is written.
        QBuffer buffer(&pdf);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setResolution(kPdfResolution);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setTitle(Qs(page.Title()));
        writer.setCreator(QStringLiteral("Tillora"));
        PaintReport(writer, page, when);
    }
    SaveWholeFile(path, pdf);
}

} // namespace tillora
