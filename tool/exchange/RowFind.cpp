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

int FindRow(const MemTable& table, std::string_view utf8Text, int from) {
    const RowMatcher matcher(table, utf8Text);
    const int rows = table.RecordCount();
    if (matcher.Empty() || rows == 0)
        return -1;
    from = from < 0 || from >= rows ? 0 : from;
    for (int i = 0; i < rows; ++i)
        if (const int row = (from + i) % rows; matcher.Matches(row))
            return row;
    return -1;
}

} // namespace tillora
