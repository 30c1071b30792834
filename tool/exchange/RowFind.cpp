#include "tool/exchange/RowFind.h"

#include "common/Cp1251.h"

#include <QString>

#include <vector>

namespace tillora {

int FindRow(const MemTable& table, std::string_view utf8Text, int from) {
    const QString wanted =
        QString::fromUtf8(utf8Text.data(), static_cast<qsizetype>(utf8Text.size())).trimmed();
    const int rows = table.RecordCount();
    if (wanted.isEmpty() || rows == 0)
        return -1;
    std::vector<int> fields;
    for (int field = 0; field < table.FieldCount(); ++field)
        if (field == table.KeyField() || table.FieldDefAt(field).Type == FieldType::String)
            fields.push_back(field);
    if (table.KeyField() < 0 && table.FieldCount() > 0 &&
        table.FieldDefAt(0).Type != FieldType::String)
        fields.insert(fields.begin(), 0);
    from = from < 0 || from >= rows ? 0 : from;
    for (int i = 0; i < rows; ++i) {
        const int row = (from + i) % rows;
        for (int field : fields)
            if (QString::fromStdString(cp1251::ToUtf8(table.RowValue(row, field).AsText()))
                    .contains(wanted, Qt::CaseInsensitive))
                return row;
    }
    return -1;
}

} // namespace tillora
