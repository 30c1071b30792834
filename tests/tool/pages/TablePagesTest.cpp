// The operators, departments, stock groups, department keys and payments
// pages: their checks, the rows they parse from the register's answers and
// the row texts they write, as tables of cases.
#include "tests/support/ScriptedHost.h"
#include "tool/catalog/PageCatalog.h"
#include "tool/data/Error.h"
#include "tool/data/TableFile.h"
#include "tool/pages/FrameDepartments_QX_700_Plus.h"
#include "tool/pages/FrameKey_DP01_DP99.h"
#include "tool/pages/FrameOperators.h"
#include "tool/pages/FrameStGroup.h"
#include "tool/pages/FrameTypePayments.h"
#include "tool/pages/PageSetup.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <tuple>

namespace tillora {
namespace {

using test::ScriptedHost;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// Builds the named page from the catalog and sets it up for the first model of ModelList; decPoint
// picks the money format, 2 unless a case asks for 0, which shows whole prices such as "1250".
std::unique_ptr<TfrmBaseFrame> Page(ScriptedHost& host, std::string_view shortName,
                                    int decPoint = 2) {
    std::unique_ptr<TfrmBaseFrame> page = CreatePage(*FindPage(shortName), host);
    SetupPage(*page, ModelList[0], decPoint);
    return page;
}

// Appends a row from ";"-terminated field texts, as typed; returns the
// refusal's message, or "" when the row was posted.
std::string Post(TfrmBaseFrame& page, const std::string& fields) {
    // Nothing is emptied first, so rows posted earlier on the same page stay; the duplicate-key
    // and row-order tests rely on that.
    MemTable& table = page.MemTable;
    table.Append();
    try {
        // Each field text ends at its ";": for "30;ANA;1;" on the operators page, field 0 gets
        // "30", start moves to 3, field 1 gets "ANA", start moves to 7, and field 2 gets "1".
        std::size_t start = 0;
        for (int field = 0; field < table.FieldCount(); ++field) {
            const std::size_t end = fields.find(';', start);
            table.Fields(field).SetText(fields.substr(start, end - start));
            start = end + 1;
        }
        // A refusal can come from SetText or from Post. Cancel drops the appended row, so a
        // refused row leaves the record count as it was before; the check at the end of each case
        // relies on that.
        table.Post();
        return "";
    } catch (const Error& e) {
        table.Cancel();
        return e.what();
    }
}

// Joins every field of each row, each text ended by ";", in the same form as the cases' expected
// rows. Unlike a table file, it keeps fields that a file leaves out.
std::vector<std::string> RowTexts(const MemTable& table) {
    std::vector<std::string> rows;
    for (int row = 0; row < table.RecordCount(); ++row) {
        std::string text;
        for (int field = 0; field < table.FieldCount(); ++field)
            text += table.RowValue(row, field).AsText() + ";";
        rows.push_back(text);
    }
    return rows;
}

// The rows the page's write would send.
std::vector<std::string> Written(ScriptedHost& host, TfrmBaseFrame& page) {
    // Stands in for the link. It records the rows that the write hands to the operation and checks
    // that the operation names the page's own table. It then calls OnDone, so the page finishes as
    // it would after a real write.
    std::vector<std::string> sent;
    // The write's handler must start an operation even when it has no row to send: the payments
    // page with only "4;ONLY;" still runs one, and sends nothing.
    bool ran = false;
    host.Run = [&](TEcrCommThread& operation) {
        ran = true;
        EXPECT_EQ(operation.TableNumber, page.TableNumber());
        sent = *operation.Rows;
        operation.OnDone();
    };
    page.FindAction(ActionRole::WriteAll)->Handler();
    EXPECT_TRUE(ran);
    return sent;
}

// Each case posts one row to a fresh page. When a row breaks several rules, the message shows
// which check comes first: "100;MILK;-1;1.00;" names the VAT and not the department, and
// "40;ANA;x;" names the operator number and not the password.
TEST(TablePagesTest, ChecksInTheirOrderWithTheirMessages) {
    const struct {
        const char* Page;
        const char* Fields;
        const char* Message; // "" when accepted
    } cases[] = {
        {"operators", "30;ANA;1;", ""},
        {"operators", "31;ANA;1;", "Valid codes are operators from 1 to 30"},
        {"operators", "0;ANA;1;", "Valid codes are operators from 1 to 30"},
        {"operators", "1;ANA;0;", "Valid password is the operator from 1 to 99999999"},
        {"operators", "1;ANA;12a;", "Valid characters for password are from 0 to 9!"},
        {"operators", "1;ANA;;", "Valid characters for password are from 0 to 9!"},
        {"operators", "1;ANA;99999999;", ""},
        {"operators", "1;ANA;0042;", ""},
        {"operators", "40;ANA;x;", "Valid codes are operators from 1 to 30"}, // number first
        {"departments", "0;MILK;1;1.00;", ""},
        {"departments", "99;MILK;8;1.00;", ""},
        {"departments", "100;MILK;1;1.00;", "Valid department is: 0 - 99"},
        {"departments", "5;MILK;9;1.00;", "Valid VAT is: 0.00 - 8.00"},
        {"departments", "100;MILK;-1;1.00;", "Valid VAT is: 0.00 - 8.00"}, // VAT first
        {"stock-groups", "1;DAIRY;", ""},
        {"stock-groups", "99;DAIRY;", ""},
        {"stock-groups", "0;DAIRY;", "Valid stock group is: 1 - 99"},
        {"stock-groups", "100;DAIRY;", "Valid stock group is: 1 - 99"},
        {"keys", "1;999999999999999;", ""},
        {"keys", "1;0;", ""},
        {"keys", "1;1000000000000000;", "Недопустима стойност за PLU код!"},
        {"keys", "1;-1;", "Недопустима стойност за PLU код!"},
        {"keys", "-7;5;", ""}, // the key number is not checked
        {"payments", "0;CASH;", ""},
        {"payments", "6;CASH;", ""},
        {"payments", "7;CASH;", "Incorrect number of lines!"},
        {"payments", "-3;CASH;", ""},
    };
    ScriptedHost host;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Page) + " " + c.Fields);
        std::unique_ptr<TfrmBaseFrame> page = Page(host, c.Page);
        EXPECT_EQ(Post(*page, c.Fields), c.Message);
        // An empty message means the row was accepted, so exactly one row must remain; a refusal
        // leaves none.
        EXPECT_EQ(page->MemTable.RecordCount(), *c.Message == '\0' ? 1 : 0);
    }
}

