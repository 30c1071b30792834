// The configuration and receipt format pages without the ECR: their
// rows, checks, the row text they write and the answer they read, through a
// host that stands in for the operation.
#include "tests/support/ScriptedHost.h"
#include "tool/catalog/PageCatalog.h"
#include "tool/data/Error.h"
#include "tool/data/TableFile.h"
#include "tool/operations/TableOperations.h"
#include "tool/pages/FrameOneRowTable.h"
#include "tool/pages/FrameTable2QX700PLUS.h"
#include "tool/pages/FrameTable5QX700PLUS.h"
#include "tool/pages/PageSetup.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace tillora {
namespace {

using test::ScriptedHost;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// The values of the rows in FieldNo order; nullopt for an empty one.
std::vector<std::optional<std::int64_t>> Values(TfrmFrameOneRowTable& page) {
    // Looks up the Value column index once, then reads each row by index through RowValue. An
    // empty cell becomes nullopt, so a fresh page compares equal to a vector of that many
    // default-built entries.
    std::vector<std::optional<std::int64_t>> values;
    const int value = page.MemTable.FieldIndex("Value");
    for (int row = 0; row < page.MemTable.RecordCount(); ++row) {
        const Value& v = page.MemTable.RowValue(row, value);
        values.push_back(v.IsNull() ? std::nullopt : std::optional(v.AsInteger()));
    }
    return values;
}

// Sets the values of all rows but the kept ones (which only a read sets), in
// FieldNo order; nullopt empties one.
void SetValues(TfrmFrameOneRowTable& page, const std::vector<std::optional<std::int64_t>>& values) {
    // Index i goes to function i + 1, so values[4] sets function 5. Rows whose ParamRow reports
    // Kept are passed over, which lets a vector hold any placeholder in their slot.
    for (std::size_t i = 0; i < values.size(); ++i) {
        const auto function = static_cast<std::int64_t>(i) + 1;
        if (!page.ParamRow(function)->Kept)
            page.SetValue(function, values[i] ? Value(*values[i]) : Value());
    }
}

// The expected shape of one page, found by its short name: its title, table number, row count,
// Description column width, and the captions of its read and write actions.
struct PageCase {
    const char* ShortName;
    const char* Title;
    int Table;
    int Rows;
    int DescriptionWidth;
    const char* Read;
    const char* Write;
};

// Two pages are covered: configuration is table 1 with 15 rows, and receipt format is table 5 with
// 8 rows. Their Description columns differ in width, 560 against 520.
const PageCase kPageCases[] = {
    {"configuration", "Configuration", 1, 15, 560, "Read parameters from ECR",
     "Write parameters from ECR"},
    {"receipt-format", "Receipt format", 5, 8, 520, "Read receipt format from ECR",
     "Write receipt format into ECR"},
};

// Builds the page from the catalog and sets it up with the first model and 2 as the last argument.
// The dynamic_cast gives nullptr when the created page is not a one-row table, which the first
// test asserts against before using it.
std::unique_ptr<TfrmFrameOneRowTable> MakePage(const char* shortName, TPageHost& host) {
    std::unique_ptr<TfrmBaseFrame> page = CreatePage(*FindPage(shortName), host);
    SetupPage(*page, ModelList[0], 2);
    return std::unique_ptr<TfrmFrameOneRowTable>(
        dynamic_cast<TfrmFrameOneRowTable*>(page.release()));
}

// A fresh page holds one record per parameter row with the cursor on record 1. Tag 0 marks it as
// unchanged; an accepted SetValue sets Tag to 1 in AllowedValues.
TEST(FrameParametersTest, AFreshPageShowsItsRowsWithEmptyValues) {
    for (const PageCase& c : kPageCases) {
        SCOPED_TRACE(c.ShortName);
        ScriptedHost host;
        auto page = MakePage(c.ShortName, host);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->Title(), c.Title);
        EXPECT_EQ(page->TableNumber(), c.Table);
        EXPECT_EQ(page->Layout(), PageLayout::Record);
        EXPECT_TRUE(page->HasTableFile());
        EXPECT_EQ(page->MemTable.RecordCount(), c.Rows);
        EXPECT_EQ(page->MemTable.RecNo(), 1);
        EXPECT_EQ(page->MemTable.Tag(), 0);
        EXPECT_THAT(Values(*page), ElementsAreArray(std::vector<std::optional<std::int64_t>>(
                                       static_cast<std::size_t>(c.Rows))));
        for (int row = 0; row < c.Rows; ++row) // FunctionNo equals FieldNo
            EXPECT_EQ(page->MemTable.RowValue(row, page->MemTable.FieldIndex("FunctionNo")),
                      page->MemTable.RowValue(row, page->MemTable.FieldIndex("FieldNo")));

        // Columns are compared as name, title, width and read-only tuples. Only Value can be
        // edited, and FunctionNo shows no title.
        std::vector<std::tuple<std::string, std::string, int, bool>> columns;
        for (const ColumnDef& column : page->Columns())
            columns.emplace_back(column.FieldName, column.Title, column.Width, column.ReadOnly);
        EXPECT_THAT(columns,
                    ElementsAre(std::tuple("FunctionNo", "", 32, true),
                                std::tuple("Description", "Description", c.DescriptionWidth, true),
                                std::tuple("Value", "Value", 86, false)));
        // The rows are fixed per page, so the grid may only edit them: appending and deleting are
        // both off.
        EXPECT_FALSE(page->Permissions().Append);
        EXPECT_FALSE(page->Permissions().Delete);
        EXPECT_TRUE(page->Permissions().Edit);

        // The ReadAll and WriteAll roles resolve to acRead and acWrite. Both Caption and Hint
        // carry the page's own text, and only the write action opens a separator group.
        const PageAction* read = page->FindAction(ActionRole::ReadAll);
        const PageAction* write = page->FindAction(ActionRole::WriteAll);
        ASSERT_NE(read, nullptr);
        ASSERT_NE(write, nullptr);
        EXPECT_EQ(read->Name, "acRead");
        EXPECT_EQ(read->Caption, c.Read);
        EXPECT_EQ(read->Hint, c.Read);
        EXPECT_EQ(write->Name, "acWrite");
        EXPECT_EQ(write->Caption, c.Write);
        EXPECT_EQ(write->Hint, c.Write);
        EXPECT_TRUE(write->SeparatorBefore);
    }
}

