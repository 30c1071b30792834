/*
 * Decides which header column of a sheet fills which field of a table. MatchColumns first applies
 * the user's FIELD=COLUMN pairs, then matches each remaining column by its name through
 * NamesField. Both steps go through MapColumn, which keeps the two directions of ColumnMapping in
 * agreement. Header texts are compared only after NormalHeader has reduced them. DescribeMapping
 * turns the result into text for the user.
 */
#include "tool/exchange/ColumnMatch.h"

#include "tool/data/Error.h"

#include <QString>
#include <QStringList>
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <initializer_list>

namespace tillora {

namespace {

// Names are stored already normalized, so a header is compared with them as NormalHeader leaves
// it.
struct KnownField {
    std::string_view Field;
    std::initializer_list<std::string_view> Names; // as NormalHeader gives them
};

// The names shops' price lists and accounting programs give the fields, in
// English, Bulgarian, Russian and Ukrainian (as NormalHeader gives them).
const std::array<KnownField, 10> kKnownFields{{
    {"PLU", {"plu",          "code",       "plu code",     "article",      "article no",
             "art",          "art no",     "item code",    "product code", "sku",
             "item no",      "код",        "plu код",      "код plu",      "артикул",
             "артикул №",    "арт",        "арт №",        "№ артикул",    "код на артикул",
             "код артикула", "код товара", "код на стока", "код товару",   "шифр"}},
    {"Name",
     {"name",
      "description",
      "product",
      "product name",
      "item",
      "item name",
      "title",
      "наименование",
      "име",
      "название",
      "назва",
      "найменування",
      "наименование на артикул",
      "наименование на стока",
      "наименование товара",
      "стока",
      "товар",
      "продукт",
      "артикул име",
      "назва товару",
      "описание",
      "опис"}},
    {"VAT",
     {"vat", "tax", "vat group", "tax group", "vat code", "tax code", "ддс", "ддс група",
      "група ддс", "данъчна група", "ндс", "группа ндс", "налоговая группа", "пдв", "група пдв",
      "податкова група"}},
    {"Prc",
     {"price", "prc", "unit price", "sale price", "retail price", "selling price", "цена", "ціна",
      "единична цена", "цена на дребно", "продажна цена", "розничная цена", "цена продажи",
      "роздрібна ціна", "ціна продажу", "цена с ддс", "цена с ндс", "ціна з пдв"}},
    {"PrcType", {"price type", "type price", "prctype", "тип цена", "тип цены", "тип ціни"}},
    {"Stn",
     {"department", "dept", "dep", "stn", "departament", "department no", "dept no", "отдел",
      "відділ", "номер отдел", "секция", "департамент"}},
    {"Grp",
     {"group", "grp", "stock group", "product group", "group no", "група", "группа",
      "стокова група", "товарна група", "товарная группа", "група стоки"}},
    {"Bar",
     {"barcode", "bar code", "ean", "ean13", "ean 13", "gtin", "bar", "баркод", "бар код",
      "штрихкод", "штрих код", "щрихкод", "щрих код", "штрихкод ean"}},
    {"DepName", {"name", "наименование", "име", "название", "назва", "найменування"}},
    {"StGrpName", {"name", "наименование", "име", "название", "назва", "найменування"}},
}};

constexpr std::array<std::string_view, 2> kNumberTextFields{"Prc", "Price"};

// Tries, in order, the field's own name, the titles its grid columns give it, and the known names
// of the first kKnownFields entry whose Field matches it. Because the known names belong to the
// table's field, "name" can fill Name, DepName or StGrpName, whichever the table has.
bool NamesField(const MemTable& table, const std::vector<ColumnDef>& columns, int field,
                const std::string& header) {
    const std::string& name = table.FieldDefAt(field).Name;
    if (header == NormalHeader(name))
        return true;
    for (const ColumnDef& column : columns)
        if (column.FieldName == name && !column.Title.empty() &&
            header == NormalHeader(column.Title))
            return true;
    for (const KnownField& known : kKnownFields)
        if (SameFieldName(known.Field, name))
            return std::find(known.Names.begin(), known.Names.end(), header) != known.Names.end();
    return false;
}

// Removes only spaces, not tabs: "  PLU " gives "PLU", and a text of spaces gives "".
std::string Trim(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    return std::string(text.substr(first, text.find_last_not_of(' ') - first + 1));
}

} // namespace

// QString lowers Cyrillic letters as well. For example, "Item_No." becomes "item no " and then,
// after simplified(), "item no".
std::string NormalHeader(std::string_view utf8) {
    QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())).toLower();
    for (QChar& c : text)
        if (c == u'_' || c == u'-' || c == u'.' || c == u'/' || c == u'#' || c.isSpace())
            c = u' ';
    return text.simplified().toStdString();
}

bool IsBarcodeText(std::string_view fieldName) {
    return SameFieldName(fieldName, "Bar");
}

bool IsNumberText(std::string_view fieldName) {
    return std::any_of(kNumberTextFields.begin(), kNumberTextFields.end(),
                       [&](std::string_view name) { return SameFieldName(name, fieldName); });
}

