/*
 * Sets up the view of a report page. Any page gets a read-only grid with bold column titles and
 * refitted columns. A report frame also gets print and PDF export commands, a bold totals line
 * below the grid that follows each row change, and a chart beside the grid when the report
 * declares one. Printing goes through a modal print preview. Export asks for a file and confirms
 * where it was saved.
 */
#include "tool/gui/ReportView.h"

#include "tool/data/QtText.h"
#include "tool/gui/FileChoice.h"
#include "tool/gui/MemTableModel.h"
#include "tool/gui/PageView.h"
#include "tool/gui/ReportChartView.h"
#include "tool/reports/ReportPrinter.h"

#include <QDateTime>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPrintPreviewDialog>
#include <QPrinter>

namespace tillora {

namespace {

// The printer and preview live on the stack for the modal exec(). The preview emits paintRequested
// whenever it needs pages, and each paint stamps the time of that moment.
void PrintReport(TPageView& view, TfrmReportFrame& report) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(Qs(report.Title()));
    QPrintPreviewDialog preview(&printer, &view);
    preview.setObjectName("ReportPrintPreview");
    preview.setWindowTitle(Qs("Print " + report.Title()));
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &view,
                     [&report](QPrinter* target) {
                         PaintReport(*target, report, QDateTime::currentDateTime());
                     });
    preview.exec();
}

void ExportReportPdf(TPageView& view, TfrmReportFrame& report) {
    const QString file =
        ChooseSaveFile(&view, QStringLiteral("Export PDF"), Qs(report.Title() + ".pdf"),
                       QStringLiteral("PDF files (*.pdf)"));
    // An empty name means the file choice was cancelled, so nothing is written.
    if (file.isEmpty())
        return;
    WriteReportPdf(report, file.toStdString(), QDateTime::currentDateTime());
    auto* saved = new QMessageBox(
        QMessageBox::Information, QStringLiteral("Export PDF"),
        QStringLiteral("The report was saved as\n%1").arg(QDir::toNativeSeparators(file)),
        QMessageBox::Ok, &view);
    saved->setObjectName("PdfSaved");
    // Opened without blocking, and deleted when closed.
    saved->setAttribute(Qt::WA_DeleteOnClose);
    saved->open();
}

// The totals line under the grid, updated with the rows.
QLabel* TotalsLine(TPageView& view, TfrmReportFrame& report) {
    // Parented to the view and selectable with the mouse, so the totals can be copied.
    auto* line = new QLabel(&view);
    line->setObjectName("ReportTotals");
    line->setTextInteractionFlags(Qt::TextSelectableByMouse);
    line->setContentsMargins(6, 4, 6, 4);
    QFont bold = line->font();
    bold.setBold(true);
    line->setFont(bold);
    // report is captured by reference, so it must outlive the line. The same update runs on every
    // model signal, and once now for the rows present.
    auto update = [line, &report] { line->setText(Qs(report.TotalsText())); };
    TMemTableModel* model = view.Model();
    QObject::connect(model, &TMemTableModel::tableReset, line, update);
    QObject::connect(model, &QAbstractItemModel::rowsInserted, line, update);
    QObject::connect(model, &QAbstractItemModel::rowsRemoved, line, update);
    QObject::connect(model, &QAbstractItemModel::dataChanged, line, update);
    update();
    return line;
}

} // namespace

void SetUpReportView(TPageView& view) {
    view.DBG()->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QFont titles = view.DBG()->horizontalHeader()->font();
    titles.setBold(true);
    view.DBG()->horizontalHeader()->setFont(titles);
    // Fitted after the bold font is set, so the widths measure bold titles.
    view.FitColumns();
    // Only a report frame gets the commands, totals and chart. Other pages keep just the grid
    // settings above.
    auto* report = dynamic_cast<TfrmReportFrame*>(&view.Page());
    if (report == nullptr)
        return;
    view.AddViewAction(QStringLiteral("acPrintReport"), QStringLiteral("Print..."),
                       "document-print", [&view, report] { PrintReport(view, *report); });
    view.AddViewAction(QStringLiteral("acExportPdf"), QStringLiteral("Export PDF..."),
                       "document-export", [&view, report] { ExportReportPdf(view, *report); });
    view.SetBelow(TotalsLine(view, *report));
    // A chart is added only when the report declares one.
    if (report->Chart() != nullptr)
        view.SetBeside(new TReportChartView(*report, *view.Model()));
}

} // namespace tillora
