/*
 * Drives MemTable, an in-memory dataset with fields, a row cursor and Browse, Insert and Edit
 * states, through its callbacks, key ordering and uniqueness, bookmarks, null rules per field
 * type, and the listener notifications a view relies on. Most tests build the three-field
 * LinesTable fixture and add rows with Append, field setters and Post. Failures are checked by the
 * exact message of the Error raised, and MirrorView rebuilds the table only from notifications to
 * show that they are complete and in order.
 */
#include "tool/data/MemTable.h"
#include "tool/data/Error.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

using namespace tillora;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// A page-like table: numbered lines with a text and a computed length.
class LinesTable : public ::testing::Test {
protected:
    // Line is the key, so posted rows are kept sorted by it, and Text takes at most 10 characters.
    // The fields come before Open because changing the structure of an open table raises.
    void SetUp() override {
        table.AddField("Line", FieldType::Integer);
        table.AddField("Text", FieldType::String, 10);
        table.AddField("UseLength", FieldType::Integer);
        table.SetKeyField("Line");
        table.Open();
    }

    // Appends a row and posts it at once, leaving the cursor on the posted row. If Post is
    // refused, the table stays in Insert and the caller must Cancel.
    void Add(int line, const std::string& text = "") {
        table.Append();
        table.FieldByName("Line").SetAsInteger(line);
        table.FieldByName("Text").SetText(text);
        table.Post();
    }

    // Reads the stored key of every row through RowValue, which ignores an insert or edit still in
    // progress.
    std::vector<std::int64_t> Lines() const {
        std::vector<std::int64_t> lines;
        for (int r = 0; r < table.RecordCount(); ++r)
            lines.push_back(table.RowValue(r, 0).AsInteger());
        return lines;
    }

    // Reads the current row through its field, so during Insert or Edit it gives the value being
    // entered.
    std::int64_t CurrentLine() { return table.FieldByName("Line").AsInteger(); }

    // Turns an Error into its message, or "(no error)", so tests can compare texts. Other
    // exception types pass through.
    std::string ErrorOf(const std::function<void()>& action) {
        try {
            action();
        } catch (const Error& e) {
            return e.what();
        }
        return "(no error)";
    }

    MemTable table;
    // Entries pushed by the callbacks, in the order they ran.
    std::vector<std::string> log;
};

// AfterInsert runs inside Append, before the user sets anything, so UseLength holds the default 24
// by "fields set". BeforePost sees the user's text and may still change fields: 24 - 5 = 19 is
// stored. AfterPost already counts the new row.
TEST_F(LinesTable, AppendAndPostFireEventsInOrder) {
    table.AfterInsert = [&](MemTable& t) {
        log.push_back("AfterInsert");
        t.FieldByName("UseLength").SetAsInteger(24);
    };
    table.BeforePost = [&](MemTable& t) {
        log.push_back("BeforePost " + t.FieldByName("Text").AsString() + " " +
                      t.FieldByName("UseLength").AsString());
        t.FieldByName("UseLength").SetAsInteger(24 - 5);
    };
    table.AfterPost = [&](MemTable& t) {
        log.push_back("AfterPost " + std::to_string(t.RecordCount()));
    };
    table.Append();
    EXPECT_EQ(table.State(), TableState::Insert);
    EXPECT_EQ(table.RecordCount(), 0) << "an insert is not a row before it is posted";
    table.FieldByName("Line").SetAsInteger(1);
    table.FieldByName("Text").SetText("HELLO");
    log.push_back("fields set");
    table.Post();
    EXPECT_THAT(log,
                ElementsAre("AfterInsert", "fields set", "BeforePost HELLO 24", "AfterPost 1"));
    EXPECT_EQ(table.State(), TableState::Browse);
    EXPECT_EQ(table.RowValue(0, 2).AsInteger(), 19) << "values set in BeforePost are stored";
    EXPECT_FALSE(table.Modified());
}

