// The items page: its row checks, typed prices, the merge of rows read, the
// nine commands through a scripted host and what the window is told.
#include "tests/support/ScriptedHost.h"
#include "tool/catalog/PageCatalog.h"
#include "tool/data/Error.h"
#include "tool/data/TableFile.h"
#include "tool/operations/TableOperations.h"
#include "tool/pages/FramePLUDatabase_QX_700_PLUS.h"
#include "tool/pages/PageSetup.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace tillora {
namespace {

using test::ScriptedHost;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

using Values = std::map<std::string, std::string>;

// The page with the first model's setup, and a few helpers.
class ItemsPage : public TfrmPLUDatabase_QX_700_PLUS {
public:
    // decPoint reaches SetupPage and sets how many decimals the price column takes. The default of
    // 2 matches the page's usual setup.
    explicit ItemsPage(ScriptedHost& host, int decPoint = 2)
        : TfrmPLUDatabase_QX_700_PLUS(host, PageNamed("items")) {
        SetupPage(*this, ModelList[0], decPoint);
    }

    // Appends a row with its defaults and `values` on top and posts it; the
    // message of a refused post ("" for none). A refused row is cancelled.
    std::string Add(const Values& values) {
        // Append opens a row with the page's defaults, shown in the next test as VAT 1, price 0,
        // price type 0, department 1 and group 1. The given values are then set over those
        // defaults.
        MemTable.Append();
        return SetAndPost(values);
    }
    std::string SetAndPost(const Values& values) {
        // std::map hands fields over in key order, so Bar is set before Name and PLU. The row
        // checks at Post still report the name before the barcode. On any Error the row is
        // cancelled, so a refused Add leaves no record.
        try {
            for (const auto& [field, text] : values)
                MemTable.FieldByName(field).SetText(text);
            MemTable.Post();
        } catch (const Error& error) {
            MemTable.Cancel();
            return error.what();
        }
        return "";
    }
    // Each code is located and bookmarked in the order given, so Select({13, 3}) makes 13 the
    // first selected row. The cursor is left on the last code.
    void Select(std::initializer_list<std::int64_t> codes) {
        Selection().clear();
        for (std::int64_t code : codes) {
            EXPECT_TRUE(MemTable.Locate("PLU", Value(code)));
            Selection().push_back(MemTable.GetBookmark());
        }
    }
    // Each row as "PLU|Name|VAT|Prc|PrcType|Stn|Grp|Bar".
    std::vector<std::string> Dump() const {
        // Joins each row's values by field index with '|'. An empty value shows as nothing, so a
        // row without a barcode ends in '|'.
        std::vector<std::string> rows;
        for (int row = 0; row < MemTable.RecordCount(); ++row) {
            std::string text;
            for (int field = 0; field < MemTable.FieldCount(); ++field)
                text += (field ? "|" : "") + MemTable.RowValue(row, field).AsText();
            rows.push_back(text);
        }
        return rows;
    }
    // Goto asserts that the code exists, so a test never goes on from the wrong row.
    void Goto(std::int64_t code) { ASSERT_TRUE(MemTable.Locate("PLU", Value(code))); }
    std::int64_t CurrentCode() { return MemTable.FieldByName("PLU").AsInteger(); }
    // Calls the named action's handler directly, with no menu or toolbar involved.
    void Action(const char* name) { ActionByName(name).Handler(); }
};

// Names the operation's class as a string so cases can compare the operation each command ran. Any
// class not listed comes back as "other".
std::string OperationName(TEcrCommThread& operation) {
    if (dynamic_cast<TReadAllRecInTable*>(&operation))
        return "ReadAll";
    if (dynamic_cast<TReadRowRecInTable*>(&operation))
        return "ReadRows";
    if (dynamic_cast<TWriteAllRecInTable*>(&operation))
        return "Write";
    if (dynamic_cast<TDeleteAllItems*>(&operation))
        return "DeleteAll";
    if (dynamic_cast<TDeleteSelectedItems*>(&operation))
        return "DeleteSelected";
    return "other";
}

// What a command handed to its operation.
struct Ran {
    std::string Operation;
    std::vector<std::string> Rows;
    std::int32_t Table = -1;
    bool DisplaySuspended = false;
};

class ItemsCommandsTest : public ::testing::Test {
protected:
    // Log number 4 gives the captions' trailing "ECR 4". The fake run records what it saw, then
    // swaps in the scripted answers only when the operation has a row list and answers are set. It
    // calls OnDone and only after that throws failWith, so the page's after-steps run before the
    // error reaches the test.
    void SetUp() override {
        host.Values.EcrLogNo = 4;
        host.Run = [this](TEcrCommThread& operation) {
            Ran ran{OperationName(operation),
                    operation.Rows ? *operation.Rows : std::vector<std::string>{},
                    operation.TableNumber, page->MemTable.ControlsDisabled()};
            ran_.push_back(ran);
            if (operation.Rows && !answers.empty())
                *operation.Rows = answers;
            operation.OnDone();
            if (!failWith.empty())
                throw Error(failWith);
        };
        page = std::make_unique<ItemsPage>(host);
        // Every fixture starts with four posted rows, codes 3, 5, 8 and 13, each named "N" plus
        // its code.
        for (int code : {3, 5, 8, 13})
            ASSERT_EQ(
                page->Add({{"PLU", std::to_string(code)}, {"Name", "N" + std::to_string(code)}}),
                "");
    }

