#pragma once
// Undo and redo of the edits of a table: each posted row, inserted row and
// deleted row is one step; several changes made by one command (a bulk price
// change, an import) are one step together. It listens to the table through
// its events, after the page's own handlers (a refused post records
// nothing), and leaves aside what the page's commands do while paused.
#include "tool/data/MemTable.h"

#include <cstddef>
#include <functional>
#include <unordered_map>
#include <vector>

namespace tillora {

class EditJournal {
public:
    static constexpr std::size_t kMaxSteps = 100;

    explicit EditJournal(MemTable& table);
    ~EditJournal();
    EditJournal(const EditJournal&) = delete;
    EditJournal& operator=(const EditJournal&) = delete;

    bool CanUndo() const { return !undo_.empty(); }
    bool CanRedo() const { return !redo_.empty(); }
    std::size_t UndoSteps() const { return undo_.size(); }
    // A row being edited is posted first when changed (and that is the step
    // undone), cancelled otherwise. Raises tillora::Error when the table
    // refuses a row (the journal is then emptied).
    void Undo();
    void Redo();
    // Forgets every step (the table was filled anew).
    void Clear();

    // Changes between Begin and End make one step (nested calls join the
    // outer one); an empty step is none.
    void BeginStep();
    void EndStep();
    // Runs `change`, which may replace every row, as one step: the rows
    // before and after are kept whole.
    void RecordWhole(const std::function<void()>& change);

    // While paused nothing is recorded (nested).
    void Pause() { ++paused_; }
    void Resume() { --paused_; }

    // Called when a step was added, undone or redone, or the journal emptied.
    std::function<void()> OnChanged;

private:
    struct Row {
        Bookmark Id = 0;
        std::vector<Value> Values;
    };
    struct Change {
        enum class Kind { Edit, Insert, Delete, Whole };
        Kind What = Kind::Edit;
        Bookmark Id = 0;
        int Position = 0; // table order, for insert and delete
        std::vector<Value> Before, After;
        std::vector<Row> RowsBefore, RowsAfter; // Whole
    };
    using Step = std::vector<Change>;

    bool Recording() const { return paused_ == 0 && !applying_; }
    void Add(Change change);
    void Push(Step step);
    std::vector<Value> RowValues(int row) const;
    std::vector<Row> AllRows() const;
    Bookmark Resolve(Bookmark id) const;
    void GoTo(Bookmark id);
    void SetValues(const std::vector<Value>& values);
    void InsertAt(int position, const std::vector<Value>& values, Bookmark id);
    void Replace(const std::vector<Row>& rows);
    void Apply(const Change& change, bool undo);
    void Run(std::vector<Step>& from, std::vector<Step>& to, bool undo);
    void Changed();

    MemTable& table_;
    MemTable::Event beforePost_, afterPost_, beforeDelete_, afterDelete_;
    std::vector<Step> undo_, redo_;
    Step open_;
    int depth_ = 0;
    int paused_ = 0;
    bool applying_ = false;
    bool pendingPost_ = false;
    bool pendingDelete_ = false;
    Change pending_;
    std::unordered_map<Bookmark, Bookmark> alias_; // a row made again: old id -> new id
};

} // namespace tillora
