// A report printed to PDF speaks in names: tillora-cli reads each report with
// the names the simulated register has programmed for its rows (through
// kassgate), and the PDF shows them beside the numbers, with the totals and
// the chart under the table; the report's table file keeps its columns.
#include "tests/e2e/CliFixture.h"

#include <gmock/gmock.h>

namespace tillora {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using ReportPdfTest = CliFixture;

std::string PdfText(const std::string& file) {
    QProcess process;
    process.start(QStringLiteral(PDFTOTEXT_PROGRAM), {QString::fromStdString(file), "-"});
    EXPECT_TRUE(process.waitForFinished(test::kProcessWaitMs));
    return process.readAllStandardOutput().toStdString();
}

TEST_F(ReportPdfTest, ThePdfShowsTheNamesTheTotalsAndTheChart) {
    const struct {
        const char* Page;
        std::vector<std::string> Texts;
    } cases[] = {
        {"departments-report",
         {"Name", "НАПИТКИ", "ХЛЯБ И ТЕСТЕНИ", "ХРАНИТЕЛНИ СТОКИ", "ПЛОДОВЕ",
          "Total turnover: 41.15", "Total quantity: 26.250", "Turnover by department"}},
        {"groups-report",
         {"МЛЕЧНИ", "ХЛЕБНИ", "НАПИТКИ", "ПЛОДОВЕ И ЗЕЛЕНЧУЦИ", "Total turnover: 41.15"}},
        {"items-report",
         {"ХЛЯБ БЯЛ", "МЛЯКО 3%", "Coca-Cola 0.5L", "ЯБЪЛКИ кг", "Total turnover: 41.15",
          "Top 20 items by turnover"}},
        {"operator-registers",
         {"ИВАН", "МАРИЯ", "Total sales: 41.15", "Clients: 5", "Sales by operator"}},
        {"ecr-registers", {"Payments by kind", "Payment in cash", "Sales: 41.15"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Page);
        const std::string file = Path(std::string(c.Page) + ".pdf");
        const Result report = Cli({"report", c.Page, "--pdf", QString::fromStdString(file)});
        ASSERT_EQ(report.Status, 0) << report.Err;
        const std::string text = PdfText(file);
        for (const std::string& expected : c.Texts)
            EXPECT_THAT(text, HasSubstr(expected));
    }
    // The table file of the same report keeps its columns and holds no names.
    const Result read = Cli({"read", "departments-report"});
    ASSERT_EQ(read.Status, 0) << read.Err;
    EXPECT_THAT(read.Out, ::testing::StartsWith("\"Row\";\"QTY\";\"Sum\";\r\n"));
    EXPECT_THAT(read.Out, Not(HasSubstr("Name")));
}

} // namespace
} // namespace tillora
