#include "tool/pages/FrameOneRowTable.h"

#include "tool/data/Error.h"
#include "tool/link/Fields.h"
#include "tool/operations/TableOperations.h"
#include "tool/shell/ModelList.h"

#include <fmt/format.h>

#include <limits>
#include <optional>

namespace tillora {

namespace {

enum Fields { fDescription, fValue, fFieldNo, fReserved, fFunctionNo };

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
};

const ActionSpec<TfrmFrameOneRowTable> kActions[] = {
    {ActionRole::ReadAll, "acRead", "", &TfrmFrameOneRowTable::acReadExecute, kBarAndMenu,
     "ToolBar2"},
    {ActionRole::WriteAll, "acWrite", "", &TfrmFrameOneRowTable::acWriteExecute,
     kBarAndMenu | kMenuSeparator, "ToolBar2"},
};

// The base page's rows: placeholders without function number, so unchecked.
constexpr std::int64_t kAnyMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kAnyMax = std::numeric_limits<std::int32_t>::max();
const ParamRowSpec kPlaceholderRows[] = {
    {1, "Field 1", false, kAnyMin, kAnyMax},
    {2, "Field 1", false, kAnyMin, kAnyMax},
    {3, "Field 1", false, kAnyMin, kAnyMax},
    {4, "Field 1", false, kAnyMin, kAnyMax},
};
const OneRowPageSpec kBaseSpec{"", kPlaceholderRows, 400, "Read table from ECR",
                               "Write table into ECR"};

const PageInfo* InfoOf(const OneRowPageSpec& data) {
    return data.ClassName.empty() ? nullptr : FindPageByClassName(data.ClassName);
}

} // namespace

TfrmFrameOneRowTable::TfrmFrameOneRowTable(TPageHost& host)
    : TfrmFrameOneRowTable(host, kBaseSpec) {}

TfrmFrameOneRowTable::TfrmFrameOneRowTable(TPageHost& host, const OneRowPageSpec& data)
    : TfrmBaseFrame(host), data_(data) {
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

std::string TfrmFrameOneRowTable::Title() const {
    const PageInfo* info = InfoOf(data_);
    return info ? std::string(info->Title) : TfrmBaseFrame::Title();
}

int TfrmFrameOneRowTable::TableNumber() const {
    const PageInfo* info = InfoOf(data_);
    return info ? info->TableNumber : TfrmBaseFrame::TableNumber();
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
        AddParamRow(row.FieldNo, row.Description, data_.ClassName.empty() ? 0 : row.FieldNo,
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
    if (!MemTable.Active())
        return;
    RunSuspended(
        [this] {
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
        if (!MemTable.RowValue(row, fReserved).AsBoolean())
            MemTable.RowValue(row, fValue).AppendText(text);
        text += kFieldSep;
    }
    return text;
}

void TfrmFrameOneRowTable::acReadExecute() {
    const std::string progress = ReadCaption() + " %d";
    RunCommand({.Operation = OperationClassOf<TReadAllRecInTable>,
                .Kind = kOperationRead,
                .AskWhen = PageCommand::Ask::Never,
                .ProgressText = progress.c_str(),
                .Restore = PageCommand::After::ReturnToKey});
}

void TfrmFrameOneRowTable::acWriteExecute() {
    const std::string progress = WriteCaption() + " %d";
    RunCommand({.Operation = OperationClassOf<TWriteAllRecInTable>,
                .Kind = kOperationWrite,
                .AskWhen = PageCommand::Ask::Never,
                .ProgressText = progress.c_str(),
                .Restore = PageCommand::After::ReturnToKey},
               [this](std::vector<std::string>& rows) { rows.push_back(BuildRowText()); });
}

void TfrmFrameOneRowTable::ParseRows() {
    if (Rows->empty() || IsEndOfTable(Rows->front()))
        throw Error(fmt::format("The ECR sent no row 1 of table {}; the values are unchanged.",
                                TableNumber()));
    const std::string entry = Rows->front().substr(0, kMaxRowText);
    std::optional<Value> current;
    if (!MemTable.IsEmpty())
        current = MemTable.Fields(fFieldNo).AsValue();
    MemTable.First();
    for (; !MemTable.Eof(); MemTable.Next()) {
        const std::int64_t fieldNo = MemTable.Fields(fFieldNo).AsInteger();
        const ParamRowSpec* row = ParamRow(MemTable.Fields(fFunctionNo).AsInteger());
        MemTable.Edit();
        MemTable.Fields(fValue).SetAsInteger(
            row && row->ZeroOnRead ? 0 : Int32Field(entry, static_cast<int>(fieldNo) + 1, 0));
        MemTable.Post(); // the page's check; a refused value stays in edit
    }
    if (current)
        MemTable.Locate("FieldNo", *current);
}

const ParamRowSpec* TfrmFrameOneRowTable::ParamRow(std::int64_t functionNo) const {
    if (data_.ClassName.empty())
        return nullptr; // placeholder rows have no function number
    for (const ParamRowSpec& row : data_.Rows)
        if (row.FieldNo == functionNo)
            return &row;
    return nullptr;
}

void TfrmFrameOneRowTable::CheckValue(const ParamRowSpec& row, const Value& value) {
    // An empty value passes: where an empty value counts as 0, 0 is allowed.
    if (value.IsNull())
        return;
    const std::int64_t v = value.AsInteger();
    if (v < row.Min || v > row.Max)
        throw Error(kInvalidValueMessage);
}

void TfrmFrameOneRowTable::MemTableBeforePost(tillora::MemTable& table) {
    if (table.Fields(fFunctionNo).IsNull())
        return;
    if (const ParamRowSpec* row = ParamRow(table.Fields(fFunctionNo).AsInteger()))
        CheckValue(*row, table.Fields(fValue).AsValue());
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
    if (MemTable.Editing())
        MemTable.Post();
    if (!LocateFunction(functionNo))
        throw Error(fmt::format("The page has no function {}.", functionNo));
    MemTable.Edit();
    MemTable.Fields(fValue).SetValue(value);
    MemTable.Post();
}

} // namespace tillora
