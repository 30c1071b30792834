#include "tool/exchange/PageJson.h"

#include "common/Cp1251.h"
#include "tool/catalog/PageCatalog.h"
#include "tool/data/QtText.h"
#include "tool/exchange/ColumnMatch.h"
#include "tool/pages/PageSetup.h"

#include <QJsonValue>
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>

namespace tillora {

namespace {

struct JsonColumn {
    int Field;
    std::string Title;                // UTF-8
    const ColumnDef* Shown = nullptr; // the grid's column, if the field has one
};

// The text the table file holds for `value`, as UTF-8; a number the grid
// shows with a fixed count of decimals (a report's amounts "14.40", its
// quantities "2.000") with those decimals.
QString ValueText(const Value& value, const JsonColumn& column) {
    if (value.IsString())
        return Qs(cp1251::ToUtf8(value.StringView()));
    if (column.Shown != nullptr)
        return Qs(CellText(*column.Shown, value));
    return Qs(value.AsText());
}

// The grid's columns in its order, then the table file's other fields.
std::vector<JsonColumn> JsonColumns(const TfrmBaseFrame& page) {
    const MemTable& table = page.MemTable;
    std::vector<JsonColumn> columns;
    std::vector<bool> taken(static_cast<std::size_t>(table.FieldCount()), false);
    for (const ColumnDef& column : page.Columns()) {
        const int field = table.FindField(column.FieldName);
        if (field < 0 || taken[static_cast<std::size_t>(field)])
            continue;
        taken[static_cast<std::size_t>(field)] = true;
        columns.push_back({field, column.Title.empty() ? column.FieldName : column.Title, &column});
    }
    for (int field = 0; field < table.FieldCount(); ++field)
        if (!taken[static_cast<std::size_t>(field)] && table.FieldDefAt(field).InFile)
            columns.push_back({field, table.FieldDefAt(field).Name});
    return columns;
}

// A JSON value as a sheet's cell: nothing for null, or a problem's message.
struct CellText {
    std::string Text;
    std::string Problem;
};

CellText CellOf(const QJsonValue& value) {
    switch (value.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        return {};
    case QJsonValue::Bool:
        return {value.toBool() ? "True" : "False", {}};
    case QJsonValue::Double:
        return {DecimalText(value.toDouble()), {}};
    case QJsonValue::String:
        return {value.toString().toStdString(), {}};
    default:
        return {{}, "A value must be a text, a number, true, false or null."};
    }
}

// The fields a row may give: the table file's, by name without regard to case.
int GivenField(const MemTable& table, const QString& name) {
    const int field = table.FindField(name.toStdString());
    return field >= 0 && table.FieldDefAt(field).InFile ? field : -1;
}

// The rows of a JSON array as a sheet for the import: a column for each
// field any row gives, in the order first given, the key's always first.
class JsonSheet {
public:
    explicit JsonSheet(const MemTable& table) : table_(table) {
        sheet_.TrimCells = false;
        mapping_.ColumnOfField.assign(static_cast<std::size_t>(table.FieldCount()), -1);
        // The key's column always, empty where a row leaves the key out, so
        // that a refusal laid on the key (a duplicate) has its column to name.
        mapping_.KeyField = std::max(table.KeyField(), 0);
        ColumnOf(mapping_.KeyField);
    }

    // Takes the row `value`, number `number`, or gives its problem.
    std::optional<ImportProblem> Add(int number, const QJsonValue& value) {
        if (!value.isObject())
            return ImportProblem{number, {}, "A row must be an object of field names and values."};
        const QJsonObject object = value.toObject();
        SheetRow row(number);
        std::vector<bool> given(static_cast<std::size_t>(table_.FieldCount()), false);
        for (auto it = object.begin(); it != object.end(); ++it) {
            const int field = GivenField(table_, it.key());
            if (field < 0)
                return ImportProblem{
                    number, it.key().toStdString(),
                    fmt::format("The page has no field \"{}\".", it.key().toStdString())};
            const std::string& name = table_.FieldDefAt(field).Name;
            if (given[static_cast<std::size_t>(field)])
                return ImportProblem{number, name, "The row gives the field twice."};
            given[static_cast<std::size_t>(field)] = true;
            CellText cell = CellOf(it.value());
            if (!cell.Problem.empty())
                return ImportProblem{number, name, cell.Problem};
            const auto column = static_cast<std::size_t>(ColumnOf(field));
            row.SetCell(column, cell.Text);
        }
        sheet_.Rows.push_back(std::move(row));
        return std::nullopt;
    }