// An Error thrown from BeforePost aborts the Post without storing anything. The insert or edit
// stays open with its values, so the user can correct the line number and post again.
TEST_F(LinesTable, RefusedPostKeepsTheRowBeingEditedAndTheTableUnchanged) {
    Add(1, "one");
    table.BeforePost = [](MemTable& t) {
        if (t.FieldByName("Line").AsInteger() > 10)
            throw Error("Incorrect number of lines!");
    };
    int afterPosts = 0;
    table.AfterPost = [&](MemTable&) { ++afterPosts; };

    table.Append();
    table.FieldByName("Line").SetAsInteger(11);
    table.FieldByName("Text").SetText("eleven");
    EXPECT_EQ(ErrorOf([&] { table.Post(); }), "Incorrect number of lines!");
    EXPECT_EQ(table.State(), TableState::Insert);
    EXPECT_EQ(CurrentLine(), 11);
    EXPECT_EQ(table.FieldByName("Text").AsString(), "eleven");
    EXPECT_THAT(Lines(), ElementsAre(1));
    table.FieldByName("Line").SetAsInteger(2);
    table.Post();
    EXPECT_THAT(Lines(), ElementsAre(1, 2));

    table.First();
    table.Edit();
    table.FieldByName("Line").SetAsInteger(12);
    table.FieldByName("Text").SetText("changed");
    EXPECT_EQ(ErrorOf([&] { table.Post(); }), "Incorrect number of lines!");
    EXPECT_EQ(table.State(), TableState::Edit);
    EXPECT_EQ(table.FieldByName("Text").AsString(), "changed");
    EXPECT_EQ(table.RowValue(0, 1).AsText(), "one") << "the stored row is untouched";
    EXPECT_EQ(ErrorOf([&] { table.Next(); }), "Incorrect number of lines!")
        << "leaving a changed row posts it";
    EXPECT_EQ(table.RecNo(), 1);
    EXPECT_EQ(afterPosts, 1);
}

// Insert opens an unstored row in front of the current one. Cancel drops it and returns to the row
// it stood before. Cancel on an edit restores the stored values.
TEST_F(LinesTable, CancelDropsAnInsertAndRestoresAnEdit) {
    Add(1, "one");
    Add(2, "two");
    table.First();
    table.Insert();
    EXPECT_EQ(table.RecNo(), 1) << "Insert stands before the current row";
    table.FieldByName("Line").SetAsInteger(5);
    table.Cancel();
    EXPECT_THAT(Lines(), ElementsAre(1, 2));
    EXPECT_EQ(CurrentLine(), 1) << "back on the row that was current";

    table.Edit();
    table.FieldByName("Text").SetText("uno");
    table.Cancel();
    EXPECT_EQ(table.FieldByName("Text").AsString(), "one");
    EXPECT_EQ(table.State(), TableState::Browse);

    table.Append();
    table.Next(); // an unchanged new row is dropped when left
    EXPECT_EQ(table.State(), TableState::Browse);
    EXPECT_THAT(Lines(), ElementsAre(1, 2));
}

// After a delete, the following row becomes current. When the last row goes, the new last row is
// current and Eof is set. A throw from BeforeDelete keeps the row and skips AfterDelete.
TEST_F(LinesTable, DeleteFiresItsEventsAndMovesToTheNextRow) {
    for (int line : {1, 2, 3})
        Add(line);
    table.BeforeDelete = [&](MemTable& t) {
        log.push_back("BeforeDelete " + std::to_string(t.FieldByName("Line").AsInteger()));
        if (t.FieldByName("Line").AsInteger() == 3)
            throw Error("keep 3");
    };
    table.AfterDelete = [&](MemTable& t) {
        log.push_back("AfterDelete " + std::to_string(t.RecordCount()));
    };
    table.First();
    table.Delete();
    EXPECT_EQ(CurrentLine(), 2);
    EXPECT_FALSE(table.Eof());
    table.Last();
    EXPECT_EQ(ErrorOf([&] { table.Delete(); }), "keep 3");
    EXPECT_THAT(Lines(), ElementsAre(2, 3));
    table.BeforeDelete = nullptr;
    table.Delete();
    EXPECT_EQ(CurrentLine(), 2) << "after the last row goes, the new last row is current";
    EXPECT_TRUE(table.Eof());
    table.Delete();
    EXPECT_TRUE(table.IsEmpty());
    EXPECT_TRUE(table.Bof() && table.Eof());
    EXPECT_EQ(ErrorOf([&] { table.Delete(); }),
              "Cannot perform this operation on an empty dataset");
    EXPECT_THAT(log, ElementsAre("BeforeDelete 1", "AfterDelete 2", "BeforeDelete 3",
                                 "AfterDelete 1", "AfterDelete 0"));
}

