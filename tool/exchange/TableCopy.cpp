/*
 * Builds tables shaped like a page's table and fills them for comparing. CopyRow sets fields by
 * position, so the target must have been opened by OpenLike from the same layout.
 */
#include "tool/exchange/TableCopy.h"

namespace tillora {

void OpenLike(const MemTable& like, MemTable& state) {
    for (const FieldDef& def : like.FieldDefs())
        state.AddField(def.Name, def.Type, def.Size);
    if (like.KeyField() >= 0)
        state.SetKeyField(like.FieldDefAt(like.KeyField()).Name);
    state.Open();
}

void CopyRow(const MemTable& from, int row, MemTable& to) {
    to.Append();
    try {
        for (int field = 0; field < from.FieldCount(); ++field)
            to.Fields(field).SetValue(from.RowValue(row, field));
        to.Post();
    } catch (...) {
        // Cancels the half-filled row before rethrowing, so the target is not left mid-append.
        to.Cancel();
        throw;
    }
}

} // namespace tillora
