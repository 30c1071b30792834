/*
 * Imports a Sheet's rows into a page's MemTable. ImportRows saves any pending edit, suspends the
 * table's controls and empties the table in Replace mode. For each row it checks the key cell
 * first: an empty or repeated key becomes a problem and the table is not touched. It hands every
 * other row to RowTaker, which finds or appends a record, converts and checks each mapped cell,
 * and posts. A failure cancels that record and becomes an ImportProblem in the report instead of
 * stopping the import.
 */
#include "tool/exchange/SheetImport.h"

#include "tool/data/DecimalText.h"
#include "tool/data/Error.h"
#include "tool/data/RegisterText.h"
#include "tool/exchange/Barcode.h"
#include "tool/pages/PriceText.h"

#include <fmt/format.h>

#include <cctype>
#include <functional>
#include <optional>
#include <unordered_map>

namespace tillora {

namespace {

// Strips spaces and tabs only, and gives an empty view for an all-blank cell: "  12 \t" becomes
// "12".
std::string_view Trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Case-insensitive and not trimmed here. "Yes" and "1" are true, "No" and "0" are false, and "2"
// gives nothing.
std::optional<bool> SheetBoolean(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (text == "true" || text == "1" || text == "yes")
        return true;
    if (text == "false" || text == "0" || text == "no")
        return false;
    return std::nullopt;
}

// What a field expects of a cell.
enum class Expect { Text, Barcode, Price, Number, Boolean };

// Every non-string type other than Boolean expects a Number. A string field is split by its name,
// and the price test comes before the barcode test.
Expect ExpectOf(const FieldDef& def) {
    if (def.Type == FieldType::Boolean)
        return Expect::Boolean;
    if (def.Type != FieldType::String)
        return Expect::Number;
    if (IsNumberText(def.Name))
        return Expect::Price;
    return IsBarcodeText(def.Name) ? Expect::Barcode : Expect::Text;
}

// The noun in messages such as "not a price".
const char* Noun(Expect expect) {
    switch (expect) {
    case Expect::Barcode:
        return "barcode";
    case Expect::Price:
        return "price";
    case Expect::Number:
        return "number";
    case Expect::Boolean:
        return "yes or no";
    case Expect::Text:
        break;
    }
    return "text";
}

// Refuses a cell whose kind the field cannot take: an error or a formula
// without its value anywhere, a date, a time or a boolean where a number is
// expected.
void CheckKind(CellKind kind, const std::string& text, Expect expect) {
    // Text and Number kinds always pass here; whether the text is a valid value is left to Set. A
    // date cell "2024-03-01" for a price field raises "a date (2024-03-01), not a price".
    const char* what = nullptr;
    switch (kind) {
    case CellKind::Text:
    case CellKind::Number:
        return;
    case CellKind::Error:
        what = "an error value";
        break;
    case CellKind::NoValue:
        throw Error(fmt::format("a formula without a stored value ({}), not a {}: open the file "
                                "in a spreadsheet program and save it, so that it keeps the "
                                "values.",
                                text, Noun(expect)));
    case CellKind::Date:
        what = "a date";
        break;
    case CellKind::Time:
        what = "a time";
        break;
    case CellKind::Boolean:
        if (expect == Expect::Boolean)
            return;
        what = "a boolean";
        break;
    }
    // Text fields take dates, times and booleans as the sheet shows them; an error value is
    // refused even for text.
    if (kind != CellKind::Error && expect == Expect::Text)
        return; // a date in a name is the text the sheet shows for it
    throw Error(fmt::format("{} ({}), not a {}", what, text, Noun(expect)));
}

class RowTaker {
public:
    RowTaker(TfrmBaseFrame& page, const Sheet& sheet, const ColumnMapping& mapping,
             const ImportRules& options)
        : page_(page), table_(page.MemTable), sheet_(sheet), mapping_(mapping), options_(options) {
        // checks_ keeps pointers to the columns' functions, so the page's columns must stay alive
        // and unmoved while this taker is used.
        for (const ColumnDef& column : page.Columns())
            if (column.CheckTypedText)
                if (int field = table_.FindField(column.FieldName); field >= 0)
                    checks_[field] = &column.CheckTypedText;
        // The values of a new row: what a cell the page refuses is set
        // back to when the column to blame is looked for.
        table_.Append();
        for (int f = 0; f < table_.FieldCount(); ++f) {
            defaults_.push_back(table_.Fields(f).AsValue());
            expects_.push_back(ExpectOf(table_.FieldDefAt(f)));
            // MarkOf scans the whole column once here, so one decimal-mark decision holds for
            // every row.
            marks_.push_back(MarkOf(f, expects_.back()));
        }
        table_.Cancel();
    }

