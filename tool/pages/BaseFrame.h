#pragma once
// The common base of every page: one ECR table in a memory table, the columns
// and actions a view shows, the commands every page shares, and the link to
// the user through the page's host. No widgets here.
//
// How a page is written
// ---------------------
// A page is data on this base:
//  * a constant table of FieldSpec rows: each names a MemTable field (type,
//    size) and the grid column that shows it (title, width, alignment,
//    display format, flags, group title); BuildFields turns it into both.
//    SetColumnOrder gives another column order where the grid's differs
//    from the file's field order. A column that names no field is refused.
//  * a constant table of ActionSpec rows: name, caption, role, handler (a
//    member function), tool bar group and menu place; AddActions adds them.
//    The role tells tillora-cli which command an action is.
//  * its checks (MemTable.BeforePost, a column's CheckTypedText), its row
//    text for writing (RowText) and its per-row parsing of rows read back
//    (FillRow); the base owns the loops around them.
//  * its commands, each one call of RunCommand with a PageCommand (operation,
//    kind, how it completes, question, progress text, what to restore
//    afterwards); the read and write of a whole table are ReadAllCommand /
//    WriteAllCommand.
//  * its Layout (grid, record, form, image, report), which picks the view,
//    and HasTableFile, which the file commands follow.
// Pages that differ only by data are rows of one table of such data with one
// class over it (the header and footer pages are one).
#include "tool/data/MemTable.h"
#include "tool/operations/EcrCommThread.h"
#include "tool/pages/PageDescription.h"
#include "tool/pages/PageHost.h"
#include "tool/pages/PageInfo.h"
#include "tool/pages/Questions.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tillora {

// Sets a flag for as long as it lives (a page's "now taking the register's
// rows" and the like).
class ScopedFlag {
public:
    explicit ScopedFlag(bool& flag) : flag_(flag) { flag_ = true; }
    ~ScopedFlag() { flag_ = false; }
    ScopedFlag(const ScopedFlag&) = delete;
    ScopedFlag& operator=(const ScopedFlag&) = delete;

private:
    bool& flag_;
};

// The question, progress and operation of one page command.
struct PageCommand {
    enum class Ask { Never, Always, WhenTableHasRows };
    enum class After { Nothing, FirstRow, ReturnToKey };

    OperationClass Operation = nullptr;
    OperationKind Kind = OperationKind::Read;
    Completion Completes = Completion::Nothing;
    const char* Question = nullptr;
    Ask AskWhen = Ask::Always;
    const char* ProgressText = ""; // "%d" filled with the ECR logical number
    bool EmptiesTable = false;     // a read of the whole table
    After Restore = After::Nothing;
    bool ClearsSelection = false; // the grid's row selection goes afterwards
    bool DefaultNo = false;       // the question's default answer is No (no undo)
};

// The texts of a page's read and write of its whole table.
struct TableTexts {
    const char* ReadQuestion;
    const char* ReadProgress;
    const char* WriteQuestion;
    const char* WriteProgress;
};

class TfrmBaseFrame {
public:
    // `info` is the page's entry of the catalog, which outlives the page.
    TfrmBaseFrame(TPageHost& host, const PageInfo& info);
    virtual ~TfrmBaseFrame();
    TfrmBaseFrame(const TfrmBaseFrame&) = delete;
    TfrmBaseFrame& operator=(const TfrmBaseFrame&) = delete;

    const PageInfo& Info() const { return info_; }
    // What the page list shows, and the table the page edits or reports.
    std::string Title() const { return std::string(info_.Title); }
    int TableNumber() const { return info_.TableNumber; }

    virtual void ClearTable();
    virtual void SetupForModel(int lineWidth);
    // The operation's completion: the rows read are taken as the command's
    // Completes says (ParseRows, MergeRows, ParseOneRow), then Rows is freed.
    // Pages with other work after an operation override it and call the base.
    virtual void OperationDone();

    virtual PageLayout Layout() const { return PageLayout::Grid; }
    // A note on row `row` (table order) that the page treats apart, such as a
    // row its write leaves out; the view dims such a row and shows the note.
    // Empty for an ordinary row.
    virtual std::string RowNote(int /*row*/) const { return {}; }
    // Whether row `row` (table order) holds only what the register sent, so
    // that nothing in it can be typed.
    virtual bool RowReadOnly(int /*row*/) const { return false; }
    // What may be typed into field `field` of row `row` (table order), as the
    // cell's tooltip; empty for nothing to say.
    virtual std::string CellHint(int /*row*/, int /*field*/) const { return {}; }
    // Whether the page's table is kept in a table file (New, Open, Save).
    virtual bool HasTableFile() const { return true; }