// Delete already moves on, and it sets Eof when it removes the last row, so the loop calls Next
// only after keeping a row. Deleting 6 leaves the cursor on 5 with Eof set, which ends the loop.
TEST_F(LinesTable, DeleteLoopStopsAtTheEnd) {
    for (int line : {1, 2, 3, 4, 5, 6})
        Add(line);
    table.First();
    while (!table.Eof()) {
        if (CurrentLine() % 2 == 0)
            table.Delete();
        else
            table.Next();
    }
    EXPECT_THAT(Lines(), ElementsAre(1, 3, 5));
}

// Each posted row moves to its key's sorted place and stays current. RecNo counts from 1: key 4
// lands after -2, 0, 1 and 3 at RecNo 5. Editing 9 to 2 gives RecNo 4, and 2 to 100 moves the row
// to the end at RecNo 8.
TEST_F(LinesTable, KeyKeepsRowsInOrderAndTheCursorFollowsThePostedRow) {
    for (int line : {5, 1, 9, 3, 7, -2, 0}) {
        Add(line);
        EXPECT_EQ(CurrentLine(), line);
    }
    EXPECT_THAT(Lines(), ElementsAre(-2, 0, 1, 3, 5, 7, 9));
    table.Locate("Line", 9);
    table.Insert(); // shown before line 9, posted at its key's place
    table.FieldByName("Line").SetAsInteger(4);
    table.Post();
    EXPECT_THAT(Lines(), ElementsAre(-2, 0, 1, 3, 4, 5, 7, 9));
    EXPECT_EQ(table.RecNo(), 5);

    table.Locate("Line", 9);
    table.Edit();
    table.FieldByName("Line").SetAsInteger(2);
    table.Post();
    EXPECT_THAT(Lines(), ElementsAre(-2, 0, 1, 2, 3, 4, 5, 7));
    EXPECT_EQ(CurrentLine(), 2);
    EXPECT_EQ(table.RecNo(), 4);
    table.Edit();
    table.FieldByName("Line").SetAsInteger(100);
    table.Post();
    EXPECT_THAT(Lines(), ElementsAre(-2, 0, 1, 3, 4, 5, 7, 100));
    EXPECT_EQ(table.RecNo(), 8);
}

// Post compares the key with every other row, and the cases share the table. Each one is undone
// with Cancel. A null key counts as a value, so a second keyless row is refused as a duplicate.
TEST_F(LinesTable, DuplicateKeysAreRefusedWithTheTableUnchanged) {
    Add(1, "one");
    Add(3, "three");
    struct Case {
        const char* name;
        std::function<void(MemTable&)> change;
        TableState state;
    } cases[] = {
        {"new row with an existing key",
         [](MemTable& t) {
             t.Append();
             t.FieldByName("Line").SetAsInteger(3);
         },
         TableState::Insert},
        {"edit onto another row's key",
         [](MemTable& t) {
             t.Locate("Line", 1);
             t.Edit();
             t.FieldByName("Line").SetAsInteger(3);
         },
         TableState::Edit},
        {"second row without a key",
         [](MemTable& t) {
             t.Append();
             t.FieldByName("Line").Clear();
             t.Post();
             t.Append();
         },
         TableState::Insert},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.change(table);
        std::vector<std::int64_t> before = Lines();
        EXPECT_EQ(ErrorOf([&] { table.Post(); }), "Duplicate index value. Operation aborted.");
        EXPECT_EQ(table.State(), c.state);
        // A refused Post must leave every stored key as it was.
        EXPECT_EQ(Lines(), before);
        table.Cancel();
    }
    table.Locate("Line", 3);
    table.Edit();
    table.FieldByName("Text").SetText("THREE");
    table.Post(); // its own key is no duplicate
    EXPECT_EQ(table.FieldByName("Text").AsString(), "THREE");
}

