/*
 * Finds the department and group fields of a table by comparing the normalised field name, or the
 * title of the column showing that field, with fixed name lists. It also looks up the name that a
 * row gives a key, and lists a field's distinct values with numbers first, ordered by amount. All
 * three read rows by index through RowValue and never move the table's cursor.
 */
#include "tool/exchange/FilterFields.h"

#include "tool/exchange/ColumnMatch.h"

#include <algorithm>
#include <array>
#include <optional>
#include <set>
#include <string_view>

namespace tillora {

namespace {

// One kind of filter: its title, the names it is known by, and the page whose rows name its
// values.
struct Kind {
    std::string_view Title;
    std::array<std::string_view, 4> Names; // as NormalHeader gives them
    std::string_view NamesPage;
};

constexpr std::array<Kind, 2> kKinds{{
    {"Department", {"department", "dept", "stn", "dep"}, "departments"},
    {"Group", {"group", "grp", "stock group", "product group"}, "stock-groups"},
}};

bool Names(const Kind& kind, const std::string& text) {
    const std::string normal = NormalHeader(text);
    return std::find(kind.Names.begin(), kind.Names.end(), normal) != kind.Names.end();
}

// A number's amount, to put "10" after "9".
std::optional<double> Number(const std::string& text) {
    // Only digits, "." and "-", up to 18 characters, so "1,5" and "1e5" are not numbers; stod
    // throwing on "-" or "." alone also yields nothing.
    if (text.empty() || text.size() > 18 ||
        text.find_first_not_of("0123456789.-") != std::string::npos)
        return std::nullopt;
    try {
        return std::stod(text);
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace

std::vector<FilterField> FilterFields(const MemTable& table,
                                      const std::vector<ColumnDef>& columns) {
    std::vector<FilterField> found;
    // The break keeps the first matching field of each kind, so there is at most one entry per
    // kind, the department before the group.
    for (const Kind& kind : kKinds)
        for (int field = 0; field < table.FieldCount(); ++field) {
            const std::string& name = table.FieldDefAt(field).Name;
            bool named = Names(kind, name);
            for (const ColumnDef& column : columns)
                named = named || (column.FieldName == name && Names(kind, column.Title));
            if (named) {
                found.push_back({field, std::string(kind.Title), std::string(kind.NamesPage)});
                break;
            }
        }
    return found;
}

std::string RowName(const MemTable& table, const std::string& key) {
    if (!table.Active() || table.FieldCount() == 0)
        return {};
    // A table with no key field (negative) is keyed by field 0.
    const int keyField = std::max(table.KeyField(), 0);
    int name = -1;
    // The name is the first String field other than the key field.
    for (int field = 0; field < table.FieldCount() && name < 0; ++field)
        if (field != keyField && table.FieldDefAt(field).Type == FieldType::String)
            name = field;
    if (name < 0)
        return {};
    for (int row = 0; row < table.RecordCount(); ++row)
        if (table.RowValue(row, keyField).AsText() == key)
            return table.RowValue(row, name).AsText();
    return {};
}

std::vector<std::string> FieldValues(const MemTable& table, int field) {
    // The set drops duplicates and orders by text; the stable sort then puts numbers first by
    // amount and keeps the text order of the rest: "10", "9", "a" becomes "9", "10", "a".
    std::set<std::string> values;
    for (int row = 0; row < table.RecordCount(); ++row)
        values.insert(table.RowValue(row, field).AsText());
    std::vector<std::string> ordered(values.begin(), values.end());
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const std::string& a, const std::string& b) {
                         const std::optional<double> x = Number(a), y = Number(b);
                         if (x && y)
                             return *x < *y;
                         return x.has_value() && !y.has_value();
                     });
    return ordered;
}

} // namespace tillora
