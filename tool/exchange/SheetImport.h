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

// How the values of a sheet are taken where they could mean more than one
// thing; by default nothing is guessed, rounded or defaulted.
struct ImportRules {
    ImportMode Mode = ImportMode::Replace;
    // The decimal mark of texts in number columns: decided per column from
    // all its texts (a column that reads two ways is refused), or as given.
    enum class Mark { Decide, Point, Comma } Decimal = Mark::Decide;
    bool Round = false;          // prices with more decimals rounded half up
    bool EmptyAsDefault = false; // an empty cell takes the page's default (keeps, on update)
    bool PadBarcodes = false;    // a barcode short of its zeros gets them
};

struct ImportReport {
    int Added = 0;
    int Updated = 0;
    std::vector<ImportProblem> Problems; // the rows left out
    int Rounded = 0;                     // rows whose price was rounded (ImportRules::Round)
    int Padded = 0;                      // rows whose barcode was padded (ImportRules::PadBarcodes)
};

// Takes the sheet's rows into `page`'s table. A cell is taken as what it is:
// a number only where the cell is one (a date, a time, a boolean, an error or
// a formula without its value is refused where a number is expected), a
// price with no more decimals than the page holds, an empty cell only where
// the page's default is empty too, a barcode of a right length and check
// digit; a row without its key (a heading, a category line) is refused.
// Refused rows are left out and listed; the caller decides whether the rest
// may stand (--skip-bad) or nothing is kept. Display updates are suspended
// meanwhile.
ImportReport ImportSheet(TfrmBaseFrame& page, const Sheet& sheet, const ColumnMapping& mapping,
                         const ImportRules& options = {});
// The same, giving back each row's memory once it is taken, so that a large
// sheet and the table it fills are not both held whole. The sheet's rows
// are left without cells.
ImportReport ImportSheet(TfrmBaseFrame& page, Sheet&& sheet, const ColumnMapping& mapping,
                         const ImportRules& options = {});

} // namespace tillora
