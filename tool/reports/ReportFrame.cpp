/*
 * Implements the base of the report pages: an optional name column, the wiring of the names read,
 * and the chart bars, axis title and totals taken from the in-memory table. AddNames sets names_,
 * which makes ReadOperation pick TReadReportWithNames and lets PrepareOperation hand it the page's
 * report class, the names source, nameOf_ and a row-number extractor. That operation replaces
 * nameOf_, and FillName (run before each post) and NameOf read from it. ChartBars and Totals read
 * each cell through NumberIn, so text cells holding numbers count as well.
 */
#include "tool/reports/ReportFrame.h"

#include "common/Cp1251.h"
#include "tool/data/Error.h"
#include "tool/link/Fields.h"
#include "tool/pages/PageSetup.h"

#include <QLocale>

#include <fmt/format.h>

#include <algorithm>
#include <numeric>

namespace tillora {

namespace {

// A value of a number field, or of a text field holding one; nothing for
// anything else.
std::optional<Fixed> NumberIn(const Value& value) {
    if (value.IsNull())
        return std::nullopt;
    // A text cell is parsed, so a number kept as text still counts; any other non-null cell is
    // read as a fixed-point value.
    if (value.IsString())
        return Fixed::Parse(value.StringView());
    return value.AsFixed();
}

} // namespace

TfrmReportFrame::TfrmReportFrame(TPageHost& host, const PageInfo& info)
    : TfrmBaseFrame(host, info) {
    // The report table is filled only by the read, so the grid refuses appends, edits and deletes.
    permissions_ = {.Append = false, .Edit = false, .Delete = false};
}

ReportHeading TfrmReportFrame::Heading() const {
    const Settings& settings = Host().MainSettings();
    return {Title(), std::string(EcrModel(settings.EcrModelIndex).ModelName), settings.EcrLogNo};
}

void TfrmReportFrame::AddNames(const ReportNames& names) {
    names_ = &names;
    const int field = MemTable.AddField(kNameField, FieldType::String);
    MemTable.SetFieldInFile(field, false);
    ColumnDef column;
    column.FieldName = kNameField;
    column.Title = "Name";
    column.Width = 170;
    column.ReadOnly = true;
    column.Hint = "The name the register has programmed for this number";
    // The name column goes right after the number field's column; when that field has no column,
    // `after` is end() and the name column is appended last.
    const auto after = std::find_if(columns_.begin(), columns_.end(), [&](const ColumnDef& c) {
        return SameFieldName(c.FieldName, names.NumberField);
    });
    columns_.insert(after == columns_.end() ? after : after + 1, std::move(column));
    // Rows posted again from a file (a failed read's restore, a loaded
    // report) take the names of the last read.
    MemTable.BeforePost = [this](tillora::MemTable& table) { FillName(table); };
}

void TfrmReportFrame::FillName(tillora::MemTable& table) {
    if (names_ == nullptr)
        return;
    Field name = table.FieldByName(kNameField);
    // A name the row already carries, such as one loaded from a file, is kept; only empty names
    // are filled.
    if (!name.AsString().empty())
        return;
    const Value& number = table.FieldByName(names_->NumberField).AsValue();
    if (number.IsNull())
        return;
    // A number that the last read did not name leaves the cell empty.
    const auto found = nameOf_.find(number.AsInteger());
    if (found != nameOf_.end())
        name.SetText(found->second);
}

std::string TfrmReportFrame::NameOf(std::int64_t number) const {
    const auto found = nameOf_.find(number);
    return found == nameOf_.end() ? std::string() : found->second;
}

OperationClass TfrmReportFrame::ReadOperation(OperationClass report) {
    report_ = report;
    // report_ keeps the page's own report class, so that PrepareOperation can pass it to the names
    // operation as the report it runs.
    return names_ != nullptr ? OperationClassOf<TReadReportWithNames> : report;
}

void TfrmReportFrame::PrepareOperation(TEcrCommThread& operation) {
    auto* read = dynamic_cast<TReadReportWithNames*>(&operation);
    // Any other operation, or a page without names, is left as it was built.
    if (read == nullptr || names_ == nullptr)
        return;
    read->Report = report_;
    read->Source = names_->Source;
    read->Names = &nameOf_;
    // Collects numbers until the first empty or end-of-table row. Each row's text is cut to
    // kMaxRowText before AnswerNumber sees it, and rows it gives no number are skipped.
    read->Numbers = [this](const std::vector<std::string>& rows) {
        std::vector<std::int64_t> numbers;
        for (const std::string& row : rows) {
            if (row.empty() || IsEndOfTable(row))
                break;
            if (const auto number = AnswerNumber(row.substr(0, kMaxRowText)))
                numbers.push_back(*number);
        }
        return numbers;
    };
}

std::vector<ChartBar> TfrmReportFrame::ChartBars(ChartOrder order) {
    std::vector<ChartBar> bars;
    const ReportChart* chart = Chart();
    if (chart == nullptr || !MemTable.Active())
        return bars;
    const int label = MemTable.FieldIndex(chart->LabelField);
    const int value = MemTable.FieldIndex(chart->ValueField);
    const int name = MemTable.FindField(kNameField);
    const ColumnDef plain;
    const ColumnDef& shown = ColumnByField(chart->ValueField);
    for (int row = 0; row < MemTable.RecordCount(); ++row) {
        const Value& cell = MemTable.RowValue(row, value);
        const std::optional<Fixed> amount = NumberIn(cell);
        // Rows that InChart refuses, cells that hold no number and zero values get no bar.
        if (!InChart(row) || !amount || amount->Raw() == 0)
            continue;
        // The label uses a default ColumnDef rather than the label column's format; the name, if
        // any, follows after a space, and the whole label is converted from Windows-1251 to UTF-8.
        std::string text = CellText(plain, MemTable.RowValue(row, label));
        if (name >= 0 && !MemTable.RowValue(row, name).AsText().empty())
            text += " " + MemTable.RowValue(row, name).AsText();
        // The bar's length is the raw value divided by Fixed::kScale. A text cell's shown value is
        // formatted with two decimals; any other cell uses the value column's format.
        bars.push_back({cp1251::ToUtf8(text), static_cast<double>(amount->Raw()) / Fixed::kScale,
                        cell.IsString() ? amount->Format(2) : CellText(shown, cell)});
    }
    // Equal values keep the table's order, so the chart does not shuffle them.
    std::vector<std::size_t> order_(bars.size());
    std::iota(order_.begin(), order_.end(), std::size_t{0});
    // Indices sort by descending value and are then cut to MostBars. ByNumber re-sorts the kept
    // indices, which puts them back in table order. Example: values 5, 9, 5 with MostBars 2 keep
    // rows 1 and 0; ByNumber shows rows 0 then 1.
    std::stable_sort(order_.begin(), order_.end(),
                     [&](std::size_t a, std::size_t b) { return bars[a].Value > bars[b].Value; });
    if (order_.size() > chart->MostBars)
        order_.resize(chart->MostBars);
    if (order == ChartOrder::ByNumber)
        std::sort(order_.begin(), order_.end());
    std::vector<ChartBar> picked;
    picked.reserve(order_.size());
    for (std::size_t i : order_)
        picked.push_back(std::move(bars[i]));
    return picked;
}

std::string TfrmReportFrame::ValueAxisTitle() const {
    const ReportChart* chart = Chart();
    if (chart == nullptr)
        return {};
    // Uses the system locale's ISO currency code; when the locale gives none, the title reads
    // "Turnover (main currency)".
    const QString currency = QLocale::system().currencySymbol(QLocale::CurrencyIsoCode);
    return fmt::format("{} ({})", chart->ValueTitle,
                       currency.isEmpty() ? std::string("main currency") : currency.toStdString());
}

std::vector<ReportTotal> TfrmReportFrame::Totals() {
    std::vector<ReportTotal> totals;
    if (!MemTable.Active())
        return totals;
    for (const TotalSpec& spec : totals_) {
        const int field = MemTable.FieldIndex(spec.Field);
        std::int64_t sum = 0;
        for (int row = 0; row < MemTable.RecordCount(); ++row)
            if (const auto value = NumberIn(MemTable.RowValue(row, field)))
                sum += value->Raw();
        const Fixed total = Fixed::FromRaw(sum);
        // A currency field shows the Fixed total. Any other field shows `sum / Fixed::kScale`, an
        // integer division that drops any fraction of a whole unit.
        const Value shown = MemTable.FieldDefAt(field).Type == FieldType::Currency
                                ? Value(total)
                                : Value(sum / Fixed::kScale);
        totals.push_back({spec.Label, CellText(ColumnByField(spec.Field), shown)});
    }
    return totals;
}

std::string TfrmReportFrame::TotalsText() {
    std::string text;
    for (const ReportTotal& total : Totals())
        text += (text.empty() ? "" : "    ") + total.Label + ": " + total.Value;
    return text;
}

void TfrmReportFrame::CheckAnswer(const std::string& entry, std::size_t index) {
    // `index` counts from zero; the message counts answers from one.
    if (entry.empty())
        throw Error(
            fmt::format("The ECR's answer {} is empty: the report read ends there.", index + 1));
}

} // namespace tillora
