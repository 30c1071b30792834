// The reports that speak in names: each report reads the names of its rows
// from the register's programmed table in the same command, shows them in a
// "Name" column that its table file does not keep, and sums its totals; the
// chart's bars are labelled by name and sorted either way.
#include "tests/support/ScriptedHost.h"
#include "tests/tool/operations/FakeEcrServer.h"
#include "tool/catalog/PageCatalog.h"
#include "tool/data/TableFile.h"
#include "tool/pages/PageSetup.h"
#include "tool/reports/ReportFrame.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace tillora {
namespace {

using test::ScriptedHost;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// Each test gets its own fake register and scripted host; the fake server must exist before the
// constructor body runs, which holds because `ecr` is declared before `host`.
class ReportNamesTest : public ::testing::Test {
protected:
    ReportNamesTest() {
        // Points the host at the fake server so every page command created later talks to it
        // rather than to a real register.
        host.Values.ServerIP = ecr.Host();
        host.Values.ServerPort = ecr.Port();
    }

    // Looks the page up in the catalog by its short name, sets it up and keeps it in `page_`; a
    // second call replaces and destroys the page from the first. The cast checks that the page is
    // a report frame.
    TfrmReportFrame& Page(std::string_view shortName) {
        page_ = CreatePage(*FindPage(shortName), host);
        SetupPage(*page_, ModelList[0], 2);
        auto* report = dynamic_cast<TfrmReportFrame*>(page_.get());
        EXPECT_NE(report, nullptr);
        return *report;
    }

    // Runs the page's report command against the fake register; "" or the error.
    std::string Read(TfrmReportFrame& page) {
        try {
            // The report command signals failure by throwing `Error`; its message is returned so
            // each test can assert on it or on its absence.
            page.FindAction(ActionRole::Report)->Handler();
        } catch (const Error& e) {
            return e.what();
        }
        return "";
    }

    // Column `field` of every row as the window shows it.
    std::vector<std::string> Shown(TfrmReportFrame& page, const char* field) {
        std::vector<std::string> cells;
        // The field index is resolved once. `AsText` gives the stored value, not the column's
        // display format.
        const int index = page.MemTable.FieldIndex(field);
        for (int row = 0; row < page.MemTable.RecordCount(); ++row)
            cells.push_back(page.MemTable.RowValue(row, index).AsText());
        return cells;
    }

    // The requests for rows of `table`.
    std::vector<std::string> RowsAsked(int table) {
        std::vector<std::string> asked;
        // The trailing semicolon keeps tables apart: for table 0 the prefix "0;" matches "0;1;"
        // and "0;100;", but not a request for table 10 or "8;2;".
        const std::string prefix = std::to_string(table) + ";";
        for (const testing::Request& request : ecr.Requests())
            if (request.Cmd == 9 && request.Text.starts_with(prefix))
                asked.push_back(request.Text);
        return asked;
    }

