/*
 * Keeps a private copy of the rows the register is known to hold, indexed by the key field's text,
 * so that Differs can find a page row by its key and compare values with SameRow. Take copies a
 * live table and Recall loads a remembered state; both first reopen the copy with the fields of
 * the given table and end by rebuilding the index.
 */
#include "tool/exchange/RowBaseline.h"

#include "tool/data/Error.h"
#include "tool/exchange/TableCopy.h"

#include <algorithm>
#include <memory>

namespace tillora {

void RowBaseline::Reopen(const MemTable& like) {
    rows_ = std::make_unique<MemTable>();
    OpenLike(like, *rows_);
}

void RowBaseline::Take(const MemTable& table) {
    Reopen(table);
    for (int row = 0; row < table.RecordCount(); ++row)
        CopyRow(table, row, *rows_);
    keyField_ = std::max(table.KeyField(), 0);
    known_ = true;
    Index();
}

void RowBaseline::Recall(const RegisterPlace& place, const MemTable& like) {
    Reopen(like);
    keyField_ = std::max(like.KeyField(), 0);
    // known_ is cleared first, so a damaged state that raises Error leaves it false with the copy
    // emptied.
    known_ = false;
    try {
        known_ = LastKnownState::Recall(place, *rows_).has_value();
    } catch (const Error&) {
        rows_->EmptyTable();
    }
    Index();
}

void RowBaseline::Forget() {
    rows_.reset();
    byKey_.clear();
    known_ = false;
}

void RowBaseline::Index() {
    byKey_.clear();
    if (!rows_)
        return;
    byKey_.reserve(static_cast<std::size_t>(rows_->RecordCount()));
    for (int row = 0; row < rows_->RecordCount(); ++row)
        byKey_.emplace(rows_->RowValue(row, keyField_).AsText(), row);
}

bool RowBaseline::Differs(const MemTable& table, int row) const {
    // Any doubt counts as a difference: nothing known, a row out of range, or a key field the
    // table lacks.
    if (!known_ || !rows_ || row < 0 || row >= table.RecordCount() ||
        keyField_ >= table.FieldCount())
        return true;
    const auto at = byKey_.find(table.RowValue(row, keyField_).AsText());
    return at == byKey_.end() || !SameRow(table, row, *rows_, at->second);
}

int RowBaseline::Count() const {
    return known_ && rows_ ? rows_->RecordCount() : 0;
}

} // namespace tillora
