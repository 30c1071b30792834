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
    if (view == nullptr) {
        const int row = FindRow(table, text.toStdString(), table.RecNo()); // RecNo: the row after
        if (row < 0)
            return false;
        table.SetRecNo(row + 1);
        return true;
    }
    const RowMatcher matcher(table, text.toStdString());
    const int shown = view->rowCount();
    if (matcher.Empty() || shown == 0)
        return false;
    const int current = view->GridRow(table.RecNo() - 1); // -1: hidden or none
    for (int i = 1; i <= shown; ++i) {
        const int row = view->TableRow((current + i + shown) % shown);
        if (row >= 0 && matcher.Matches(row)) {
            table.SetRecNo(row + 1);
            return true;
        }
    }
    return false;
}

} // namespace tillora