// The cases run in sequence, so a miss keeps the row left current by the case before it. Field
// names match regardless of case, as "line" and "TEXT" raise nothing. Values are converted to the
// field's type, so "30" finds 30. Text must match whole: "t1" does not find "t10". A null value
// and a value that cannot be converted find nothing.
TEST_F(LinesTable, LocateFindsExactValuesOnlyAndStaysPutOtherwise) {
    for (int line : {10, 20, 30})
        Add(line, "t" + std::to_string(line));
    struct Case {
        const char* field;
        Value value;
        bool found;
        std::int64_t line; // current line afterwards
    } cases[] = {
        {"Line", 20, true, 20},    {"line", 15, false, 20},      {"Line", 31, false, 20},
        {"Line", "30", true, 30},  {"Line", "abc", false, 30},   {"Text", "t10", true, 10},
        {"TEXT", "t1", false, 10}, {"Line", Value(), false, 10},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(table.Locate(c.field, c.value), c.found) << c.field << " " << c.value.AsText();
        EXPECT_EQ(CurrentLine(), c.line) << c.field << " " << c.value.AsText();
    }
    EXPECT_EQ(ErrorOf([&] { table.Locate("Nope", 1); }), "Field 'Nope' not found");
}

// A bookmark names one row, not a position or key, so inserts and deletes of other rows do not
// disturb it. Once its row is deleted it stays invalid, even after a new row gets the same key 20.
// EmptyTable invalidates every bookmark.
TEST_F(LinesTable, BookmarksSurviveOtherRowsInsertsAndDeletes) {
    for (int line : {10, 20, 30, 40})
        Add(line);
    table.Locate("Line", 30);
    Bookmark b30 = table.GetBookmark();
    table.Locate("Line", 20);
    Bookmark b20 = table.GetBookmark();
    for (int line : {5, 25, 1})
        Add(line);
    table.Locate("Line", 10);
    table.Delete();
    table.GotoBookmark(b30);
    EXPECT_EQ(CurrentLine(), 30);
    table.GotoBookmark(b20);
    EXPECT_EQ(CurrentLine(), 20);
    table.Delete();
    EXPECT_FALSE(table.BookmarkValid(b20));
    EXPECT_TRUE(table.BookmarkValid(b30));
    EXPECT_EQ(ErrorOf([&] { table.GotoBookmark(b20); }), "Record not found");
    Add(20); // the same key again is another row
    EXPECT_FALSE(table.BookmarkValid(b20));
    table.EmptyTable();
    EXPECT_FALSE(table.BookmarkValid(b30));
}

// Without a key, Append adds at the end, Insert goes before the current row, and equal values are
// allowed. Trace: [3,1,3]; inserting 7 at the first row gives [7,3,1,3]; inserting 8 at b1 gives
// [7,3,8,1,3], so b1 is at RecNo 4. Deleting 7 leaves b1 at 3.
TEST(MemTable, UnkeyedTableKeepsInsertionOrderAndBookmarks) {
    MemTable table;
    table.AddField("DepartNo", FieldType::Integer);
    table.AddField("Value", FieldType::LargeInt);
    table.Open();
    auto add = [&](bool insert, int no) {
        insert ? table.Insert() : table.Append();
        table.Fields(0).SetAsInteger(no);
        table.Post();
    };
    add(false, 3);
    add(false, 1);
    Bookmark b1 = table.GetBookmark();
    add(false, 3); // no index, so no duplicates
    table.First();
    add(true, 7); // before the current row
    table.GotoBookmark(b1);
    add(true, 8);
    table.GotoBookmark(b1);
    EXPECT_EQ(table.RecNo(), 4);
    table.First();
    table.Delete();
    table.GotoBookmark(b1);
    EXPECT_EQ(table.RecNo(), 3);
    std::vector<std::int64_t> order;
    for (int r = 0; r < table.RecordCount(); ++r)
        order.push_back(table.RowValue(r, 0).AsInteger());
    EXPECT_THAT(order, ElementsAre(3, 8, 1, 3));
}

