/*
 * Implements the in-memory table. Each row is owned by rows_ under its bookmark id, and order_
 * holds the same rows as raw pointers in table order; keyIndex_ maps key values to rows only for a
 * key kept AsAdded. Edit and Insert work on buffer_, which Field setters write through
 * SetCurrentValue. Post moves the buffer into a row placed by its key, and Cancel discards it.
 * Navigation calls CheckBrowseMode before moving, so leaving an edited row posts or cancels it.
 * Changes reach listeners through Notify, mostly in Begin/End pairs, and nothing is sent while
 * controls are disabled.
 */
#include "tool/data/MemTable.h"

#include "tool/data/Error.h"

#include <fmt/printf.h>

#include <algorithm>

namespace tillora {

namespace {

// Returned by reference for reads with no row or out of range, so it must outlive every caller; a
// static does.
const Value kNull;

constexpr const char* kClosedMessage = "Cannot perform this operation on a closed dataset";
constexpr const char* kNotEditingMessage = "Dataset not in edit or insert mode";
constexpr const char* kEmptyMessage = "Cannot perform this operation on an empty dataset";
constexpr const char* kOpenMessage = "Cannot perform this operation on an open dataset";
constexpr const char* kNotFoundMessage = "Record not found";

} // namespace

// ---- Field ----

const FieldDef& Field::Def() const {
    return table_->FieldDefAt(index_);
}

const Value& Field::AsValue() const {
    return table_->CurrentValue(index_);
}

void Field::SetValue(const Value& value) {
    // Conform runs before the buffer is touched, so a value it refuses leaves the field as it was.
    table_->SetCurrentValue(index_, table_->FieldDefAt(index_).Conform(value));
}

void Field::SetText(std::string_view text) {
    table_->SetCurrentValue(index_, table_->FieldDefAt(index_).FromText(text));
}

// ---- MemTable: structure ----

MemTable::MemTable() = default;
MemTable::~MemTable() = default;

// Refused while open, since rows and the edit buffer are sized to the field count; returns the new
// field's index.
int MemTable::AddField(std::string name, FieldType type, int size) {
    if (Active())
        throw Error(kOpenMessage);
    if (FindField(name) >= 0)
        throw Error(fmt::sprintf("Duplicate field name '%s'", name));
    fields_.push_back(FieldDef{std::move(name), type, size});
    return FieldCount() - 1;
}

void MemTable::SetFieldSize(int field, int size) {
    if (Active())
        throw Error(kOpenMessage);
    // at() throws std::out_of_range for a bad index, not the Error that FieldDefAt raises.
    fields_.at(static_cast<std::size_t>(field)).Size = size;
}

void MemTable::SetFieldInFile(int field, bool inFile) {
    if (Active())
        throw Error(kOpenMessage);
    fields_.at(static_cast<std::size_t>(field)).InFile = inFile;
}

void MemTable::SetKeyField(std::string_view name, KeyOrder order) {
    if (Active())
        throw Error(kOpenMessage);
    // An empty name clears the key; an unknown one throws from FieldIndex before anything changes.
    key_ = name.empty() ? -1 : FieldIndex(name);
    keyOrder_ = order;
}

bool MemTable::SortedByKey() const {
    return key_ >= 0 && keyOrder_ == KeyOrder::Sorted;
}

bool MemTable::IndexedByKey() const {
    return key_ >= 0 && keyOrder_ == KeyOrder::AsAdded;
}

const FieldDef& MemTable::FieldDefAt(int field) const {
    if (field < 0 || field >= FieldCount())
        throw Error(fmt::sprintf("Field index %d out of range", field));
    return fields_[static_cast<std::size_t>(field)];
}

int MemTable::FindField(std::string_view name) const {
    for (std::size_t i = 0; i < fields_.size(); ++i)
        if (SameFieldName(fields_[i].Name, name))
            return static_cast<int>(i);
    return -1;
}

int MemTable::FieldIndex(std::string_view name) const {
    int field = FindField(name);
    if (field < 0)
        throw Error(fmt::sprintf("Field '%s' not found", std::string(name)));
    return field;
}

Field MemTable::Fields(int field) {
    // Called only for its range check; the Field keeps a pointer to this table and must not
    // outlive it.
    FieldDefAt(field);
    return Field(*this, field);
}

// ---- current values ----

const Value& MemTable::CurrentValue(int field) const {
    auto f = static_cast<std::size_t>(field);
    // While editing or inserting, reads see the unposted buffer; with no current row they see
    // kNull.
    if (Editing())
        return buffer_[f];
    if (cur_ < 0)
        return kNull;
    return order_[static_cast<std::size_t>(cur_)]->values[f];
}

void MemTable::SetCurrentValue(int field, Value value) {
    if (!Editing())
        throw Error(kNotEditingMessage);
    buffer_[static_cast<std::size_t>(field)] = std::move(value);
    modified_ = true;
    // While inserting, the view row is insertAt_, not cur_, so listeners repaint the new row.
    int row = ViewCurrentRow();
    Notify([row](TableListener& l) { l.RowChanged(row); });
}

// ---- open and close ----

void MemTable::Open() {
    if (Active())
        return;
    // Rows are left as they are; AfterOpen runs last, so its handler already sees Browse and can
    // add rows.
    Notify([](TableListener& l) { l.BeginReset(); });
    state_ = TableState::Browse;
    cur_ = -1;
    bof_ = eof_ = true;
    Notify([](TableListener& l) { l.EndReset(); });
    Notify([](TableListener& l) { l.StateChanged(); });
    if (AfterOpen)
        AfterOpen(*this);
}

void MemTable::Close() {
    if (!Active())
        return;
    Notify([](TableListener& l) { l.BeginReset(); });
    DropRows();
    state_ = TableState::Inactive;
    Notify([](TableListener& l) { l.EndReset(); });
    Notify([](TableListener& l) { l.StateChanged(); });
}

void MemTable::EmptyTable() {
    // A pending edit or insert is dropped with the rows, without Cancel or its events; the reset
    // covers the view.
    bool wasEditing = Editing();
    Notify([](TableListener& l) { l.BeginReset(); });
    DropRows();
    if (wasEditing)
        state_ = TableState::Browse;
    Notify([](TableListener& l) { l.EndReset(); });
    if (wasEditing)
        Notify([](TableListener& l) { l.StateChanged(); });
    Notify([](TableListener& l) { l.CurrentChanged(); });
}

struct MemTable::RowSet {
    std::unordered_map<Bookmark, std::unique_ptr<Row>> rows;
    std::vector<Row*> order;
    std::map<Value, Row*> keyIndex;
};

std::shared_ptr<MemTable::RowSet> MemTable::TakeRows() {
    auto taken = std::make_shared<RowSet>();
    // Swapping moves the containers whole, so the Row objects, their ids and pointers survive, and
    // EmptyTable then clears only the buffer and the position. nextId_ is kept, so rows added
    // meanwhile get new ids.
    taken->rows.swap(rows_);
    taken->order.swap(order_);
    taken->keyIndex.swap(keyIndex_);
    EmptyTable();
    return taken;
}

void MemTable::PutBackRows(const std::shared_ptr<RowSet>& rows) {
    const bool wasEditing = Editing();
    Notify([](TableListener& l) { l.BeginReset(); });
    DropRows();
    if (wasEditing)
        state_ = TableState::Browse;
    // Swapping hands back the containers DropRows just emptied, so the RowSet ends empty and
    // putting it back twice leaves an empty table.
    rows_.swap(rows->rows);
    order_.swap(rows->order);
    keyIndex_.swap(rows->keyIndex);
    if (!order_.empty()) {
        cur_ = 0; // on the first row, as First leaves it
        bof_ = true;
        eof_ = false;
    }
    Notify([](TableListener& l) { l.EndReset(); });
    if (wasEditing)
        Notify([](TableListener& l) { l.StateChanged(); });
    Notify([](TableListener& l) { l.CurrentChanged(); });
}

void MemTable::DropRows() {
    order_.clear();
    keyIndex_.clear();
    rows_.clear();
    buffer_.clear();
    modified_ = false;
    // cur_ -1 with both Bof and Eof set is the position of an empty table.
    cur_ = -1;
    bof_ = eof_ = true;
}

void MemTable::CheckActive() const {
    if (!Active())
        throw Error(kClosedMessage);
}

void MemTable::CheckBrowseMode() {
    if (!Editing())
        return;
    // Post can throw on a refused check or a duplicate key; the caller's move then does not happen
    // and the row stays in edit.
    if (modified_)
        Post();
    else
        Cancel();
}

// ---- edit, insert, post ----

void MemTable::Append() {
    CheckActive();
    CheckBrowseMode();
    StartInsert(order_.size());
}

void MemTable::Insert() {
    CheckActive();
    CheckBrowseMode();
    // Goes before the current row; on an empty table cur_ is -1 and the row goes at 0.
    StartInsert(cur_ < 0 ? 0 : static_cast<std::size_t>(cur_));
}

void MemTable::StartInsert(std::size_t at) {
    int row = static_cast<int>(at);
    Notify([row](TableListener& l) { l.BeginInsertRow(row); });
    // One null per field. cur_ is kept so that Cancel returns to the row the table stood on.
    buffer_.assign(fields_.size(), Value());
    insertAt_ = at;
    state_ = TableState::Insert;
    modified_ = false;
    bof_ = eof_ = false;
    Notify([](TableListener& l) { l.EndInsertRow(); });
    Notify([](TableListener& l) { l.StateChanged(); });
    Notify([](TableListener& l) { l.CurrentChanged(); });
    if (AfterInsert)
        AfterInsert(*this);
}

void MemTable::Edit() {
    CheckActive();
    if (Editing())
        return;
    if (order_.empty()) {
        Insert();
        return;
    }
    // The row is copied, so Cancel only has to drop the buffer; the posted values stay untouched
    // until Post.
    buffer_ = order_[static_cast<std::size_t>(cur_)]->values;
    state_ = TableState::Edit;
    modified_ = false;
    Notify([](TableListener& l) { l.StateChanged(); });
}

void MemTable::Post() {
    CheckActive();
    if (!Editing())
        throw Error(kNotEditingMessage);
    // The page's own checks first, so that its messages are the ones shown;
    // then the rule every page shares.
    if (BeforePost)
        BeforePost(*this);
    if (!Editing()) // the handler ended the edit itself
        return;
    // Runs only if BeforePost neither threw nor ended the edit; a throw here leaves the row in
    // edit with its buffer.
    if (BeforePostRule)
        BeforePostRule(*this);
    if (state_ == TableState::Insert)
        PostInsert();
    else
        PostEdit();
    if (AfterPost)
        AfterPost(*this);
}

// Gives the first position whose key is not less than key, valid only while order_ is in key
// order: keys 10, 20, 30 give 1 for 20 and 3 for 35, the latter through the fast path.
std::size_t MemTable::LowerBound(const Value& key) const {
    auto k = static_cast<std::size_t>(key_);
    if (order_.empty() || order_.back()->values[k] < key)
        return order_.size(); // the usual case while rows arrive in key order
    auto it = std::lower_bound(order_.begin(), order_.end(), key,
                               [k](const Row* r, const Value& v) { return r->values[k] < v; });
    return static_cast<std::size_t>(it - order_.begin());
}

void MemTable::PostInsert() {
    // Without a sorted key the row stays where it was shown. Duplicates are refused before any Row
    // exists, so a throw leaves the insert as it was.
    std::size_t to = std::min(insertAt_, order_.size());
    if (SortedByKey()) {
        auto k = static_cast<std::size_t>(key_);
        to = LowerBound(buffer_[k]);
        if (to < order_.size() && order_[to]->values[k] == buffer_[k])
            throw Error(kDuplicateIndexMessage);
    } else if (IndexedByKey() && keyIndex_.contains(buffer_[static_cast<std::size_t>(key_)])) {
        throw Error(kDuplicateIndexMessage);
    }
    auto row = std::make_unique<Row>();
    // Ids start at 1 and only go up, so 0 never names a row and a deleted id never comes back.
    row->id = nextId_;
    row->pos = to;
    Row* raw = row.get();
    rows_.emplace(raw->id, std::move(row));
    ++nextId_;

    // from and dest are view rows: keys 10, 20, 30 with 15 appended give insertAt_ 3 and to 1, so
    // listeners hear the buffer row move from 3 to 1.
    int from = static_cast<int>(insertAt_), dest = static_cast<int>(to);
    if (from != dest)
        Notify([from, dest](TableListener& l) { l.BeginMoveRow(from, dest); });
    raw->values = std::move(buffer_);
    buffer_.clear();
    order_.insert(order_.begin() + static_cast<std::ptrdiff_t>(to), raw);
    if (IndexedByKey())
        keyIndex_.emplace(raw->values[static_cast<std::size_t>(key_)], raw);
    state_ = TableState::Browse;
    modified_ = false;
    cur_ = dest;
    if (from != dest)
        Notify([](TableListener& l) { l.EndMoveRow(); });
    Notify([dest](TableListener& l) { l.RowChanged(dest); });
    Notify([](TableListener& l) { l.StateChanged(); });
    Notify([](TableListener& l) { l.CurrentChanged(); });
}

void MemTable::PostEdit() {
    auto from = static_cast<std::size_t>(cur_);
    Row* row = order_[from];
    std::size_t to = from;
    bool keyChanged = false;
    if (key_ >= 0) {
        auto k = static_cast<std::size_t>(key_);
        const Value& key = buffer_[k];
        keyChanged = !(key == row->values[k]);
        if (keyChanged && SortedByKey()) {
            // LowerBound runs with the edited row still in order_. The row found equal cannot be
            // the edited one, whose key differs.
            std::size_t at = LowerBound(key);
            if (at < order_.size() && order_[at]->values[k] == key)
                throw Error(kDuplicateIndexMessage);
            // A target past the row shifts left by one once the row leaves. For keys 10, 20, 30,
            // 40, changing 10 to 35 gives at 3 and to 2, hence 20, 30, 35, 40; changing 40 to 15
            // gives at 1 and to 1.
            to = at > from ? at - 1 : at;
        } else if (keyChanged && keyIndex_.contains(key)) {
            throw Error(kDuplicateIndexMessage);
        }
    }
    if (keyChanged && IndexedByKey()) {
        auto k = static_cast<std::size_t>(key_);
        // Must come before the buffer is moved into the row, since the old entry is found by the
        // values the row still holds.
        keyIndex_.erase(row->values[k]);
        keyIndex_.emplace(buffer_[k], row);
    }
    int f = static_cast<int>(from), t = static_cast<int>(to);
    if (from != to)
        Notify([f, t](TableListener& l) { l.BeginMoveRow(f, t); });
    auto begin = order_.begin();
    auto fromIt = begin + static_cast<std::ptrdiff_t>(from);
    auto toIt = begin + static_cast<std::ptrdiff_t>(to);
    // Shifts only the rows between from and to by one place, moving the pointers, not the rows.
    if (to > from)
        std::rotate(fromIt, fromIt + 1, toIt + 1);
    else if (to < from)
        std::rotate(toIt, fromIt, fromIt + 1);
    row->values = std::move(buffer_);
    // Only this row's pos hint is updated; the shifted rows keep stale hints, which PositionOf
    // checks before trusting.
    row->pos = to;
    buffer_.clear();
    state_ = TableState::Browse;
    modified_ = false;
    cur_ = t;
    if (from != to)
        Notify([](TableListener& l) { l.EndMoveRow(); });
    Notify([t](TableListener& l) { l.RowChanged(t); });
    Notify([](TableListener& l) { l.StateChanged(); });
    // RowChanged is always sent; CurrentChanged only when the row moved.
    if (from != to)
        Notify([](TableListener& l) { l.CurrentChanged(); });
}

void MemTable::Cancel() {
    if (state_ == TableState::Insert) {
        // The view loses the buffer row at insertAt_; cur_ was never changed, so the table is back
        // on its former row.
        int row = static_cast<int>(insertAt_);
        Notify([row](TableListener& l) { l.BeginRemoveRow(row); });
        state_ = TableState::Browse;
        buffer_.clear();
        modified_ = false;
        bof_ = eof_ = order_.empty();
        Notify([](TableListener& l) { l.EndRemoveRow(); });
        Notify([](TableListener& l) { l.StateChanged(); });
        Notify([](TableListener& l) { l.CurrentChanged(); });
    } else if (state_ == TableState::Edit) {
        state_ = TableState::Browse;
        buffer_.clear();
        modified_ = false;
        int row = cur_;
        // Nothing was written to the row, so RowChanged only has the view reread the posted
        // values.
        Notify([row](TableListener& l) { l.RowChanged(row); });
        Notify([](TableListener& l) { l.StateChanged(); });
    }
}

void MemTable::Delete() {
    CheckActive();
    if (state_ == TableState::Insert) {
        Cancel();
        return;
    }
    if (order_.empty())
        throw Error(kEmptyMessage);
    // A throw here refuses the delete before anything changes. While editing, the edited row and
    // its buffer go together.
    if (BeforeDelete)
        BeforeDelete(*this);
    bool wasEditing = Editing();
    auto at = static_cast<std::size_t>(cur_);
    Row* row = order_[at];
    int removed = cur_;
    Notify([removed](TableListener& l) { l.BeginRemoveRow(removed); });
    order_.erase(order_.begin() + static_cast<std::ptrdiff_t>(at));
    // The index entry is erased using the row's values before rows_ destroys the Row.
    if (IndexedByKey())
        keyIndex_.erase(row->values[static_cast<std::size_t>(key_)]);
    rows_.erase(row->id);
    state_ = TableState::Browse;
    buffer_.clear();
    modified_ = false;
    if (order_.empty()) {
        cur_ = -1;
        bof_ = eof_ = true;
    } else if (at >= order_.size()) {
        // The last row went: stand on the new last row at the end, so that
        // "while not Eof: Delete or Next" loops stop.
        cur_ = static_cast<int>(order_.size()) - 1;
        bof_ = false;
        eof_ = true;
    } else {
        // The same index now holds the row that followed the deleted one.
        bof_ = eof_ = false;
    }
    Notify([](TableListener& l) { l.EndRemoveRow(); });
    if (wasEditing)
        Notify([](TableListener& l) { l.StateChanged(); });
    Notify([](TableListener& l) { l.CurrentChanged(); });
    if (AfterDelete)
        AfterDelete(*this);
}

// ---- navigation ----

void MemTable::MoveTo(int pos) {
    // Flags are cleared even when the row does not change; callers that need Bof or Eof set them
    // afterwards.
    bof_ = eof_ = false;
    if (pos == cur_)
        return;
    cur_ = pos;
    Notify([](TableListener& l) { l.CurrentChanged(); });
}

void MemTable::First() {
    CheckActive();
    CheckBrowseMode();
    if (order_.empty()) {
        bof_ = eof_ = true;
        return;
    }
    MoveTo(0);
    // Set after MoveTo, which clears it, so Bof is true on the first row right after First.
    bof_ = true;
}

void MemTable::Last() {
    CheckActive();
    CheckBrowseMode();
    if (order_.empty()) {
        bof_ = eof_ = true;
        return;
    }
    MoveTo(RecordCount() - 1);
    // Likewise, Eof is true right after Last while the table still stands on the last row.
    eof_ = true;
}

void MemTable::Next() {
    CheckActive();
    CheckBrowseMode();
    if (cur_ + 1 < RecordCount()) {
        MoveTo(cur_ + 1);
    } else {
        // At the last row the position stays and only Eof is set; Bof goes with it only when the
        // table is empty.
        eof_ = true;
        bof_ = order_.empty();
    }
}

void MemTable::Prior() {
    CheckActive();
    CheckBrowseMode();
    if (cur_ > 0) {
        MoveTo(cur_ - 1);
    } else {
        bof_ = true;
        eof_ = order_.empty();
    }
}

int MemTable::RecNo() const {
    // While inserting this is the buffer row's 1-based view position; otherwise cur_ -1 gives 0.
    if (state_ == TableState::Insert)
        return static_cast<int>(insertAt_) + 1;
    return cur_ + 1;
}

void MemTable::SetRecNo(int recNo) {
    CheckActive();
    CheckBrowseMode();
    if (recNo < 1 || recNo > RecordCount())
        throw Error(kNotFoundMessage);
    MoveTo(recNo - 1);
}

bool MemTable::Locate(std::string_view field, const Value& value) {
    CheckActive();
    int f = FieldIndex(field);
    Value key;
    // The search value is converted to the field's kind first; a value the field cannot hold
    // returns before CheckBrowseMode, so a pending edit is left alone.
    try {
        key = FieldDefAt(f).Conform(value);
    } catch (const Error&) {
        return false; // no row can hold a value the field cannot
    }
    CheckBrowseMode();
    auto k = static_cast<std::size_t>(f);
    // Three ways in turn: the key map for a key kept AsAdded, a binary search for a sorted key,
    // and otherwise a scan that stops at the first match in table order.
    if (f == key_ && IndexedByKey()) {
        const auto found = keyIndex_.find(key);
        if (found == keyIndex_.end())
            return false;
        MoveTo(static_cast<int>(PositionOf(found->second)));
        return true;
    }
    if (f == key_) {
        std::size_t at = LowerBound(key);
        if (at == order_.size() || !(order_[at]->values[k] == key))
            return false;
        MoveTo(static_cast<int>(at));
        return true;
    }
    for (std::size_t i = 0; i < order_.size(); ++i)
        if (order_[i]->values[k] == key) {
            MoveTo(static_cast<int>(i));
            return true;
        }
    return false;
}

// ---- bookmarks ----

Bookmark MemTable::GetBookmark() const {
    // While inserting, the new row has no id yet, so the result is 0 as for no row.
    if (state_ == TableState::Insert || cur_ < 0)
        return 0;
    return order_[static_cast<std::size_t>(cur_)]->id;
}

std::size_t MemTable::PositionOf(Row* row) {
    // The hint is trusted only when order_ still holds the row at that place.
    if (row->pos < order_.size() && order_[row->pos] == row)
        return row->pos;
    if (SortedByKey()) {
        // On a sorted key, the unique key finds the row by binary search.
        row->pos = LowerBound(row->values[static_cast<std::size_t>(key_)]);
        return row->pos;
    }
    // Otherwise every hint is renumbered in one pass, so later lookups hit directly.
    for (std::size_t i = 0; i < order_.size(); ++i)
        order_[i]->pos = i;
    return row->pos;
}

void MemTable::GotoBookmark(Bookmark bookmark) {
    CheckActive();
    CheckBrowseMode();
    auto it = rows_.find(bookmark);
    // Also thrown for 0 and for the id of a deleted row, which rows_ no longer holds.
    if (it == rows_.end())
        throw Error(kNotFoundMessage);
    MoveTo(static_cast<int>(PositionOf(it->second.get())));
}

// ---- notifications ----

template <typename F> void MemTable::Notify(F f) {
    // Notifications are dropped, not queued; EnableControls makes up for them with one reset.
    if (disabled_ > 0)
        return;
    for (std::size_t i = 0; i < listeners_.size(); ++i)
        f(*listeners_[i]);
}

void MemTable::EnableControls() {
    // A call with the count already 0 does nothing. Only the call that brings the count to 0
    // reports the reset: after two DisableControls, the second EnableControls does.
    if (disabled_ == 0 || --disabled_ > 0)
        return;
    Notify([](TableListener& l) { l.BeginReset(); });
    Notify([](TableListener& l) { l.EndReset(); });
}

void MemTable::AddListener(TableListener* listener) {
    // Held as raw pointers and not owned. There is no duplicate check, so a pointer added twice
    // hears everything twice, and RemoveListener takes out every copy.
    listeners_.push_back(listener);
}

void MemTable::RemoveListener(TableListener* listener) {
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), listener), listeners_.end());
}

