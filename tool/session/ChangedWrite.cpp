/*
 * Writes only the rows of a page that differ from the state last remembered for its register
 * place. WriteChangedRows recalls that state into a table shaped like the page and compares the
 * two by key. CheckSample then reads a sample of the remembered rows back through a fresh page and
 * refuses to go on if any differs, so changes made on the register since then are not overwritten.
 * Next, the changed rows are selected and sent with the page's write-selected command, and missing
 * rows are deleted through another fresh page when asked. After each step that ends well, the
 * remembered state is updated and stored again.
 */
#include "tool/session/ChangedWrite.h"

#include "common/Cp1251.h"
#include "tool/data/Error.h"
#include "tool/exchange/TableCopy.h"

#include <fmt/format.h>

#include <algorithm>
#include <unordered_set>
#include <vector>

namespace tillora {

namespace {

// Throws when the page has no handler for the role, so callers only ever get an action that can
// run.
const PageAction& ActionOf(const TfrmBaseFrame& page, ActionRole role) {
    const PageAction* action = page.FindAction(role);
    if (action == nullptr || !action->Handler)
        throw Error(fmt::format("The page \"{}\" writes only whole tables.", page.Title()));
    return *action;
}

// Selects the rows of the page at these positions (ascending, table order).
void SelectRows(TfrmBaseFrame& page, const std::vector<int>& rows) {
    std::vector<Bookmark>& selection = page.Selection();
    selection.clear();
    int row = 0;
    auto next = rows.begin();
    // Walks the table once alongside the positions: with rows {1,3} it bookmarks the second and
    // fourth rows and stops as soon as both are found.
    for (page.MemTable.First(); !page.MemTable.Eof() && next != rows.end();
         page.MemTable.Next(), ++row)
        if (row == *next) {
            selection.push_back(page.MemTable.GetBookmark());
            ++next;
        }
}

QString When(const QDateTime& when) {
    // Local time in ISO form, used in the refusal message.
    return when.toLocalTime().toString(Qt::ISODate);
}

// Reads the sampled rows of the state back from the register; refuses when
// one differs or is gone.
void CheckSample(const MemTable& state, const QDateTime& when, int keyField, int count,
                 const RegisterSession& session, ChangedWriteRun& run) {
    const std::vector<int> sample = SampleRows(state.RecordCount(), count);
    // When no rows are sampled, nothing is read back and the check passes.
    if (sample.empty())
        return;
    // A fresh page holding copies of the sampled rows, so its read-selected command asks the
    // register for exactly those keys.
    const std::unique_ptr<TfrmBaseFrame> check = run.OpenPage();
    for (int row : sample)
        CopyRow(state, row, check->MemTable);
    check->SelectEveryRow();
    MemTable& table = check->MemTable;
    std::unordered_set<std::string> answered;
    const MemTable::Event afterPost = table.AfterPost;
    // Records the key of each row the read posts, which tells keys the register did not answer
    // apart from answered rows whose values differ. The page's own AfterPost still runs.
    table.AfterPost = [&](MemTable& t) {
        answered.insert(t.Fields(keyField).AsText());
        if (afterPost)
            afterPost(t);
    };
    bool ran = false;
    try {
        ran = RegisterSession(*check, session.Place(), session.Asks())
                  .Run(ActionOf(*check, ActionRole::ReadSelected))
                  .Done();
    } catch (...) {
        // Restored before rethrowing because the installed handler refers to locals of this
        // function.
        table.AfterPost = afterPost;
        throw;
    }
    table.AfterPost = afterPost;
    // A read that was refused or cancelled proves nothing, so nothing is written.
    if (!ran)
        throw Error("The check of the register's rows did not run: nothing written.");
    for (std::size_t i = 0; i < sample.size(); ++i) {
        const std::string key = state.RowValue(sample[i], keyField).AsText();
        int at = -1;
        // Linear search by key text in the table that was read back.
        for (int row = 0; row < table.RecordCount() && at < 0; ++row)
            if (table.RowValue(row, keyField).AsText() == key)
                at = row;
        // A sampled row passes only when it was answered, is found by key and matches field by
        // field. The first failure is named on run.Err and stops the whole write.
        if (answered.contains(key) && at >= 0 && SameRow(table, at, state, sample[i]))
            continue;
        run.Err << table.FieldDefAt(keyField).Name << ' ' << cp1251::ToUtf8(key) << ": "
                << (answered.contains(key) ? "not as it was written" : "no longer in the ECR")
                << '\n';
        throw Error(fmt::format("The ECR was changed since {}; read it again or write all.",
                                When(when).toStdString()));
    }
}

} // namespace

ChangedWriteResult WriteChangedRows(RegisterSession& session, const ChangedWriteRequest& request,
                                    ChangedWriteRun& run) {
    TfrmBaseFrame& page = session.Page();
    const RegisterPlace& place = session.Place();
    const PageAction& write = ActionOf(page, ActionRole::WriteSelected);
    MemTable stateTable;
    OpenLike(page.MemTable, stateTable);
    ChangedWriteResult result;
    const std::optional<QDateTime> when = LastKnownState::Recall(place, stateTable);
    if (!when)
        throw Error(fmt::format("Nothing is known of the page \"{}\" of ECR {} at {}:{}: read "
                                "it or write it whole first.",
                                place.Page, place.Ecr, place.Server, place.Port));
    result.Since = *when;
    // A negative KeyField falls back to field 0.
    const int keyField = std::max(page.MemTable.KeyField(), 0);
    const RowChanges changes = CompareRows(page.MemTable, stateTable, keyField);
    // Missing rows count only when the request asks for deletes.
    const std::size_t deletes = request.DeleteMissing ? changes.Missing.size() : 0;
    result.Unchanged = changes.Unchanged;
    // Nothing to send: returns NothingChanged without running any command on the register.
    if (changes.Changed.empty() && deletes == 0)
        return result;
    // The sample is checked before anything is sent.
    CheckSample(stateTable, *when, keyField, request.Check, session, run);

    const std::string key = stateTable.FieldDefAt(keyField).Name;
    // The rows to delete, taken before the state changes under them.
    std::vector<Value> goneKeys;
    // Deleted rows go into a separate page, so the delete command sends exactly these rows and not
    // the user's page.
    const std::unique_ptr<TfrmBaseFrame> gone = deletes > 0 ? run.OpenPage() : nullptr;
    for (std::size_t i = 0; i < deletes; ++i) {
        goneKeys.push_back(stateTable.RowValue(changes.Missing[i], keyField));
        CopyRow(stateTable, changes.Missing[i], gone->MemTable);
    }
    // The result stays Stopped until both steps end well, so every early return reports Stopped.
    result.Result = ChangedWriteResult::Outcome::Stopped;
    if (!changes.Changed.empty()) {
        SelectRows(page, changes.Changed);
        // A refused or cancelled write returns with the remembered state untouched.
        if (!session.Run(write).Done())
            return result;
        // The state follows each step that ended well.
        for (int changed : changes.Changed) {
            // An existing remembered row gets every field from the page; a key not yet remembered
            // is appended as a new row.
            if (stateTable.Locate(key, page.MemTable.RowValue(changed, keyField))) {
                stateTable.Edit();
                for (int field = 0; field < stateTable.FieldCount(); ++field)
                    stateTable.Fields(field).SetValue(page.MemTable.RowValue(changed, field));
                stateTable.Post();
            } else {
                CopyRow(page.MemTable, changed, stateTable);
            }
        }
        // Stored before the delete step, so the written rows stay remembered even if the delete
        // does not end well.
        LastKnownState::Remember(place, stateTable);
        result.Written = changes.Changed.size();
    }
    if (gone) {
        gone->SelectEveryRow();
        // Runs through a session on the delete page with the same place and questions.
        if (!RegisterSession(*gone, place, session.Asks())
                 .Run(ActionOf(*gone, ActionRole::DeleteSelected))
                 .Done())
            return result;
        for (const Value& value : goneKeys)
            if (stateTable.Locate(key, value))
                stateTable.Delete();
        LastKnownState::Remember(place, stateTable);
        result.Deleted = deletes;
    }
    result.Result = ChangedWriteResult::Outcome::Written;
    return result;
}

} // namespace tillora
