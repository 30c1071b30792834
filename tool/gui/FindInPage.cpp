/*
 * Posts any pending edit, then walks the grid's positions in a circle, starting after the current
 * row. It maps each position back to a table row and moves the table's 1-based RecNo to the first
 * row the RowMatcher accepts.
 */
#include "tool/gui/FindInPage.h"

#include "tool/exchange/RowFind.h"
#include "tool/gui/GridProxy.h"

namespace tillora {

bool FindNextRow(TfrmBaseFrame& page, const QString& text, const TGridProxy* view) {
    MemTable& table = page.MemTable;
    if (!table.Active())
        return false;
    if (table.Editing())
        table.Post();
    const RowMatcher matcher(table, text.toStdString());
    const int shown = view != nullptr ? view->rowCount() : table.RecordCount();
    if (matcher.Empty() || shown == 0)
        return false;
    // Positions in the grid's order (the table's without a view); -1: none or hidden.
    const auto tableRow = [view](int position) {
        return view != nullptr ? view->TableRow(position) : position;
    };
    // With 5 shown rows and current position 3, the loop visits 4, 0, 1, 2 and finally 3. A
    // current row the view hides gives -1, so the walk starts at 0.
    const int current = view != nullptr ? view->GridRow(table.RecNo() - 1) : table.RecNo() - 1;
    for (int i = 1; i <= shown; ++i) {
        const int row = tableRow((current + i + shown) % shown);
        if (row >= 0 && matcher.Matches(row)) {
            table.SetRecNo(row + 1);
            return true;
        }
    }
    return false;
}

} // namespace tillora