    ScriptedHost host;
    std::unique_ptr<ItemsPage> page;
    std::vector<Ran> ran_;
    std::vector<std::string> answers; // what a read operation leaves in Rows
    std::string failWith;             // the operation's error after OnDone
};

// ---- row checks ----

TEST(ItemsPageTest, RowChecksInTheirOrder) {
    // An empty message means the row posted. Several cases set two bad fields to show which check
    // runs first, for example a bad price before a bad VAT, or a bad group before a bad price
    // type.
    const struct {
        const char* Name;
        Values Row;
        std::string Message;
    } cases[] = {
        {"defaults with a code", {{"PLU", "1"}}, ""},
        {"no code counts as 0", {{"Name", "X"}}, ""},
        {"highest code", {{"PLU", "999999999999999"}}, ""},
        {"16 digits are too long before the range",
         {{"PLU", "9999999999999999"}},
         "Very large number for PLU code!"},
        {"negative code", {{"PLU", "-1"}}, "Valid PLU is: 0 - 9999999999999999"},
        // The page's own messages, before the common check of texts.
        {"name with ;",
         {{"PLU", "2"}, {"Name", "A;B"}},
         "\";\" is not a valid symbol in item name!"},
        {"barcode with ; after a bad name",
         {{"PLU", "2"}, {"Name", "A;"}, {"Bar", "1;"}},
         "\";\" is not a valid symbol in item name!"},
        {"barcode with ;",
         {{"PLU", "2"}, {"Bar", "12;3"}},
         "\";\" is not a valid symbol in item barcode!"},
        {"price no number",
         {{"PLU", "2"}, {"Prc", "12,5"}},
         "'12,5' is not a valid floating point value"},
        {"empty price", {{"PLU", "2"}, {"Prc", ""}}, "'' is not a valid floating point value"},
        {"negative price", {{"PLU", "2"}, {"Prc", "-0.01"}}, "Valid Price is: 0.00 - 9999999.99"},
        {"price above the range",
         {{"PLU", "2"}, {"Prc", "10000000"}},
         "Valid Price is: 0.00 - 9999999.99"},
        // The ECR takes digits and "."; a price is sent as it stands.
        {"price in exponent form", {{"PLU", "2"}, {"Prc", "1e3"}}, "Incorrect sum!"},
        {"more decimals than the ECR holds",
         {{"PLU", "2"}, {"Prc", "1.005"}},
         "1.005 has more decimals than the ECR holds (2)."},
        {"highest price", {{"PLU", "2"}, {"Prc", "9999999.99"}}, ""},
        {"price before VAT",
         {{"PLU", "2"}, {"Prc", "-1"}, {"VAT", "9"}},
         "Valid Price is: 0.00 - 9999999.99"},
        {"VAT", {{"PLU", "2"}, {"VAT", "9"}}, "Valid VAT is: 0 - 8"},
        {"VAT before department",
         {{"PLU", "2"}, {"VAT", "-1"}, {"Stn", "100"}},
         "Valid VAT is: 0 - 8"},
        {"department", {{"PLU", "2"}, {"Stn", "100"}}, "Valid Stn is: 0 - 99"},
        {"group", {{"PLU", "2"}, {"Grp", "100"}}, "Valid Grp is: 0 - 99"},
        {"price type last",
         {{"PLU", "2"}, {"PrcType", "3"}, {"Grp", "100"}},
         "Valid Grp is: 0 - 99"},
        {"price type", {{"PLU", "2"}, {"PrcType", "3"}}, "Valid price type is in range 0 - 2"},
        {"widest values",
         {{"PLU", "2"}, {"VAT", "8"}, {"Stn", "99"}, {"Grp", "99"}, {"PrcType", "2"}},
         ""},
    };
    // A refused row is cancelled by Add, so the table holds one record only when the message is
    // empty.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        ScriptedHost host;
        ItemsPage page(host);
        EXPECT_EQ(page.Add(c.Row), c.Message);
        EXPECT_EQ(page.MemTable.RecordCount(), c.Message.empty() ? 1 : 0);
    }
}

