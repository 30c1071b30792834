#pragma once
// How a page describes itself to its views: columns, actions, row permissions
// and its layout, and the constant tables a page writes them in.
#include "tool/data/FieldDef.h"

#include <cstdint>
#include <functional>
#include <string>

namespace tillora {

enum class ColumnAlignment { Left, Center, Right };

// How the window shows a page.
enum class PageLayout {
    Grid,   // an editable grid of the table's rows
    Record, // one table row turned on its side: a grid line per field
    Form,   // labelled input fields of the page's own (the IP addresses)
    Image,  // a picture (the logo)
    Report, // a read-only grid with two-level titles, printable
};

// One grid column of a page.
struct ColumnDef {
    std::string FieldName; // the MemTable field it shows
    std::string Title;     // UTF-8
    int Width = 64;        // pixels
    ColumnAlignment Alignment = ColumnAlignment::Left;
    std::string DisplayFormat; // e.g. "0.00"; empty: the field's own text
    bool ReadOnly = false;
    bool Visible = true;
    // The column's check of typed text (the ...UpdateData handlers): given
    // the typed text (Windows-1251), it may replace it, or raise a
    // tillora::Error to refuse it. May be empty.
    std::function<void(std::string& typedText)> CheckTypedText;
    bool Dim = false;       // shown in dark grey: a value the page computes
    std::string GroupTitle; // the upper title over neighbouring columns (reports)
    std::string Hint;       // UTF-8: what the column holds, as its title's tooltip
};

// What an action does, so that tillora-cli finds a page's commands.
enum class ActionRole {
    Other,
    ReadAll,
    ReadSelected,
    ReadCurrent,
    WriteAll,
    WriteSelected,
    WriteCurrent,
    DeleteAll,
    DeleteSelected,
    DeleteCurrent,
    Report,
};

// One command of a page: a tool bar button and/or a command menu item.
struct PageAction {
    ActionRole Role = ActionRole::Other;
    std::string Name;    // e.g. "acReadCliche"
    std::string Caption; // UTF-8
    std::string Hint;    // UTF-8; an empty hint shows the caption
    std::function<void()> Handler;
    bool OnToolBar = true;
    bool InMenu = true;
    bool SeparatorBefore = false;    // in the command menu
    bool BarSeparatorBefore = false; // on its tool bar
    bool Enabled = true;
    std::string ToolBarGroup; // actions with the same group share a tool bar
    // The desktop icon name of its image; empty: the image of its role.
    std::string Icon;
};

// Which row operations the page's grid allows (the navigator follows them).
struct RowPermissions {
    bool Append = true;
    bool Edit = true;
    bool Delete = true;
};

// ---- the constant tables a page describes itself with ----

// Column flags of a FieldSpec.
enum ColumnFlag : unsigned {
    kEditable = 0,
    kReadOnly = 1u << 0,
    kHidden = 1u << 1,
    kDimmed = 1u << 2,
    kComputed = kReadOnly | kDimmed, // a value the page computes
    kNoColumn = 1u << 3,             // a field without a grid column
};

// One field of a page's MemTable and the grid column that shows it.
struct FieldSpec {
    const char* Name;
    FieldType Type = FieldType::Integer;
    int Size = 0; // string fields: most bytes
    const char* Title = "";
    int Width = 64;
    ColumnAlignment Alignment = ColumnAlignment::Left;
    const char* DisplayFormat = "";
    unsigned Flags = kEditable;
    const char* GroupTitle = "";
    const char* Hint = "";
};

// Where an ActionSpec appears.
enum ActionPlace : unsigned {
    kNowhere = 0,
    kToolBar = 1u << 0,
    kMenu = 1u << 1,
    kMenuSeparator = 1u << 2, // a separator before it in the command menu
    kBarSeparator = 1u << 3,  // a separator before it on its tool bar
    kBarAndMenu = kToolBar | kMenu,
};

// One action of a page class `Page`.
template <class Page> struct ActionSpec {
    ActionRole Role;
    const char* Name;
    const char* Caption;
    void (Page::*Handler)();
    unsigned Place = kBarAndMenu;
    const char* ToolBarGroup = "";
    const char* Hint = ""; // empty: the caption
    const char* Icon = ""; // empty: the image of the role
};

// The kind of operation a page command starts.
enum class OperationKind { Read, ReadSelected, Write, Delete };

// How a page takes what its command's operation left in Rows.
enum class Completion {
    Nothing,     // a write or a delete: the rows are only freed
    ParseAll,    // each row read is appended, up to the end-of-table answer
    MergeByKey,  // each row read replaces the row of its key, or is appended
    ParseOneRow, // the answer for row 1 fills the page's one row
};

} // namespace tillora
