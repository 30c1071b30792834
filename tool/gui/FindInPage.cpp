#include "tool/gui/FindInPage.h"

#include "tool/exchange/RowFind.h"

namespace tillora {

bool FindNextRow(TfrmBaseFrame& page, const QString& text) {
    MemTable& table = page.MemTable;
    if (!table.Active())
        return false;
    if (table.Editing())
        table.Post();
    const int row = FindRow(table, text.toStdString(), table.RecNo()); // RecNo: the row after
    if (row < 0)
        return false;
    table.SetRecNo(row + 1);
    return true;
}

} // namespace tillora
