#pragma once
// A page's table as a spreadsheet or a CSV file for spreadsheets: a header
// (which an import matches again), then the rows in table order. Numbers go
// out as numbers, texts as texts (a barcode keeps its leading zeros), prices
// as numbers, shown with two decimals in a spreadsheet.
#include "tool/data/MemTable.h"
#include "tool/pages/PageDescription.h"

#include <string>
#include <vector>

namespace tillora {

// By the extension of `path`: .xlsx, .ods, or .csv (UTF-8, ",", quotes
// where needed, CR LF). A spreadsheet's header has the titles of the page's
// `columns` (SpreadsheetHeader), a CSV file's the field names. The file is
// replaced only once it is whole. Raises tillora::Error for another extension
// or a file that cannot be written.
void ExportTable(const MemTable& table, const std::string& path, const std::string& sheetName,
                 const std::vector<ColumnDef>& columns = {});

// A spreadsheet's header: per field, the title of its visible column as the
// page shows it; the field's name for a field without one, for titles two
// columns share and for a title the import would take for another field.
std::vector<std::string> SpreadsheetHeader(const MemTable& table,
                                           const std::vector<ColumnDef>& columns);

// The CSV text of ExportTable.
std::string CsvForSpreadsheets(const MemTable& table);

} // namespace tillora
