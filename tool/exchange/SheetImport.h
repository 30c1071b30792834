#pragma once
// A sheet's rows taken into a page's table the way a table file's rows are:
// each appended (the page's defaults filled), given its mapped cells and
// posted, so that the page's own checks and its key judge it. A row the page
// refuses is named by its spreadsheet row number and the column to blame.
#include "tool/exchange/ColumnMatch.h"
#include "tool/exchange/Sheet.h"
#include "tool/pages/BaseFrame.h"

#include <string>
#include <vector>

namespace tillora {

struct ImportProblem {
    int Row = 0;        // as the spreadsheet numbers it
    std::string Column; // the header of the column to blame (UTF-8); empty: the row
    std::string Message;
};

// "row 5, column Price: Incorrect sum!"
std::string DescribeProblem(const ImportProblem& problem);

enum class ImportMode {
    Replace,     // the sheet's rows become the table
    UpdateByKey, // a row of a key the table has changes the mapped fields only; others are added
};

struct ImportReport {
    int Added = 0;
    int Updated = 0;
    std::vector<ImportProblem> Problems; // the rows left out
};

// Takes the sheet's rows into `page`'s table. Refused rows are left out and
// listed; the caller decides whether the rest may stand (--skip-bad) or
// nothing is kept. Display updates are suspended meanwhile.
ImportReport ImportSheet(TfrmBaseFrame& page, const Sheet& sheet, const ColumnMapping& mapping,
                         ImportMode mode = ImportMode::Replace);

} // namespace tillora
