#include "tool/gui/PageViewFactory.h"

#include "tool/gui/IpAddressView.h"
#include "tool/gui/LogoView.h"
#include "tool/gui/MemTableModel.h"
#include "tool/gui/ReportChartView.h"
#include "tool/reports/ReportPrinter.h"

#include <QAbstractItemView>
#include <QDateTime>
#include <QFileDialog>
#include <QHeaderView>
#include <QPrintDialog>
#include <QPrinter>

namespace tillora {

namespace {

// What a layout changes on the generic view: its tool bar, menu and grid stay;
// a layout may give the grid other settings or put a body of its own in the
// grid's place.
using ViewSetup = void (*)(TPageView& view);

void GridSetup(TPageView&) {}

void PrintReport(TPageView& view, TfrmReportFrame& report) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(QString::fromStdString(report.Title()));
    QPrintDialog dialog(&printer, &view);
    if (dialog.exec() == QDialog::Accepted)
        PaintReport(printer, report, QDateTime::currentDateTime());
}

void ExportReportPdf(TPageView& view, TfrmReportFrame& report) {
    const QString file = QFileDialog::getSaveFileName(
        &view, QStringLiteral("Export PDF"), QString::fromStdString(report.Title() + ".pdf"),
        QStringLiteral("PDF files (*.pdf)"));
    if (!file.isEmpty())
        WriteReportPdf(report, file.toStdString(), QDateTime::currentDateTime());
}

// A report is read, never typed into; it prints, and shows its chart beside.
void ReportSetup(TPageView& view) {
    view.DBG()->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QFont titles = view.DBG()->horizontalHeader()->font();
    titles.setBold(true);
    view.DBG()->horizontalHeader()->setFont(titles);
    auto* report = dynamic_cast<TfrmReportFrame*>(&view.Page());
    if (report == nullptr)
        return;
    view.AddViewAction(QStringLiteral("acPrintReport"), QStringLiteral("Print..."),
                       "document-print", [&view, report] { PrintReport(view, *report); });
    view.AddViewAction(QStringLiteral("acExportPdf"), QStringLiteral("Export PDF..."),
                       "document-export", [&view, report] { ExportReportPdf(view, *report); });
    if (report->Chart() != nullptr)
        view.SetBeside(new TReportChartView(*report, *view.Model()));
}

// One grid line per field: nothing to select several of.
void RecordSetup(TPageView& view) {
    view.DBG()->setSelectionMode(QAbstractItemView::SingleSelection);
}

// A form in the grid's place: the IP addresses.
void FormSetup(TPageView& view) {
    if (QWidget* form = CreateIpAddressView(view.Page(), *view.Model()))
        view.SetBody(form);
}

// The picture in the grid's place.
void ImageSetup(TPageView& view) {
    if (QWidget* picture = CreateLogoView(view.Page()))
        view.SetBody(picture);
}

struct LayoutView {
    PageLayout Layout;
    ViewSetup Setup;
};

// Every layout has its view here: the grid with its settings, or a body
// of its own in the grid's place.
constexpr LayoutView kLayoutViews[] = {
    {PageLayout::Grid, &GridSetup},     {PageLayout::Record, &RecordSetup},
    {PageLayout::Report, &ReportSetup}, {PageLayout::Form, &FormSetup},
    {PageLayout::Image, &ImageSetup},
};

} // namespace

TPageView* CreatePageView(TfrmBaseFrame& page, TPageView::Services services, QWidget* parent) {
    auto* view = new TPageView(page, std::move(services), parent);
    for (const LayoutView& layout : kLayoutViews)
        if (layout.Layout == page.Layout())
            layout.Setup(*view);
    return view;
}

} // namespace tillora