TEST(ItemsPageTest, NewRowDefaultsDuplicateCodesAndTheRowText) {
    ScriptedHost host;
    ItemsPage page(host);
    page.MemTable.Append();
    EXPECT_TRUE(page.MemTable.FieldByName("PLU").IsNull());
    EXPECT_TRUE(page.MemTable.FieldByName("Name").IsNull());
    EXPECT_TRUE(page.MemTable.FieldByName("Bar").IsNull());
    page.MemTable.Cancel();
    ASSERT_EQ(page.Add({{"PLU", "42"}, {"Name", "MILK"}, {"Bar", "3800"}}), "");
    EXPECT_THAT(page.Dump(), ElementsAre("42|MILK|1|0|0|1|1|3800"));
    // The row text orders fields differently from the table: PLU, Name, VAT, Bar, Prc, PrcType,
    // Stn, Grp, and then one empty field. The row 42|MILK|...|3800 thus becomes
    // "42;MILK;1;3800;0;0;1;1;;".
    EXPECT_EQ(page.ItemRowText(), "42;MILK;1;3800;0;0;1;1;;");
    // A second row with code 42 is refused with the index message. Tag stays 1 from the first
    // post.
    EXPECT_EQ(page.Add({{"PLU", "42"}}), "Duplicate index value. Operation aborted.");
    EXPECT_EQ(page.MemTable.Tag(), 1);
}

// A page whose department check is narrower than its row check, so that the
// check after a post can trip.
class NarrowDepartments : public ItemsPage {
public:
    using ItemsPage::ItemsPage;
    // Narrows departments to 0–5 while the row check allows 0–99. A department of 7 therefore
    // passes the post, and only the later check refuses it.
    ValueRange DeptRange() const override { return {0, 5}; }
};

// The row with department 7 is posted and then the department message is raised, so the record
// stays and Tag becomes 1. Deleting row 2 does remove it, and the check then trips on row 1, which
// becomes current.
TEST(ItemsPageTest, TheDepartmentCheckRunsAfterThePostAndTheDelete) {
    ScriptedHost host;
    NarrowDepartments page(host);
    EXPECT_EQ(page.Add({{"PLU", "1"}, {"Stn", "7"}}), "Valid deprtment value is: 0 - 5");
    EXPECT_EQ(page.MemTable.RecordCount(), 1) << "the row was posted before the check";
    EXPECT_EQ(page.MemTable.Tag(), 1);
    ASSERT_EQ(page.Add({{"PLU", "2"}, {"Stn", "3"}}), "");
    page.Goto(2);
    page.MemTable.SetTag(0);
    // Deleting row 2 leaves row 1 current: its department trips the check.
    EXPECT_THROW(page.MemTable.Delete(), Error);
    EXPECT_EQ(page.MemTable.RecordCount(), 1);
    EXPECT_EQ(page.MemTable.Tag(), 1);
}

// ---- the price column ----