    // Takes one row: true when it was added (false: updated). Raises
    // ImportProblem for a row the page refuses.
    bool Take(const SheetRow& row, ImportReport& report) {
        const std::string keyText = Cell(row, mapping_.KeyField);
        bool update = false;
        // The key cell is read with the column's decimal mark, so with a comma mark "1,5" is
        // looked up as 1.5. A key that fails to convert leaves the row to be appended, and Set
        // then names the column.
        if (options_.Mode == ImportMode::UpdateByKey && !keyText.empty()) {
            const FieldDef& keyDef = table_.FieldDefAt(mapping_.KeyField);
            std::optional<Value> key;
            try {
                const int keyField = mapping_.KeyField;
                key = keyDef.FromText(
                    expects_[static_cast<std::size_t>(keyField)] == Expect::Number
                        ? NumberText(keyText, row.KindOf(ColumnOf(keyField)), keyField)
                        : keyText);
            } catch (const Error&) {
                // refused below with the column named
            }
            // Locate moves the table to the found record, which Edit then changes. When the key is
            // not found, a new record is appended.
            update = key && table_.Locate(keyDef.Name, *key);
        }
        if (update)
            table_.Edit();
        else
            table_.Append();
        // Any exception cancels the Edit or Append, so the table is never left in an editing state
        // when a problem is reported.
        try {
            Counts counts;
            for (int field = 0; field < table_.FieldCount(); ++field)
                if (mapping_.ColumnOfField[static_cast<std::size_t>(field)] >= 0)
                    Set(row, field, counts);
            try {
                table_.Post();
            } catch (const Error& e) {
                // A failed Post names no field, so Blame looks for the column that caused it.
                throw ImportProblem{row.Number, Header(Blame(e.what())), e.what()};
            }
            // The report counts rows, not cells: a row with three rounded prices adds one.
            report.Rounded += counts.Rounded ? 1 : 0;
            report.Padded += counts.Padded ? 1 : 0;
        } catch (...) {
            table_.Cancel();
            throw;
        }
        return !update;
    }

private:
    struct Counts {
        bool Rounded = false;
        bool Padded = false;
    };

    std::size_t ColumnOf(int field) const {
        return static_cast<std::size_t>(mapping_.ColumnOfField[static_cast<std::size_t>(field)]);
    }

    std::string_view CellView(const SheetRow& row, int field) const {
        if (mapping_.ColumnOfField[static_cast<std::size_t>(field)] < 0)
            return {};
        const std::string_view cell = row.Cell(ColumnOf(field));
        return sheet_.TrimCells ? Trimmed(cell) : cell;
    }

    std::string Cell(const SheetRow& row, int field) const {
        return std::string(CellView(row, field));
    }

    // -1 gives an empty column, which DescribeProblem prints as the row alone.
    std::string Header(int field) const {
        if (field < 0)
            return {};
        return sheet_.Header[ColumnOf(field)];
    }

    // The decimal mark of a number column's texts: as the options say, or
    // decided from all of them.
    MarkDecision MarkOf(int field, Expect expect) const {
        // Unmapped fields and fields that take no number get a default MarkDecision that is never
        // consulted.
        if (mapping_.ColumnOfField[static_cast<std::size_t>(field)] < 0 ||
            (expect != Expect::Price && expect != Expect::Number))
            return {};
        switch (options_.Decimal) {
        case ImportRules::Mark::Point:
            return {MarkDecision::Is::Point, {}};
        case ImportRules::Mark::Comma:
            return {MarkDecision::Is::Comma, {}};
        case ImportRules::Mark::Decide:
            break;
        }
        std::vector<std::string_view> texts;
        // Only Text cells decide the mark. Number cells come with a point already and are read
        // that way in ReadNumber.
        for (const SheetRow& row : sheet_.Rows)
            if (row.KindOf(ColumnOf(field)) == CellKind::Text)
                if (const std::string_view text = CellView(row, field); !text.empty())
                    texts.push_back(text);
        return DecideDecimalMark(texts);
    }

    // The number a cell holds, read with its column's decimal mark; nothing
    // when it is no number. Raises for a text the column reads two ways.
    std::optional<Decimal> ReadNumber(const std::string& text, CellKind kind, int field) const {
        std::optional<Decimal> number;
        // A spreadsheet Number cell is read with a point and refuses grouping.
        if (kind == CellKind::Number) {
            number = ParseDecimal(text, DecimalMark::Point, Grouping::Refused);
        } else {
            const MarkDecision& mark = marks_[static_cast<std::size_t>(field)];
            const std::optional<Decimal> point = ParseDecimal(text, DecimalMark::Point);
            const std::optional<Decimal> comma = ParseDecimal(text, DecimalMark::Comma);
            // An undecided column refuses a text whose point and comma readings differ, rather
            // than guessing. When only one reading works, the point reading is used first and the
            // comma reading after it.
            if (mark.Reading == MarkDecision::Is::Ambiguous && point && comma &&
                point->Text() != comma->Text())
                throw Error(AmbiguousMarkMessage(text));
            number = mark.Reading == MarkDecision::Is::Comma ? comma : point;
            if (!number && mark.Reading == MarkDecision::Is::Ambiguous)
                number = comma;
        }
        return number;
    }