    testing::FakeEcrServer ecr;
    ScriptedHost host;

private:
    // Owns the page last made by `Page`, so the reference it returned stays valid until the next
    // call.
    std::unique_ptr<TfrmBaseFrame> page_;
};

TEST_F(ReportNamesTest, EachReportShowsTheNamesOfItsRowsButItsFileKeepsItsColumns) {
    const struct {
        const char* Page;
        int ReportTable; // -1: the item report
        // Rows of the report table as row number and field text, loaded into the fake register
        // before the page is read.
        std::vector<std::pair<std::int64_t, std::string>> Report;
        int NamesTable;
        std::vector<std::pair<std::int64_t, std::string>> Programmed;
        // Expected names in the order the page shows its rows, not in the order of `Report`.
        std::vector<std::string> Names;
        const char* FileHeader;
    } cases[] = {
        {"departments-report",
         51,
         {{1, "7.47;3.000;"}, {2, "15.54;10.000;"}, {100, "1.00;1.000;"}},
         8,
         {{1, "MILK;1;0.00;;"}, {2, "DRINKS;1;0.00;;"}},
         {"", "MILK", "DRINKS"}, // department 0 (sent as 100) has no programmed row
         "\"Row\";\"QTY\";\"Sum\";\r\n"},
        {"groups-report",
         50,
         {{1, "7.47;3.000;"}, {3, "15.54;10.000;"}},
         13,
         {{1, "DAIRY;"}, {2, "BREAD;"}, {3, "DRINKS;"}},
         {"DAIRY", "DRINKS"},
         "\"Row\";\"QTY\";\"Sum\";\r\n"},
        // An operator's number is the third field of its row, not the row's.
        {"operator-registers",
         52,
         {{1, "x;2;2;21.87;"}, {2, "x;3;3;19.28;"}},
         2,
         {{2, "IVAN;1;"}, {3, "MARIA;2;"}},
         {"IVAN", "MARIA"},
         "\"OperNom\";\"NumClients\";"},
    };
    // All cases share one fake server and host. Each case uses different tables, so rows left by
    // an earlier case do not disturb it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Page);
        for (const auto& [row, fields] : c.Report)
            ecr.SetRow(c.ReportTable, row, fields);
        for (const auto& [row, fields] : c.Programmed)
            ecr.SetRow(c.NamesTable, row, fields);
        TfrmReportFrame& page = Page(c.Page);
        ASSERT_EQ(Read(page), "");
        // Departments: rows 1, 2 and 100 are shown as 0, 1, 2, so the names read "", "MILK",
        // "DRINKS". Groups: programmed row 2 (BREAD) sold nothing and is absent. Operators: report
        // row 1 has third field 2, which names IVAN.
        EXPECT_EQ(Shown(page, kNameField), c.Names);
        // The names column sits right after the number's.
        EXPECT_EQ(page.Columns()[1].FieldName, kNameField);
        const std::string file = TableFile::Write(page.MemTable);
        EXPECT_THAT(file, ::testing::StartsWith(c.FileHeader));
        EXPECT_THAT(file, Not(HasSubstr("Name")));
        for (const std::string& name : c.Names) {
            // An empty name is skipped, since `HasSubstr("")` matches any text and the check would
            // always fail.
            if (!name.empty()) {
                EXPECT_THAT(file, Not(HasSubstr(name)));
            }
        }
        // One progress window for the report and its names.
        EXPECT_EQ(host.Captions.size(), 1u);
        // Clears the captions so the next case counts only its own progress window.
        host.Captions.clear();
    }
}

TEST_F(ReportNamesTest, TheItemsReportAsksOnlyTheNamesOfTheItemsSold) {
    ecr.SetSale(1, "12.000", "14.40");
    ecr.SetSale(100, "4.000", "9.60");
    ecr.SetRow(0, 1, "BREAD;1;380;1.20;0;3;2;;");
    ecr.SetRow(0, 5, "WATER;1;;0.99;0;2;3;;");
    ecr.SetRow(0, 100, "COLA 0.5L;1;544;2.40;0;2;3;;");
    TfrmReportFrame& page = Page("items-report");
    ASSERT_EQ(Read(page), "");
    EXPECT_THAT(Shown(page, kNameField), ElementsAre("BREAD", "COLA 0.5L"));
    // Item 5 is programmed but sold nothing, so only items 1 and 100 are requested from table 0.
    EXPECT_THAT(RowsAsked(0), ElementsAre("0;1;", "0;100;"));
    // Turnover 14.40 + 9.60 = 24.00; quantity 12.000 + 4.000 = 16.000.
    EXPECT_EQ(page.TotalsText(), "Total turnover: 24.00    Total quantity: 16.000");
}

TEST_F(ReportNamesTest, ANameTheRegisterRefusesOrAnswersWithAnotherRowIsLeftEmpty) {
    ecr.SetRow(51, 1, "7.47;3.000;");
    ecr.SetRow(51, 2, "15.54;10.000;");
    ecr.SetRow(51, 4, "3.74;1.250;");
    ecr.SetRow(8, 1, "MILK;1;0.00;;");
    ecr.SetRow(8, 5, "OTHER;1;0.00;;"); // row 4 is answered with row 5
    ecr.Script(9, "8;2;", 13, "E5");    // the register refuses row 2
    TfrmReportFrame& page = Page("departments-report");
    // A refused name does not fail the report as a whole.
    ASSERT_EQ(Read(page), "");
    EXPECT_THAT(Shown(page, kNameField), ElementsAre("MILK", "", ""));
    // Every row keeps its sum, so a missing name never drops a row.
    EXPECT_THAT(Shown(page, "Sum"), ElementsAre("7.47", "15.54", "3.74"));
}