// Builds the page class directly, without the catalog or SetupPage, and walks the cursor with
// First, Next and Eof. Indexes 3 and 4 are functions 4 and 5, the two reserved rows.
TEST(FrameParametersTest, TheConfigurationRows) {
    ScriptedHost host;
    TfrmFrameTable2QX700PLUS page(host, PageNamed("configuration"));
    EXPECT_EQ(std::string(PageNamed("configuration").Title), "Configuration");
    EXPECT_EQ(std::string(PageNamed("receipt-format").Title), "Receipt format");
    std::vector<std::pair<std::string, bool>> rows;
    for (page.MemTable.First(); !page.MemTable.Eof(); page.MemTable.Next())
        rows.emplace_back(page.MemTable.FieldByName("Description").AsText(),
                          page.MemTable.FieldByName("Reserved").AsBoolean());
    EXPECT_EQ(rows.size(), 15u);
    EXPECT_EQ(rows[0], std::pair(std::string("Logical number"), false));
    EXPECT_EQ(rows[1], std::pair(std::string("ECR Type"), false));
    EXPECT_EQ(rows[3], std::pair(std::string("Reserved"), true));
    EXPECT_EQ(rows[4], std::pair(std::string("Reserved"), true));
    EXPECT_EQ(rows[13],
              std::pair(std::string("Auto Power Off in REG mode between the receipts"), false));
    EXPECT_EQ(rows[14], std::pair(std::string("Only the administrator closed"), false));
}

