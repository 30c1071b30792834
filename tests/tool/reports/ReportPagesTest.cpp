// The report pages: what each shows of the register's answers, as tables of
// cases, and how a read treats the rows already shown.
#include "tests/support/ScriptedHost.h"
#include "tool/catalog/PageCatalog.h"
#include "tool/data/Error.h"
#include "tool/pages/PageSetup.h"
#include "tool/reports/FrameReportECRReg.h"
#include "tool/reports/ReportFrame.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

namespace tillora {
namespace {

using test::ScriptedHost;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Creates the page from the catalog and sets it up. The name is printed if the catalog gives no
// page, so a failing case can be identified.
std::unique_ptr<TfrmBaseFrame> Page(ScriptedHost& host, std::string_view shortName) {
    std::unique_ptr<TfrmBaseFrame> page = CreatePage(*FindPage(shortName), host);
    EXPECT_NE(page, nullptr) << shortName;
    SetupPage(*page, ModelList[0], 2);
    return page;
}

// Runs the page's report command with the register answering `answers`;
// returns the error the command ended with, "" for none.
std::string Read(ScriptedHost& host, TfrmBaseFrame& page, std::vector<std::string> answers) {
    // Replaces the host's communication step. It checks that the operation targets the page's
    // table, hands it the scripted answers as its rows, then calls `OnDone` so the page parses
    // them.
    host.Run = [&](TEcrCommThread& operation) {
        EXPECT_EQ(operation.TableNumber, page.TableNumber());
        *operation.Rows = answers;
        operation.OnDone();
    };
    // A failed read throws `Error`; returning its message lets the cases compare error text
    // directly.
    try {
        page.FindAction(ActionRole::Report)->Handler();
    } catch (const Error& e) {
        return e.what();
    }
    return "";
}

// The cells of a page's table as the window shows them, visible or not.
std::vector<std::vector<std::string>> Cells(TfrmBaseFrame& page) {
    std::vector<std::vector<std::string>> rows;
    for (int row = 0; row < page.MemTable.RecordCount(); ++row) {
        std::vector<std::string> cells;
        for (const ColumnDef& column : page.Columns())
            cells.push_back(CellText(
                column, page.MemTable.RowValue(row, page.MemTable.FieldIndex(column.FieldName))));
        rows.push_back(std::move(cells));
    }
    return rows;
}

// Returns the stored text, not the displayed form: a turnover stored as "12.5" is shown as
// "12.50".
std::string Column(TfrmBaseFrame& page, int row, const char* field) {
    return page.MemTable.RowValue(row, page.MemTable.FieldIndex(field)).AsText();
}

// ---- ECR registers ----

// The register row with `values` at their positions (1-based); the others empty.
std::string RegisterRow(const std::vector<std::pair<int, std::string>>& values, int count = 43) {
    // One empty field per position; 43 by default, fewer to imitate a short answer.
    std::vector<std::string> fields(static_cast<std::size_t>(count));
    for (const auto& [position, value] : values)
        fields[static_cast<std::size_t>(position - 1)] = value;
    // The row starts with "1;" and each field is followed by ";". For example, {{2, "41.15"}}
    // gives "1;;41.15;" followed by 41 more semicolons.
    std::string text = "1;";
    for (const std::string& field : fields)
        text += field + ";";
    return text;
}

std::string RegisterValue(TfrmBaseFrame& page, int fieldNo) {
    // The page keeps one row per position, in order, so position n sits at row n - 1.
    return Column(page, fieldNo - 1, "Value");
}

TEST(EcrRegistersReport, ShowsCountsAsSentAndAmountsWithTwoDecimals) {
    const struct {
        int Position;
        std::string Sent;
        std::string Shown;
    } cases[] = {
        {1, "5", "5"},
        {1, " 5", " 5"}, // a count keeps its spaces
        {4, "   ", "0"}, // a blank count
        {2, "1234.567", "1234.57"},
        {2, "12.5", "12.50"},
        {5, "abc", "0.00"}, // not a number
        {7, "  ", "0.00"},
        {3, "-3.005", "-3.01"},
        {9, "7", "7.00"}, // reserved positions are amounts like the others
        {43, "1", "1.00"},
        {14, "123456789", "123456789."}, // eleven characters cut to ten
        {22, "00042", "00042"},
    };
    // A new host and page per case, so no value carries over from an earlier read.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Sent);
        ScriptedHost host;
        auto page = Page(host, "ecr-registers");
        // Positions 1, 4 and 22 are counts, shown as sent ("00042" keeps its zeros). All other
        // positions are amounts rounded to two decimals, with "-3.005" giving "-3.01" and
        // non-numbers giving "0.00".
        ASSERT_EQ(Read(host, *page, {RegisterRow({{c.Position, c.Sent}}), "D"}), "");
        EXPECT_EQ(RegisterValue(*page, c.Position), c.Shown);
    }
}

TEST(EcrRegistersReport, HoldsItsFortyThreePositionsInOrder) {
    ScriptedHost host;
    auto page = Page(host, "ecr-registers");
    // The 43 rows exist as soon as the page is set up, before any read.
    ASSERT_EQ(page->MemTable.RecordCount(), 43);
    std::vector<int> counts;
    for (int row = 0; row < 43; ++row) {
        EXPECT_EQ(Column(*page, row, "FieldNo"), std::to_string(row + 1));
        // Collects the positions whose kind is a count, for comparison with the formats the
        // previous test expects.
        if (TfrmFrameReportsECRREg::PositionAt(row + 1).Shown ==
            TfrmFrameReportsECRREg::Kind::Count)
            counts.push_back(row + 1);
        // `FunctionNo` is left null on every row when nothing has been read.
        EXPECT_TRUE(page->MemTable.RowValue(row, page->MemTable.FieldIndex("FunctionNo")).IsNull());
    }
    EXPECT_THAT(counts, ElementsAre(1, 4, 6, 8, 12, 16, 18, 20, 22));
    // Row 8 is position 9, the reserved one that the formatting test still shows as an amount.
    EXPECT_EQ(Column(*page, 8, "Reserved"), "True");
    EXPECT_EQ(Column(*page, 34, "Description"), "Amounts tax group 1");
    // The two longest descriptions are kept to the field's 42 characters.
    EXPECT_EQ(Column(*page, 18, "Description"), "Amount received on account in alt. currenc");
    EXPECT_EQ(Column(*page, 19, "Description"), "Number received on account in alt. currenc");
    // Only the description and the value are columns.
    ASSERT_EQ(page->Columns().size(), 2u);
    EXPECT_EQ(page->Columns()[0].Title, "Description");
    EXPECT_EQ(page->Columns()[1].Title, "Value");
}

TEST(EcrRegistersReport, AnEmptyRegisterTableShowsZeros) {
    // A lone "D" and a ten-field row with every field empty both leave positions unfilled.
    // Unfilled counts show "0" and unfilled amounts show "0.00", up to position 43.
    for (const std::string& answer : {std::string("D"), RegisterRow({}, 10)}) {
        ScriptedHost host;
        auto page = Page(host, "ecr-registers");
        ASSERT_EQ(Read(host, *page, {answer}), "");
        EXPECT_EQ(RegisterValue(*page, 1), "0");
        EXPECT_EQ(RegisterValue(*page, 2), "0.00");
        EXPECT_EQ(RegisterValue(*page, 22), "0");
        EXPECT_EQ(RegisterValue(*page, 43), "0.00");
    }
}

TEST(EcrRegistersReport, ReadAsksNothingAndKeepsValuesWhenTheRegisterSendsNothing) {
    ScriptedHost host;
    auto page = Page(host, "ecr-registers");
    // The first read fills count 5 and amount 41.15, for comparison after the empty read.
    ASSERT_EQ(Read(host, *page, {RegisterRow({{1, "5"}, {2, "41.15"}})}), "");
    // RESULT 13 on row 1 leaves no answer at all.
    EXPECT_THAT(Read(host, *page, {}), HasSubstr("sent no register row"));
    // A failed read keeps all 43 rows and their values, and asks no question.
    EXPECT_EQ(page->MemTable.RecordCount(), 43);
    EXPECT_EQ(RegisterValue(*page, 1), "5");
    EXPECT_EQ(RegisterValue(*page, 2), "41.15");
    EXPECT_THAT(host.Questions, IsEmpty());
    // Each read opens its own progress window with the same caption.
    EXPECT_THAT(host.Captions, ElementsAre("Read report from ECR 1", "Read report from ECR 1"));
}

// ---- operator registers ----

TEST(OperatorRegistersReport, FillsEachOperatorFromTheThirdFieldOn) {
    ScriptedHost host;
    auto page = Page(host, "operator-registers");
    // The first two fields (row 2, "IVAN") are skipped; columns fill from the third field on. The
    // 24 expected cells hold the name plus 23 values, so the answer's last value "5" has no
    // column.
    const std::string full = "2;IVAN;2;3;21.87;1.5;0.3;4.2;1;9.9;2;5;1;6.5;7.25;8;9;10;11;12;"
                             "21.87;1;2;3;4;5;";
    // "9;X;9;" follows the "D" and is never parsed.
    ASSERT_EQ(Read(host, *page, {full, "3;MARIA;3;1;7.5;", "D", "9;X;9;"}), "");
    const auto cells = Cells(*page);
    ASSERT_EQ(cells.size(), 2u); // the end of the table ends the parsing
    // Column 1 is the operator's name, read from the operators' table (none here).
    EXPECT_THAT(cells[0], ElementsAreArray({"2",     "",      "3",    "21.87", "1.50",  "0.30",
                                            "4.20",  "1",     "9.90", "2",     "5.00",  "1",
                                            "6.50",  "7.25",  "8.00", "9.00",  "10.00", "11.00",
                                            "12.00", "21.87", "1.00", "2.00",  "3.00",  "4.00"}));
    // Fields the answer lacks are 0.
    EXPECT_THAT(cells[1],
                ElementsAreArray({"3",    "",     "1",    "7.50", "0.00", "0.00", "0.00", "0",
                                  "0.00", "0",    "0.00", "0",    "0.00", "0.00", "0.00", "0.00",
                                  "0.00", "0.00", "0.00", "0.00", "0.00", "0.00", "0.00", "0.00"}));
}

TEST(OperatorRegistersReport, TitlesOnTwoLevelsAndTwoHiddenColumns) {
    ScriptedHost host;
    auto page = Page(host, "operator-registers");
    const auto& columns = page->Columns();
    // There are 24 columns, but only 22 are visible, so the title list below has 22 entries.
    ASSERT_EQ(columns.size(), 24u);
    std::vector<std::string> titles;
    for (const ColumnDef& column : columns)
        if (column.Visible)
            titles.push_back(column.GroupTitle.empty() ? column.Title
                                                       : column.GroupTitle + "|" + column.Title);
    EXPECT_THAT(titles, ElementsAreArray({"Number operator",
                                          "Name",
                                          "Number of clients",
                                          "Sum|Sales",
                                          "Sum|Allowances",
                                          "Sum|Discounts",
                                          "VOID|Sum",
                                          "VOID|Number",
                                          "Canceled receipts|Sum",
                                          "Canceled receipts|Number",
                                          "Amount paid in|alternative currency",
                                          "Amount paid in|equivalence in main currency",
                                          "Alternative currency|Received on account",
                                          "Alternative currency|Paid out",
                                          "Main currency|Received on account",
                                          "Main currency|Paid out",
                                          "Payment|in cash",
                                          "Payment|1",
                                          "Payment|2",
                                          "Payment|3",
                                          "Payment|4",
                                          "Payment|5"}));
    // Columns 8 and 9 are stored but hidden, which is why they are missing from the titles above.
    EXPECT_EQ(columns[8].FieldName, "SumStorNo");
    EXPECT_FALSE(columns[8].Visible);
    EXPECT_FALSE(columns[9].Visible);
    EXPECT_EQ(columns[12].Width, 74);
    EXPECT_EQ(columns[13].Width, 80);
}

// A read that ends at a bad answer leaves the page as it was before it.
TEST(OperatorRegistersReport, AReadEndsAtABadAnswerAndThePageKeepsWhatItShowed) {
    const struct {
        std::vector<std::string> Answers;
        const char* Error;
    } cases[] = {
        {{"1;A;1;2;", "2;B;2;x;", "D"}, "'x' is not a valid integer value"},
        {{"1;A;1;2;", "", "D"}, "answer 2 is empty"},
    };
    for (const auto& c : cases) {
        ScriptedHost host;
        auto page = Page(host, "operator-registers");
        // Fills operators 7 and 8 before the failing read.
        ASSERT_EQ(Read(host, *page, {"5;E;7;2;", "9;F;8;3;", "D"}), "");
        // Collects every field of every row, hidden ones included, so any change from the failed
        // read would show.
        const auto shown = [&page] {
            std::vector<std::string> values;
            for (int row = 0; row < page->MemTable.RecordCount(); ++row)
                for (const FieldDef& field : page->MemTable.FieldDefs())
                    values.push_back(Column(*page, row, field.Name.c_str()));
            return values;
        };
        const std::vector<std::string> before = shown();
        // The valid first answer "1;A;1;2;" is not applied either: the read changes nothing unless
        // all of it parses.
        EXPECT_THAT(Read(host, *page, c.Answers), HasSubstr(c.Error));
        EXPECT_EQ(page->MemTable.RecordCount(), 2);
        EXPECT_EQ(shown(), before);
    }
}

TEST(OperatorRegistersReport, EmptiesTheTableWithoutAQuestion) {
    ScriptedHost host;
    auto page = Page(host, "operator-registers");
    ASSERT_EQ(Read(host, *page, {"1;A;1;2;", "D"}), "");
    // A read that gets nothing from the register keeps what the page showed.
    host.Run = [](TEcrCommThread&) { throw Error("Socket connect error !"); };
    // An error thrown during communication leaves `Handler` as an `Error`, and the row from the
    // earlier read stays.
    EXPECT_THROW(page->FindAction(ActionRole::Report)->Handler(), Error);
    ASSERT_EQ(page->MemTable.RecordCount(), 1);
    EXPECT_EQ(Column(*page, 0, "OperNom"), "1");
    // An answer holding only the table's end replaces the rows with none, and no confirmation is
    // asked.
    ASSERT_EQ(Read(host, *page, {"D"}), "");
    EXPECT_EQ(page->MemTable.RecordCount(), 0);
    EXPECT_THAT(host.Questions, IsEmpty());
}

// ---- departments, stock groups and items ----

TEST(TotalsReports, ParseNumberTurnoverAndQuantityInNumberOrder) {
    const struct {
        const char* Page;
        std::vector<std::string> Answers;
        std::vector<std::vector<std::string>> Rows; // number;quantity;turnover as stored
    } cases[] = {
        // Department 0 is sent as 100; stock groups keep 100. Turnover comes first.
        {"departments-report",
         {"3;5.94;6.000;", "100;12.5;3;", "1;x;y;", "D"},
         {{"0", "3", "12.5"}, {"1", "0", "0"}, {"3", "6", "5.94"}}},
        {"groups-report",
         {"3;5.94;6.000;", "100;12.5;3;", "1;x;y;", "D"},
         {{"1", "0", "0"}, {"3", "6", "5.94"}, {"100", "3", "12.5"}}},
        // Items: quantity first; the number is 64-bit.
        {"items-report",
         {"1001;1.250;3.74;", "5;6.000;5.94;", "999999999999999;1.000;0.01;"},
         {{"5", "6", "5.94"}, {"1001", "1.25", "3.74"}, {"999999999999999", "1", "0.01"}}},
        {"departments-report", {"D"}, {}},
        {"items-report", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Page);
        ScriptedHost host;
        auto page = Page(host, c.Page);
        ASSERT_EQ(Read(host, *page, c.Answers), "");
        std::vector<std::vector<std::string>> rows;
        // Fields are read by position 0, 1 and 2, which are number, quantity and turnover in
        // storage order.
        for (int row = 0; row < page->MemTable.RecordCount(); ++row)
            rows.push_back({page->MemTable.RowValue(row, 0).AsText(),
                            page->MemTable.RowValue(row, 1).AsText(),
                            page->MemTable.RowValue(row, 2).AsText()});
        EXPECT_EQ(rows, c.Rows);
    }
}

TEST(TotalsReports, ShowTheirColumnsWithTheirFormats) {
    const struct {
        const char* Page;
        std::string Answer;
        std::vector<std::string> Titles; // visible columns
        std::vector<std::string> Cells;  // of the visible columns
    } cases[] = {
        {"departments-report", "100;12.5;3;", {"Row", "Name", "Turnover"}, {"0", "", "12.50"}},
        {"groups-report", "100;12.5;3;", {"Row", "Name", "Turnover"}, {"100", "", "12.50"}},
        {"items-report",
         "7;2.5;4.8;",
         {"PLU code", "Name", "Quantity", "Total"},
         {"7", "", "2.500", "4.80"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Page);
        ScriptedHost host;
        auto page = Page(host, c.Page);
        ASSERT_EQ(Read(host, *page, {c.Answer}), "");
        std::vector<std::string> titles;
        std::vector<std::string> cells;
        const auto all = Cells(*page);
        for (std::size_t i = 0; i < page->Columns().size(); ++i)
            if (page->Columns()[i].Visible) {
                titles.push_back(page->Columns()[i].Title);
                cells.push_back(all.at(0)[i]);
            }
        EXPECT_EQ(titles, c.Titles);
        EXPECT_EQ(cells, c.Cells);
        // The quantity is stored also where it is not shown; the name beside.
        EXPECT_EQ(page->MemTable.FieldCount(), 4);
    }
}

TEST(TotalsReports, OnlyTheItemsReportAsksBeforeReplacingItsRows) {
    for (const char* name : {"departments-report", "groups-report", "items-report"}) {
        SCOPED_TRACE(name);
        const bool asks = std::string(name) == "items-report";
        ScriptedHost host;
        auto page = Page(host, name);
        // The first read meets an empty table, so no confirmation is needed.
        ASSERT_EQ(Read(host, *page, {"1;1;1;"}), "");
        EXPECT_THAT(host.Questions, IsEmpty()); // an empty table: nothing to lose
        // Scripts a "no" for the next confirmation. Only the items report asks it, so only the
        // items report keeps "1".
        host.Answers = {false};
        ASSERT_EQ(Read(host, *page, {"2;2;2;"}), "");
        // Field 0 is the row's number, whichever name each page gives it.
        EXPECT_EQ(Column(*page, 0, page->MemTable.FieldDefAt(0).Name.c_str()), asks ? "1" : "2");
        EXPECT_EQ(host.Questions.size(), asks ? 1u : 0u);
        if (asks) {
            EXPECT_EQ(host.Questions[0], "Reading items report from ECR will destroy existing "
                                         "items report!\r\nAre you sure ?");
        }
    }
}

TEST(TotalsReports, ADuplicateOrEmptyAnswerEndsTheRead) {
    const struct {
        const char* Page;
        std::vector<std::string> Answers;
        const char* Error;
    } cases[] = {
        {"departments-report", {"0;1;1;", "100;2;2;"}, "Duplicate index value"},
        {"groups-report", {"1;1;1;", ""}, "answer 2 is empty"},
        {"items-report", {"1;1;1;", "1;2;2;"}, "Duplicate index value"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Page);
        ScriptedHost host;
        auto page = Page(host, c.Page);
        EXPECT_THAT(Read(host, *page, c.Answers), HasSubstr(c.Error));
        // A failed read leaves no partial rows.
        EXPECT_EQ(page->MemTable.RecordCount(), 0); // as it was
    }
}

TEST(TotalsReports, ChartTheLargestTurnoversFirst) {
    ScriptedHost host;
    auto page = Page(host, "items-report");
    std::vector<std::string> answers;
    for (int item = 1; item <= 25; ++item)
        answers.push_back(std::to_string(item) + ";1.000;" + std::to_string(item % 7) + ".50;");
    ASSERT_EQ(Read(host, *page, answers), "");
    auto* report = dynamic_cast<TfrmReportFrame*>(page.get());
    ASSERT_NE(report, nullptr);
    const std::vector<ChartBar> bars = report->ChartBars();
    // Of 25 items, 20 fit. The three at 0.50 drop, along with two of the four at 1.50.
    ASSERT_EQ(bars.size(), 20u); // the top 20 items
    EXPECT_EQ(bars.front().Label, "6");
    EXPECT_DOUBLE_EQ(bars.front().Value, 6.5);
    EXPECT_EQ(bars[1].Label, "13"); // equal turnovers stay in item order
    for (std::size_t i = 1; i < bars.size(); ++i)
        EXPECT_GE(bars[i - 1].Value, bars[i].Value);
    // Items with the smallest turnover (7, 14, 21: 0.50) fall off the chart.
    for (const ChartBar& bar : bars)
        EXPECT_NE(bar.Value, 0.5);

    auto departments = Page(host, "departments-report");
    // Department 100 (turnover 1) is labelled 0 and comes after department 2 (turnover 3); for
    // departments the turnover is the second field.
    ASSERT_EQ(Read(host, *departments, {"100;1;1;", "2;3;1;"}), "");
    const auto departmentBars = dynamic_cast<TfrmReportFrame&>(*departments).ChartBars();
    ASSERT_EQ(departmentBars.size(), 2u);
    EXPECT_EQ(departmentBars[0].Label, "2");
    EXPECT_EQ(departmentBars[1].Label, "0");
    EXPECT_STREQ(dynamic_cast<TfrmReportFrame&>(*Page(host, "ecr-registers")).Chart()->Title,
                 "Payments by kind");
}

TEST(ReportPages, AreReadOnlyReportsWithOneReportCommand) {
    // Each report page is checked against the catalog entry it was created from.
    for (const char* name : {"ecr-registers", "operator-registers", "departments-report",
                             "groups-report", "items-report"}) {
        SCOPED_TRACE(name);
        ScriptedHost host;
        auto page = Page(host, name);
        EXPECT_EQ(page->Layout(), PageLayout::Report);
        // Report pages allow no editing, appending or deleting; reading is their only action.
        EXPECT_FALSE(page->Permissions().Edit);
        EXPECT_FALSE(page->Permissions().Append);
        EXPECT_FALSE(page->Permissions().Delete);
        ASSERT_EQ(page->Actions().size(), 1u);
        EXPECT_EQ(page->Actions()[0].Role, ActionRole::Report);
        EXPECT_EQ(page->Title(), FindPage(name)->Title);
        EXPECT_EQ(page->TableNumber(), FindPage(name)->TableNumber);
    }
}

} // namespace
} // namespace tillora
