/*
 * Runs the commands every page shares and takes their answers into the page's MemTable. RunCommand
 * asks the command's question and sets aside the rows a whole-table read replaces. It then fills
 * Rows and hands it to RunOperation, whose OnDone reaches OperationDone. OperationDone parses,
 * merges or fills one row from Rows, then frees it. Rows enter MemTable through AppendRow or
 * EditRow, which post each row or cancel it. CheckRowTexts is the rule each post passes, except
 * while takingAnswer_ is set.
 */
#include "tool/pages/BaseFrame.h"

#include "tool/data/Error.h"
#include "tool/data/RegisterText.h"
#include "tool/data/TableFile.h"
#include "tool/link/Fields.h"
#include "tool/operations/TableOperations.h"
#include "tool/shell/Settings.h"

#include <fmt/format.h>
#include <fmt/printf.h>

#include <exception>
#include <memory>
#include <optional>

namespace tillora {

TfrmBaseFrame::TfrmBaseFrame(TPageHost& host, const PageInfo& info) : host_(host), info_(info) {
    // Any post or delete sets the modified marker. LoadInputFile clears it afterwards, and
    // RunCommand restores the saved marker when a read's old rows come back.
    MemTable.AfterPost = [](tillora::MemTable& table) { MarkDirty(table); };
    MemTable.AfterDelete = [](tillora::MemTable& table) { MarkDirty(table); };
    MemTable.BeforePostRule = [this](tillora::MemTable& table) { CheckRowTexts(table); };
}

void TfrmBaseFrame::CheckRowTexts(const tillora::MemTable& table) const {
    // takingAnswer_ is set by the OnDone handler in RunOperation for the whole of OperationDone.
    if (takingAnswer_)
        return;
    const std::vector<FieldDef>& fields = table.FieldDefs();
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (fields[i].Type == FieldType::String)
            CheckRegisterText(
                loadingFile_ ? fields[i].Name : FieldTitle(fields[i].Name),
                table.ViewValue(table.ViewCurrentRow(), static_cast<int>(i)).StringView());
}

std::string TfrmBaseFrame::FieldTitle(const std::string& fieldName) const {
    for (const ColumnDef& column : columns_)
        if (SameFieldName(column.FieldName, fieldName) && !column.Title.empty())
            return column.Title;
    return fieldName;
}

TfrmBaseFrame::~TfrmBaseFrame() = default;

void TfrmBaseFrame::RunSuspended(const std::function<void()>& body,
                                 const std::function<void()>& restore) {
    // The body's error wins: a restore error is kept only when the body raised nothing.
    // EnableControls runs before either error is raised again, so an error does not leave display
    // updates suspended.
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
    if (Rows) {
        switch (Completes) {
        case Completion::ParseAll:
            ParseRows();
            break;
        case Completion::MergeByKey:
            MergeRows();
            break;
        case Completion::ParseOneRow:
            ParseOneRow();
            break;
        case Completion::Nothing:
            break;
        }
    }
    // This line is reached only after a completion that did not raise; the next RunCommand clears
    // Rows before reusing it anyway.
    Rows.reset();
}

void TfrmBaseFrame::LoadInputFile(const std::string& fileName) {
    if (!HasTableFile())
        throw Error("The page \"" + Title() + "\" has no table file.");
    // The file names its fields as the file does: by their names.
    const ScopedFlag loading(loadingFile_);
    TableFile::LoadNamingThePlace(MemTable, fileName);
    // A freshly loaded file counts as unmodified, even though each row it posted set the marker
    // through AfterPost.
    MemTable.SetTag(0);
}

void TfrmBaseFrame::CheckInputHasRows(const std::string& fileName) const {
    if (HasTableFile() && MemTable.IsEmpty())
        throw Error(fmt::sprintf("%s holds no rows: nothing was written.", fileName));
}

void TfrmBaseFrame::SavePreview(const std::string& /*fileName*/) const {
    throw Error("The page \"" + Title() + "\" has no preview.");
}

std::string TfrmBaseFrame::SettingName(std::int64_t /*number*/) const {
    throw Error(fmt::format("The page \"{}\" has no numbered settings.", Info().ShortName));
}

void TfrmBaseFrame::CheckSetting(std::int64_t number, const std::string& /*text*/) const {
    // The three setting functions only call SettingName, which always raises on the base, so the
    // base refuses every number.
    SettingName(number);
}

std::string TfrmBaseFrame::SettingText(std::int64_t number) {
    return SettingName(number);
}

void TfrmBaseFrame::SetSetting(std::int64_t number, const std::string& /*text*/) {
    SettingName(number);
}

void TfrmBaseFrame::SetDecPoint(int value) {
    decPoint_ = value;
    if (OnDecPointChange)
        OnDecPointChange(value);
}

void TfrmBaseFrame::SelectEveryRow() {
    selection_.clear();
    for (MemTable.First(); !MemTable.Eof(); MemTable.Next())
        selection_.push_back(MemTable.GetBookmark());
    MemTable.First();
}

const PageAction* TfrmBaseFrame::FindAction(ActionRole role) const {
    for (const PageAction& action : actions_)
        if (action.Role == role)
            return &action;
    return nullptr;
}

void TfrmBaseFrame::RunOperation(OperationClass operationClass, const std::string& caption) {
    // The operation is owned here and destroyed when this call returns, so its OnDone, its Rows
    // pointer and its CancelAccount are used only within this call. Rows itself stays the page's.
    const std::unique_ptr<TEcrCommThread> operation = operationClass(Host().Connection());
    operation->Rows = Rows.get();
    operation->OnDone = [this] {
        const ScopedFlag taking(takingAnswer_);
        OperationDone();
    };
    operation->TableNumber = TableNumber();
    operation->PageName = Title();
    PrepareOperation(*operation);
    // The outcome is reset to Done before the run, so that only a terminated operation gives
    // Cancelled. If RunWithProgress raises, the error goes to the caller with the outcome left as
    // Done.
    lastOutcome_ = Outcome::Done;
    Host().RunWithProgress(*operation, caption);
    if (operation->Terminated())
        lastOutcome_ = Outcome::Cancelled;
    // A write cancelled halfway says what the register holds now, as a cut one does.
    if (lastOutcome_ == Outcome::Cancelled && !operation->CancelAccount.empty())
        Host().MsgBox(
            {"The write was cancelled.\r\n" + operation->CancelAccount, mkWarning, kMbOk, {}, 0});
}

bool TfrmBaseFrame::RunCommand(const PageCommand& command,
                               const std::function<void(std::vector<std::string>&)>& fillRows) {
    lastOutcome_ = Outcome::Done;
    lastKeptRows_ = false;
    // A pending edit is posted first, so that the key taken below is the one the user sees. A post
    // that fails raises before anything is asked or run.
    if (MemTable.Editing())
        MemTable.Post();
    // The first field is every page's key, indexed or not.
    const int keyField = MemTable.KeyField() >= 0 ? MemTable.KeyField() : 0;
    std::optional<Value> key;
    // A key is taken only for ReturnToKey and a table with a current row. When the table is empty
    // or inactive, no key is set and the restore step locates nothing.
    if (command.Restore == PageCommand::After::ReturnToKey && MemTable.FieldCount() > 0 &&
        MemTable.Active() && !MemTable.IsEmpty())
        key = MemTable.Fields(keyField).AsValue();
    const bool ask =
        command.Question != nullptr &&
        (command.AskWhen == PageCommand::Ask::Always ||
         (command.AskWhen == PageCommand::Ask::WhenTableHasRows && !MemTable.IsEmpty()));
    if (ask) {
        const std::string question = std::string(command.Question) +
                                     (command.EmptiesTable ? Host().ReadDropsNote(*this) : "");
        // A Questions object given through AnswerQuestionsWith answers first. Otherwise a
        // DefaultNo question goes to a message box whose second button, No, is the default, and
        // any other question goes to AskYesNo.
        const bool yes =
            questions_ != nullptr ? questions_->Confirm(question, command.DefaultNo)
            : command.DefaultNo
                ? Host().MsgBox({question, mkWarning, kMbYesNo, {}, kMbDefButton2}) == kIdYes
                : Host().AskYesNo(question);
        if (!yes) {
            lastOutcome_ = Outcome::Refused;
            return false;
        }
    }
    // A read of the whole table fills the page afresh; the rows it held come
    // back when the read does not end well (an error, a cancel), and with
    // them the page's modified marker.
    std::shared_ptr<tillora::MemTable::RowSet> held;
    // The marker is saved before TakeRows, so that putBack restores it even though rows appended
    // by a partial parse set it through AfterPost.
    const int heldTag = MemTable.Tag();
    if (command.EmptiesTable && MemTable.Active())
        held = MemTable.TakeRows();
    // putBack does nothing unless rows were taken, so every command can call it; it also records
    // the kept rows for LastReadKeptRows.
    const auto putBack = [&] {
        if (!held)
            return;
        MemTable.PutBackRows(held);
        MemTable.SetTag(heldTag);
        lastKeptRows_ = true;
    };
    RunSuspended(
        [&] {
            if (!Rows)
                Rows = std::make_unique<std::vector<std::string>>();
            Rows->clear();
            CommandKind = command.Kind;
            Completes = command.Completes;
            if (fillRows)
                fillRows(*Rows);
            const std::string caption =
                fmt::sprintf(command.ProgressText, Host().MainSettings().EcrLogNo);
            try {
                RunOperation(command.Operation, caption);
            } catch (...) {
                putBack();
                throw;
            }
            // A cancel raises nothing, so the outcome is checked here to bring the old rows back
            // in that case as well.
            if (lastOutcome_ == Outcome::Cancelled)
                putBack();
        },
        [&] {
            // This step runs after the body even when the body raised, so the cursor move and the
            // clearing of the selection happen after a failed command too.
            switch (command.Restore) {
            case PageCommand::After::FirstRow:
                MemTable.First();
                break;
            case PageCommand::After::ReturnToKey:
                if (key)
                    MemTable.Locate(MemTable.FieldDefAt(keyField).Name, *key);
                break;
            case PageCommand::After::Nothing:
                break;
            }
            if (command.ClearsSelection)
                selection_.clear();
        });
    return true;
}

bool TfrmBaseFrame::ReadAllCommand(const TableTexts& texts) {
    return RunCommand({.Operation = OperationClassOf<TReadAllRecInTable>,
                       .Kind = OperationKind::Read,
                       .Completes = Completion::ParseAll,
                       .Question = texts.ReadQuestion,
                       .AskWhen = PageCommand::Ask::WhenTableHasRows,
                       .ProgressText = texts.ReadProgress,
                       .EmptiesTable = true,
                       .Restore = PageCommand::After::FirstRow});
}

bool TfrmBaseFrame::WriteAllCommand(const TableTexts& texts, bool skipFirstRow) {
    return RunCommand({.Operation = OperationClassOf<TWriteAllRecInTable>,
                       .Kind = OperationKind::Write,
                       .Question = texts.WriteQuestion,
                       .AskWhen = PageCommand::Ask::Always,
                       .ProgressText = texts.WriteProgress,
                       .Restore = PageCommand::After::ReturnToKey},
                      [&](std::vector<std::string>& rows) { AppendRowTexts(rows, skipFirstRow); });
}

void TfrmBaseFrame::AppendRowTexts(std::vector<std::string>& rows, bool skipFirstRow) {
    MemTable.First();
    // On an empty table, Eof holds at once and nothing is added, whether or not skipFirstRow is
    // set.
    if (skipFirstRow && !MemTable.Eof())
        MemTable.Next();
    for (; !MemTable.Eof(); MemTable.Next())
        rows.push_back(RowText());
}

std::string TfrmBaseFrame::RowText() {
    std::string text;
    // Each field's text is followed by kFieldSep, the last field included, so a row of two fields
    // gives two separators.
    for (int field = 0; field < MemTable.FieldCount(); ++field) {
        MemTable.Fields(field).AsValue().AppendText(text);
        text += kFieldSep;
    }
    return text;
}

void TfrmBaseFrame::FillRow(const std::string& entry, std::size_t /*index*/) {
    // Entry fields count from 1 and table fields from 0, so table field 0 gets entry field 1.
    for (int field = 0; field < MemTable.FieldCount(); ++field)
        MemTable.Fields(field).SetText(GetField(entry, field + 1));
}

void TfrmBaseFrame::ParseRows() {
    for (std::size_t i = 0; i < Rows->size(); ++i) {
        const std::string& row = (*Rows)[i];
        // An empty answer is skipped only where the page says so; otherwise it goes through
        // IsEndOfTable and FillRow like any other answer.
        if (row.empty() && skipsEmptyAnswers_)
            continue;
        // The end-of-table answer ends the parse without becoming a row, and any entries after it
        // are ignored.
        if (IsEndOfTable(row))
            break;
        const std::string entry = row.substr(0, kMaxRowText);
        // A row that fails its post is cancelled by AppendRow, and its error ends the parse; the
        // rows appended before it stay.
        AppendRow([&] { FillRow(entry, i); });
    }
}

std::optional<std::int64_t> TfrmBaseFrame::MergeKey(const std::string& entry) const {
    return ParseInt64(GetField(entry, 1));
}

void TfrmBaseFrame::MergeRows() {
    const int keyField = MemTable.KeyField() >= 0 ? MemTable.KeyField() : 0;
    const std::string key = MemTable.FieldDefAt(keyField).Name;
    for (std::size_t i = 0; i < Rows->size(); ++i) {
        const std::string entry = (*Rows)[i].substr(0, kMaxRowText);
        // Unlike ParseRows, this loop always skips an empty entry and never looks for the
        // end-of-table answer; such an answer is left out only when MergeKey finds no number in
        // it.
        if (entry.empty())
            continue;
        const std::optional<std::int64_t> number = MergeKey(entry);
        if (!number)
            continue;
        // Locate moves to the row that holds the key, so EditRow below changes that row. When two
        // entries share a key, the second one's values remain.
        if (!MemTable.Locate(key, Value(*number))) {
            AppendRow([&] { FillRow(entry, i); });
            continue;
        }
        EditRow([&] { FillRow(entry, i); });
    }
}

std::string TfrmBaseFrame::NoRowMessage() const {
    return fmt::format("The ECR sent no row 1 of table {}; the values are unchanged.",
                       TableNumber());
}

void TfrmBaseFrame::ParseOneRow() {
    // An end-of-table answer counts as no row unless the page treats it as a row of empty fields;
    // in that case it reaches FillOneRow like any other answer.
    if (Rows->empty() || (IsEndOfTable(Rows->front()) && !EndOfTableIsEmptyRow()))
        throw Error(NoRowMessage());
    FillOneRow(Rows->front().substr(0, kMaxRowText));
}

void TfrmBaseFrame::FillOneRow(const std::string& entry) {
    MemTable.First();
    EditRow([&] { FillRow(entry, 0); });
}

void TfrmBaseFrame::AppendRow(const std::function<void()>& fill) {
    MemTable.Append();
    FillAndPost(fill);
}

void TfrmBaseFrame::EditRow(const std::function<void()>& fill) {
    MemTable.Edit();
    FillAndPost(fill);
}

void TfrmBaseFrame::FillAndPost(const std::function<void()>& fill) {
    // Post runs inside the try, so a row refused by BeforePostRule or another check is cancelled,
    // not left in insert or edit state, before the error goes on.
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

void TfrmBaseFrame::BuildFields(std::span<const FieldSpec> fields) {
    for (const FieldSpec& field : fields) {
        MemTable.AddField(field.Name, field.Type, field.Size);
        if ((field.Flags & kNoColumn) != 0)
            continue;
        ColumnDef column;
        column.FieldName = field.Name;
        column.Title = field.Title;
        column.Width = field.Width;
        column.Alignment = field.Alignment;
        column.DisplayFormat = field.DisplayFormat;
        column.ReadOnly = (field.Flags & kReadOnly) != 0;
        column.Visible = (field.Flags & kHidden) == 0;
        column.Dim = (field.Flags & kDimmed) != 0;
        column.GroupTitle = field.GroupTitle;
        column.Hint = field.Hint;
        columns_.push_back(std::move(column));
    }
    CheckColumns();
}

void TfrmBaseFrame::SetColumnOrder(std::initializer_list<std::string_view> fieldNames) {
    std::vector<ColumnDef> ordered;
    for (std::string_view name : fieldNames)
        ordered.push_back(ColumnByField(std::string(name)));
    // ColumnByField has already raised for a name that is no column; comparing sizes catches a
    // list that names too few or too many columns.
    if (ordered.size() != columns_.size())
        throw Error("The column order must name every column once");
    columns_ = std::move(ordered);
}

void TfrmBaseFrame::CheckColumns() const {
    for (const ColumnDef& column : columns_)
        if (MemTable.FindField(column.FieldName) < 0)
            throw Error("The column \"" + column.FieldName +
                        "\" names no field of the page's table");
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
