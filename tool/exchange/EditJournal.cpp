/*
 * Records the changes made to a MemTable by wrapping its four post and delete event handlers. Each
 * Before wrapper calls the saved handler first, then notes the row in pending_ and sets a flag.
 * The matching After wrapper completes the change only when that flag is set. Changes gather in
 * open_ and become one step in undo_ once no BeginStep is open. Undo and Redo move a step between
 * the two stacks and replay it through Apply, with applying_ keeping the replay out of the
 * journal; alias_ maps the bookmark of a row made again to its new one.
 */
#include "tool/exchange/EditJournal.h"

#include <utility>

namespace tillora {

// The table's own handlers are copied before being replaced, so each wrapper can call them first;
// one that throws ends the wrapper before anything is noted.
EditJournal::EditJournal(MemTable& table)
    : table_(table), beforePost_(table.BeforePost), afterPost_(table.AfterPost),
      beforeDelete_(table.BeforeDelete), afterDelete_(table.AfterDelete) {
    table_.BeforePost = [this](MemTable& t) {
        if (beforePost_)
            beforePost_(t);
        // Cleared on every post, so an AfterPost following an unrecorded BeforePost adds nothing.
        pendingPost_ = false;
        if (!Recording())
            return;
        pending_ = {};
        if (t.State() == TableState::Edit) {
            pending_.What = Change::Kind::Edit;
            // RecNo is 1-based and RowValues takes a 0-based row, so record 3 is row 2; the values
            // are read before the post writes the edit buffer.
            pending_.Before = RowValues(t.RecNo() - 1);
        } else {
            pending_.What = Change::Kind::Insert;
        }
        pendingPost_ = true;
    };
    table_.AfterPost = [this](MemTable& t) {
        if (afterPost_)
            afterPost_(t);
        // std::exchange reads and clears the flag at once, so each BeforePost yields at most one
        // change.
        if (!std::exchange(pendingPost_, false) || !Recording())
            return;
        Change change = std::move(pending_);
        // Bookmark and position are read after the post, from the row as stored.
        change.Id = t.GetBookmark();
        change.Position = t.RecNo() - 1;
        change.After = RowValues(change.Position);
        // A post that leaves every value as it was, such as retyping "12" over "12", adds no step.
        if (change.What == Change::Kind::Edit && change.Before == change.After)
            return;
        Add(std::move(change));
    };
    table_.BeforeDelete = [this](MemTable& t) {
        if (beforeDelete_)
            beforeDelete_(t);
        pendingDelete_ = false;
        // Deleting a row still in Insert state drops a row that was never posted and so never
        // recorded.
        if (!Recording() || t.State() == TableState::Insert)
            return;
        pending_ = {};
        pending_.What = Change::Kind::Delete;
        pending_.Id = t.GetBookmark();
        pending_.Position = t.RecNo() - 1;
        pending_.Before = RowValues(pending_.Position);
        pendingDelete_ = true;
    };
    table_.AfterDelete = [this](MemTable& t) {
        if (afterDelete_)
            afterDelete_(t);
        if (std::exchange(pendingDelete_, false) && Recording())
            Add(std::move(pending_));
    };
}

// Puts back the handlers saved by the constructor, so the table no longer calls into this object.
EditJournal::~EditJournal() {
    table_.BeforePost = beforePost_;
    table_.AfterPost = afterPost_;
    table_.BeforeDelete = beforeDelete_;
    table_.AfterDelete = afterDelete_;
}

std::vector<Value> EditJournal::RowValues(int row) const {
    std::vector<Value> values;
    values.reserve(static_cast<std::size_t>(table_.FieldCount()));
    for (int field = 0; field < table_.FieldCount(); ++field)
        values.push_back(table_.RowValue(row, field));
    return values;
}

std::vector<EditJournal::Row> EditJournal::AllRows() const {
    std::vector<Row> rows;
    if (!table_.Active() || table_.IsEmpty())
        return rows;
    rows.reserve(static_cast<std::size_t>(table_.RecordCount()));
    // The walk moves the cursor, so the current row is kept and the controls are disabled; `row`
    // advances with the cursor so RowValues reads that same row by index.
    const Bookmark keep = table_.GetBookmark();
    table_.DisableControls();
    int row = 0;
    for (table_.First(); !table_.Eof(); table_.Next(), ++row)
        rows.push_back({table_.GetBookmark(), RowValues(row)});
    table_.GotoBookmark(keep);
    table_.EnableControls();
    return rows;
}

void EditJournal::Add(Change change) {
    open_.push_back(std::move(change));
    // Outside BeginStep/EndStep a lone change is a step of its own.
    if (depth_ == 0)
        Push(std::exchange(open_, {}));
}

void EditJournal::Push(Step step) {
    if (step.empty())
        return;
    undo_.push_back(std::move(step));
    // Past kMaxSteps the oldest step goes: the 101st push drops the first.
    if (undo_.size() > kMaxSteps)
        undo_.erase(undo_.begin());
    // A new step empties redo, whose steps were made against the table before it.
    redo_.clear();
    Changed();
}

void EditJournal::BeginStep() {
    ++depth_;
}

void EditJournal::EndStep() {
    // An EndStep without a BeginStep does nothing; only the outermost one pushes.
    if (depth_ > 0 && --depth_ == 0)
        Push(std::exchange(open_, {}));
}

void EditJournal::RecordWhole(const std::function<void()>& change) {
    if (!Recording()) {
        change();
        return;
    }
    // An open edit is posted first, which records it as its own step before the rows are taken.
    if (table_.Editing())
        table_.Post();
    Change whole;
    whole.What = Change::Kind::Whole;
    whole.RowsBefore = AllRows();
    // Paused so that the posts and deletes inside `change` are not recorded one by one as well.
    Pause();
    try {
        change();
    } catch (...) {
        Resume();
        throw;
    }
    Resume();
    if (table_.Editing())
        return; // the change left a row open: nothing certain to keep
    whole.RowsAfter = AllRows();
    const auto same = [](const std::vector<Row>& a, const std::vector<Row>& b) {
        if (a.size() != b.size())
            return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (a[i].Id != b[i].Id || a[i].Values != b[i].Values)
                return false;
        return true;
    };
    // Rows with the same ids and values in the same order make no step.
    if (!same(whole.RowsBefore, whole.RowsAfter))
        Add(std::move(whole));
}

void EditJournal::Clear() {
    const bool had = !undo_.empty() || !redo_.empty();
    undo_.clear();
    redo_.clear();
    open_.clear();
    alias_.clear();
    if (had)
        Changed();
}

void EditJournal::Changed() {
    if (OnChanged)
        OnChanged();
}

Bookmark EditJournal::Resolve(Bookmark id) const {
    // Follows the chain: a row made again twice maps A to B and B to C, so A resolves to C.
    for (auto at = alias_.find(id); at != alias_.end(); at = alias_.find(id))
        id = at->second;
    return id;
}

void EditJournal::GoTo(Bookmark id) {
    table_.GotoBookmark(Resolve(id));
}

void EditJournal::SetValues(const std::vector<Value>& values) {
    for (int field = 0; field < table_.FieldCount() && field < static_cast<int>(values.size());
         ++field)
        table_.Fields(field).SetValue(values[static_cast<std::size_t>(field)]);
}

void EditJournal::InsertAt(int position, const std::vector<Value>& values, Bookmark id) {
    // A table sorted by key places the row itself, and a position past the end can only append;
    // otherwise the row goes in before record position + 1.
    if (table_.SortedByKey() || position >= table_.RecordCount()) {
        table_.Append();
    } else {
        table_.SetRecNo(position + 1);
        table_.Insert();
    }
    SetValues(values);
    table_.Post();
    // Later steps naming the old id find this row through alias_.
    if (const Bookmark made = table_.GetBookmark(); made != id)
        alias_[id] = made;
}

void EditJournal::Replace(const std::vector<Row>& rows) {
    table_.EmptyTable();
    for (const Row& row : rows) {
        table_.Append();
        SetValues(row.Values);
        table_.Post();
        if (const Bookmark made = table_.GetBookmark(); made != row.Id)
            alias_[row.Id] = made;
    }
    if (!table_.IsEmpty())
        table_.First();
}

void EditJournal::Apply(const Change& change, bool undo) {
    switch (change.What) {
    case Change::Kind::Edit:
        GoTo(change.Id);
        table_.Edit();
        SetValues(undo ? change.Before : change.After);
        table_.Post();
        break;
    case Change::Kind::Insert:
    case Change::Kind::Delete: {
        // Undoing an insert deletes, as redoing a delete does.
        const bool removes = (change.What == Change::Kind::Insert) == undo;
        if (removes) {
            GoTo(change.Id);
            table_.Delete();
        } else {
            InsertAt(change.Position, undo ? change.Before : change.After, change.Id);
        }
        break;
    }
    case Change::Kind::Whole:
        Replace(undo ? change.RowsBefore : change.RowsAfter);
        break;
    }
}

void EditJournal::Run(std::vector<Step>& from, std::vector<Step>& to, bool undo) {
    // An open edit is settled first, so the table is in Browse state before the step is replayed.
    if (table_.Editing()) {
        if (table_.Modified())
            table_.Post(); // recorded: the step undone next
        else
            table_.Cancel();
    }
    if (from.empty())
        return;
    Step step = std::move(from.back());
    from.pop_back();
    // One row changes in place; more are shown again once, at the end.
    const bool many = step.size() > 1 || step.front().What == Change::Kind::Whole;
    // applying_ makes Recording false, so the wrappers do not record the replay.
    applying_ = true;
    if (many)
        table_.DisableControls();
    try {
        if (undo)
            for (auto change = step.rbegin(); change != step.rend(); ++change)
                Apply(*change, true);
        else
            for (const Change& change : step)
                Apply(change, false);
    } catch (...) {
        if (table_.Editing())
            table_.Cancel();
        if (many)
            table_.EnableControls();
        applying_ = false;
        // A step applied in part matches neither stack any more, so every step is forgotten.
        Clear();
        throw;
    }
    if (many)
        table_.EnableControls();
    applying_ = false;
    // Moved straight to the other stack, not through Push, so a redo does not empty redo_.
    to.push_back(std::move(step));
    Changed();
}

void EditJournal::Undo() {
    Run(undo_, redo_, true);
}

void EditJournal::Redo() {
    Run(redo_, undo_, false);
}

} // namespace tillora