// The first row must always post. The second is judged by a part of its message, either a
// duplicate key in the page's index or a text longer than its field.
TEST(TablePagesTest, FieldSizesAndUniqueKeys) {
    ScriptedHost host;
    const struct {
        const char* Page;
        const char* First;
        const char* Second;
        const char* Message;
    } cases[] = {
        {"operators", "1;ANA;1;", "1;IVO;2;", kDuplicateIndexMessage},
        {"departments", "3;A;1;1.00;", "3;B;1;1.00;", kDuplicateIndexMessage},
        {"stock-groups", "3;A;", "3;B;", kDuplicateIndexMessage},
        {"payments", "2;A;", "2;B;", kDuplicateIndexMessage},
        {"keys", "4;1;", "4;2;", ""}, // no index: both stay
        {"operators", "1;ANA;1;", "2;ABCDEFGHIJK;1;", "too long"},
        {"operators", "1;ANA;1;", "2;IVO;123456789;", "too long"},
        {"payments", "1;ABCDEFGHIJ;", "2;ABCDEFGHIJK;", "too long"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Page) + " " + c.Second);
        std::unique_ptr<TfrmBaseFrame> page = Page(host, c.Page);
        ASSERT_EQ(Post(*page, c.First), "");
        EXPECT_THAT(Post(*page, c.Second), ::testing::HasSubstr(c.Message));
    }
}

