#include "tool/exchange/PageJson.h"

#include "common/Cp1251.h"
#include "tool/exchange/ColumnMatch.h"

#include <QJsonValue>
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>

namespace tillora {

namespace {

QString Utf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The text the table file holds for `value`, as UTF-8.
QString ValueText(const Value& value) {
    if (value.IsString())
        return Utf8(cp1251::ToUtf8(value.StringView()));
    return Utf8(value.AsText());
}

struct JsonColumn {
    int Field;
    std::string Title; // UTF-8
};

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
        columns.push_back({field, column.Title.empty() ? column.FieldName : column.Title});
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
        names.push_back(Utf8(table.FieldDefAt(column.Field).Name));
        columnArray.append(QJsonObject{{QStringLiteral("field"), names.back()},
                                       {QStringLiteral("title"), Utf8(column.Title)}});
    }
    QJsonArray rows;
    if (table.Active())
        for (int row = 0; row < table.RecordCount(); ++row) {
            QJsonObject object;
            for (std::size_t c = 0; c < columns.size(); ++c)
                object.insert(names[c], ValueText(table.RowValue(row, columns[c].Field)));
            rows.append(object);
        }
    return QJsonObject{{QStringLiteral("page"), Utf8(info.ShortName)},
                       {QStringLiteral("title"), Utf8(info.Title)},
                       {QStringLiteral("columns"), columnArray},
                       {QStringLiteral("rows"), rows}};
}

QJsonObject ErrorJson(const std::string& message, const std::string& code) {
    return QJsonObject{
        {QStringLiteral("error"), QJsonObject{{QStringLiteral("message"), Utf8(message)},
                                              {QStringLiteral("code"), Utf8(code)}}}};
}

ImportReport TakeJsonRows(TfrmBaseFrame& page, const QJsonArray& rows, ImportMode mode) {
    const MemTable& table = page.MemTable;
    std::vector<ImportProblem> problems;
    // The header: each field given by any row, in the order first given.
    Sheet sheet;
    sheet.TrimCells = false;
    ColumnMapping mapping;
    mapping.ColumnOfField.assign(static_cast<std::size_t>(table.FieldCount()), -1);
    mapping.KeyField = std::max(table.KeyField(), 0);
    // The key's column always, empty where a row leaves the key out, so that
    // a refusal laid on the key (a duplicate) has its column to name.
    sheet.Header.push_back(table.FieldDefAt(mapping.KeyField).Name);
    mapping.FieldOfColumn.push_back(mapping.KeyField);
    mapping.ColumnOfField[static_cast<std::size_t>(mapping.KeyField)] = 0;
    for (qsizetype index = 0; index < rows.size(); ++index) {
        const int number = static_cast<int>(index);
        if (!rows[index].isObject()) {
            problems.push_back({number, {}, "A row must be an object of field names and values."});
            continue;
        }
        const QJsonObject object = rows[index].toObject();
        SheetRow row{number, std::vector<std::string>(sheet.Header.size())};
        std::optional<ImportProblem> problem;
        for (auto it = object.begin(); it != object.end() && !problem; ++it) {
            const int field = GivenField(table, it.key());
            if (field < 0) {
                problem = ImportProblem{
                    number, it.key().toStdString(),
                    fmt::format("The page has no field \"{}\".", it.key().toStdString())};
                break;
            }
            CellText cell = CellOf(it.value());
            if (!cell.Problem.empty()) {
                problem = ImportProblem{number, table.FieldDefAt(field).Name, cell.Problem};
                break;
            }
            int& column = mapping.ColumnOfField[static_cast<std::size_t>(field)];
            if (column < 0) {
                column = static_cast<int>(sheet.Header.size());
                sheet.Header.push_back(table.FieldDefAt(field).Name);
                mapping.FieldOfColumn.push_back(field);
                row.Cells.emplace_back();
            }
            row.Cells[static_cast<std::size_t>(column)] = std::move(cell.Text);
        }
        if (problem)
            problems.push_back(std::move(*problem));
        else
            sheet.Rows.push_back(std::move(row));
    }
    for (SheetRow& row : sheet.Rows)
        row.Cells.resize(sheet.Header.size());
    ImportReport report = ImportSheet(page, sheet, mapping, mode);
    report.Problems.insert(report.Problems.end(), problems.begin(), problems.end());
    std::stable_sort(report.Problems.begin(), report.Problems.end(),
                     [](const ImportProblem& a, const ImportProblem& b) { return a.Row < b.Row; });
    return report;
}

QJsonArray ProblemsJson(const std::vector<ImportProblem>& problems) {
    QJsonArray array;
    for (const ImportProblem& problem : problems)
        array.append(QJsonObject{{QStringLiteral("row"), problem.Row},
                                 {QStringLiteral("field"), Utf8(problem.Column)},
                                 {QStringLiteral("message"), Utf8(problem.Message)}});
    return array;
}

} // namespace tillora