    const Sheet& Rows() const { return sheet_; }
    const ColumnMapping& Mapping() const { return mapping_; }

private:
    int ColumnOf(int field) {
        int& column = mapping_.ColumnOfField[static_cast<std::size_t>(field)];
        if (column < 0) {
            column = static_cast<int>(sheet_.Header.size());
            sheet_.Header.push_back(table_.FieldDefAt(field).Name);
            mapping_.FieldOfColumn.push_back(field);
        }
        return column;
    }

    const MemTable& table_;
    Sheet sheet_;
    ColumnMapping mapping_;
};

} // namespace

std::string DecimalText(double number) {
    std::array<char, 400> buffer{};
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), number,
                                            std::chars_format::fixed);
    if (error != std::errc())
        return fmt::format("{}", number);
    return std::string(buffer.data(), end);
}

QJsonObject PageJson(const PageInfo& info, const TfrmBaseFrame& page) {
    const MemTable& table = page.MemTable;
    const std::vector<JsonColumn> columns = JsonColumns(page);
    QJsonArray columnArray;
    std::vector<QString> names;
    for (const JsonColumn& column : columns) {
        names.push_back(Qs(table.FieldDefAt(column.Field).Name));
        columnArray.append(QJsonObject{{QStringLiteral("field"), names.back()},
                                       {QStringLiteral("title"), Qs(column.Title)}});
    }
    QJsonArray rows;
    if (table.Active())
        for (int row = 0; row < table.RecordCount(); ++row) {
            QJsonObject object;
            for (std::size_t c = 0; c < columns.size(); ++c)
                object.insert(names[c],
                              ValueText(table.RowValue(row, columns[c].Field), columns[c]));
            rows.append(object);
        }
    return QJsonObject{{QStringLiteral("page"), Qs(info.ShortName)},
                       {QStringLiteral("title"), Qs(info.Title)},
                       {QStringLiteral("columns"), columnArray},
                       {QStringLiteral("rows"), rows}};
}

QJsonArray PagesJson(const TEcrModel& model,
                     const std::function<std::string(const PageInfo&)>& pathOf) {
    QJsonArray pages;
    for (const PageInfo* info : ModelPages(model)) {
        QJsonObject page{{"page", Qs(info->ShortName)},
                         {"title", Qs(info->Title)},
                         {"table", info->TableNumber},
                         {"group", PageGroupName(info->Group)}};
        if (pathOf)
            page.insert("path", Qs(pathOf(*info)));
        pages.append(page);
    }
    return pages;
}

QJsonObject ErrorJson(const std::string& message, const std::string& code) {
    return QJsonObject{
        {QStringLiteral("error"), QJsonObject{{QStringLiteral("message"), Qs(message)},
                                              {QStringLiteral("code"), Qs(code)}}}};
}

ImportReport TakeJsonRows(TfrmBaseFrame& page, const QJsonArray& rows, ImportMode mode) {
    JsonSheet sheet(page.MemTable);
    std::vector<ImportProblem> problems;
    for (qsizetype index = 0; index < rows.size(); ++index)
        if (std::optional<ImportProblem> problem = sheet.Add(static_cast<int>(index), rows[index]))
            problems.push_back(std::move(*problem));
    // Programs write numbers with a point; a value left out or "" is no value
    // given, as the document says.
    ImportRules options;
    options.Mode = mode;
    options.Decimal = ImportRules::Mark::Point;
    options.EmptyAsDefault = true;
    ImportReport report = ImportSheet(page, sheet.Rows(), sheet.Mapping(), options);
    report.Problems.insert(report.Problems.end(), problems.begin(), problems.end());
    std::stable_sort(report.Problems.begin(), report.Problems.end(),
                     [](const ImportProblem& a, const ImportProblem& b) { return a.Row < b.Row; });
    return report;
}

QJsonArray ProblemsJson(const std::vector<ImportProblem>& problems) {
    QJsonArray array;
    for (const ImportProblem& problem : problems)
        array.append(QJsonObject{{QStringLiteral("row"), problem.Row},
                                 {QStringLiteral("field"), Qs(problem.Column)},
                                 {QStringLiteral("message"), Qs(problem.Message)}});
    return array;
}

} // namespace tillora