TEST_F(ReportNamesTest, AFailedReadKeepsTheRowsAndTheirNames) {
    ecr.SetRow(50, 1, "7.47;3.000;");
    ecr.SetRow(13, 1, "DAIRY;");
    TfrmReportFrame& page = Page("groups-report");
    ASSERT_EQ(Read(page), "");
    ASSERT_THAT(Shown(page, kNameField), ElementsAre("DAIRY"));
    ecr.Fail(1, 13); // the server refuses the link
    // The second read now fails with an error, yet the rows and names from the first read stay on
    // the page.
    EXPECT_THAT(Read(page), Not(IsEmpty()));
    EXPECT_THAT(Shown(page, kNameField), ElementsAre("DAIRY"));
    EXPECT_THAT(Shown(page, "Sum"), ElementsAre("7.47"));
}

TEST_F(ReportNamesTest, TheChartIsLabelledByNameAndSortedEitherWay) {
    ecr.SetRow(50, 1, "7.47;3.000;");
    ecr.SetRow(50, 2, "14.40;12.000;");
    ecr.SetRow(50, 3, "15.54;10.000;");
    ecr.SetRow(50, 4, "0.00;0.000;"); // no sales: no bar
    ecr.SetRow(13, 1, "DAIRY;");
    ecr.SetRow(13, 3, "DRINKS;");
    TfrmReportFrame& page = Page("groups-report");
    ASSERT_EQ(Read(page), "");
    // Formats each bar as its label and its value text, for the order asked.
    auto labels = [&](ChartOrder order) {
        std::vector<std::string> texts;
        for (const ChartBar& bar : page.ChartBars(order))
            texts.push_back(bar.Label + " = " + bar.ValueText);
        return texts;
    };
    // Highest turnover first. Group 4 has 0.00 and gives no bar. Group 2 has no programmed name,
    // so its label is only its number.
    EXPECT_THAT(labels(ChartOrder::ByValue),
                ElementsAre("3 DRINKS = 15.54", "2 = 14.40", "1 DAIRY = 7.47"));
    EXPECT_THAT(labels(ChartOrder::ByNumber),
                ElementsAre("1 DAIRY = 7.47", "2 = 14.40", "3 DRINKS = 15.54"));
    EXPECT_THAT(page.ValueAxisTitle(), ::testing::StartsWith("Turnover ("));
    // Turnover 7.47 + 14.40 + 15.54 + 0.00 = 37.41; quantity 3 + 12 + 10 + 0 = 25.000.
    EXPECT_EQ(page.TotalsText(), "Total turnover: 37.41    Total quantity: 25.000");
}

TEST_F(ReportNamesTest, TheEcrRegistersChartShowsThePaymentsByKind) {
    std::string row = "1;5;41.15;";
    // Positions 3 to 43 are zero except 23 (31.55) and 24 (9.60).
    for (int position = 3; position <= 43; ++position)
        row += position == 23 ? "31.55;" : position == 24 ? "9.60;" : "0;";
    // Dropping the leading "1;" leaves position 1 as 5 and position 2 as 41.15 in the text stored
    // for row 1.
    ecr.SetRow(53, 1, row.substr(2));
    TfrmReportFrame& page = Page("ecr-registers");
    ASSERT_EQ(Read(page), "");
    std::vector<std::string> bars;
    for (const ChartBar& bar : page.ChartBars())
        bars.push_back(bar.Label + " = " + bar.ValueText);
    // Only the two non-zero payment positions appear as bars, 23 as cash and 24 as payment 1.
    EXPECT_THAT(bars, ElementsAre("Payment in cash = 31.55", "Payment 1 = 9.60"));
    // Sales come from position 2 (41.15) and customers from position 1 (5).
    EXPECT_EQ(page.TotalsText(), "Sales: 41.15    Customers: 5");
}

} // namespace
} // namespace tillora
