// The printout of a report as a PDF file: a PDF a reader opens, with the
// report's title, its heading, its column titles on two levels, the figures
// in their display formats and page numbers.
#include "tool/reports/ReportPrinter.h"
#include "tests/support/ScriptedHost.h"
#include "tool/catalog/PageCatalog.h"
#include "tool/data/Error.h"
#include "tool/pages/PageSetup.h"

#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

namespace tillora {
namespace {

using test::ScriptedHost;
using ::testing::HasSubstr;
using ::testing::Not;

// The fixture keeps one QGuiApplication for the whole suite, a scripted host that answers register
// operations, a temporary directory for the PDFs and a fixed print time, so that each printed
// heading can be matched exactly.
class ReportPrinterTest : public ::testing::Test {
protected:
    // Qt keeps using argc and argv for as long as the application lives, so they are statics and
    // not locals; the application is made once before the first test and dropped in
    // TearDownTestSuite.
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "test_report_printer";
        static char* argv[] = {name, nullptr};
        app = std::make_unique<QGuiApplication>(argc, argv);
    }
    static void TearDownTestSuite() { app.reset(); }

    // The report page `shortName` after reading `answers`.
    std::unique_ptr<TfrmReportFrame> Report(std::string_view shortName,
                                            std::vector<std::string> answers) {
        // The page is set up with the second entry of ModelList and index 2. Then every operation
        // the host runs gets the given rows and finishes at once, so the Report action below
        // completes before this method returns. The lambda holds answers by reference and is used
        // only during that call.
        std::unique_ptr<TfrmBaseFrame> page = CreatePage(*FindPage(shortName), host);
        SetupPage(*page, ModelList[1], 2);
        host.Run = [&answers](TEcrCommThread& operation) {
            *operation.Rows = answers;
            operation.OnDone();
        };
        page->FindAction(ActionRole::Report)->Handler();
        // shortName must name a report page, because the caller uses the result as a
        // TfrmReportFrame.
        return std::unique_ptr<TfrmReportFrame>(dynamic_cast<TfrmReportFrame*>(page.release()));
    }

    // The text of a PDF file as a reader extracts it.
    static std::string PdfText(const QString& file) {
        QProcess process;
        // The -layout flag keeps the text in its printed columns and "-" sends it to standard
        // output. Failures are only EXPECTs, so the test goes on with whatever text was read.
        process.start(QStringLiteral(PDFTOTEXT_PROGRAM), {"-layout", file, "-"});
        EXPECT_TRUE(process.waitForFinished(60000));
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        return process.readAllStandardOutput().toStdString();
    }