// Rows and Completes are set directly and OperationDone is called, just as after a read, with no
// host operation involved. A "D" row ends the answer: the payments row "3;LOST;" after it is never
// parsed. Rows come back in key order.
TEST(TablePagesTest, RowsReadBackWithEachPagesDefaults) {
    const struct {
        const char* Page;
        int DecPoint;
        std::vector<std::string> Answers;
        std::vector<std::string> Rows;
        const char* Error = ""; // the refusal that ends the parsing
    } cases[] = {
        {"operators", 2, {"5;ANA;0042;", "x;IVO;7;", "D"}, {"1;IVO;7;", "5;ANA;42;"}},
        {"operators",
         2,
         {"3;ANA;;", "4;IVO;1;"},
         {},
         "Valid password is the operator from 1 to 99999999"}, // no password: its index, 0
        {"departments",
         2,
         {"1;MILK;x;7.5;", "x;BREAD;1;", "7;TEA;2;12;;", "D;"},
         {"1;MILK;2;7.50;", "2;BREAD;1;0.00;", "7;TEA;2;12.00;"}},
        {"departments", 0, {"1;MILK;1;7.5;", "2;TEA;1;1250;"}, {"1;MILK;1;0;", "2;TEA;1;1250;"}},
        {"departments",
         2,
         {"1;A;1;1;", "100;B;1;1;", "2;C;1;1;"},
         {"1;A;1;1.00;"},
         "Valid department is: 0 - 99"},
        {"stock-groups", 2, {"4;DAIRY;;", "x;BREAD;", "D"}, {"1;BREAD;", "4;DAIRY;"}},
        {"keys", 2, {"5;100;", "5;;", "x;  ;", "D"}, {"5;100;", "5;0;", "2;0;"}},
        {"payments", 2, {"2;CASH;", "x;CARD;", "D", "3;LOST;"}, {"1;CARD;", "2;CASH;"}},
        {"payments", 2, {"1;CASH;", "x;CARD;"}, {"1;CASH;"}, kDuplicateIndexMessage},
    };
    ScriptedHost host;
    for (const auto& c : cases) {
        // A key that cannot be read takes a default set by each page: operators turn "x;IVO;7;"
        // into 1, departments turn "x;BREAD;1;" into 2, and keys turn "x;  ;" into 2 with code 0.
        SCOPED_TRACE(std::string(c.Page) + " " + c.Answers.front());
        std::unique_ptr<TfrmBaseFrame> page = Page(host, c.Page, c.DecPoint);
        page->Rows = std::make_unique<std::vector<std::string>>(c.Answers);
        page->Completes = Completion::ParseAll;
        std::string error;
        try {
            page->OperationDone();
        } catch (const Error& e) {
            error = e.what();
        }
        EXPECT_EQ(error, c.Error);
        EXPECT_THAT(RowTexts(page->MemTable), ElementsAreArray(c.Rows));
        // Whether parsing ends normally or by a refusal, no row may be left open for editing.
        EXPECT_FALSE(page->MemTable.Editing());
    }
}

TEST(TablePagesTest, RowTextsAsTheRegisterTakesThem) {
    const struct {
        const char* Page;
        std::vector<std::string> Rows;
        std::vector<std::string> Sent;
    } cases[] = {
        {"operators", {"2;IVO;0042;", "1;ANA;7;"}, {"1;ANA;7;", "2;IVO;0042;"}},
        {"departments", {"3;MILK;1;12.50;"}, {"3;MILK;1;12.50;;"}},
        {"stock-groups", {"9;DAIRY;"}, {"9;DAIRY;;"}},
        {"keys", {"7;100;", "3;5;", "7;9;"}, {"7;100;", "3;5;", "7;9;"}}, // as added
        {"payments",
         {"0;A;", "1;B;", "2;C;", "3;D;", "4;E;", "5;F;", "6;G;"},
         {"1;B;", "2;C;", "3;D;", "4;E;", "5;F;", "6;G;"}},
        {"payments", {"1;B;", "2;C;", "6;G;"}, {"2;C;", "6;G;"}},
        {"payments", {"4;ONLY;"}, {}}, // the operation still runs
    };
    ScriptedHost host;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Page) + " " + c.Rows.front());
        std::unique_ptr<TfrmBaseFrame> page = Page(host, c.Page);
        for (const std::string& row : c.Rows)
            ASSERT_EQ(Post(*page, row), "");
        EXPECT_THAT(Written(host, *page), ElementsAreArray(c.Sent));
    }
}