TEST(ItemsPageTest, TypedPricesFollowDecPoint) {
    // CheckTypedText may rewrite the typed text in place. With 2 decimals, "12.5" is stored as
    // "12.50" and "0.005" as "0.01". With 0 decimals, a '.' is refused and "-5" passes this check.
    const struct {
        int DecPoint;
        std::string Typed;
        std::string Stored; // or the message
        bool Refused;
    } cases[] = {
        {2, "12.5", "12.50", false},
        {2, "12,5", "Incorrect sum!", true},
        {2, "10000000", "Very large price!", true},
        {2, "9999999.99", "9999999.99", false},
        {2, "0.005", "0.01", false},
        {0, "1250", "1250", false},
        {0, "12.50", "Incorrect sum!", true},
        {0, "10000000", "Very large price!", true},
        {0, "-5", "-5", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.DecPoint) + " " + c.Typed);
        ScriptedHost host;
        ItemsPage page(host, c.DecPoint);
        // Finds the Prc column among the page's columns so that its typed-text check can be called
        // directly.
        const ColumnDef* price = nullptr;
        for (const ColumnDef& column : page.Columns())
            if (column.FieldName == "Prc")
                price = &column;
        ASSERT_NE(price, nullptr);
        ASSERT_TRUE(price->CheckTypedText);
        std::string text = c.Typed;
        try {
            price->CheckTypedText(text);
            EXPECT_FALSE(c.Refused);
            EXPECT_EQ(text, c.Stored);
        } catch (const Error& error) {
            EXPECT_TRUE(c.Refused);
            EXPECT_EQ(error.what(), c.Stored);
        }
    }
}

// ---- the merge of rows read ----

TEST_F(ItemsCommandsTest, ReadAllEmptiesTheTableAndMergesUpToTheEnd) {
    // The empty entry is skipped and "D" ends the merge, so code 9 after it never arrives. The
    // operation got an empty row list for table 0 while the display was suspended, and the cursor
    // ends on the first merged row.
    answers = {"1;MILK;1;380;2.49;0;1;1;;", "",  "2;BREAD;;;7.5;;;;",
               "7;X;1;;1;1;1;1;",           "D", "9;AFTER THE END;1;;1;0;1;1;"};
    page->Action("acReadAllItems");
    EXPECT_THAT(host.Questions,
                ElementsAre("Reading ALL items from ECR will destroy all existing items!\r\n"
                            "Are you sure ?"));
    EXPECT_THAT(host.Captions, ElementsAre("Read ALL items from ECR 4"));
    ASSERT_EQ(ran_.size(), 1u);
    EXPECT_EQ(ran_[0].Operation, "ReadAll");
    EXPECT_THAT(ran_[0].Rows, IsEmpty()) << "the table was emptied before the read";
    EXPECT_EQ(ran_[0].Table, 0);
    EXPECT_TRUE(ran_[0].DisplaySuspended);
    // An empty entry is skipped; defaults of a merged row: VAT 2, price
    // type 0, department and group 1.
    EXPECT_THAT(page->Dump(), ElementsAre("1|MILK|1|2.49|0|1|1|380", "2|BREAD|2|7.50|0|1|1|",
                                          "7|X|1|1.00|1|1|1|"));
    EXPECT_EQ(page->CurrentCode(), 1);
    EXPECT_EQ(page->Rows, nullptr);
}

// With 0 decimals a price that is not a whole number, like "7.5", or not a number at all, like
// "x", is read as 0. "1250" is kept as it is.
TEST_F(ItemsCommandsTest, ReadBackPricesWithoutDecimals) {
    ScriptedHost wholeHost;
    ItemsPage whole(wholeHost, 0);
    wholeHost.Run = [](TEcrCommThread& operation) {
        *operation.Rows = {"1;A;1;;7.5;0;1;1;", "2;B;1;;1250;0;1;1;", "3;C;1;;x;0;1;1;"};
        operation.OnDone();
    };
    whole.Action("acReadAllItems");
    EXPECT_THAT(whole.Dump(), ElementsAre("1|A|1|0|0|1|1|", "2|B|1|1250|0|1|1|", "3|C|1|0|0|1|1|"));
}

// A No to the question runs nothing and keeps all four rows. A page with no rows is read without
// being asked.
TEST_F(ItemsCommandsTest, ReadAllAsksOnlyWithRowsAndNoKeepsThem) {
    host.Answers = {false};
    page->Action("acReadAllItems");
    EXPECT_THAT(ran_, IsEmpty());
    EXPECT_EQ(page->MemTable.RecordCount(), 4);

    ScriptedHost emptyHost;
    ItemsPage empty(emptyHost);
    bool ran = false;
    emptyHost.Run = [&](TEcrCommThread& operation) {
        ran = true;
        operation.OnDone();
    };
    empty.Action("acReadAllItems");
    EXPECT_TRUE(ran);
    EXPECT_THAT(emptyHost.Questions, IsEmpty());
}