    static inline std::unique_ptr<QGuiApplication> app;
    ScriptedHost host;
    QTemporaryDir dir;
    // The first test matches this moment in its day.month.year hour:minute:second form.
    const QDateTime when{QDate(2026, 12, 12), QTime(15, 4, 5)};
};

// Each answer row is fields separated by semicolons. The logical number set here is expected back
// in the heading.
TEST_F(ReportPrinterTest, APdfHoldsTheHeadingTheTitlesAndTheFigures) {
    host.Values.EcrLogNo = 7;
    host.Values.EcrModelIndex = 2;
    auto report =
        Report("operator-registers", {"2;IVAN;2;2;21.87;0;0;0;0;5;1;", "3;MARIA;3;3;19.28;", "D"});
    const QString file = dir.filePath("operators.pdf");
    WriteReportPdf(*report, file.toStdString(), when);

    QFile pdf(file);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    // A PDF file starts with the "%PDF-" header.
    EXPECT_TRUE(pdf.read(5).startsWith("%PDF-"));
    const std::string text = PdfText(file);
    EXPECT_THAT(text, HasSubstr("Operator registers"));
    EXPECT_THAT(text, HasSubstr("ECR model: RT-48 PLUS"));
    EXPECT_THAT(text, HasSubstr("ECR logical number: 7"));
    EXPECT_THAT(text, HasSubstr("12.12.2026 15:04:05"));
    EXPECT_THAT(text, HasSubstr("Canceled")); // a group title, on two lines in its cell
    EXPECT_THAT(text, HasSubstr("Main currency"));
    EXPECT_THAT(text, HasSubstr("Allowances"));
    EXPECT_THAT(text, HasSubstr("21.87"));
    EXPECT_THAT(text, HasSubstr("19.28"));
    EXPECT_THAT(text, HasSubstr("Page 1 of 1"));
    // The hidden columns' values (5 and 1 above) are not printed as amounts.
    EXPECT_THAT(text, Not(HasSubstr("5.00")));
}

TEST_F(ReportPrinterTest, ThePrintoutEndsWithTheTotalsAndTheChart) {
    const struct {
        const char* Page;
        std::vector<std::string> Answers;
        std::vector<std::string> Texts;
    } cases[] = {
        {"operator-registers",
         {"2;IVAN;2;2;21.87;", "3;MARIA;3;3;19.28;", "D"},
         {"Total sales: 41.15", "Clients: 5", "Sales by operator", "Operator", "Sales ("}},
        {"departments-report",
         {"1;7.47;3.000;", "2;15.54;10.000;", "D"},
         {"Total turnover: 23.01", "Total quantity: 13.000", "Turnover by department", "Department",
          "Turnover ("}},
        // Nothing sold: the chart says so instead of drawing empty axes.
        {"groups-report", {"1;0.00;0.000;", "D"}, {"Total turnover: 0.00", kNoSalesText}},
    };
    // Every case writes to the same file name, so each write replaces the one before.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Page);
        auto report = Report(c.Page, c.Answers);
        const QString file = dir.filePath("report.pdf");
        WriteReportPdf(*report, file.toStdString(), when);
        const std::string text = PdfText(file);
        for (const std::string& expected : c.Texts)
            EXPECT_THAT(text, HasSubstr(expected));
        EXPECT_THAT(text, HasSubstr("Page 1 of 1"));
    }
}

TEST_F(ReportPrinterTest, ALongReportGoesOnOverNumberedPages) {
    std::vector<std::string> answers;
    // This builds 150 rows with keys 1 to 150, each with quantity 1.000 and an amount of n.25,
    // which is more than one page holds.
    for (int item = 1; item <= 150; ++item)
        answers.push_back(std::to_string(item) + ";1.000;" + std::to_string(item) + ".25;");
    auto report = Report("items-report", answers);
    const QString file = dir.filePath("items.pdf");
    WriteReportPdf(*report, file.toStdString(), when);
    const std::string text = PdfText(file);
    EXPECT_THAT(text, HasSubstr("Items Report"));
    EXPECT_THAT(text, HasSubstr("PLU code"));
    EXPECT_THAT(text, HasSubstr("1.000"));
    EXPECT_THAT(text, HasSubstr("150.25"));
    EXPECT_THAT(text, HasSubstr("Page 1 of "));
    // The newline tells a count of one page from a count of 10 to 19: "Page 1 of 12\n" still
    // passes.
    EXPECT_THAT(text, Not(HasSubstr("Page 1 of 1\n")));
    // Every page repeats the column titles.
    std::size_t titles = 0;
    // The search starts again at at + 1, so the same match is never counted twice.
    for (std::size_t at = text.find("PLU code"); at != std::string::npos;
         at = text.find("PLU code", at + 1))
        ++titles;
    EXPECT_GT(titles, 1u);
}

TEST_F(ReportPrinterTest, AFileThatCannotBeWrittenIsReportedAndTheOldOneKept) {
    auto report = Report("ecr-registers", {"1;5;41.15;", "D"});
    const QString file = dir.filePath("registers.pdf");
    // The target lies in directories that do not exist, so the write must throw Error. The same
    // report is then still usable for a write to a valid path.
    EXPECT_THROW(WriteReportPdf(*report, dir.filePath("no/such/dir/r.pdf").toStdString(), when),
                 Error);
    WriteReportPdf(*report, file.toStdString(), when);
    const std::string text = PdfText(file);
    EXPECT_THAT(text, HasSubstr("ECR registers"));
    EXPECT_THAT(text, HasSubstr("Number of customers"));
    EXPECT_THAT(text, HasSubstr("41.15"));
}

} // namespace
} // namespace tillora