// Posts keys 1, 5 and 9, moves to key 5 and writes. The cursor must still be on 5 afterwards, even
// though the write walks all the rows.
TEST(TablePagesTest, WriteReturnsToTheRowThatWasCurrent) {
    ScriptedHost host;
    for (const auto& [name, rest] : {std::pair{"operators", ";A;1;"}, std::pair{"keys", ";100;"},
                                     std::pair{"departments", ";A;1;1;"}}) {
        SCOPED_TRACE(name);
        std::unique_ptr<TfrmBaseFrame> page = Page(host, name);
        for (const char* key : {"1", "5", "9"})
            ASSERT_EQ(Post(*page, key + std::string(rest)), "");
        // Locates by the first field, which is the key field on all three pages.
        page->MemTable.Locate(page->MemTable.FieldDefAt(0).Name, Value(5));
        Written(host, *page);
        EXPECT_EQ(page->MemTable.Fields(0).AsInteger(), 5);
    }
}

// The Price column's typed-text hook follows the decPoint the page was set up with. With 2 it
// turns "12.5" into "12.50" and refuses "10000000" as too large; with 0 it keeps "1250" and
// refuses "12.5".
TEST(TablePagesTest, TypedPricesFollowTheMainWindowsDecPoint) {
    ScriptedHost host;
    for (const auto& [decPoint, typed, stored] :
         {std::tuple{2, "12.5", "12.50"}, std::tuple{0, "1250", "1250"}}) {
        std::unique_ptr<TfrmBaseFrame> page = Page(host, "departments", decPoint);
        const auto& columns = page->Columns();
        const auto price = std::find_if(columns.begin(), columns.end(),
                                        [](const ColumnDef& c) { return c.FieldName == "Price"; });
        ASSERT_NE(price, columns.end());
        ASSERT_TRUE(price->CheckTypedText);
        std::string text = typed;
        price->CheckTypedText(text);
        EXPECT_EQ(text, stored);
        text = decPoint == 0 ? "12.5" : "10000000";
        EXPECT_THROW(price->CheckTypedText(text), Error);
    }
}

// A file's department price passes the typed price's check, and takes its
// form: what the register would refuse never reaches it.
TEST(TablePagesTest, DepartmentPricesFromAFileAreCheckedAsTypedOnes) {
    const struct {
        int DecPoint;
        const char* Price; // as the file holds it; nullptr: no value
        const char* Refused;
        const char* Stored;
    } cases[] = {
        {2, "12.5", "", "12.50"},
        {2, "7", "", "7.00"},
        {2, "12,5", "Incorrect sum!", nullptr},
        {2, "abc", "Incorrect sum!", nullptr},
        {2, " ", "Incorrect sum!", nullptr},
        {2, "10000000", "Very large price!", nullptr},
        {2, "9999999.99", "", "9999999.99"},
        {2, nullptr, "", nullptr},
        {0, "1250", "", "1250"},
        {0, "12.50", "Incorrect sum!", nullptr},
        {0, "10000000", "Very large price!", nullptr},
    };
    ScriptedHost host;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.DecPoint << " " << (c.Price ? c.Price : "(none)"));
        std::unique_ptr<TfrmBaseFrame> page = Page(host, "departments", c.DecPoint);
        // A null Price leaves the field empty with no quotes, so the file holds no value; a quoted
        // value is a text, even " ".
        const std::string price = c.Price ? std::string("\"") + c.Price + "\"" : "";
        const std::string file = "\"Row\";\"DepName\";\"VAT\";\"Price\";\r\n"
                                 "\"1\";\"MILK\";\"2\";\"1\";\r\n"
                                 "\"2\";\"BREAD\";\"2\";" +
                                 price + ";\r\n";
        std::string refused;
        try {
            TableFile::Read(page->MemTable, file);
        } catch (const ERowRefused& e) {
            refused = "line " + std::to_string(e.Line()) + ": " + e.what();
        }
        if (*c.Refused != '\0') {
            EXPECT_EQ(refused, std::string("line 3: ") + c.Refused);
            // A refused BREAD row leaves the MILK row already loaded.
            EXPECT_EQ(page->MemTable.RecordCount(), 1);
            continue;
        }
        EXPECT_EQ(refused, "");
        ASSERT_EQ(page->MemTable.RecordCount(), 2);
        // Row 1, field 3 is BREAD's Price. A null value is shown as "(none)", so a missing price
        // must stay null rather than become "0.00".
        const Value& stored = page->MemTable.RowValue(1, 3);
        EXPECT_EQ(stored.IsNull() ? "(none)" : stored.AsText(), c.Stored ? c.Stored : "(none)");
    }
}