// A read that does not end well leaves the page as it was: none of the rows
// taken before the refused one, none after it.
TEST_F(ItemsCommandsTest, ARefusedRowEndsTheReadAndThePageKeepsItsRows) {
    // VAT 9 in the second answer ends the read. Tag was set to 1 first, to show the failed read
    // leaves it as it was. The page keeps its earlier rows in browse state, with controls enabled
    // again.
    const std::vector<std::string> before = page->Dump();
    page->MemTable.SetTag(1);
    answers = {"1;OK;1;;1;0;1;1;", "2;BAD;9;;1;0;1;1;", "3;NEVER;1;;1;0;1;1;"};
    EXPECT_THROW(page->Action("acReadAllItems"), Error);
    EXPECT_EQ(page->Dump(), before);
    EXPECT_TRUE(page->LastReadKeptRows());
    EXPECT_EQ(page->MemTable.Tag(), 1); // still changed since saved
    EXPECT_EQ(page->MemTable.State(), TableState::Browse);
    EXPECT_FALSE(page->MemTable.ControlsDisabled());
}

TEST_F(ItemsCommandsTest, ReadSelectedReplacesAndAddsOnlyTheCodesAskedFor) {
    // The operation receives the selected codes as text, in selection order. Only code 5 is
    // replaced. Code 20 was not asked for and is not added, and 13 keeps its own row because no
    // answer carried it.
    page->Select({5, 13});
    // 5 is answered; 13 is not in the register, which answers with its next
    // item 20 (not asked for) and then with its end of the table.
    answers = {"5;FIVE;3;555;5.5;1;2;3;", "20;TWENTY;1;;1;0;1;1;", "D", ""};
    page->Action("acReadSelectedItems");
    EXPECT_THAT(host.Questions, IsEmpty());
    EXPECT_THAT(host.Captions, ElementsAre("Read selected item lines from ECR 4"));
    ASSERT_EQ(ran_.size(), 1u);
    EXPECT_EQ(ran_[0].Operation, "ReadRows");
    EXPECT_THAT(ran_[0].Rows, ElementsAre("5", "13"));
    EXPECT_THAT(page->Dump(), ElementsAre("3|N3|1|0|0|1|1|", "5|FIVE|3|5.50|1|2|3|555",
                                          "8|N8|1|0|0|1|1|", "13|N13|1|0|0|1|1|"));

    // A code asked for that the table lacks is appended (the tool's own
    // selection never does this, but a row edited meanwhile could).
    ran_.clear();
    // Code 3 is replaced and code 4, not asked for, is left out, so the count stays at 4.
    page->Select({3});
    answers = {"3;THREE;1;;1;0;1;1;", "4;FOUR;1;;1;0;1;1;"};
    page->Action("acReadSelectedItems");
    EXPECT_EQ(page->Dump()[0], "3|THREE|1|1.00|0|1|1|");
    EXPECT_EQ(page->MemTable.RecordCount(), 4);
}

