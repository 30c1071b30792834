#pragma once
// The common base of every page: one ECR table in a memory table, the columns
// and actions a view shows, the read and write commands every page shares, and
// the link to the user through the page's host. No widgets here.
#include "tool/data/MemTable.h"
#include "tool/operations/EcrCommThread.h"
#include "tool/pages/PageHost.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tillora {

enum class ColumnAlignment { Left, Center, Right };

// One grid column of a page.
struct ColumnDef {
    std::string FieldName; // the MemTable field it shows
    std::string Title;     // UTF-8
    int Width = 64;        // pixels
    ColumnAlignment Alignment = ColumnAlignment::Left;
    std::string DisplayFormat; // e.g. "0.00"; empty: the field's own text
    bool ReadOnly = false;
    bool Visible = true;
    // The column's check of typed text (the ...UpdateData handlers): raises a
    // tillora::Error to refuse the text; may be empty.
    std::function<void(const std::string& typedText)> CheckTypedText;
    bool Dim = false; // shown in dark grey: a value the page computes
};

// What an action does, so that tillora-cli can find a page's commands.
enum class ActionRole { Other, Read, Write, DeleteAll, DeleteSelected, Report };

// One command of a page: a tool bar button and/or a command menu item.
struct PageAction {
    ActionRole Role = ActionRole::Other;
    std::string Name;    // e.g. "acReadCliche"
    std::string Caption; // UTF-8
    std::string Hint;    // UTF-8; an empty hint shows the caption
    std::function<void()> Handler;
    bool OnToolBar = true;
    bool InMenu = true;
    bool SeparatorBefore = false; // in the command menu
    bool Enabled = true;
    std::string ToolBarGroup; // actions with the same group share a tool bar
};

// Which row operations the page's grid allows (the navigator follows them).
struct RowPermissions {
    bool Append = true;
    bool Edit = true;
    bool Delete = true;
};

class TfrmBaseFrame {
public:
    explicit TfrmBaseFrame(TPageHost& host);
    virtual ~TfrmBaseFrame();
    TfrmBaseFrame(const TfrmBaseFrame&) = delete;
    TfrmBaseFrame& operator=(const TfrmBaseFrame&) = delete;

    // The title of the class; derived classes hide it with their own.
    static std::string PageTitle() { return "<no name>"; }
    // The same through an object (what the main window's tabs show).
    virtual std::string Title() const { return PageTitle(); }

    virtual void ClearTable();
    virtual void SetupForModel(int lineWidth);
    // The operation's completion: after a read (OperationKind 0) ParseRows,
    // then Rows is freed. Pages with other work after an operation override it
    // and call the base last.
    virtual void OperationDone();
    virtual int TableNumber() const { return -1; }

    int DecPoint() const { return decPoint_; }
    void SetDecPoint(int value); // calls OnDecPointChange when assigned
    std::function<void(int)> OnDecPointChange;

    // The view's description of the page.
    const std::vector<ColumnDef>& Columns() const { return columns_; }
    const std::vector<PageAction>& Actions() const { return actions_; }
    RowPermissions Permissions() const { return permissions_; }
    // The grid's row selection, as bookmarks of MemTable (multi-row pages).
    std::vector<Bookmark>& Selection() { return selection_; }
    bool MultiSelect() const { return multiSelect_; }
    // Changes of columns, actions or permissions (SetupForModel, action
    // enabling) that a view must pick up.
    std::function<void()> OnDescriptionChanged;
    // The page's first action with this role, or null (how tillora-cli finds
    // a page's read and write commands).
    const PageAction* FindAction(ActionRole role) const;

    // Starts one operation of the page and returns when it has ended; raises
    // the error it ended with.
    void RunOperation(OperationClass operationClass, const std::string& caption);

    // AfterPost / AfterDelete handler: the table's modified marker.
    static void MarkDirty(MemTable& table) { table.SetTag(1); }

    tillora::MemTable MemTable;
    std::unique_ptr<std::vector<std::string>> Rows;
    std::uint8_t OperationKind = 0;

protected:
    TPageHost& Host() const { return host_; }

    struct ReadTexts {
        std::string Question;               // asked when the table holds rows
        std::string ProgressText;           // "%d" filled with the ECR logical number
        OperationClass Operation = nullptr; // TReadAllRecInTable unless given
    };
    struct WriteTexts {
        std::string Question;
        std::string ProgressText;
        OperationClass Operation = nullptr; // TWriteAllRecInTable unless given
    };
    // The read and write commands every page shares.
    void ReadCommand(const ReadTexts& texts);
    void WriteCommand(const WriteTexts& texts);
    // One row text for writing: the fields of the current row in table order,
    // each followed by ";". Pages that send something else override it.
    virtual std::string RowText();
    // Appends the rows of Rows (stopping at a "D" answer), one per entry,
    // fields as GetField splits them. Pages with other parsing override it.
    // The base OperationDone calls it after a read (OperationKind 0) before it
    // frees Rows; a row it cannot post is dropped and its error raised.
    virtual void ParseRows();
    // Appends one row filled by `fill` and posts it; a refused row is not
    // left in insert state.
    void AppendRow(const std::function<void()>& fill);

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
    TPageHost& host_;
    int decPoint_ = 2;
};

} // namespace tillora
