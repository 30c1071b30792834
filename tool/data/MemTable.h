#pragma once
// The in-memory table every page holds: typed fields, an optional unique key
// that keeps the rows in key order, a current row, the browse/edit/insert
// states with their events, bookmarks, and change notifications for a view.
//
// Rows are kept in a vector in table order; on a keyed table that vector is
// the ordered index itself (binary search for locate and for duplicates).
#include "tool/data/FieldDef.h"
#include "tool/data/TableListener.h"
#include "tool/data/Value.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tillora {

class MemTable;

enum class TableState { Inactive, Browse, Edit, Insert };

// A stable handle to a row: it stays valid while other rows come and go and
// is never reused once its row is deleted. 0 is no row.
using Bookmark = std::uint64_t;

inline constexpr const char* kDuplicateIndexMessage = "Duplicate index value. Operation aborted.";

// One field of the current row (the edit buffer while editing or inserting).
// The getters give 0, "", false or 0.00 for an empty field; the setters need
// edit or insert state and convert the value to the field's kind.
class Field {
public:
    Field(MemTable& table, int index) : table_(&table), index_(index) {}

    int Index() const { return index_; }
    const FieldDef& Def() const;
    const std::string& Name() const { return Def().Name; }

    const Value& AsValue() const;
    bool IsNull() const { return AsValue().IsNull(); }
    std::int64_t AsInteger() const { return AsValue().AsInteger(); }
    bool AsBoolean() const { return AsValue().AsBoolean(); }
    Fixed AsFixed() const { return AsValue().AsFixed(); }
    std::string AsText() const { return AsValue().AsText(); }
    std::string AsString() const { return AsValue().AsText(); }

    void SetValue(const Value& value);
    void SetText(std::string_view text); // as FieldDef::FromText
    void SetAsString(std::string_view text) { SetText(text); }
    void SetAsInteger(std::int64_t value) { SetValue(Value(value)); }
    void SetAsBoolean(bool value) { SetValue(Value(value)); }
    void SetAsFixed(Fixed value) { SetValue(Value(value)); }
    void Clear() { SetValue(Value()); }

private:
    MemTable* table_;
    int index_;
};

class MemTable {
public:
    using Event = std::function<void(MemTable&)>;

    MemTable();
    ~MemTable();
    MemTable(const MemTable&) = delete;
    MemTable& operator=(const MemTable&) = delete;

    // Events, fired as a data-aware table fires them. BeforePost and
    // BeforeDelete may throw to refuse: nothing changes and the row stays in
    // edit or insert with its values. AfterInsert runs after Append/Insert
    // (set defaults there); AfterPost and AfterDelete after the change.
    Event BeforePost;
    // A check of every row that runs after BeforePost and refuses as it
    // does: the rule a page's base gives all its pages, where BeforePost is
    // each page's own (whose messages, more particular, come first).
    Event BeforePostRule;
    Event AfterPost;
    Event AfterInsert;
    Event BeforeDelete;
    Event AfterDelete;
    Event AfterOpen;

    // Structure; changed only while the table is closed.
    int AddField(std::string name, FieldType type, int size = 0);
    void SetFieldSize(int field, int size);
    void SetFieldInFile(int field, bool inFile);
    // The field of the unique key index ("" for none: rows in insertion order).
    // A sorted key keeps the rows in key order; a key kept AsAdded only refuses
    // a second row of a key and finds rows by it, the rows staying where they
    // were added.
    enum class KeyOrder { Sorted, AsAdded };
    void SetKeyField(std::string_view name, KeyOrder order = KeyOrder::Sorted);
    int KeyField() const { return key_; } // -1 for none
    // Whether the rows stand in key order (a key kept Sorted).
    bool SortedByKey() const;

    int FieldCount() const { return static_cast<int>(fields_.size()); }
    const FieldDef& FieldDefAt(int field) const;
    const std::vector<FieldDef>& FieldDefs() const { return fields_; }
    int FindField(std::string_view name) const;  // -1 when there is none
    int FieldIndex(std::string_view name) const; // raises "Field 'X' not found"
    Field Fields(int field);
    Field FieldByName(std::string_view name) { return Fields(FieldIndex(name)); }