// A PageInfo with an empty short name and table -1 gives the base page. It has four placeholder
// rows, each described "Field 1", with no FunctionNo and not reserved, and it uses the generic
// read and write captions.
TEST(FrameParametersTest, TheBasePageHasFourPlaceholderRows) {
    ScriptedHost host;
    constexpr PageInfo kNoPage{"", "<no name>", -1};
    TfrmFrameOneRowTable page(host, kNoPage);
    EXPECT_EQ(page.Title(), "<no name>");
    EXPECT_EQ(page.TableNumber(), -1);
    EXPECT_EQ(page.ReadCaption(), "Read table from ECR");
    EXPECT_EQ(page.WriteCaption(), "Write table into ECR");
    ASSERT_EQ(page.MemTable.RecordCount(), 4);
    for (int row = 0; row < 4; ++row) {
        EXPECT_EQ(page.MemTable.RowValue(row, page.MemTable.FieldIndex("FieldNo")), Value(row + 1));
        EXPECT_EQ(page.MemTable.RowValue(row, page.MemTable.FieldIndex("Description")),
                  Value("Field 1"));
        EXPECT_TRUE(page.MemTable.RowValue(row, page.MemTable.FieldIndex("FunctionNo")).IsNull());
        EXPECT_FALSE(page.MemTable.RowValue(row, page.MemTable.FieldIndex("Reserved")).AsBoolean());
    }
    // Without a function number nothing is checked.
    page.MemTable.First();
    // A posted value of 12345 on the first row is not range-checked, because the row carries no
    // function number.
    page.MemTable.Edit();
    page.MemTable.FieldByName("Value").SetAsInteger(12345);
    EXPECT_NO_THROW(page.MemTable.Post());
    // The row text is a leading "1;" followed by each row's value and a ';'. Here that is "1;" +
    // "12345;" + ";" for each of the three empty rows, which gives "1;12345;;;;".
    EXPECT_EQ(page.BuildRowText(), "1;12345;;;;");
}

// Each case runs on a fresh page. An accepted value is stored and sets Tag to 1. A refused one
// throws "Invalid value!" and leaves the edit open, so Cancel brings back the empty value.
TEST(FrameParametersTest, AllowedValues) {
    struct Case {
        const char* Page;
        std::int64_t Function;
        std::optional<std::int64_t> Value;
        bool Accepted;
    };
    // For configuration function 1, 0 is refused while an empty value passes, so an empty cell is
    // not read as 0 there. Function 15 is different: its existing comment says empty counts as 0,
    // and 0 is allowed.
    const Case cases[] = {
        {"configuration", 1, 0, false},
        {"configuration", 1, 1, true},
        {"configuration", 1, 99, true},
        {"configuration", 1, 100, false},
        {"configuration", 1, std::nullopt, true},
        {"configuration", 3, -1, false},
        {"configuration", 4, 9, false},            // reserved rows are checked too
        {"configuration", 15, std::nullopt, true}, // counts as 0
        {"configuration", 15, 1, true},
        {"receipt-format", 1, 20, true},
        {"receipt-format", 1, 21, false},
        {"receipt-format", 1, std::nullopt, true},
        {"receipt-format", 3, 9, true},
        {"receipt-format", 3, 10, false},
        {"receipt-format", 5, 1, true},
        {"receipt-format", 5, 2, false},
        {"receipt-format", 7, 2, true},
        {"receipt-format", 7, 3, false},
        {"receipt-format", 8, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Page << " " << c.Function << "="
                                        << (c.Value ? std::to_string(*c.Value) : "empty"));
        ScriptedHost host;
        auto page = MakePage(c.Page, host);
        // A default-built Value is the empty one, which matches nullopt in the case table.
        const Value value = c.Value ? Value(*c.Value) : Value();
        if (c.Accepted) {
            page->SetValue(c.Function, value);
            EXPECT_EQ(page->ValueOf(c.Function), value);
            EXPECT_EQ(page->MemTable.Tag(), 1);
            continue;
        }
        try {
            page->SetValue(c.Function, value);
            ADD_FAILURE() << "accepted";
        } catch (const Error& e) {
            EXPECT_STREQ(e.what(), "Invalid value!");
        }
        EXPECT_TRUE(page->MemTable.Editing()); // the edit stays open
        // The refused edit is discarded, and the value is back to empty because the page was
        // fresh.
        page->MemTable.Cancel();
        EXPECT_TRUE(page->ValueOf(c.Function).IsNull());
    }
}