// Keeps the invariant that FieldOfColumn[c] == f exactly when ColumnOfField[f] == c. Example:
// field 2 on column 5 moved to column 3, which field 0 holds, sets FieldOfColumn[5] = -1,
// ColumnOfField[0] = -1, FieldOfColumn[3] = 2 and ColumnOfField[2] = 3. Indexes must be in range.
void MapColumn(ColumnMapping& mapping, int field, int column) {
    const int previous = mapping.ColumnOfField[static_cast<std::size_t>(field)];
    if (previous >= 0)
        mapping.FieldOfColumn[static_cast<std::size_t>(previous)] = -1;
    if (column >= 0) {
        const int holder = mapping.FieldOfColumn[static_cast<std::size_t>(column)];
        if (holder >= 0)
            mapping.ColumnOfField[static_cast<std::size_t>(holder)] = -1;
        mapping.FieldOfColumn[static_cast<std::size_t>(column)] = field;
    }
    mapping.ColumnOfField[static_cast<std::size_t>(field)] = column;
}

ColumnMapping MatchColumns(const MemTable& table, const std::vector<ColumnDef>& columns,
                           const std::vector<std::string>& header, std::string_view map) {
    ColumnMapping mapping;
    mapping.FieldOfColumn.assign(header.size(), -1);
    mapping.ColumnOfField.assign(static_cast<std::size_t>(table.FieldCount()), -1);
    // A negative key field falls back to field 0, which then must get a column.
    mapping.KeyField = std::max(table.KeyField(), 0);
    std::vector<std::string> normal;
    for (const std::string& h : header)
        normal.push_back(NormalHeader(h));

    // The user's pairs first; they win over any name, and a field they
    // name takes no column by its name.
    std::vector<bool> given(static_cast<std::size_t>(table.FieldCount()), false);
    // Empty pieces are skipped, so "PLU=Code,," has one pair. A header that contains a comma
    // cannot be named here.
    for (const QString& pair : QString::fromUtf8(map.data(), static_cast<qsizetype>(map.size()))
                                   .split(u',', Qt::SkipEmptyParts)) {
        const qsizetype eq = pair.indexOf(u'=');
        const std::string fieldName = Trim(pair.left(eq).toStdString());
        // The header part keeps its spaces; it is compared only after NormalHeader and Trim.
        const std::string headerName = eq < 0 ? std::string() : pair.mid(eq + 1).toStdString();
        if (eq < 0 || fieldName.empty())
            throw Error(fmt::format("--map: \"{}\" is not FIELD=COLUMN.", pair.toStdString()));
        const int field = table.FindField(fieldName);
        if (field < 0) {
            std::string fields;
            for (const FieldDef& def : table.FieldDefs())
                fields += (fields.empty() ? "" : ", ") + def.Name;
            throw Error(fmt::format("--map: the page has no field \"{}\" (its fields: {}).",
                                    fieldName, fields));
        }
        // Set even for "Bar=", so a field the user left out is not matched by name later.
        given[static_cast<std::size_t>(field)] = true;
        // The first column with that normalized name is taken when several share it.
        const auto at = std::find(normal.begin(), normal.end(), NormalHeader(headerName));
        if (Trim(headerName).empty()) {
            MapColumn(mapping, field, -1); // "Bar=": leave the field out
            continue;
        }
        if (at == normal.end())
            throw Error(fmt::format("--map: the sheet has no column \"{}\".", Trim(headerName)));
        // A later pair naming the same column takes it away from the field an earlier pair gave
        // it.
        MapColumn(mapping, field, static_cast<int>(at - normal.begin()));
    }

    // Then each remaining column by its name, the first column of a name winning.
    for (std::size_t column = 0; column < header.size(); ++column) {
        // Columns the user's pairs already gave, and columns with an empty header, are not matched
        // by name.
        if (mapping.FieldOfColumn[column] >= 0 || normal[column].empty())
            continue;
        // Each column goes to the first field, in table order, that it names and that has no
        // column yet. So with two "Name" headers, the second stays unused.
        for (int field = 0; field < table.FieldCount(); ++field)
            if (!given[static_cast<std::size_t>(field)] &&
                mapping.ColumnOfField[static_cast<std::size_t>(field)] < 0 &&
                NamesField(table, columns, field, normal[column])) {
                MapColumn(mapping, field, static_cast<int>(column));
                break;
            }
    }
    // Checked after both steps, so a --map pair that leaves out the key field also ends here. The
    // message quotes the headers as the sheet gives them.
    if (mapping.ColumnOfField[static_cast<std::size_t>(mapping.KeyField)] < 0) {
        std::string seen;
        for (const std::string& h : header)
            seen += (seen.empty() ? "\"" : ", \"") + h + "\"";
        throw Error(fmt::format(
            "No column gives the field {} (the sheet's columns: {}); name it with --map {}=COLUMN.",
            table.FieldDefAt(mapping.KeyField).Name, seen.empty() ? "none" : seen,
            table.FieldDefAt(mapping.KeyField).Name));
    }
    return mapping;
}

// For example, the result reads "PLU <- Code, Name <- Description; not used: Notes". Columns with
// empty headers are not listed as unused.
std::string DescribeMapping(const MemTable& table, const ColumnMapping& mapping,
                            const std::vector<std::string>& header) {
    std::string text;
    for (int field = 0; field < table.FieldCount(); ++field) {
        const int column = mapping.ColumnOfField[static_cast<std::size_t>(field)];
        if (column >= 0)
            text +=
                fmt::format("{}{} <- {}", text.empty() ? "" : ", ", table.FieldDefAt(field).Name,
                            header[static_cast<std::size_t>(column)]);
    }
    std::string unused;
    for (std::size_t column = 0; column < header.size(); ++column)
        if (mapping.FieldOfColumn[column] < 0 && !header[column].empty())
            unused += (unused.empty() ? "" : ", ") + header[column];
    if (!unused.empty())
        text += "; not used: " + unused;
    return text;
}

} // namespace tillora