    // Closing removes every row; opening fires AfterOpen.
    void Open();
    void Close();
    bool Active() const { return state_ != TableState::Inactive; }
    TableState State() const { return state_; }
    bool Editing() const { return state_ == TableState::Edit || state_ == TableState::Insert; }
    bool Modified() const { return modified_; }

    // Append adds the new row at the end, Insert before the current row; on
    // a keyed table the row takes its key's place when it is posted. Edit
    // on an empty table inserts. Post refuses a key another row has with
    // kDuplicateIndexMessage. Delete while inserting cancels the insert.
    void Append();
    void Insert();
    void Edit();
    void Post();
    void Cancel();
    void Delete();
    void EmptyTable(); // rows removed, fields kept
    // The posted rows taken out whole, leaving the table empty, and put back
    // later as they were, bookmarks included (the rows then in the table
    // go): what a read of the whole table returns to when it does not end
    // well. A row being edited or inserted is dropped first.
    struct RowSet;
    std::shared_ptr<RowSet> TakeRows();
    void PutBackRows(const std::shared_ptr<RowSet>& rows);

    // Moving away from a row being edited or inserted posts it when it was
    // changed and cancels it otherwise.
    void First();
    void Next();
    void Prior();
    void Last();
    bool Eof() const { return eof_; }
    bool Bof() const { return bof_; }
    int RecNo() const; // 1-based, 0 without a current row
    void SetRecNo(int recNo);
    int RecordCount() const { return static_cast<int>(order_.size()); }
    bool IsEmpty() const { return order_.empty(); }
    // Exact match; the key index makes it a binary search on the key field.
    bool Locate(std::string_view field, const Value& value);

    Bookmark GetBookmark() const;
    bool BookmarkValid(Bookmark bookmark) const { return rows_.count(bookmark) != 0; }
    void GotoBookmark(Bookmark bookmark); // raises "Record not found"

    int Tag() const { return tag_; }
    void SetTag(int tag) { tag_ = tag; }

    // Display updates: nested; while disabled no listener hears anything,
    // and the last EnableControls reports one reset.
    void DisableControls() { ++disabled_; }
    void EnableControls();
    bool ControlsDisabled() const { return disabled_ > 0; }
    void AddListener(TableListener* listener);
    void RemoveListener(TableListener* listener);

    // Posted rows in table order, read without moving the current row.
    const Value& RowValue(int row, int field) const;

    // What a view shows: the posted rows with a row being inserted at its
    // place, and the edit buffer for a row being edited. Out of range: null.
    int ViewRowCount() const;
    const Value& ViewValue(int row, int field) const;
    int ViewCurrentRow() const; // -1 without a current row

private:
    friend class Field;
    struct Row {
        Bookmark id = 0;
        std::vector<Value> values;
        std::size_t pos = 0; // a hint, checked before use
    };

    const Value& CurrentValue(int field) const;
    void SetCurrentValue(int field, Value value);
    void CheckActive() const;
    void CheckBrowseMode();
    void StartInsert(std::size_t at);
    void PostInsert();
    void PostEdit();
    void MoveTo(int pos);
    void DropRows();
    std::size_t LowerBound(const Value& key) const;
    bool IndexedByKey() const;
    std::size_t PositionOf(Row* row);
    template <typename F> void Notify(F f);

    std::vector<FieldDef> fields_;
    int key_ = -1;
    KeyOrder keyOrder_ = KeyOrder::Sorted;
    std::map<Value, Row*> keyIndex_; // the rows by key, for a key kept AsAdded
    std::unordered_map<Bookmark, std::unique_ptr<Row>> rows_;
    std::vector<Row*> order_;
    std::vector<Value> buffer_;
    TableState state_ = TableState::Inactive;
    bool modified_ = false;
    int cur_ = -1;             // index in order_; kept while inserting
    std::size_t insertAt_ = 0; // view row of the row being inserted
    bool bof_ = true;
    bool eof_ = true;
    Bookmark nextId_ = 1;
    int tag_ = 0;
    int disabled_ = 0;
    std::vector<TableListener*> listeners_;
};

} // namespace tillora
