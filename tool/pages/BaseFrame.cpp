#include "tool/pages/BaseFrame.h"

#include "tool/data/Error.h"
#include "tool/link/Fields.h"
#include "tool/operations/TableOperations.h"
#include "tool/shell/Settings.h"

#include <fmt/printf.h>

#include <exception>
#include <optional>

namespace tillora {

namespace {

bool IsEndOfTable(const std::string& entry) {
    return !entry.empty() && entry.front() == 'D';
}

} // namespace

TfrmBaseFrame::TfrmBaseFrame(TPageHost& host) : host_(host) {
    MemTable.AfterPost = [](tillora::MemTable& table) { MarkDirty(table); };
    MemTable.AfterDelete = [](tillora::MemTable& table) { MarkDirty(table); };
}

TfrmBaseFrame::~TfrmBaseFrame() = default;

void TfrmBaseFrame::RunSuspended(const std::function<void()>& body,
                                 const std::function<void()>& restore) {
    MemTable.DisableControls();
    std::exception_ptr error;
    try {
        body();
    } catch (...) {
        error = std::current_exception();
    }
    try {
        restore();
    } catch (...) {
        if (!error)
            error = std::current_exception();
    }
    MemTable.EnableControls();
    if (error)
        std::rethrow_exception(error);
}

void TfrmBaseFrame::ClearTable() {
    if (MemTable.Active())
        MemTable.EmptyTable();
}

void TfrmBaseFrame::SetupForModel(int /*lineWidth*/) {}

void TfrmBaseFrame::OperationDone() {
    if (OperationKind == 0 && Rows)
        ParseRows();
    Rows.reset();
}

void TfrmBaseFrame::SetDecPoint(int value) {
    decPoint_ = value;
    if (OnDecPointChange)
        OnDecPointChange(value);
}

const PageAction* TfrmBaseFrame::FindAction(ActionRole role) const {
    for (const PageAction& action : actions_)
        if (action.Role == role)
            return &action;
    return nullptr;
}

void TfrmBaseFrame::RunOperation(OperationClass operationClass, const std::string& caption) {
    const std::unique_ptr<TEcrCommThread> operation = operationClass(Host().Connection());
    operation->Rows = Rows.get();
    operation->OnDone = [this] { OperationDone(); };
    operation->TableNumber = TableNumber();
    Host().RunWithProgress(*operation, caption);
}

void TfrmBaseFrame::ReadCommand(const ReadTexts& texts) {
    if (MemTable.Editing())
        MemTable.Post();
    if (!MemTable.IsEmpty() && !Host().AskYesNo(texts.Question))
        return;
    MemTable.EmptyTable();
    RunSuspended(
        [&] {
            if (!Rows)
                Rows = std::make_unique<std::vector<std::string>>();
            Rows->clear();
            OperationKind = 0;
            const std::string caption =
                fmt::sprintf(texts.ProgressText, Host().MainSettings().EcrLogNo);
            RunOperation(texts.Operation ? texts.Operation : OperationClassOf<TReadAllRecInTable>,
                         caption);
        },
        [&] { MemTable.First(); });
}

void TfrmBaseFrame::WriteCommand(const WriteTexts& texts) {
    if (MemTable.Editing())
        MemTable.Post();
    const int keyField = MemTable.KeyField();
    std::optional<Value> key;
    if (keyField >= 0 && !MemTable.IsEmpty())
        key = MemTable.Fields(keyField).AsValue();
    if (!Host().AskYesNo(texts.Question))
        return;
    RunSuspended(
        [&] {
            if (!Rows)
                Rows = std::make_unique<std::vector<std::string>>();
            Rows->clear();
            OperationKind = 1;
            for (MemTable.First(); !MemTable.Eof(); MemTable.Next())
                Rows->push_back(RowText());
            const std::string caption =
                fmt::sprintf(texts.ProgressText, Host().MainSettings().EcrLogNo);
            RunOperation(texts.Operation ? texts.Operation : OperationClassOf<TWriteAllRecInTable>,
                         caption);
        },
        [&] {
            if (key)
                MemTable.Locate(MemTable.FieldDefAt(keyField).Name, *key);
        });
}

std::string TfrmBaseFrame::RowText() {
    std::string text;
    for (int field = 0; field < MemTable.FieldCount(); ++field) {
        MemTable.Fields(field).AsValue().AppendText(text);
        text += kFieldSep;
    }
    return text;
}

void TfrmBaseFrame::ParseRows() {
    for (const std::string& row : *Rows) {
        if (IsEndOfTable(row))
            break;
        const std::string entry = row.substr(0, kMaxRowText);
        AppendRow([&] {
            for (int field = 0; field < MemTable.FieldCount(); ++field)
                MemTable.Fields(field).SetText(GetField(entry, field + 1));
        });
    }
}

void TfrmBaseFrame::AppendRow(const std::function<void()>& fill) {
    MemTable.Append();
    try {
        fill();
        MemTable.Post();
    } catch (...) {
        MemTable.Cancel();
        throw;
    }
}

PageAction& TfrmBaseFrame::AddAction(PageAction action) {
    if (action.Hint.empty())
        action.Hint = action.Caption;
    return actions_.emplace_back(std::move(action));
}

PageAction& TfrmBaseFrame::ActionByName(const std::string& name) {
    for (PageAction& action : actions_)
        if (action.Name == name)
            return action;
    throw Error("Action '" + name + "' not found");
}

ColumnDef& TfrmBaseFrame::ColumnByField(const std::string& fieldName) {
    for (ColumnDef& column : columns_)
        if (SameFieldName(column.FieldName, fieldName))
            return column;
    throw Error("Column of field '" + fieldName + "' not found");
}

void TfrmBaseFrame::DescriptionChanged() {
    for (PageAction& action : actions_)
        if (action.Hint.empty())
            action.Hint = action.Caption;
    if (OnDescriptionChanged)
        OnDescriptionChanged();
}

} // namespace tillora