    // The page's input file for tillora-cli's write and show: the base loads
    // a table file into MemTable, or refuses on a page without one; a page
    // with a file of its own kind (the logo's picture) loads that.
    virtual void LoadInputFile(const std::string& fileName);
    // Refuses a loaded input that gives a write nothing to send, naming the
    // file: what tillora-cli's write checks before it opens the link. A
    // backup's empty page is no such case: a restore writes it as it is.
    virtual void CheckInputHasRows(const std::string& fileName) const;
    // What show tells of the loaded input (UTF-8); empty: the table itself.
    virtual std::string InputSummary() const { return {}; }
    // Saves a picture of what the loaded input gives (a print preview);
    // the base has none and refuses.
    virtual void SavePreview(const std::string& fileName) const;

    // Numbered settings of a one-row page (what tillora-cli's set changes):
    // none on the base, whose functions below refuse.
    virtual bool HasSettings() const { return false; }
    // The setting's description; raises tillora::Error for a number the page lacks.
    virtual std::string SettingName(std::int64_t number) const;
    // Raises tillora::Error, naming the setting, when `text` may not be set.
    virtual void CheckSetting(std::int64_t number, const std::string& text) const;
    // The value as shown ("(empty)" for none), and the value changed and posted.
    virtual std::string SettingText(std::int64_t number);
    virtual void SetSetting(std::int64_t number, const std::string& text);

    int DecPoint() const { return decPoint_; }
    void SetDecPoint(int value); // calls OnDecPointChange when assigned
    std::function<void(int)> OnDecPointChange;

    // The view's description of the page.
    const std::vector<ColumnDef>& Columns() const { return columns_; }
    const std::vector<PageAction>& Actions() const { return actions_; }
    RowPermissions Permissions() const { return permissions_; }
    // The grid's row selection, as bookmarks of MemTable (multi-row pages).
    std::vector<Bookmark>& Selection() { return selection_; }
    // Selects every row of MemTable, as a command on all rows needs them;
    // the table ends on its first row.
    void SelectEveryRow();
    bool MultiSelect() const { return multiSelect_; }
    // Changes of columns, actions or permissions (SetupForModel, action
    // enabling) that a view must pick up.
    std::function<void()> OnDescriptionChanged;
    // The page's first action with this role, or null.
    const PageAction* FindAction(ActionRole role) const;
    // Raises tillora::Error when a column names no field of MemTable.
    void CheckColumns() const;

    // Starts one operation of the page and returns when it has ended; raises
    // the error it ended with.
    void RunOperation(OperationClass operationClass, const std::string& caption);
    // How the page's last command ended when it raised nothing: what a
    // command run for someone else must not take for done. A command whose
    // question was answered No ran nothing; a cancelled one reported nothing.
    enum class Outcome { Done, Refused, Cancelled };
    Outcome LastOutcome() const { return lastOutcome_; }
    // Forgets the last command's end, before a handler that may run none.
    void ForgetLastOutcome() { lastOutcome_ = Outcome::Done; }
    // Who answers the questions of the page's commands from now on; null:
    // the host. Returns who answered them before.
    Questions* AnswerQuestionsWith(Questions* questions) {
        Questions* before = questions_;
        questions_ = questions;
        return before;
    }
    // Whether the last command, a read of the whole table, did not end well
    // and the page got back the rows it held before.
    bool LastReadKeptRows() const { return lastKeptRows_; }

    // AfterPost / AfterDelete handler: the table's modified marker.
    static void MarkDirty(MemTable& table) { table.SetTag(1); }

    // The rule every page's rows pass before they are posted (MemTable's
    // BeforePostRule): each text field must reach the register whole
    // (CheckRegisterText). Rows the register itself sent are taken as they
    // are, so that a read never fails on the register's own texts. A field is
    // named by its column's title, or by its name while a table file is
    // loaded, whose header names it so.
    void CheckRowTexts(const tillora::MemTable& table) const;
    // What the user knows a field by: the title of the column that shows it,
    // or its name where no column does.
    std::string FieldTitle(const std::string& fieldName) const;

    tillora::MemTable MemTable;
    std::unique_ptr<std::vector<std::string>> Rows;
    // The last command's kind and completion (RunCommand sets them).
    OperationKind CommandKind = OperationKind::Read;
    Completion Completes = Completion::Nothing;

protected:
    TPageHost& Host() const { return host_; }

    // Builds the MemTable fields and the columns of a field table.
    void BuildFields(std::span<const FieldSpec> fields);
    // Puts the columns into this order; every name must be a column's.
    void SetColumnOrder(std::initializer_list<std::string_view> fieldNames);
    template <class Page> void AddActions(std::span<const ActionSpec<Page>> actions);