TEST_F(ItemsCommandsTest, SelectedCommandsFallBackToTheCurrentRow) {
    const struct {
        const char* Action;
        std::string Operation;
        std::vector<std::string> Rows;
        std::string Question;
        std::string Caption;
    } cases[] = {
        {"acReadSelectedItems", "ReadRows", {"8"}, "", "Read selected item lines from ECR 4"},
        {"acReadCurrentItem", "ReadRows", {"8"}, "", "Read selected item lines from ECR 4"},
        {"acWriteSelectedItems",
         "Write",
         {"8;N8;1;;0;0;1;1;;"},
         "Write current item to ECR\r\nAre you sure ?",
         "Write selected items into ECR 4"},
        {"acWriteCurrentItem",
         "Write",
         {"8;N8;1;;0;0;1;1;;"},
         "Write current item to ECR\r\nAre you sure ?",
         "Write selected items into ECR 4"},
        {"acDeleteSelectedItems",
         "DeleteSelected",
         {"8;"},
         "Delete current item from ECR\r\nAre you sure ?",
         "Delete current item from ECR 4"},
        {"acDeleteCurrentItem",
         "DeleteSelected",
         {"8;"},
         "Delete current item from ECR\r\nAre you sure ?",
         "Delete current item from ECR 4"},
    };
    // With the selection cleared and the cursor on 8, every selected or current command works on
    // row 8 alone. A write sends its full row text and a delete sends "8;". CommandKind records
    // which kind of command ran.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Action);
        ran_.clear();
        host.Questions.clear();
        host.Captions.clear();
        page->Selection().clear();
        page->Goto(8);
        page->Action(c.Action);
        ASSERT_EQ(ran_.size(), 1u);
        EXPECT_EQ(ran_[0].Operation, c.Operation);
        EXPECT_EQ(ran_[0].Rows, c.Rows);
        EXPECT_EQ(host.Questions, c.Question.empty() ? std::vector<std::string>{}
                                                     : std::vector<std::string>{c.Question});
        EXPECT_THAT(host.Captions, ElementsAre(c.Caption));
        EXPECT_EQ(page->CommandKind, c.Operation == "ReadRows" ? OperationKind::ReadSelected
                                     : c.Operation == "Write"  ? OperationKind::Write
                                                               : OperationKind::Delete);
    }
}

TEST_F(ItemsCommandsTest, AllAndSelectedCommands) {
    // Write and delete selected send rows in selection order, 13 then 3, with a delete row being
    // the code and a ';'. Write all sends all four rows. Each command asks its own question and
    // shows its own caption.
    page->Select({13, 3});
    page->Action("acWriteSelectedItems");
    page->Action("acWriteAllItems");
    page->Action("acDeleteSelectedItems");
    page->Action("acDeleteAllItems");
    ASSERT_EQ(ran_.size(), 4u);
    EXPECT_EQ(ran_[0].Operation, "Write");
    EXPECT_THAT(ran_[0].Rows, ElementsAre("13;N13;1;;0;0;1;1;;", "3;N3;1;;0;0;1;1;;"));
    EXPECT_EQ(ran_[1].Operation, "Write");
    EXPECT_EQ(ran_[1].Rows.size(), 4u);
    EXPECT_EQ(ran_[2].Operation, "DeleteSelected");
    EXPECT_THAT(ran_[2].Rows, ElementsAre("13;", "3;"));
    EXPECT_EQ(ran_[3].Operation, "DeleteAll");
    EXPECT_THAT(host.Questions, ElementsAre("Write selected items to ECR\r\nAre you sure ?",
                                            "Write ALL items to ECR\r\nAre you sure ?",
                                            "Delete selected items from ECR\r\nAre you sure ?",
                                            "Delete ALL items from ECR\r\nAre you sure ?"));
    EXPECT_THAT(host.Captions,
                ElementsAre("Write selected items into ECR 4", "Write ALL item lines into ECR 4",
                            "Delete selected items from ECR 4", "Delete ALL items from ECR 4"));
    EXPECT_EQ(page->MemTable.RecordCount(), 4) << "writing and deleting leave the table";
}

TEST_F(ItemsCommandsTest, AnEmptyTableRunsNothingButDeleteAll) {
    ScriptedHost emptyHost;
    ItemsPage empty(emptyHost);
    int runs = 0;
    emptyHost.Run = [&](TEcrCommThread& operation) {
        ++runs;
        EXPECT_EQ(OperationName(operation), "DeleteAll");
        operation.OnDone();
    };
    // On an empty table each of these commands returns without asking and without running.
    for (const char* action :
         {"acReadSelectedItems", "acReadCurrentItem", "acWriteAllItems", "acWriteSelectedItems",
          "acWriteCurrentItem", "acDeleteSelectedItems", "acDeleteCurrentItem"})
        empty.Action(action);
    EXPECT_EQ(runs, 0);
    EXPECT_THAT(emptyHost.Questions, IsEmpty());
    // Delete all still asks and runs when the table is empty.
    empty.Action("acDeleteAllItems");
    EXPECT_EQ(runs, 1);
    EXPECT_THAT(emptyHost.Questions, ElementsAre("Delete ALL items from ECR\r\nAre you sure ?"));
}

