/*
 * Turns an ECR table whose settings fill one row into a vertical list: each ParamRowSpec of the
 * page's OneRowPageSpec becomes a MemTable line keyed by FieldNo, with its description, value and
 * function number. A read walks the lines in FillOneRow and takes field FieldNo+1 of the
 * register's row into each value; a write sends the single text that BuildRowText builds. Every
 * post passes MemTableBeforePost, which range-checks the value and refuses edits of kept lines
 * unless reading_ is set. The numbered settings reach the same lines by function number, which
 * FillRows sets equal to FieldNo.
 */
#include "tool/pages/FrameOneRowTable.h"

#include "tool/data/Error.h"
#include "tool/link/Fields.h"
#include "tool/operations/TableOperations.h"

#include <fmt/format.h>

#include <limits>
#include <optional>

namespace tillora {

namespace {

// Column indexes in kFields order, used with MemTable.Fields and RowValue; reordering kFields
// means reordering these.
enum Fields { fDescription, fValue, fFieldNo, fReserved, fFunctionNo, fReadFromEcr };

constexpr int kDescriptionSize = 100;

const FieldSpec kFields[] = {
    {.Name = "Description",
     .Type = FieldType::String,
     .Size = kDescriptionSize,
     .Title = "Description",
     .Width = 400,
     .Flags = kReadOnly},
    {.Name = "Value",
     .Type = FieldType::Integer,
     .Title = "Value",
     .Width = 86,
     .Alignment = ColumnAlignment::Right},
    {.Name = "FieldNo", .Type = FieldType::Integer, .Flags = kNoColumn},
    {.Name = "Reserved", .Type = FieldType::Boolean, .Flags = kNoColumn},
    {.Name = "FunctionNo",
     .Type = FieldType::Integer,
     .Title = "",
     .Width = 32,
     .Alignment = ColumnAlignment::Center,
     .Flags = kReadOnly},
    // Kept rows: True when Value is what the register sent, and so is
    // written back. Files from before it have no such column: their value of
    // a kept row is not sent.
    {.Name = "ReadFromEcr", .Type = FieldType::Boolean, .Flags = kNoColumn},
};

// The captions stay empty here; SetupForModel gives both actions their caption and hint from
// ReadCaption and WriteCaption.
const ActionSpec<TfrmFrameOneRowTable> kActions[] = {
    {ActionRole::ReadAll, "acRead", "", &TfrmFrameOneRowTable::acReadExecute, kBarAndMenu,
     "ToolBar2"},
    {ActionRole::WriteAll, "acWrite", "", &TfrmFrameOneRowTable::acWriteExecute,
     kBarAndMenu | kMenuSeparator, "ToolBar2"},
};

// The base page's rows: placeholders without function number, so unchecked.
constexpr std::int64_t kAnyMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kAnyMax = std::numeric_limits<std::int32_t>::max();
// The placeholder rows take the whole int32 range as int64 bounds, but with Placeholders set,
// ParamRow returns null for every number, so these bounds are never consulted.
const ParamRowSpec kPlaceholderRows[] = {
    {1, "Field 1", false, kAnyMin, kAnyMax},
    {2, "Field 1", false, kAnyMin, kAnyMax},
    {3, "Field 1", false, kAnyMin, kAnyMax},
    {4, "Field 1", false, kAnyMin, kAnyMax},
};
// Description width 400, the two captions, and Placeholders on, which also turns HasSettings off.
const OneRowPageSpec kBaseSpec{kPlaceholderRows, 400, "Read table from ECR", "Write table into ECR",
                               true};

} // namespace

TfrmFrameOneRowTable::TfrmFrameOneRowTable(TPageHost& host, const PageInfo& info)
    : TfrmFrameOneRowTable(host, info, kBaseSpec) {}

// Order matters: the fields and key exist before Open, and Open fires AfterOpen, which fills the
// lines through ResetRows. Inside a constructor the virtual SetupForModel and FillRows resolve to
// this class's versions, so lines and captions come from data_. data_ is a reference, so the spec
// must outlive the page.
TfrmFrameOneRowTable::TfrmFrameOneRowTable(TPageHost& host, const PageInfo& info,
                                           const OneRowPageSpec& data)
    : TfrmBaseFrame(host, info), data_(data) {
    BuildFields(kFields);
    SetColumnOrder({"FunctionNo", "Description", "Value"});
    ColumnByField("Description").Width = data_.DescriptionWidth;
    MemTable.SetKeyField("FieldNo"); // MemTableByFieldNo
    MemTable.BeforePost = [this](tillora::MemTable& table) { MemTableBeforePost(table); };
    MemTable.AfterOpen = [this](tillora::MemTable&) { ResetRows(); };
    permissions_ = {.Append = false, .Edit = true, .Delete = false};
    AddActions<TfrmFrameOneRowTable>(kActions);
    SetupForModel(0);
    MemTable.Open();
}

std::string TfrmFrameOneRowTable::ReadCaption() const {
    return data_.ReadCaption;
}

std::string TfrmFrameOneRowTable::WriteCaption() const {
    return data_.WriteCaption;
}

void TfrmFrameOneRowTable::ClearTable() {
    ResetRows();
}

void TfrmFrameOneRowTable::SetupForModel(int /*lineWidth*/) {
    ColumnByField("FunctionNo").Title = "";
    ColumnByField("Description").Title = "Description";
    ColumnByField("Value").Title = "Value";
    for (auto [name, caption] :
         {std::pair{"acRead", ReadCaption()}, std::pair{"acWrite", WriteCaption()}}) {
        PageAction& action = ActionByName(name);
        action.Caption = caption;
        action.Hint = caption;
    }
    DescriptionChanged();
}

void TfrmFrameOneRowTable::FillRows() {
    for (const ParamRowSpec& row : data_.Rows)
        AddParamRow(row.FieldNo, row.Description, data_.Placeholders ? 0 : row.FieldNo,
                    row.Reserved);
}

void TfrmFrameOneRowTable::AddParamRow(int fieldNo, const std::string& description, int functionNo,
                                       bool reserved) {
    MemTable.Append();
    MemTable.Fields(fFieldNo).SetAsInteger(fieldNo);
    MemTable.Fields(fDescription).SetText(description);
    if (functionNo != 0)
        MemTable.Fields(fFunctionNo).SetAsInteger(functionNo);
    MemTable.Fields(fReserved).SetAsBoolean(reserved);
    MemTable.Post();
}

void TfrmFrameOneRowTable::ResetRows() {
    // Before Open there is no table to fill; the constructor's Open reaches here again through
    // AfterOpen.
    if (!MemTable.Active())
        return;
    RunSuspended(
        [this] {
            // A pending edit is dropped, not posted, before the table is emptied.
            if (MemTable.Editing())
                MemTable.Cancel();
            MemTable.EmptyTable();
            FillRows();
        },
        [this] {
            MemTable.First();
            MemTable.SetTag(0); // the page's own rows are no change of the user's
        });
}

std::string TfrmFrameOneRowTable::BuildRowText() {
    std::string text = "1";
    text += kFieldSep;
    // The table's order is its FieldNo index.
    for (int row = 0; row < MemTable.RecordCount(); ++row) {
        // Kept lines are sent only when their value came from the register; other lines are sent
        // unless reserved.
        const bool sent = KeptRow(row) ? MemTable.RowValue(row, fReadFromEcr).AsBoolean()
                                       : !MemTable.RowValue(row, fReserved).AsBoolean();
        if (sent)
            MemTable.RowValue(row, fValue).AppendText(text);
        text += kFieldSep;
    }
    return text;
}

const ParamRowSpec* TfrmFrameOneRowTable::ParamRowAt(int row) const {
    const Value& functionNo = MemTable.RowValue(row, fFunctionNo);
    return functionNo.IsNull() ? nullptr : ParamRow(functionNo.AsInteger());
}

const ParamRowSpec* TfrmFrameOneRowTable::KeptRow(int row) const {
    const ParamRowSpec* param = ParamRowAt(row);
    return param && param->Kept ? param : nullptr;
}

std::string TfrmFrameOneRowTable::RowNote(int row) const {
    if (KeptRow(row) == nullptr)
        return {};
    if (MemTable.RowValue(row, fReadFromEcr).AsBoolean())
        return "The register's own setting, as it was read: written back unchanged.";
    return "The register's own setting, not read from it: a write leaves it as the register "
           "holds it.";
}

std::string TfrmFrameOneRowTable::CellHint(int row, int field) const {
    // Only the Value column of a non-kept line gets a hint; with the default bounds it reads
    // "Allowed values: 0 to 1."
    const ParamRowSpec* param = field == fValue ? ParamRowAt(row) : nullptr;
    if (param == nullptr || param->Kept)
        return {};
    if (param->Reserved)
        return "Reserved: never written.";
    return fmt::format("Allowed values: {} to {}.", param->Min, param->Max);
}

// Always throws; MemTableBeforePost, SetValue and SettingValue rely on it to stop the change.
void TfrmFrameOneRowTable::RefuseKept(const ParamRowSpec& row) {
    throw Error(fmt::format("\"{}\" is the register's own setting: it is shown as read and "
                            "written back unchanged.",
                            row.Description));
}

void TfrmFrameOneRowTable::acReadExecute() {
    const std::string progress = ReadCaption() + " %d";
    RunCommand({.Operation = OperationClassOf<TReadAllRecInTable>,
                .Kind = OperationKind::Read,
                .Completes = Completion::ParseOneRow,
                .AskWhen = PageCommand::Ask::Never,
                .ProgressText = progress.c_str(),
                .Restore = PageCommand::After::ReturnToKey});
}

void TfrmFrameOneRowTable::acWriteExecute() {
    const std::string progress = WriteCaption() + " %d";
    // The callback appends BuildRowText's line to the rows to be written.
    RunCommand({.Operation = OperationClassOf<TWriteAllRecInTable>,
                .Kind = OperationKind::Write,
                .AskWhen = PageCommand::Ask::Never,
                .ProgressText = progress.c_str(),
                .Restore = PageCommand::After::ReturnToKey},
               [this](std::vector<std::string>& rows) { rows.push_back(BuildRowText()); });
}

// Remembers the current line's FieldNo, rewrites every value from the register's row 1, then
// returns to that line. reading_ is set for the whole loop so that kept lines can be posted.
void TfrmFrameOneRowTable::FillOneRow(const std::string& entry) {
    std::optional<Value> current;
    if (!MemTable.IsEmpty())
        current = MemTable.Fields(fFieldNo).AsValue();
    const ScopedFlag reading(reading_);
    MemTable.First();
    for (; !MemTable.Eof(); MemTable.Next()) {
        // Field 1 of the entry is the row number, so the line with FieldNo 3 takes entry field 4.
        const int field = static_cast<int>(MemTable.Fields(fFieldNo).AsInteger()) + 1;
        MemTable.Edit();
        if (KeptRow(MemTable.RecNo() - 1) != nullptr) {
            // Not a number: unknown, and so not sent.
            const std::optional<std::int32_t> value = ParseInt32(GetField(entry, field));
            // ReadFromEcr records whether the value parsed; BuildRowText and RowNote consult it.
            MemTable.Fields(fValue).SetValue(value ? Value(*value) : Value());
            MemTable.Fields(fReadFromEcr).SetAsBoolean(value.has_value());
        } else {
            MemTable.Fields(fValue).SetAsInteger(Int32Field(entry, field, 0));
        }
        MemTable.Post(); // the page's check; a refused value stays in edit
    }
    if (current)
        MemTable.Locate("FieldNo", *current);
}

// Linear search by FieldNo, which FillRows also uses as the function number.
const ParamRowSpec* TfrmFrameOneRowTable::ParamRow(std::int64_t functionNo) const {
    if (data_.Placeholders)
        return nullptr; // placeholder rows have no function number
    for (const ParamRowSpec& row : data_.Rows)
        if (row.FieldNo == functionNo)
            return &row;
    return nullptr;
}

// Bounds are inclusive: with Min 0 and Max 1, a value of 1 passes, while 2 or -1 raise.
void TfrmFrameOneRowTable::CheckValue(const ParamRowSpec& row, const Value& value) {
    // An empty value passes: where an empty value counts as 0, 0 is allowed.
    if (value.IsNull())
        return;
    const std::int64_t v = value.AsInteger();
    if (v < row.Min || v > row.Max)
        throw Error(kInvalidValueMessage);
}

// Checks run in order: lines without a function number or spec pass, non-kept lines are
// range-checked, and kept lines are refused only in Edit state outside a read.
void TfrmFrameOneRowTable::MemTableBeforePost(tillora::MemTable& table) {
    if (table.Fields(fFunctionNo).IsNull())
        return;
    const ParamRowSpec* row = ParamRow(table.Fields(fFunctionNo).AsInteger());
    if (row == nullptr)
        return;
    if (!row->Kept) {
        CheckValue(*row, table.Fields(fValue).AsValue());
        return;
    }
    // Whatever the register holds is taken as it is; only a read (or a
    // file's row) gives a kept row its value.
    if (table.State() == TableState::Edit && !reading_)
        RefuseKept(*row);
}

bool TfrmFrameOneRowTable::LocateFunction(std::int64_t functionNo) {
    return MemTable.Locate("FunctionNo", Value(functionNo));
}

Value TfrmFrameOneRowTable::ValueOf(std::int64_t functionNo) {
    if (!LocateFunction(functionNo))
        throw Error(fmt::format("The page has no function {}.", functionNo));
    return MemTable.Fields(fValue).AsValue();
}

void TfrmFrameOneRowTable::SetValue(std::int64_t functionNo, const Value& value) {
    // A pending edit of another line is posted first, since Locate moves the cursor.
    if (MemTable.Editing())
        MemTable.Post();
    if (!LocateFunction(functionNo))
        throw Error(fmt::format("The page has no function {}.", functionNo));
    // Kept lines are refused before any edit begins, so nothing is left in edit.
    if (const ParamRowSpec* row = KeptRow(MemTable.RecNo() - 1))
        RefuseKept(*row);
    MemTable.Edit();
    MemTable.Fields(fValue).SetValue(value);
    MemTable.Post();
}

// Raises, naming the page's short name, when no spec has this function number; a placeholder page
// has none.
const ParamRowSpec& TfrmFrameOneRowTable::Setting(std::int64_t number) const {
    const ParamRowSpec* row = ParamRow(number);
    if (row == nullptr)
        throw Error(fmt::format("The page \"{}\" has no function {}.", Info().ShortName, number));
    return *row;
}

std::string TfrmFrameOneRowTable::SettingName(std::int64_t number) const {
    return Setting(number).Description;
}

// Refusals come in order: reserved, kept, not a number, out of range. Only the last two are
// wrapped with the bounds; e.g. function 3 with Min 0, Max 1 and text "2" gives 3=2: Invalid
// value! followed by the quoted description and "takes 0 to 1."
Value TfrmFrameOneRowTable::SettingValue(std::int64_t number, const std::string& text) const {
    const ParamRowSpec& row = Setting(number);
    if (row.Reserved)
        throw Error(fmt::format("Function {} is reserved: it is never written.", number));
    if (row.Kept)
        RefuseKept(row);
    const std::optional<std::int32_t> parsed = ParseInt32(text);
    // Empty text gives an empty value, which passes CheckValue; a non-number also yields an empty
    // value but is refused just below.
    const Value value = text.empty() ? Value() : parsed ? Value(*parsed) : Value();
    try {
        if (!text.empty() && !parsed)
            throw Error(kInvalidValueMessage);
        CheckValue(row, value);
    } catch (const Error& e) {
        throw Error(fmt::format("{}={}: {} \"{}\" takes {} to {}.", number, text, e.what(),
                                row.Description, row.Min, row.Max));
    }
    return value;
}

void TfrmFrameOneRowTable::CheckSetting(std::int64_t number, const std::string& text) const {
    SettingValue(number, text);
}

std::string TfrmFrameOneRowTable::SettingText(std::int64_t number) {
    const Value value = ValueOf(number);
    return value.IsNull() ? "(empty)" : value.AsText();
}

void TfrmFrameOneRowTable::SetSetting(std::int64_t number, const std::string& text) {
    // The value is checked here and again by MemTableBeforePost when SetValue posts it.
    SetValue(number, SettingValue(number, text));
}

} // namespace tillora