    // The number a cell holds in the table's form ("." and no grouping); the
    // text as it is when it is no number, for the field to refuse.
    std::string NumberText(const std::string& text, CellKind kind, int field) const {
        const std::optional<Decimal> number = ReadNumber(text, kind, field);
        return number ? number->Text() : text;
    }

    // An empty cell leaves the field as it is (the page's default in a new
    // row, the value it had in a row updated) only where that default is
    // empty too, or the options say so.
    void Empty(int index) const {
        const Value& fallback = defaults_[static_cast<std::size_t>(index)];
        if (options_.EmptyAsDefault || fallback.IsNull() ||
            (fallback.IsString() && fallback.StringView().empty()))
            return;
        // A field whose default is not empty must be given, unless the options say otherwise.
        throw Error(fmt::format("empty: no {} given (--empty-as-default takes the page's {})",
                                Noun(expects_[static_cast<std::size_t>(index)]),
                                fallback.AsText()));
    }

    // The column's own check may rewrite the text or raise an Error, which Set turns into a
    // problem for that cell.
    void Check(int index, std::string& text) const {
        if (auto check = checks_.find(index); check != checks_.end())
            (*check->second)(text); // the text as if typed into the grid
    }

    void Set(const SheetRow& row, int index, Counts& counts) {
        std::string text = Cell(row, index);
        const CellKind kind = row.KindOf(ColumnOf(index));
        const Expect expect = expects_[static_cast<std::size_t>(index)];
        Field field = table_.Fields(index);
        // Every Error raised while a cell is set becomes an ImportProblem with the row number and
        // the column's header.
        try {
            if (text.empty()) {
                Empty(index);
                return;
            }
            CheckKind(kind, text, expect);
            switch (expect) {
            case Expect::Barcode: {
                // A barcode the check pads is counted, and then goes through the text steps below
                // as the padded code.
                const BarcodeCheck barcode = CheckBarcode(text, options_.PadBarcodes);
                if (!barcode.Problem.empty())
                    throw Error(barcode.Problem);
                counts.Padded = counts.Padded || barcode.Padded;
                text = barcode.Code;
                [[fallthrough]];
            }
            case Expect::Text:
                text = TextFromUtf8(field.Name(), text);
                Check(index, text);
                field.SetText(text);
                break;
            case Expect::Boolean: {
                const std::optional<bool> value = SheetBoolean(text);
                if (!value)
                    throw Error(InvalidBooleanMessage(text));
                field.SetAsBoolean(*value);
                break;
            }
            case Expect::Price:
                text = PriceText(text, kind, index, counts);
                Check(index, text);
                field.SetText(text);
                break;
            case Expect::Number:
                text = NumberText(text, kind, index);
                Check(index, text);
                field.SetText(text);
                break;
            }
        } catch (const Error& e) {
            throw ImportProblem{row.Number, Header(index), e.what()};
        }
    }

    // A text that is no number is refused with the sum message, unless the column has its own
    // check, which then refuses it with its own wording.
    std::string PriceText(const std::string& text, CellKind kind, int index, Counts& counts) const {
        const std::optional<Decimal> number = ReadNumber(text, kind, index);
        if (!number) {
            if (checks_.count(index) == 0)
                throw Error(kIncorrectSumMessage);
            return text; // the page's own check refuses it with its message
        }
        try {
            bool rounded = false;
            std::string price = ExactPrice(*number, page_.DecPoint(), options_.Round, &rounded);
            counts.Rounded = counts.Rounded || rounded;
            return price;
        } catch (const Error& e) {
            // When the failure comes from more decimals than the page's prices allow, the message
            // adds how to allow rounding.
            if (static_cast<int>(number->Fraction.size()) > PriceDecimals(page_.DecPoint()))
                throw Error(fmt::format("{} Nothing is rounded unless --round says so.", e.what()));
            throw;
        }
    }

    // The mapped field whose value, set back to a new row's, lets the row
    // pass the page's checks; a duplicate is the key's. -1: none alone.
    int Blame(const std::string& message) {
        if (message == kDuplicateIndexMessage)
            return mapping_.KeyField;
        for (int field = 0; field < table_.FieldCount(); ++field) {
            if (mapping_.ColumnOfField[static_cast<std::size_t>(field)] < 0)
                continue;
            Field f = table_.Fields(field);
            const Value kept = f.AsValue();
            if (kept == defaults_[static_cast<std::size_t>(field)])
                continue;
            f.SetValue(defaults_[static_cast<std::size_t>(field)]);
            const bool passes = Passes();
            f.SetValue(kept);
            if (passes)
                return field;
        }
        return -1;
    }

