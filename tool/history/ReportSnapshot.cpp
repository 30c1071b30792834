/*
 * Turns a register's report pages into history records. ReadReports creates each report page of
 * the model, sets it up, runs its report action and passes the filled page to ReportOf. ReportOf
 * picks a key field, an optional name field and the numeric columns of the page's table, then
 * copies every row into a PageReport. A missing action, a cancelled read or a page without a
 * whole-number field raises Error, so the caller gets either every page's report or none.
 */
#include "tool/history/ReportSnapshot.h"

#include "common/Cp1251.h"
#include "tool/catalog/PageCatalog.h"
#include "tool/data/Error.h"
#include "tool/pages/BaseFrame.h"
#include "tool/pages/PageSetup.h"
#include "tool/shell/ModelList.h"

#include <fmt/format.h>

namespace tillora {

namespace {

bool WholeNumber(FieldType type) {
    return type == FieldType::Integer || type == FieldType::LargeInt;
}

int FindNameField(const MemTable& table) {
    for (const char* name : {"Name", "Description"})
        if (const int field = table.FindField(name); field >= 0)
            return field;
    return -1;
}

int Decimals(const ColumnDef& column, FieldType type) {
    // The digits after the first point of the display format count as decimals: "#,##0.00" has its
    // point at index 5 of 8 characters, giving 8 - 5 - 1 = 2; without a point, whole numbers get 0
    // and other types 2.
    const std::size_t point = column.DisplayFormat.find('.');
    if (point != std::string::npos)
        return static_cast<int>(column.DisplayFormat.size() - point - 1);
    return WholeNumber(type) ? 0 : 2;
}

std::optional<Fixed> FigureOf(const Value& value, FieldType type) {
    // A null cell gives no figure instead of a zero, so the row records the value as absent.
    if (value.IsNull())
        return std::nullopt;
    if (WholeNumber(type))
        return Fixed::FromInt(value.AsInteger());
    if (type == FieldType::Currency)
        return value.AsFixed();
    return Fixed::Parse(value.AsText()); // a number the page shows as text
}

} // namespace

PageReport ReportOf(TfrmBaseFrame& page, std::string_view shortName) {
    const MemTable& table = page.MemTable;
    int key = -1;
    // The loop stops at the first whole-number field; that field becomes the key, read with
    // AsInteger for every row.
    for (int field = 0; field < table.FieldCount() && key < 0; ++field)
        if (WholeNumber(table.FieldDefAt(field).Type))
            key = field;
    if (key < 0)
        throw Error(fmt::format("The page {} has no numbered rows.", shortName));
    const int name = FindNameField(table);

    PageReport report{std::string(shortName), {}, {}};
    std::vector<std::pair<int, FieldType>> figureFields;
    for (const ColumnDef& column : page.Columns()) {
        const int field = table.FindField(column.FieldName);
        // Columns without a table field, and the key and name fields, give no figure; name is -1
        // when absent, and a found field is never -1.
        if (field < 0 || field == key || field == name)
            continue;
        const FieldType type = table.FieldDefAt(field).Type;
        if (type == FieldType::Boolean)
            continue;
        // A group title goes in front: group "Sales" and title "Qty" give "Sales Qty"; an empty
        // result falls back to the field name.
        std::string title =
            column.GroupTitle.empty() ? column.Title : column.GroupTitle + " " + column.Title;
        report.Figures.push_back(
            {column.FieldName, title.empty() ? column.FieldName : title, Decimals(column, type)});
        // figureFields grows in step with report.Figures, so each row's figures line up with their
        // headings by index.
        figureFields.emplace_back(field, type);
    }
    for (int row = 0; row < table.RecordCount(); ++row) {
        ReportRow r{table.RowValue(row, key).AsInteger(),
                    name < 0 ? std::string() : cp1251::ToUtf8(table.RowValue(row, name).AsText()),
                    {}};
        for (const auto& [field, type] : figureFields)
            r.Figures.push_back(FigureOf(table.RowValue(row, field), type));
        report.Rows.push_back(std::move(r));
    }
    return report;
}

std::vector<const PageInfo*> ReportPages(const TEcrModel& model) {
    std::vector<const PageInfo*> pages;
    for (const PageInfo* info : ModelPages(model))
        if (info->Group == PageGroup::Reports)
            pages.push_back(info);
    return pages;
}

std::vector<PageReport> ReadReports(TPageHost& host, const TEcrModel& model, int decPoint) {
    std::vector<PageReport> reports;
    for (const PageInfo* info : ReportPages(model)) {
        const std::unique_ptr<TfrmBaseFrame> page = CreatePage(*info, host);
        SetupPage(*page, model, decPoint);
        const PageAction* read = page->FindAction(ActionRole::Report);
        if (read == nullptr || !read->Handler)
            throw Error(fmt::format("The page {} cannot be read.", info->ShortName));
        read->Handler();
        // A cancelled read leaves the page as it was: no report of the register.
        if (page->LastOutcome() != TfrmBaseFrame::Outcome::Done)
            throw Error(fmt::format("The read of {} was cancelled.", info->Title));
        reports.push_back(ReportOf(*page, info->ShortName));
    }
    return reports;
}

} // namespace tillora