// Traced from the receipt-format case: values {10, 1, 2, e, 1, 1, 2, 0} give "1;10;;2;;1;;;;".
// Only functions 1, 3 and 5 reach the text; functions 2, 6, 7 and 8 go empty even though they are
// stored.
TEST(FrameParametersTest, TheWrittenTexts) {
    using V = std::vector<std::optional<std::int64_t>>;
    const std::nullopt_t e = std::nullopt;
    struct Case {
        const char* Page;
        V Values;
        const char* Text;
        const char* Caption;
    };
    const Case cases[] = {
        // Reserved rows 4 and 5 go empty whatever they hold; "ECR Type", not
        // read, goes empty: the register keeps its own.
        {"configuration", V{5, e, 1, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1},
         "1;5;;1;;;1;0;0;0;0;0;0;0;0;1;", "Write parameters from ECR 3"},
        {"configuration", V{e, e, 1, e, e, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1},
         "1;;;1;;;1;0;0;0;0;0;0;0;0;1;", "Write parameters from ECR 3"},
        {"configuration", V(15), "1;;;;;;;;;;;;;;;;", "Write parameters from ECR 3"},
        {"receipt-format", V{10, 1, 2, e, 1, 1, 2, 0}, "1;10;;2;;1;;;;",
         "Write receipt format into ECR 3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        ScriptedHost host;
        // The log number 3 appears as the trailing number of the expected caption, for example
        // "Write parameters from ECR 3".
        host.Values.EcrLogNo = 3;
        auto page = MakePage(c.Page, host);
        SetValues(*page, c.Values);
        page->MemTable.Locate("FieldNo", Value(3));
        page->MemTable.Edit(); // a pending edit is posted first
        std::vector<std::string> sent;
        std::string kind;
        int table = 0;
        // The scripted run records the operation's class, table and row list, then calls OnDone
        // itself. The page's after-write steps therefore run before acWriteExecute returns, and
        // the assertions below can check them.
        host.Run = [&](TEcrCommThread& operation) {
            kind = dynamic_cast<TWriteAllRecInTable*>(&operation) ? "write" : "other";
            table = operation.TableNumber;
            sent = *operation.Rows;
            operation.OnDone();
        };
        page->acWriteExecute();
        EXPECT_EQ(kind, "write");
        EXPECT_EQ(table, page->TableNumber());
        EXPECT_THAT(sent, ElementsAre(c.Text));
        EXPECT_THAT(host.Questions, IsEmpty());
        EXPECT_THAT(host.Captions, ElementsAre(c.Caption));
        // After the write the cursor is back on FieldNo 3, where the test left it, and the edit
        // opened there has been posted.
        EXPECT_EQ(page->MemTable.FieldByName("FieldNo").AsInteger(), 3); // back on its row
        EXPECT_FALSE(page->MemTable.Editing());
        EXPECT_FALSE(page->MemTable.ControlsDisabled());
        // The page drops its row list once the operation is done.
        EXPECT_EQ(page->Rows, nullptr);
        // SetValues filled the table from c.Values, and the same vector still matches. Emptied
        // fields in the sent text therefore come from building the text, not from the stored
        // values.
        EXPECT_THAT(Values(*page), ElementsAreArray(c.Values)); // a write changes nothing
    }
}

TEST(FrameParametersTest, TheReadAnswers) {
    using V = std::vector<std::optional<std::int64_t>>;
    // In the starting values, function 1 is 5, function 2 is empty and every other row is 1. The
    // receipt-format page takes only the first 8 of them.
    const V before{5, std::nullopt, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    struct Case {
        const char* Page;
        std::vector<std::string> Answer;
        V Expected;
        const char* Error; // "" for none
        int EditedFieldNo; // the row left in edit, 0 for none
    };
    const Case cases[] = {
        // "ECR Type" shows the answer's field 3, whatever it is.
        {"configuration",
         {"1;7;1;0;0;0;1;1;0;0;0;0;0;0;0;1;", "D"},
         V{7, 1, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 1},
         "",
         0},
        {"configuration",
         {"1;7;5;0;0;0;1;1;0;0;0;0;0;0;0;1;", "D"},
         V{7, 5, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 1},
         "",
         0},
        // 9 in the first reserved row: the rows before it are read, the rows
        // after it keep their values.
        {"configuration",
         {"1;7;1;0;9;9;1;1;0;0;0;0;0;0;0;1;", "D"},
         V{7, 1, 0, 9, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
         "Invalid value!",
         4},
        // Missing and non-numeric fields give 0: a logical number of 0 is refused.
        {"configuration",
         {"1;;"},
         V{0, std::nullopt, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
         "Invalid value!",
         1},
        // ... but "ECR Type" unknown stays empty.
        {"configuration",
         {"1;99;x;x;0;0;0;0;0;0;0;0;0;0;0"},
         V{99, std::nullopt, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         "",
         0},
        // No row at all: the values stay.
        {"configuration", {"D"}, before, "The ECR sent no row 1 of table 1", 0},
        {"configuration", {}, before, "The ECR sent no row 1 of table 1", 0},
        {"receipt-format", {"1;20;1;9;0;1;0;2;1;", "D"}, V{20, 1, 9, 0, 1, 0, 2, 1}, "", 0},
        {"receipt-format", {"1;21;"}, V{21, std::nullopt, 1, 1, 1, 1, 1, 1}, "Invalid value!", 1},
    };
    // Each case starts on a fresh page preloaded with the before values, with the cursor on
    // FieldNo 6. This shows both where the cursor ends up and which rows a failed read leaves
    // untouched.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Answer.empty() ? std::string("(nothing)") : c.Answer[0]);
        ScriptedHost host;
        auto page = MakePage(c.Page, host);
        SetValues(*page, V(before.begin(), before.begin() + page->MemTable.RecordCount()));
        page->MemTable.Locate("FieldNo", Value(6));
        std::string kind;
        host.Run = [&](TEcrCommThread& operation) {
            kind = dynamic_cast<TReadAllRecInTable*>(&operation) ? "read" : "other";
            EXPECT_EQ(operation.TableNumber, page->TableNumber());
            *operation.Rows = c.Answer;
            operation.OnDone();
        };
        // An empty expected error means the read must succeed and return the cursor to FieldNo 6.
        // Otherwise the message is matched as a substring.
        if (*c.Error == '\0') {
            page->acReadExecute();
            EXPECT_EQ(page->MemTable.FieldByName("FieldNo").AsInteger(), 6);
            EXPECT_EQ(page->Rows, nullptr);
        } else {
            try {
                page->acReadExecute();
                ADD_FAILURE() << "no error";
            } catch (const Error& e) {
                EXPECT_THAT(e.what(), ::testing::HasSubstr(c.Error));
            }
        }
        EXPECT_EQ(kind, "read");
        EXPECT_THAT(host.Questions, IsEmpty());
        EXPECT_FALSE(page->MemTable.ControlsDisabled());
        // A refused value stays only in the open edit. It is read out, the edit is cancelled, and
        // the value is put back into its slot. For the 9 in function 4, the vector checked is then
        // {7, 1, 0, 9, 1, ...}.
        if (c.EditedFieldNo != 0) {
            ASSERT_TRUE(page->MemTable.Editing());
            EXPECT_EQ(page->MemTable.FieldByName("FieldNo").AsInteger(), c.EditedFieldNo);
            // The posted rows are compared: the refused value is in the edit only.
            const std::int64_t refused = page->MemTable.FieldByName("Value").AsInteger();
            page->MemTable.Cancel();
            V values = Values(*page);
            values[static_cast<std::size_t>(c.EditedFieldNo - 1)] = refused;
            EXPECT_THAT(values, ElementsAreArray(c.Expected));
        } else {
            EXPECT_FALSE(page->MemTable.Editing());
            EXPECT_THAT(Values(*page), ElementsAreArray(c.Expected));
        }
    }
}

// The file header lists Description, Value, FieldNo, Reserved, FunctionNo and ReadFromEcr in that
// order. Each set value is quoted, and an empty ReadFromEcr field is written as nothing.
TEST(FrameParametersTest, NewEmptiesTheValuesAndTheFileKeepsThem) {
    ScriptedHost host;
    auto page = MakePage("receipt-format", host);
    page->SetValue(1, Value(10));
    page->SetValue(3, Value(2));
    const std::string file = TableFile::Write(page->MemTable);
    EXPECT_THAT(file,
                ::testing::StartsWith("\"Description\";\"Value\";\"FieldNo\";\"Reserved\";"
                                      "\"FunctionNo\";\"ReadFromEcr\";\r\n"
                                      "\"Printer contrast\";\"10\";\"1\";\"False\";\"1\";;\r\n"));

    // ClearTable keeps all 8 rows and only empties their values.
    page->ClearTable();
    EXPECT_EQ(page->MemTable.RecordCount(), 8);
    EXPECT_THAT(Values(*page), ElementsAreArray(std::vector<std::optional<std::int64_t>>(8)));

    TableFile::Read(page->MemTable, file);
    EXPECT_EQ(page->ValueOf(1), Value(10));
    EXPECT_EQ(page->ValueOf(3), Value(2));
    // After reading the file back, function 1 is 10 and function 3 is 2. With the text's leading
    // field plus one field per row, that is "1;10;;2;;;;;;".
    EXPECT_EQ(page->BuildRowText(), "1;10;;2;;;;;;");

    // A file value the row does not allow is refused as a typed one.
    std::string bad = file;
    // Function 1 allows at most 20, so a file holding 21 there is refused with the same Error as
    // typing it.
    bad.replace(bad.find("\"10\""), 4, "\"21\"");
    EXPECT_THROW(TableFile::Read(page->MemTable, bad), Error);
}

// "ECR Type" is the register's own: what a read gave is shown and written
// back as it was, the page never changes it, and a file that does not say
// the value came from the register (one saved before the page kept it) gets
// it left as the register holds it.
TEST(FrameParametersTest, TheRegistersOwnSettingIsWrittenBackAsItWasRead) {
    // The read answer's third field, 1, becomes "ECR Type", which is function 2. RowNote is
    // indexed from 0, so RowNote(1) is that row and RowNote(0) is function 1, which has no note.
    ScriptedHost host;
    auto page = MakePage("configuration", host);
    std::vector<std::string> sent;
    host.Run = [&](TEcrCommThread& operation) {
        if (dynamic_cast<TReadAllRecInTable*>(&operation))
            *operation.Rows = {"1;7;1;0;0;0;1;1;0;0;0;0;0;0;0;1;", "D"};
        else
            sent = *operation.Rows;
        operation.OnDone();
    };
    page->acReadExecute();
    EXPECT_EQ(page->ValueOf(2), Value(1));
    EXPECT_THAT(page->RowNote(1), ::testing::HasSubstr("as it was read"));
    EXPECT_EQ(page->RowNote(0), "");

    // What the set command does: one setting changes, the type goes back as read.
    page->SetValue(6, Value(0));
    // Function 6 changes to 0 and function 2 goes out as the 1 that was read. Reserved functions 4
    // and 5 stay empty: "1;7;1;0;;;0;1;...".
    page->acWriteExecute();
    EXPECT_THAT(sent, ElementsAre("1;7;1;0;;;0;1;0;0;0;0;0;0;0;1;"));

    // The page never changes it: not by a setting, not in the grid.
    for (const Value& v : {Value(0), Value()}) {
        EXPECT_THROW(page->SetValue(2, v), Error);
        page->MemTable.Locate("FieldNo", Value(2));
        page->MemTable.Edit();
        page->MemTable.FieldByName("Value").SetValue(v);
        try {
            page->MemTable.Post();
            ADD_FAILURE() << "the grid changed it";
        } catch (const Error& e) {
            EXPECT_STREQ(e.what(), "\"ECR Type\" is the register's own setting: it is shown as "
                                   "read and written back unchanged.");
        }
        page->MemTable.Cancel();
        EXPECT_EQ(page->ValueOf(2), Value(1));
    }

    // A file keeps where the value came from.
    const std::string file = TableFile::Write(page->MemTable);
    page->ClearTable();
    EXPECT_EQ(page->BuildRowText(), "1;;;;;;;;;;;;;;;;");
    TableFile::Read(page->MemTable, file);
    EXPECT_EQ(page->BuildRowText(), "1;7;1;0;;;0;1;0;0;0;0;0;0;0;1;");

    // A file from before (no such column, its "ECR Type" 0): the value is
    // shown as the file has it, but not sent.
    std::string older;
    // Each pass takes one CRLF line and drops its last column. rfind from size - 4 skips the
    // line's final ';' and finds the one ending the FunctionNo column.
    // '"FunctionNo";"ReadFromEcr";' thus becomes '"FunctionNo";', and a row ending in '"1";;'
    // keeps '"1";'.
    for (std::size_t at = 0; at < file.size();) {
        const std::size_t end = file.find("\r\n", at) + 2;
        std::string line = file.substr(at, end - at);
        line.erase(line.rfind(';', line.size() - 4) + 1, std::string::npos); // the last column
        older += line + "\r\n";
        at = end;
    }
    ASSERT_THAT(older, ::testing::StartsWith("\"Description\";\"Value\";\"FieldNo\";"
                                             "\"Reserved\";\"FunctionNo\";\r\n"));
    const std::string readType = "\"ECR Type\";\"1\"";
    // The older file's "ECR Type" is set to 0. That value is loaded and shown, but with no
    // ReadFromEcr mark it is left out of the text: "1;7;;0;...".
    older.replace(older.find(readType), readType.size(), "\"ECR Type\";\"0\"");
    TableFile::Read(page->MemTable, older);
    EXPECT_EQ(page->ValueOf(2), Value(0));
    EXPECT_THAT(page->RowNote(1), ::testing::HasSubstr("not read from it"));
    EXPECT_EQ(page->BuildRowText(), "1;7;;0;;;0;1;0;0;0;0;0;0;0;1;");
}

} // namespace
} // namespace tillora
