/*
 * RowMatcher picks the fields to search once: the key field and every string field. Matches turns
 * each such value from cp1251 into UTF-8 and looks for the trimmed text in it, ignoring letter
 * case.
 */
#include "tool/exchange/RowFind.h"

#include "common/Cp1251.h"

namespace tillora {

RowMatcher::RowMatcher(const MemTable& table, std::string_view utf8Text)
    : table_(table),
      wanted_(
          QString::fromUtf8(utf8Text.data(), static_cast<qsizetype>(utf8Text.size())).trimmed()) {
    for (int field = 0; field < table.FieldCount(); ++field)
        if (field == table.KeyField() || table.FieldDefAt(field).Type == FieldType::String)
            fields_.push_back(field);
    // Without a key field, a non-text first field is searched too, placed first.
    if (table.KeyField() < 0 && table.FieldCount() > 0 &&
        table.FieldDefAt(0).Type != FieldType::String)
        fields_.insert(fields_.begin(), 0);
}

bool RowMatcher::Matches(int row) const {
    for (int field : fields_)
        if (QString::fromStdString(cp1251::ToUtf8(table_.RowValue(row, field).AsText()))
                .contains(wanted_, Qt::CaseInsensitive))
            return true;
    return false;
}

} // namespace tillora