// ---- row access for files and views ----

const Value& MemTable::RowValue(int row, int field) const {
    // Posted rows only; an index out of range gives kNull rather than throwing.
    if (row < 0 || row >= RecordCount() || field < 0 || field >= FieldCount())
        return kNull;
    return order_[static_cast<std::size_t>(row)]->values[static_cast<std::size_t>(field)];
}

int MemTable::ViewRowCount() const {
    if (!Active())
        return 0;
    // One more row while inserting: the buffer row.
    return RecordCount() + (state_ == TableState::Insert ? 1 : 0);
}

const Value& MemTable::ViewValue(int row, int field) const {
    if (row < 0 || row >= ViewRowCount() || field < 0 || field >= FieldCount())
        return kNull;
    auto f = static_cast<std::size_t>(field);
    if (state_ == TableState::Insert) {
        auto at = static_cast<int>(insertAt_);
        if (row == at)
            return buffer_[f];
        // Rows after the insert point map back by one: with insertAt_ 1, view row 2 is posted row
        // 1.
        return RowValue(row > at ? row - 1 : row, field);
    }
    if (state_ == TableState::Edit && row == cur_)
        return buffer_[f];
    return RowValue(row, field);
}

int MemTable::ViewCurrentRow() const {
    if (state_ == TableState::Insert)
        return static_cast<int>(insertAt_);
    return cur_;
}

} // namespace tillora
