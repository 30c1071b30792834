#pragma once
// The printout of a report page, the same on a printer and in a PDF file: the
// report's title, the ECR model and logical number, the date and time, the
// table as the window shows it (titles over their groups, display formats)
// and page numbers. Needs a QGuiApplication (fonts), not a display.
#include "tool/reports/ReportFrame.h"

#include <QDateTime>

#include <string>

class QPagedPaintDevice;

namespace tillora {

// Paints the report on `device` (a QPrinter or a QPdfWriter), choosing the
// orientation the table needs; raises tillora::Error when painting fails.
void PaintReport(QPagedPaintDevice& device, TfrmReportFrame& page, const QDateTime& when);

// Writes the report as a PDF file; `path` is UTF-8. A file that cannot be
// written raises tillora::Error and leaves a previous file as it was.
void WriteReportPdf(TfrmReportFrame& page, const std::string& path, const QDateTime& when);

} // namespace tillora