// The items' table: a unique key that finds rows and refuses a second row
// of a code, while the rows stay in the order they were added.
TEST_F(LinesTable, AKeyKeptAsAddedRefusesDuplicatesWithoutSortingTheRows) {
    // The key setting is part of the structure, so the table is closed while it changes. Closing
    // also drops the fixture's rows.
    table.Close();
    table.SetKeyField("Line", MemTable::KeyOrder::AsAdded);
    table.Open();
    for (int line : {30, 10, 20})
        Add(line);
    EXPECT_THAT(Lines(), ElementsAre(30, 10, 20));
    // The refused Add leaves its insert open, which Cancel then drops.
    EXPECT_EQ(ErrorOf([&] { Add(10); }), kDuplicateIndexMessage);
    table.Cancel();
    EXPECT_THAT(Lines(), ElementsAre(30, 10, 20));

    // A row inserted before another stays there; a changed key moves nothing
    // but is refused when another row has it.
    table.SetRecNo(2);
    table.Insert();
    table.FieldByName("Line").SetAsInteger(5);
    table.Post();
    EXPECT_THAT(Lines(), ElementsAre(30, 5, 10, 20));
    ASSERT_TRUE(table.Locate("Line", Value(std::int64_t{20})));
    EXPECT_EQ(table.RecNo(), 4);
    table.Edit();
    table.FieldByName("Line").SetAsInteger(30);
    EXPECT_EQ(ErrorOf([&] { table.Post(); }), kDuplicateIndexMessage);
    table.FieldByName("Line").SetAsInteger(1);
    table.Post();
    EXPECT_THAT(Lines(), ElementsAre(30, 5, 10, 1));
    // The unique index follows the edited value: 20 is gone and 1 is found.
    EXPECT_FALSE(table.Locate("Line", Value(std::int64_t{20})));

    // A deleted code, and every code after the table was emptied, may come again.
    ASSERT_TRUE(table.Locate("Line", Value(std::int64_t{5})));
    table.Delete();
    Add(5);
    EXPECT_THAT(Lines(), ElementsAre(30, 10, 1, 5));
    ASSERT_TRUE(table.Locate("Line", Value(std::int64_t{10})));
    EXPECT_EQ(table.RecNo(), 2);
    table.EmptyTable();
    Add(30);
    EXPECT_THAT(Lines(), ElementsAre(30));
}

// RecNo counts from 1 and is 0 with no rows. First on an empty table sets both Bof and Eof. Next
// on the last row and Prior on the first only set Eof or Bof, which ends the loops. SetRecNo
// outside 1..RecordCount raises.
TEST(MemTable, NavigationOverRows) {
    MemTable table;
    table.AddField("N", FieldType::Integer);
    table.Open();
    table.First();
    EXPECT_TRUE(table.Bof() && table.Eof());
    EXPECT_EQ(table.RecNo(), 0);
    for (int n : {1, 2, 3}) {
        table.Append();
        table.Fields(0).SetAsInteger(n);
        table.Post();
    }
    std::vector<std::int64_t> seen;
    for (table.First(); !table.Eof(); table.Next())
        seen.push_back(table.Fields(0).AsInteger());
    EXPECT_THAT(seen, ElementsAre(1, 2, 3));
    EXPECT_EQ(table.RecNo(), 3) << "Next at the last row stays there";
    seen.clear();
    for (table.Last(); !table.Bof(); table.Prior())
        seen.push_back(table.Fields(0).AsInteger());
    EXPECT_THAT(seen, ElementsAre(3, 2, 1));
    table.SetRecNo(2);
    EXPECT_EQ(table.Fields(0).AsInteger(), 2);
    EXPECT_THROW(table.SetRecNo(4), Error);
}