TEST_F(ItemsCommandsTest, NoAndARefusedPendingRowRunNothing) {
    // Five No answers give five questions and no operation.
    host.Answers = {false, false, false, false, false};
    page->Select({3});
    for (const char* action : {"acWriteAllItems", "acWriteSelectedItems", "acDeleteAllItems",
                               "acDeleteSelectedItems", "acDeleteCurrentItem"})
        page->Action(action);
    EXPECT_THAT(ran_, IsEmpty());
    EXPECT_EQ(host.Questions.size(), 5u);

    // A pending row with a duplicate code is posted before the command. The refused post throws,
    // nothing runs, and the row stays in insert.
    page->MemTable.Append();
    page->MemTable.FieldByName("PLU").SetText("3"); // a duplicate
    EXPECT_THROW(page->Action("acWriteAllItems"), Error);
    EXPECT_THAT(ran_, IsEmpty());
    EXPECT_EQ(page->MemTable.State(), TableState::Insert);
}

TEST_F(ItemsCommandsTest, StepsAfterTheOperationAlsoAfterAnError) {
    // Each operation fails after OnDone. Write and delete-selected go back to row 8 and keep the
    // selection, while delete-current clears it. The controls are enabled again in every case.
    failWith = "The ECR did not answer";
    const struct {
        const char* Action;
        std::int64_t CurrentAfter;
        bool SelectionKept;
    } cases[] = {
        {"acWriteAllItems", 8, true},       // back to the remembered code
        {"acWriteSelectedItems", 8, true},  // back to the remembered code
        {"acDeleteSelectedItems", 8, true}, // the current row stays
        {"acDeleteCurrentItem", 8, false},  // the selection goes
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Action);
        page->Select({5, 13});
        page->Goto(8);
        EXPECT_THROW(page->Action(c.Action), Error);
        EXPECT_EQ(page->CurrentCode(), c.CurrentAfter);
        EXPECT_EQ(page->Selection().empty(), !c.SelectionKept);
        EXPECT_FALSE(page->MemTable.ControlsDisabled());
    }
    // Read all: the page keeps its rows, on the first; the selection goes.
    const std::vector<std::string> before = page->Dump();
    // A failed read-all puts back the rows from before and leaves the cursor on the first one,
    // code 3. The selection is cleared.
    answers = {"4;A;1;;1;0;1;1;", "6;B;1;;1;0;1;1;"};
    page->Select({5});
    EXPECT_THROW(page->Action("acReadAllItems"), Error);
    EXPECT_EQ(page->Dump(), before);
    EXPECT_EQ(page->CurrentCode(), 3);
    EXPECT_THAT(page->Selection(), IsEmpty());
}

TEST_F(ItemsCommandsTest, RowsWithoutAUsableCodeAreRefusedBeforeTheLinkOpens) {
    // The real operations: an empty code has no row number. Nothing runs on
    // the link, so a host that runs operations in place shows it.
    ScriptedHost realHost;
    // Without a Run script the host uses the real operations. A refused row shows that the check
    // runs before any connection is tried.
    realHost.Values.ServerIP = "127.0.0.1";
    realHost.Values.ServerPort = 1; // nobody listens: opening the link would fail otherwise
    ItemsPage real(realHost);
    // A row with no code posts, since no code counts as 0, but write and delete then refuse it.
    ASSERT_EQ(real.Add({{"Name", "NO CODE"}}), "");
    try {
        real.Action("acWriteAllItems");
        FAIL() << "written";
    } catch (const Error& error) {
        EXPECT_THAT(error.what(), ::testing::HasSubstr("has no usable row number"));
    }
    try {
        real.Action("acDeleteCurrentItem");
        FAIL() << "deleted";
    } catch (const Error& error) {
        EXPECT_THAT(error.what(), ::testing::HasSubstr("names no item"));
    }
}

// ---- what the window is told ----