    // Runs the table's BeforePost and BeforePostRule hooks, when they are set. An Error from
    // either counts as failing; other exceptions propagate.
    bool Passes() {
        try {
            if (table_.BeforePost)
                table_.BeforePost(table_);
            if (table_.BeforePostRule)
                table_.BeforePostRule(table_);
            return true;
        } catch (const Error&) {
            return false;
        }
    }

    TfrmBaseFrame& page_;
    MemTable& table_;
    const Sheet& sheet_;
    const ColumnMapping& mapping_;
    const ImportRules& options_;
    // Keyed by field index; only fields whose column has a check are present.
    std::unordered_map<int, const std::function<void(std::string&)>*> checks_;
    // defaults_, expects_ and marks_ each hold one entry per field, in field order.
    std::vector<Value> defaults_;
    std::vector<Expect> expects_;
    std::vector<MarkDecision> marks_;
};

} // namespace

// {12, "Price", "…"} becomes "row 12, column Price: …", and an empty column gives "row 12: …".
std::string DescribeProblem(const ImportProblem& problem) {
    return problem.Column.empty()
               ? fmt::format("row {}: {}", problem.Row, problem.Message)
               : fmt::format("row {}, column {}: {}", problem.Row, problem.Column, problem.Message);
}

namespace {

// The import of both overloads; `taken` is told each row's index once the
// row has been taken or refused.
template <typename Taken>
ImportReport ImportRows(TfrmBaseFrame& page, const Sheet& sheet, const ColumnMapping& mapping,
                        const ImportRules& options, Taken taken) {
    MemTable& table = page.MemTable;
    // Saves a record that is still being edited before the import moves the table's cursor.
    if (table.Editing())
        table.Post();
    // The destructor also runs when an exception escapes. It re-enables the controls and returns
    // to the first record if the table is active.
    struct Suspended {
        MemTable& table;
        explicit Suspended(MemTable& t) : table(t) { table.DisableControls(); }
        ~Suspended() {
            if (table.Active())
                table.First();
            table.EnableControls();
        }
    } suspended(table);
    if (options.Mode == ImportMode::Replace)
        table.EmptyTable();
    RowTaker taker(page, sheet, mapping, options);
    ImportReport report;
    // The key field must be mapped to a column, because the column index is used here unchecked.
    const auto keyColumn =
        static_cast<std::size_t>(mapping.ColumnOfField[static_cast<std::size_t>(mapping.KeyField)]);
    const std::string& keyHeader = sheet.Header[keyColumn];
    // A key twice in the sheet: the later row would silently undo the earlier.
    std::unordered_map<std::string, int> seen;
    for (std::size_t index = 0; index < sheet.Rows.size(); ++index) {
        const SheetRow& row = sheet.Rows[index];
        const std::string key(sheet.TrimCells ? Trimmed(row.Cell(keyColumn)) : row.Cell(keyColumn));
        if (key.empty()) {
            report.Problems.push_back(
                {row.Number, keyHeader,
                 fmt::format("no {}: a row without it (a heading, a category line) is no row "
                             "of the page.",
                             keyHeader)});
        } else if (const auto [at, fresh] = seen.emplace(key, row.Number); !fresh) {
            report.Problems.push_back(
                {row.Number, keyHeader,
                 fmt::format("\"{}\" is on row {} already.", key, at->second)});
        } else {
            try {
                (taker.Take(row, report) ? report.Added : report.Updated) += 1;
            } catch (const ImportProblem& problem) {
                report.Problems.push_back(problem);
            }
        }
        // Called for every row, whether it was taken, refused or skipped.
        taken(index);
    }
    return report;
}

} // namespace

ImportReport ImportSheet(TfrmBaseFrame& page, const Sheet& sheet, const ColumnMapping& mapping,
                         const ImportRules& options) {
    // The sheet is left whole.
    return ImportRows(page, sheet, mapping, options, [](std::size_t) {});
}

ImportReport ImportSheet(TfrmBaseFrame& page, Sheet&& sheet, const ColumnMapping& mapping,
                         const ImportRules& options) {
    // Each row's memory is released once the row is handled. RowTaker has already decided the
    // decimal marks from all the rows, so releasing them does not change those decisions.
    return ImportRows(page, sheet, mapping, options,
                      [&sheet](std::size_t index) { sheet.Rows[index].Release(); });
}

} // namespace tillora
