#pragma once
// A page's table as JSON for programs (tillora-cli --json, the HTTP API) and
// JSON rows taken back into a page. Every value goes out as the text the
// table file holds for it, in UTF-8: money as decimal text, never a binary
// number, booleans "True"/"False", nothing as "". Rows coming in pass the
// same checks as the rows of an imported price list.
#include "tool/exchange/SheetImport.h"
#include "tool/pages/BaseFrame.h"
#include "tool/pages/PageInfo.h"
#include "tool/shell/ModelList.h"

#include <QJsonArray>
#include <QJsonObject>

#include <functional>
#include <string>
#include <vector>

namespace tillora {

// {"page": "items", "title": "...", "columns": [{"field": "PLU", "title": "PLU code"}, ...],
//  "rows": [{"PLU": "1", "Name": "...", "Prc": "1.20", ...}]}
// The columns are the page's grid columns in the grid's order (a report's
// names among them), then the table file's fields no column shows.
QJsonObject PageJson(const PageInfo& info, const TfrmBaseFrame& page);

// [{"page": "items", "title": "...", "table": 1, "group": "..."}, ...]: the
// pages of `model` in the catalog's order; with `pathOf`, each also gives
// the "path" it is reached at.
QJsonArray PagesJson(const TEcrModel& model,
                     const std::function<std::string(const PageInfo&)>& pathOf = {});

// {"error": {"message": "...", "code": "..."}}; both texts UTF-8.
QJsonObject ErrorJson(const std::string& message, const std::string& code);

// Takes the row objects of `rows` into the page's table as an import takes
// a sheet's rows. A value is a JSON string, a number (its shortest decimal
// text), a boolean, or null; null and "" are not given (a new row keeps the
// page's default, an updated row its value). Texts are taken as given,
// blanks and all. A row that is no object, a field the table file does not keep, a
// field given twice or a value of another kind is a problem of that row,
// which is left out. ImportProblem::Row is the row's index in `rows`
// (from 0), ImportProblem::Column the field's name.
ImportReport TakeJsonRows(TfrmBaseFrame& page, const QJsonArray& rows, ImportMode mode);

// [{"row": 0, "field": "Prc", "message": "..."}, ...]; "field" is "" for the row.
QJsonArray ProblemsJson(const std::vector<ImportProblem>& problems);

// The shortest decimal text that gives `number` back, never with an
// exponent: 1.2 -> "1.2", 1e21 -> "1000000000000000000000".
std::string DecimalText(double number);

} // namespace tillora