TEST(ItemsPageTest, ColumnsToolBarsAndMenu) {
    ScriptedHost host;
    // The grid shows Bar fourth, while the file header writes it last, after Grp.
    const std::unique_ptr<TfrmBaseFrame> page = CreatePage(PageNamed("items"), host);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->Title(), "Items");
    EXPECT_EQ(page->TableNumber(), 0);
    EXPECT_TRUE(page->MultiSelect());
    std::vector<std::string> columns;
    for (const ColumnDef& column : page->Columns())
        columns.push_back(column.FieldName + ":" + column.Title + ":" +
                          std::to_string(column.Width));
    EXPECT_THAT(columns, ElementsAre("PLU:PLU code:80", "Name:Name:170", "VAT:VAT:52",
                                     "Bar:Barcode:100", "Prc:Price:82", "PrcType:Type price:76",
                                     "Stn:Departament:80", "Grp:Group:52"));
    EXPECT_EQ(TableFile::Write(page->MemTable),
              "\"PLU\";\"Name\";\"VAT\";\"Prc\";\"PrcType\";\"Stn\";\"Grp\";\"Bar\";\r\n");

    std::vector<std::string> bars, menu;
    // Every action's hint repeats its caption. Toolbar entries are grouped, with a bar separator
    // before the selected entry of each group. In the menu, separators come before the Write and
    // Delete groups.
    for (const PageAction& action : page->Actions()) {
        EXPECT_EQ(action.Hint, action.Caption);
        if (action.OnToolBar)
            bars.push_back(action.ToolBarGroup + (action.BarSeparatorBefore ? " | " : " ") +
                           action.Caption);
        if (action.InMenu)
            menu.push_back((action.SeparatorBefore ? "- " : "") + action.Caption);
    }
    EXPECT_THAT(bars, ElementsAre("Read Read all lines", "Read | Read selected items",
                                  "Write Write all lines", "Write | Write selected lines",
                                  "Delete Delete all lines", "Delete | Delete selected lines"));
    EXPECT_THAT(menu,
                ElementsAre("Read all lines", "Read selected items", "- Write all lines",
                            "Write selected lines", "- Delete all lines", "Delete selected lines"));
    // The three current-item actions can be found by role but appear on no toolbar and in no menu.
    for (auto [role, name] : {std::pair{ActionRole::ReadCurrent, "acReadCurrentItem"},
                              std::pair{ActionRole::WriteCurrent, "acWriteCurrentItem"},
                              std::pair{ActionRole::DeleteCurrent, "acDeleteCurrentItem"}}) {
        const PageAction* action = page->FindAction(role);
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->Name, name);
        EXPECT_FALSE(action->OnToolBar || action->InMenu);
    }
}

TEST(ItemsPageTest, AFileOfTheDemoKindLoadsAndSavesByteForByte) {
    // A value written with no quotes, like Bar on the last two lines, reads as empty. The name
    // "100%% juice" goes into the row text as "100% juice", and writing the table reproduces the
    // file exactly.
    const std::string file =
        "\"PLU\";\"Name\";\"VAT\";\"Prc\";\"PrcType\";\"Stn\";\"Grp\";\"Bar\";\r\n"
        "\"1\";\"\xD5\xCB\xDF\xC1 "
        "\xC1\xDF\xCB\";\"1\";\"1.20\";\"0\";\"3\";\"2\";\"3800000000011\";\r\n"
        "\"10\";\"100%% juice\";\"1\";\"2.00\";\"1\";\"2\";\"3\";;\r\n"
        "\"11\";;\"1\";\"0\";\"0\";\"1\";\"1\";;\r\n";
    ScriptedHost host;
    ItemsPage page(host);
    TableFile::Read(page.MemTable, file);
    EXPECT_EQ(page.MemTable.RecordCount(), 3);
    ASSERT_TRUE(page.MemTable.Locate("PLU", Value(10)));
    EXPECT_EQ(page.MemTable.FieldByName("Bar").AsText(), "");
    EXPECT_EQ(page.ItemRowText(), "10;100% juice;1;;2.00;1;2;3;;");
    EXPECT_EQ(TableFile::Write(page.MemTable), file);

    // A refused row names its line.
    try {
        TableFile::Read(page.MemTable, file + "\"12\";\"A;B\";\"1\";\"0\";\"0\";\"1\";\"1\";;\r\n");
        FAIL();
    } catch (const ERowRefused& error) {
        EXPECT_EQ(error.Line(), 5);
        EXPECT_STREQ(error.what(), "\";\" is not a valid symbol in item name!");
    }
    EXPECT_EQ(page.MemTable.RecordCount(), 3);
}

} // namespace
} // namespace tillora
