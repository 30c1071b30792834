#pragma once
// What every host does with a page before showing or using it, and the text
// of one cell: one function each, for the window, tillora-cli and tests.
#include "tool/data/Value.h"
#include "tool/pages/BaseFrame.h"
#include "tool/shell/ModelList.h"

#include <qnamespace.h>

#include <string>

namespace tillora {

// Sets a page up for the model: DecPoint, SetupForModel with the model's line
// width, the table opened, the columns checked against the fields.
void SetupPage(TfrmBaseFrame& page, const TEcrModel& model, int decPoint);

// The text a cell of `column` shows for `value`, in Windows-1251: texts as
// they are, numbers in the column's display format ("0.00", "0.000": that
// many decimals), anything else as the value's own text; null is empty.
std::string CellText(const ColumnDef& column, const Value& value);

// Where a cell of a column with `alignment` puts its text (vertically centred).
Qt::Alignment CellAlignment(ColumnAlignment alignment);

} // namespace tillora