// Empty text clears every kind of field to null except String, where "" is a value whose AsInteger
// raises. Null reads as 0 through AsInteger, and Boolean "True" reads as 1. AsText gives back the
// text that was set. After Post, a cleared field is stored as null and reads as "", false or a
// zero Fixed.
TEST(MemTable, NullHandlingPerFieldKind) {
    MemTable table;
    table.AddField("I", FieldType::Integer);
    table.AddField("L", FieldType::LargeInt);
    table.AddField("S", FieldType::String, 4);
    table.AddField("B", FieldType::Boolean);
    table.AddField("C", FieldType::Currency);
    table.Open();
    EXPECT_TRUE(table.Fields(0).IsNull()) << "no current row reads as empty";
    table.Append();
    for (int f = 0; f < table.FieldCount(); ++f)
        EXPECT_TRUE(table.Fields(f).IsNull()) << f;
    struct Case {
        int field;
        const char* text;                    // SetText
        bool null;                           // afterwards
        std::optional<std::int64_t> integer; // AsInteger; nothing: it raises
    } cases[] = {
        {0, "", true, 0},   {0, "-5", false, -5},         {1, "", true, 0},
        {1, "7", false, 7}, {2, "", false, std::nullopt}, {2, "12", false, 12},
        {3, "", true, 0},   {3, "True", false, 1},        {4, "", true, 0},
        {4, "3", false, 3},
    };
    for (const auto& c : cases) {
        table.Fields(c.field).SetText(c.text);
        EXPECT_EQ(table.Fields(c.field).IsNull(), c.null) << c.field << " '" << c.text << "'";
        if (c.integer)
            EXPECT_EQ(table.Fields(c.field).AsInteger(), *c.integer) << c.field;
        else
            EXPECT_THROW(table.Fields(c.field).AsInteger(), Error) << c.field;
        EXPECT_EQ(table.Fields(c.field).AsText(), c.text) << c.field;
    }
    table.Post();
    for (int f = 0; f < table.FieldCount(); ++f) {
        table.Edit();
        table.Fields(f).Clear();
        table.Post();
        EXPECT_TRUE(table.RowValue(0, f).IsNull()) << f;
    }
    EXPECT_EQ(table.Fields(2).AsString(), "");
    EXPECT_FALSE(table.Fields(3).AsBoolean());
    EXPECT_EQ(table.Fields(4).AsFixed(), Fixed());
}

// The cases share one table and run in order, so each one relies on the state left by the one
// before: "set while browsing" opens the table, and "too long a text" appends. Field names match
// regardless of case.
TEST(MemTable, FieldAccessNeedsTheRightStateAndKnownNames) {
    MemTable table;
    table.AddField("PLU", FieldType::LargeInt);
    table.AddField("Name", FieldType::String, 3);
    struct Case {
        const char* name;
        std::function<void()> action;
        const char* message;
    } cases[] = {
        {"append while closed", [&] { table.Append(); },
         "Cannot perform this operation on a closed dataset"},
        {"unknown field", [&] { table.FieldByName("Price"); }, "Field 'Price' not found"},
        {"set while browsing",
         [&] {
             table.Open();
             table.FieldByName("plu").SetAsInteger(1);
         },
         "Dataset not in edit or insert mode"},
        {"post while browsing", [&] { table.Post(); }, "Dataset not in edit or insert mode"},
        {"structure while open", [&] { table.AddField("X", FieldType::Integer); },
         "Cannot perform this operation on an open dataset"},
        {"too long a text",
         [&] {
             table.Append();
             table.FieldByName("NAME").SetText("abcd");
         },
         "'abcd' is too long for field \"Name\" (at most 3 characters)"},
    };
    for (const auto& c : cases) {
        try {
            c.action();
            ADD_FAILURE() << c.name << ": no error";
        } catch (const Error& e) {
            EXPECT_STREQ(e.what(), c.message) << c.name;
        }
    }
    // The rejected "abcd" leaves the appended row's Name null.
    EXPECT_TRUE(table.FieldByName("name").IsNull()) << "a refused value is not taken";
}

