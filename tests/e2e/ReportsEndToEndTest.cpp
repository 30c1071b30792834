// The report pages through tillora-cli, kassgate and the simulated register
// with its day of sales: each report read as a table file, and printed to PDF.
#include "tests/e2e/CliFixture.h"

#include <gmock/gmock.h>

namespace tillora {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;
using ReportsEndToEndTest = CliFixture;

// Runs the PDF-to-text program set at build time on the file, with "-" sending the text to stdout
// and -layout keeping each table row on one line so numbers stay beside their labels; if the wait
// times out, the EXPECT records the failure and the function still returns whatever stdout held.
std::string PdfText(const std::string& file) {
    QProcess process;
    process.start(QStringLiteral(PDFTOTEXT_PROGRAM),
                  {"-layout", QString::fromStdString(file), "-"});
    EXPECT_TRUE(process.waitForFinished(test::kProcessWaitMs));
    return process.readAllStandardOutput().toStdString();
}

// The first line of each case must open the output, and every line must appear somewhere in it, so
// rows the register holds beyond these do not matter; the sums agree across pages, e.g.
// departments 7.47 + 15.54 + 14.4 + 3.74 = 41.15, cash 31.55 + payment 1 9.60 = 41.15 and
// operators 21.87 + 19.28 = 41.15.
TEST_F(ReportsEndToEndTest, EachReportShowsTheDaysSales) {
    const struct {
        const char* Page;
        std::vector<std::string> Lines;
    } cases[] = {
        {"ecr-registers",
         {"\"Description\";\"FieldNo\";\"Reserved\";\"FunctionNo\";\"Value\";\r\n",
          "\"Number of customers\";\"1\";\"False\";;\"5\";\r\n",
          "\"Amount sales\";\"2\";\"False\";;\"41.15\";\r\n",
          "\"Payment in cash\";\"23\";\"False\";;\"31.55\";\r\n",
          "\"Payment 1\";\"24\";\"False\";;\"9.60\";\r\n",
          "\"Amounts tax group 2\";\"36\";\"False\";;\"3.74\";\r\n",
          "\"Reserved\";\"43\";\"True\";;\"0.00\";\r\n"}},
        {"operator-registers",
         {"\"OperNom\";\"NumClients\";\"SumProd\";",
          "\"2\";\"2\";\"21.87\";\"0\";\"0\";\"0\";\"0\";\"0\";\"0\";\"0\";\"0\";\"0\";\"0\";"
          "\"0\";\"0\";\"0\";\"0\";\"21.87\";\"0\";\"0\";\"0\";\"0\";\"0\";\r\n",
          "\"3\";\"3\";\"19.28\";\"0\";\"0\";\"0\";\"0\";\"0\";\"0\";\"0\";\"0\";\"0\";\"0\";"
          "\"0\";\"0\";\"0\";\"0\";\"9.68\";\"9.6\";\"0\";\"0\";\"0\";\"0\";\r\n"}},
        {"departments-report",
         {"\"Row\";\"QTY\";\"Sum\";\r\n\"1\";\"3\";\"7.47\";\r\n\"2\";\"10\";\"15.54\";\r\n"
          "\"3\";\"12\";\"14.4\";\r\n\"4\";\"1.25\";\"3.74\";\r\n"}},
        {"groups-report",
         {"\"Row\";\"QTY\";\"Sum\";\r\n\"1\";\"3\";\"7.47\";\r\n\"2\";\"12\";\"14.4\";\r\n"
          "\"3\";\"10\";\"15.54\";\r\n\"4\";\"1.25\";\"3.74\";\r\n"}},
        {"items-report",
         {"\"Plu\";\"Qty\";\"Total\";\r\n\"1\";\"12\";\"14.4\";\r\n\"2\";\"3\";\"7.47\";\r\n"
          "\"5\";\"6\";\"5.94\";\r\n\"100\";\"4\";\"9.6\";\r\n\"1001\";\"1.25\";\"3.74\";\r\n"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Page);
        const Result read = Cli({"read", c.Page});
        ASSERT_EQ(read.Status, 0) << read.Err;
        // The header line fixes the column order, which a HasSubstr check alone would not.
        EXPECT_THAT(read.Out, StartsWith(c.Lines.front()));
        for (const std::string& line : c.Lines)
            EXPECT_THAT(read.Out, HasSubstr(line));
        // The same table goes into a file with -o.
        const Result saved =
            Cli({"read", c.Page, "-o", QString::fromStdString(Path("report.csv"))});
        ASSERT_EQ(saved.Status, 0) << saved.Err;
        // The -o file must equal what stdout printed byte for byte, CRLF endings included; each
        // case overwrites the same report.csv.
        EXPECT_EQ(ReadFile("report.csv"), read.Out);
    }
}

// Each PDF must start with the "%PDF-" signature and carry the register's model and logical number
// as well as the page's own title, column names and values.
TEST_F(ReportsEndToEndTest, AReportIsPrintedToAPdfWithoutADisplay) {
    const struct {
        const char* Page;
        std::vector<std::string> Texts;
    } cases[] = {
        {"departments-report", {"Departments report", "Turnover", "15.54", "Page 1 of 1"}},
        {"operator-registers", {"Operator registers", "Allowances", "19.28", "9.68"}},
        {"ecr-registers", {"ECR registers", "Amount sales", "41.15", "31.55"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Page);
        const std::string file = Path(std::string(c.Page) + ".pdf");
        const Result report = Cli({"report", c.Page, "--pdf", QString::fromStdString(file)});
        ASSERT_EQ(report.Status, 0) << report.Err;
        EXPECT_THAT(ReadFile(std::string(c.Page) + ".pdf"), StartsWith("%PDF-"));
        const std::string text = PdfText(file);
        EXPECT_THAT(text, HasSubstr("ECR model: QX-700 PLUS"));
        EXPECT_THAT(text, HasSubstr("ECR logical number: 1"));
        for (const std::string& expected : c.Texts)
            EXPECT_THAT(text, HasSubstr(expected));
    }
}

// Three refusals: a table page that is not a report gives status 1 with a message, a missing --pdf
// gives the usage status 2, and an unreachable server gives 1.
TEST_F(ReportsEndToEndTest, OnlyAReportPageIsPrinted) {
    const Result table =
        Cli({"report", "operators", "--pdf", QString::fromStdString(Path("x.pdf"))});
    EXPECT_EQ(table.Status, 1);
    EXPECT_THAT(table.Err, HasSubstr("The page \"operators\" is not a report."));
    EXPECT_EQ(Cli({"report", "items-report"}).Status, 2); // --pdf is required
    // A server that cannot be reached leaves no file behind.
    int closedPort = 0;
    {
        // The listener takes a free port and closes it when the block ends, so nothing listens on
        // closedPort afterwards.
        const test::LoopbackListener listener;
        closedPort = listener.Port();
    }
    UsePort(closedPort);
    const Result refused =
        Cli({"report", "items-report", "--pdf", QString::fromStdString(Path("none.pdf"))});
    EXPECT_EQ(refused.Status, 1);
    // The PDF is not created, or is removed, when the report cannot be read.
    EXPECT_FALSE(QFile::exists(QString::fromStdString(Path("none.pdf"))));
}

} // namespace
} // namespace tillora
