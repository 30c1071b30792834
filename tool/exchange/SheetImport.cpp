#include "tool/exchange/SheetImport.h"

#include "tool/data/Error.h"
#include "tool/data/RegisterText.h"

#include <fmt/format.h>

#include <cctype>
#include <functional>
#include <optional>
#include <unordered_map>

namespace tillora {

namespace {

std::string Trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::optional<bool> SheetBoolean(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (text == "true" || text == "1" || text == "yes")
        return true;
    if (text == "false" || text == "0" || text == "no")
        return false;
    return std::nullopt;
}

class RowTaker {
public:
    RowTaker(TfrmBaseFrame& page, const Sheet& sheet, const ColumnMapping& mapping)
        : table_(page.MemTable), sheet_(sheet), mapping_(mapping) {
        for (const ColumnDef& column : page.Columns())
            if (column.CheckTypedText)
                if (int field = table_.FindField(column.FieldName); field >= 0)
                    checks_[field] = &column.CheckTypedText;
        // The values of a new row: what a cell the page refuses is set
        // back to when the column to blame is looked for.
        table_.Append();
        for (int f = 0; f < table_.FieldCount(); ++f)
            defaults_.push_back(table_.Fields(f).AsValue());
        table_.Cancel();
    }

    // Takes one row: true when it was added (false: updated). Raises
    // ImportProblem for a row the page refuses.
    bool Take(const SheetRow& row, ImportMode mode) {
        const std::string keyText = Cell(row, mapping_.KeyField);
        bool update = false;
        if (mode == ImportMode::UpdateByKey && !keyText.empty()) {
            const FieldDef& keyDef = table_.FieldDefAt(mapping_.KeyField);
            std::optional<Value> key;
            try {
                key = keyDef.FromText(keyText);
            } catch (const Error&) {
                // refused below with the column named
            }
            update = key && table_.Locate(keyDef.Name, *key);
        }
        if (update)
            table_.Edit();
        else
            table_.Append();
        try {
            for (int field = 0; field < table_.FieldCount(); ++field)
                if (mapping_.ColumnOfField[static_cast<std::size_t>(field)] >= 0)
                    Set(row, field);
            try {
                table_.Post();
            } catch (const Error& e) {
                throw ImportProblem{row.Number, Header(Blame(e.what())), e.what()};
            }
        } catch (...) {
            table_.Cancel();
            throw;
        }
        return !update;
    }

private:
    std::string Cell(const SheetRow& row, int field) const {
        const int column = mapping_.ColumnOfField[static_cast<std::size_t>(field)];
        if (column < 0 || static_cast<std::size_t>(column) >= row.Cells.size())
            return {};
        const std::string& cell = row.Cells[static_cast<std::size_t>(column)];
        return sheet_.TrimCells ? Trimmed(cell) : cell;
    }

    std::string Header(int field) const {
        if (field < 0)
            return {};
        return sheet_.Header[static_cast<std::size_t>(
            mapping_.ColumnOfField[static_cast<std::size_t>(field)])];
    }

    // An empty cell leaves the field as it is: the page's default in a new
    // row, the value it had in a row updated.
    void Set(const SheetRow& row, int index) {
        std::string text = Cell(row, index);
        if (text.empty())
            return;
        Field field = table_.Fields(index);
        try {
            if (field.Def().Type == FieldType::String) {
                text = TextFromUtf8(field.Name(), text);
                if (auto check = checks_.find(index); check != checks_.end())
                    (*check->second)(text); // the text as if typed into the grid
                field.SetText(text);
            } else if (field.Def().Type == FieldType::Boolean) {
                const std::optional<bool> value = SheetBoolean(text);
                if (!value)
                    throw Error(InvalidBooleanMessage(text));
                field.SetAsBoolean(*value);
            } else {
                if (auto check = checks_.find(index); check != checks_.end())
                    (*check->second)(text);
                field.SetText(text);
            }
        } catch (const Error& e) {
            throw ImportProblem{row.Number, Header(index), e.what()};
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

    bool Passes() {
        try {
            if (table_.BeforePostRule)
                table_.BeforePostRule(table_);
            if (table_.BeforePost)
                table_.BeforePost(table_);
            return true;
        } catch (const Error&) {
            return false;
        }
    }

    MemTable& table_;
    const Sheet& sheet_;
    const ColumnMapping& mapping_;
    std::unordered_map<int, const std::function<void(std::string&)>*> checks_;
    std::vector<Value> defaults_;
};

} // namespace

std::string DescribeProblem(const ImportProblem& problem) {
    return problem.Column.empty()
               ? fmt::format("row {}: {}", problem.Row, problem.Message)
               : fmt::format("row {}, column {}: {}", problem.Row, problem.Column, problem.Message);
}

ImportReport ImportSheet(TfrmBaseFrame& page, const Sheet& sheet, const ColumnMapping& mapping,
                         ImportMode mode) {
    MemTable& table = page.MemTable;
    if (table.Editing())
        table.Post();
    struct Suspended {
        MemTable& table;
        explicit Suspended(MemTable& t) : table(t) { table.DisableControls(); }
        ~Suspended() {
            if (table.Active())
                table.First();
            table.EnableControls();
        }
    } suspended(table);
    if (mode == ImportMode::Replace)
        table.EmptyTable();
    RowTaker taker(page, sheet, mapping);
    ImportReport report;
    // A key twice in the sheet: the later row would silently undo the earlier.
    std::unordered_map<std::string, int> seen;
    for (const SheetRow& row : sheet.Rows) {
        const int keyColumn = mapping.ColumnOfField[static_cast<std::size_t>(mapping.KeyField)];
        std::string key = static_cast<std::size_t>(keyColumn) < row.Cells.size()
                              ? row.Cells[static_cast<std::size_t>(keyColumn)]
                              : std::string();
        if (sheet.TrimCells)
            key = Trimmed(key);
        if (!key.empty()) {
            const auto [at, fresh] = seen.emplace(key, row.Number);
            if (!fresh) {
                report.Problems.push_back(
                    {row.Number, sheet.Header[static_cast<std::size_t>(keyColumn)],
                     fmt::format("\"{}\" is on row {} already.", key, at->second)});
                continue;
            }
        }
        try {
            (taker.Take(row, mode) ? report.Added : report.Updated) += 1;
        } catch (const ImportProblem& problem) {
            report.Problems.push_back(problem);
        }
    }
    return report;
}

} // namespace tillora