// A second Open on an active table does nothing, so AfterOpen counts 1. EmptyTable drops rows but
// keeps the fields and Tag. Close also drops rows, and a field size can change only while closed.
TEST(MemTable, OpenCloseAndEmptyKeepTheFields) {
    MemTable table;
    table.AddField("Text", FieldType::String, 24);
    int opened = 0;
    table.AfterOpen = [&](MemTable&) { ++opened; };
    EXPECT_FALSE(table.Active());
    table.Open();
    table.Open();
    EXPECT_EQ(opened, 1);
    table.Edit(); // on an empty table: an insert
    EXPECT_EQ(table.State(), TableState::Insert);
    table.Fields(0).SetText("x");
    table.Post();
    table.SetTag(1);
    table.EmptyTable();
    EXPECT_TRUE(table.IsEmpty());
    EXPECT_EQ(table.FieldCount(), 1);
    EXPECT_EQ(table.Tag(), 1);
    table.Append();
    table.Fields(0).SetText("y");
    table.Post();
    table.Close();
    table.SetFieldSize(0, 18);
    table.Open();
    EXPECT_TRUE(table.IsEmpty()) << "closing drops the rows";
    EXPECT_EQ(table.FieldDefAt(0).Size, 18);
    EXPECT_EQ(opened, 2);
}

// A view's copy of the table, kept only from the notifications: after every
// change it must match what the table shows.
class MirrorView : public TableListener {
public:
    // Starts from a full read of the table. Afterwards rows changes only through the callbacks
    // below.
    explicit MirrorView(const MemTable& table) : table_(table) { Reload(); }

    // The mirrored rows, each "first column:second column" as shown by ViewValue.
    std::vector<std::string> rows;
    // One entry per notification received, in order.
    std::vector<std::string> events;

    // Reads the table directly now, for comparison with rows.
    std::vector<std::string> Actual() const {
        std::vector<std::string> actual;
        for (int r = 0; r < table_.ViewRowCount(); ++r)
            actual.push_back(Row(r));
        return actual;
    }

    void BeginReset() override { events.push_back("reset"); }
    void EndReset() override { Reload(); }
    // Begin callbacks arrive before the table changes, so the view row count still matches the old
    // copy.
    void BeginInsertRow(int row) override {
        EXPECT_EQ(table_.ViewRowCount(), static_cast<int>(rows.size())) << "before the insert";
        events.push_back("insert " + std::to_string(row));
        pending_ = row;
    }
    // The inserted row exists now, so its values can be read at the index saved by BeginInsertRow.
    void EndInsertRow() override { rows.insert(rows.begin() + pending_, Row(pending_)); }
    void BeginRemoveRow(int row) override {
        EXPECT_EQ(table_.ViewRowCount(), static_cast<int>(rows.size())) << "before the removal";
        events.push_back("remove " + std::to_string(row));
        pending_ = row;
    }
    void EndRemoveRow() override { rows.erase(rows.begin() + pending_); }
    // The row's text is moved at once. Any new values arrive through a RowChanged that follows.
    void BeginMoveRow(int from, int to) override {
        events.push_back("move " + std::to_string(from) + ">" + std::to_string(to));
        std::string row = rows.at(static_cast<std::size_t>(from));
        rows.erase(rows.begin() + from);
        rows.insert(rows.begin() + to, row);
    }
    void RowChanged(int row) override {
        events.push_back("change " + std::to_string(row));
        rows.at(static_cast<std::size_t>(row)) = Row(row);
    }
    void CurrentChanged() override {
        events.push_back("current " + std::to_string(table_.ViewCurrentRow()));
    }
    void StateChanged() override { events.push_back("state"); }

private:
    // Uses ViewValue, so a row being edited shows its unposted values.
    std::string Row(int r) const {
        return table_.ViewValue(r, 0).AsText() + ":" + table_.ViewValue(r, 1).AsText();
    }
    void Reload() { rows = Actual(); }