// tillora-cli's write asks this before it opens the link.
TEST(TablePagesTest, AnInputWithNoRowToWriteIsRefused) {
    // The refusal names the input file it is given. On payments a single row counts as empty,
    // since the write leaves out the first line, so only two rows pass.
    const struct {
        const char* Page;
        std::vector<const char*> Rows;
        const char* Refused;
    } cases[] = {
        {"departments", {}, "in.csv holds no rows: nothing was written."},
        {"departments", {"1;MILK;1;1.00;"}, ""},
        {"items", {}, "in.csv holds no rows: nothing was written."},
        {"payments", {}, "in.csv holds no rows: nothing was written."},
        {"payments", {"1;CASH;"}, "in.csv holds only its first line, which a write leaves out"},
        {"payments", {"1;CASH;", "2;CARD;"}, ""},
    };
    ScriptedHost host;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Page) + " with " + std::to_string(c.Rows.size()) + " rows");
        std::unique_ptr<TfrmBaseFrame> page = Page(host, c.Page);
        for (const char* row : c.Rows)
            ASSERT_EQ(Post(*page, row), "");
        std::string refused;
        try {
            page->CheckInputHasRows("in.csv");
        } catch (const Error& e) {
            refused = e.what();
        }
        if (*c.Refused == '\0')
            EXPECT_EQ(refused, "");
        else
            EXPECT_THAT(refused, ::testing::HasSubstr(c.Refused));
    }
}

TEST(TablePagesTest, PaymentsShowTheLineTheirWriteLeavesOut) {
    ScriptedHost host;
    std::unique_ptr<TfrmBaseFrame> page = Page(host, "payments");
    for (const char* row : {"1;CASH;", "2;CARD;"})
        ASSERT_EQ(Post(*page, row), "");
    // Only the payments page marks its first row, the one its write leaves out. The operators page
    // has no note even for an index where it has no row.
    EXPECT_THAT(page->RowNote(0), ::testing::HasSubstr("Not written"));
    EXPECT_EQ(page->RowNote(1), "");
    EXPECT_EQ(Page(host, "operators")->RowNote(0), "");
}

TEST(TablePagesTest, TitlesTablesAndTheStandAlonePaymentsPage) {
    ScriptedHost host;
    EXPECT_EQ(std::string(PageNamed("operators").Title), "Operators");
    EXPECT_EQ(std::string(PageNamed("stock-groups").Title), "Stock groups");
    EXPECT_EQ(std::string(PageNamed("keys").Title), "The key parameters DP01..DP99");
    EXPECT_EQ(std::string(PageNamed("departments").Title), "Departments");
    EXPECT_EQ(std::string(PageNamed("payments").Title), "Payments");
    // These pages are built directly rather than through Page, so their tables are opened by hand
    // before any parsing.
    TfrmTypePayments typed(host, PageNamed("payments"));
    // The stand-alone page names table 8.
    constexpr PageInfo kPlainPayments{"payments", "Payments", 8};
    TfrmFramePayments plain(host, kPlainPayments);
    typed.MemTable.Open();
    plain.MemTable.Open();
    EXPECT_EQ(typed.TableNumber(), 3);
    EXPECT_EQ(plain.TableNumber(), 8);
    // The cast gives the list a single element type. Both pages then parse the same answer: the
    // page from the catalog keeps the row, while the stand-alone page keeps none and releases
    // Rows.
    for (TfrmFramePayments* page : {static_cast<TfrmFramePayments*>(&typed), &plain}) {
        page->Rows =
            std::make_unique<std::vector<std::string>>(std::vector<std::string>{"1;CASH;", "D"});
        page->Completes = Completion::ParseAll;
        page->OperationDone();
    }
    EXPECT_EQ(typed.MemTable.RecordCount(), 1);
    EXPECT_EQ(plain.MemTable.RecordCount(), 0); // keeps no lines read back
    EXPECT_EQ(plain.Rows, nullptr);
}

} // namespace
} // namespace tillora
