#pragma once
// A page's table as a spreadsheet or a CSV file for spreadsheets: a header of
// the field names (which an import matches again), then the rows in table
// order. Numbers go out as numbers, texts as texts (a barcode keeps its
// leading zeros), prices as numbers.
#include "tool/data/MemTable.h"

#include <string>

namespace tillora {

// By the extension of `path`: .xlsx, .ods, or .csv (UTF-8, ",", quotes
// where needed, CR LF). The file is replaced only once it is whole. Raises
// tillora::Error for another extension or a file that cannot be written.
void ExportTable(const MemTable& table, const std::string& path, const std::string& sheetName);

// The CSV text of ExportTable.
std::string CsvForSpreadsheets(const MemTable& table);

} // namespace tillora