    // The one command runner: posts a pending edit, remembers the current
    // key (ReturnToKey), asks the question, takes the rows out (EmptiesTable:
    // they come back when the operation fails or is cancelled),
    // then with display updates suspended prepares Rows (cleared, filled by
    // `fillRows` when given), sets CommandKind and Completes and runs the operation; the
    // restore step runs also after an error, which is raised again.
    // Returns false when the question was answered No.
    bool RunCommand(const PageCommand& command,
                    const std::function<void(std::vector<std::string>& rows)>& fillRows = {});
    // The read and write of the whole table.
    bool ReadAllCommand(const TableTexts& texts);
    bool WriteAllCommand(const TableTexts& texts, bool skipFirstRow = false);
    // The row texts of the table's rows in table order (from the second row
    // with skipFirstRow).
    void AppendRowTexts(std::vector<std::string>& rows, bool skipFirstRow = false);

    // One row text for writing: the fields of the current row in table order,
    // each followed by ";". Pages that send something else override it.
    virtual std::string RowText();
    // Fills the fields of a row just appended from one entry read back (its
    // first 255 characters), `index` its position in Rows from 0. The base
    // takes field n of the entry for field n of the table.
    virtual void FillRow(const std::string& entry, std::size_t index);
    // Appends one row per entry of Rows through FillRow, stopping at the
    // ECR's end-of-table answer (empty entries passed over where the page
    // says so). A row that cannot be posted is dropped and its error raised.
    virtual void ParseRows();
    // Each entry of Rows whose MergeKey gives a key replaces the row of that
    // key (the table's key field, else the first) or is appended.
    void MergeRows();
    // The key an entry read back is merged under; none: the entry is left
    // out. The base takes field 1 as a 64-bit number.
    virtual std::optional<std::int64_t> MergeKey(const std::string& entry) const;
    // The answer for row 1 (the first entry) goes to FillOneRow; no answer
    // raises NoRowMessage and the page keeps what it held.
    void ParseOneRow();
    // Fills the page's one row from the answer; the base fills the first row
    // through FillRow and posts it.
    virtual void FillOneRow(const std::string& entry);
    virtual std::string NoRowMessage() const;
    // Whether the end-of-table answer for row 1 stands for a row of empty
    // fields (FillOneRow gets it) rather than for no row.
    virtual bool EndOfTableIsEmptyRow() const { return false; }
    // Whether ParseRows passes over empty answers instead of refusing them.
    bool skipsEmptyAnswers_ = false;
    // Whether OperationDone is taking the register's rows now.
    bool TakingAnswer() const { return takingAnswer_; }
    // Appends one row filled by `fill` and posts it; a refused row is not
    // left in insert state.
    void AppendRow(const std::function<void()>& fill);
    // The same for the current row, changed by `fill`.
    void EditRow(const std::function<void()>& fill);

    // Gives an operation what it needs beyond the page's rows and table
    // number, before it runs (a report's read of the names of its rows).
    virtual void PrepareOperation(TEcrCommThread& /*operation*/) {}

    // Runs `body` with the table's display updates suspended, then `restore`
    // whether the body raised or not, resumes the updates and raises the
    // body's error (or else the restore's).
    void RunSuspended(const std::function<void()>& body, const std::function<void()>& restore);

    // Adds an action; an empty hint becomes the caption.
    PageAction& AddAction(PageAction action);
    PageAction& ActionByName(const std::string& name);
    ColumnDef& ColumnByField(const std::string& fieldName);
    // Gives every action without a hint its caption as hint and tells the view.
    void DescriptionChanged();

    std::vector<ColumnDef> columns_;
    std::vector<PageAction> actions_;
    RowPermissions permissions_;
    bool multiSelect_ = false;
    std::vector<Bookmark> selection_;

private:
    void FillAndPost(const std::function<void()>& fill);

    Outcome lastOutcome_ = Outcome::Done;
    Questions* questions_ = nullptr;
    bool lastKeptRows_ = false;
    bool loadingFile_ = false;  // LoadInputFile is taking a table file
    bool takingAnswer_ = false; // OperationDone is taking the register's rows
    TPageHost& host_;
    const PageInfo& info_;
    int decPoint_ = 2;
};

template <class Page> void TfrmBaseFrame::AddActions(std::span<const ActionSpec<Page>> actions) {
    Page* page = static_cast<Page*>(this);
    for (const ActionSpec<Page>& row : actions) {
        PageAction action;
        action.Role = row.Role;
        action.Name = row.Name;
        action.Caption = row.Caption;
        action.Hint = row.Hint;
        if (row.Handler != nullptr)
            action.Handler = [page, handler = row.Handler] { (page->*handler)(); };
        action.OnToolBar = (row.Place & kToolBar) != 0;
        action.InMenu = (row.Place & kMenu) != 0;
        action.SeparatorBefore = (row.Place & kMenuSeparator) != 0;
        action.BarSeparatorBefore = (row.Place & kBarSeparator) != 0;
        action.ToolBarGroup = row.ToolBarGroup;
        action.Icon = row.Icon;
        AddAction(std::move(action));
    }
}

} // namespace tillora