    const MemTable& table_;
    // Row index saved between a Begin callback and its End.
    int pending_ = 0;
};

TEST_F(LinesTable, ViewFollowsEveryChangeThroughTheNotifications) {
    MirrorView view(table);
    table.AddListener(&view);
    struct Step {
        const char* name;
        std::function<void()> action;
        std::vector<std::string> events;
    } steps[] = {
        {"append", [&] { table.Append(); }, {"insert 0", "state", "current 0"}},
        {"set", [&] { table.FieldByName("Line").SetAsInteger(5); }, {"change 0"}},
        {"post", [&] { table.Post(); }, {"change 0", "state", "current 0"}},
        {"append 2",
         [&] { Add(2, "b"); },
         {"insert 1", "state", "current 1", "change 1", "change 1", "move 1>0", "change 0", "state",
          "current 0"}},
        {"insert before 2", [&] { table.Insert(); }, {"insert 0", "state", "current 0"}},
        {"cancel", [&] { table.Cancel(); }, {"remove 0", "state", "current 0"}},
        {"edit key",
         [&] {
             table.Edit();
             table.FieldByName("Line").SetAsInteger(9);
             table.Post();
         },
         {"state", "change 0", "move 0>1", "change 1", "state", "current 1"}},
        {"move", [&] { table.First(); }, {"current 0"}},
        {"delete", [&] { table.Delete(); }, {"remove 0", "current 0"}},
        {"empty", [&] { table.EmptyTable(); }, {"reset", "current -1"}},
    };
    for (const auto& step : steps) {
        view.events.clear();
        step.action();
        EXPECT_EQ(view.events, step.events) << step.name;
        EXPECT_EQ(view.rows, view.Actual()) << step.name;
    }
    table.RemoveListener(&view);
    view.events.clear();
    Add(1);
    EXPECT_THAT(view.events, IsEmpty());
}

// DisableControls nests: notifications stay silent until every call is matched. Then one reset
// replaces all the changes made meanwhile. An extra EnableControls has no effect.
TEST_F(LinesTable, SuspendedDisplayReportsOneResetWhenResumed) {
    MirrorView view(table);
    table.AddListener(&view);
    table.DisableControls();
    table.DisableControls();
    for (int line : {3, 1, 2})
        Add(line, "x");
    table.First();
    table.Delete();
    table.EnableControls();
    EXPECT_THAT(view.events, IsEmpty()) << "still suspended once";
    EXPECT_TRUE(table.ControlsDisabled());
    table.EnableControls();
    EXPECT_THAT(view.events, ElementsAre("reset"));
    EXPECT_EQ(view.rows, view.Actual());
    table.EnableControls(); // unbalanced: nothing more
    EXPECT_THAT(view.events, ElementsAre("reset"));
}

// For the row being edited, ViewValue gives the unposted value while RowValue gives the stored
// one. A row or column out of range reads as null and does not raise.
TEST(MemTable, RowOfEachValueViewedWhileEditing) {
    MemTable table;
    table.AddField("N", FieldType::Integer);
    table.Open();
    for (int n : {1, 2}) {
        table.Append();
        table.Fields(0).SetAsInteger(n);
        table.Post();
    }
    table.First();
    table.Edit();
    table.Fields(0).SetAsInteger(10);
    EXPECT_EQ(table.ViewValue(0, 0).AsInteger(), 10);
    EXPECT_EQ(table.RowValue(0, 0).AsInteger(), 1);
    EXPECT_TRUE(table.ViewValue(2, 0).IsNull()) << "out of range reads as empty";
    EXPECT_TRUE(table.ViewValue(0, 5).IsNull());
}

} // namespace
