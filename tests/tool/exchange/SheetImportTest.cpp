// A price list into the items page: columns matched by their headers, rows
// through the page's own checks with the refused ones named by spreadsheet
// row and column, updates by PLU, and an export that imports back unchanged.
#include "tool/exchange/SheetImport.h"
#include "tests/support/ScriptedHost.h"
#include "tests/tool/exchange/ExchangeFixtures.h"
#include "tool/catalog/PageCatalog.h"
#include "tool/data/Error.h"
#include "tool/data/TableFile.h"
#include "tool/exchange/ColumnMatch.h"
#include "tool/exchange/DelimitedText.h"
#include "tool/exchange/SheetExport.h"
#include "tool/pages/FramePLUDatabase_QX_700_PLUS.h"
#include "tool/pages/PageSetup.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tillora {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

class ItemsPage : public TfrmPLUDatabase_QX_700_PLUS {
public:
    explicit ItemsPage(test::ScriptedHost& host)
        : TfrmPLUDatabase_QX_700_PLUS(host, PageNamed("items")) {
        SetupPage(*this, ModelList[0], 2);
    }
    // The table file's text without its header: the rows as they stand.
    std::string Rows() const {
        const std::string text = TableFile::Write(MemTable);
        return cp1251::ToUtf8(text.substr(text.find('\n') + 1));
    }
};

class ImportTest : public ::testing::Test {
protected:
    // Imports UTF-8 CSV text; the problems as the command line shows them.
    std::vector<std::string> Import(const std::string& csv, ImportMode mode = ImportMode::Replace,
                                    const std::string& map = {}) {
        const Sheet sheet = ReadDelimitedText(csv, {});
        const ColumnMapping mapping =
            MatchColumns(page.MemTable, page.Columns(), sheet.Header, map);
        report = ImportSheet(page, sheet, mapping, mode);
        std::vector<std::string> problems;
        for (const ImportProblem& p : report.Problems)
            problems.push_back(DescribeProblem(p));
        return problems;
    }

    test::ScriptedHost host;
    ItemsPage page{host};
    ImportReport report;
};

struct HeaderCase {
    const char* Name;
    std::vector<std::string> Header;
    const char* Map;
    const char* Mapping; // DescribeMapping, or the error's text
};

class HeaderMatchTest : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(HeaderMatchTest, MatchesColumnsToFields) {
    test::ScriptedHost host;
    ItemsPage page(host);
    const HeaderCase& c = GetParam();
    std::string described;
    try {
        described = DescribeMapping(
            page.MemTable, MatchColumns(page.MemTable, page.Columns(), c.Header, c.Map), c.Header);
    } catch (const Error& e) {
        described = e.what();
    }
    EXPECT_EQ(described, c.Mapping);
}

INSTANTIATE_TEST_SUITE_P(
    Headers, HeaderMatchTest,
    ::testing::Values(
        HeaderCase{"CommonNames",
                   {"Code", "Description", "Price", "EAN", "Dept"},
                   "",
                   "PLU <- Code, Name <- Description, Prc <- Price, Stn <- Dept, Bar <- EAN"},
        HeaderCase{"CaseSpacesAndPunctuation",
                   {"ARTICLE NO.", "Product_Name", "Tax-Group", "Bar code", "stock  group"},
                   "",
                   "PLU <- ARTICLE NO., Name <- Product_Name, VAT <- Tax-Group, Grp <- stock  "
                   "group, Bar <- Bar code"},
        HeaderCase{"FieldNamesAndGridTitles",
                   {"plu", "NAME", "Type price", "Departament", "Group", "Prc"},
                   "",
                   "PLU <- plu, Name <- NAME, Prc <- Prc, PrcType <- Type price, Stn <- "
                   "Departament, Grp <- Group"},
        HeaderCase{"FirstOfTwoNamesWins",
                   {"Code", "Article", "Name", "Notes"},
                   "",
                   "PLU <- Code, Name <- Name; not used: Article, Notes"},
        HeaderCase{"MapWinsAndLeavesOut",
                   {"Id", "Title", "Cost", "Price", "EAN"},
                   "PLU=Id, Prc=Cost, Bar=",
                   "PLU <- Id, Name <- Title, Prc <- Cost; not used: Price, EAN"},
        HeaderCase{"NoKeyColumn",
                   {"Name", "Price"},
                   "",
                   "No column gives the field PLU (the sheet's columns: \"Name\", \"Price\"); "
                   "name it with --map PLU=COLUMN."},
        HeaderCase{"MapOfUnknownField",
                   {"Code"},
                   "Cost=Code",
                   "--map: the page has no field \"Cost\" (its fields: PLU, Name, VAT, Prc, "
                   "PrcType, Stn, Grp, Bar)."},
        HeaderCase{"MapOfMissingColumn",
                   {"Code"},
                   "Prc=Cost",
                   "--map: the sheet has no column \"Cost\"."}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(ImportTest, MissingColumnsTakeThePagesDefaults) {
    EXPECT_THAT(Import("Code;Name;Price\n1;Хлеб;1,2\n"), ::testing::IsEmpty());
    EXPECT_EQ(page.Rows(), "\"1\";\"Хлеб\";\"1\";\"1.20\";\"0\";\"1\";\"1\";;\r\n");
    EXPECT_EQ(report.Added, 1);
}

TEST_F(ImportTest, RefusedRowsAreNamedByRowAndColumn) {
    const std::vector<std::string> problems =
        Import("Code;Name;Price;VAT\n"
               "1;Good;1.00;1\n"
               "2;\"two\nlines\";1.00;1\n" // a line end: the register's texts take none
               "\n"
               "3;Bad price;abc;1\n"
               "4;Bad VAT;1.00;9\n"
               "1;Twice;1.00;1\n"
               "5;Name far too long for the register;1.00;1\n"
               "6;Chinese 中;1.00;1\n"
               "7;Fine;2.00;2\n");
    EXPECT_THAT(problems,
                ElementsAre(HasSubstr("row 3, column Name: "),
                            "row 5, column Price: Incorrect sum!",
                            "row 6, column VAT: Valid VAT is: 0 - 8",
                            "row 7, column Code: \"1\" is on row 2 already.",
                            HasSubstr("row 8, column Name: "), HasSubstr("row 9, column Name: ")));
    // The rows the page took stay; the caller keeps them only with --skip-bad.
    EXPECT_EQ(report.Added, 2);
    EXPECT_EQ(page.MemTable.RecordCount(), 2);
}

TEST_F(ImportTest, UpdateByPluChangesTheGivenFieldsOnly) {
    ASSERT_THAT(Import("Code;Name;Price;VAT\n1;Bread;1.00;2\n2;Milk;0.90;3\n"),
                ::testing::IsEmpty());
    EXPECT_THAT(Import("Code;Price\n1;1,50\n3;2,00\n", ImportMode::UpdateByKey),
                ::testing::IsEmpty());
    EXPECT_EQ(report.Added, 1);
    EXPECT_EQ(report.Updated, 1);
    EXPECT_EQ(page.Rows(), "\"1\";\"Bread\";\"2\";\"1.50\";\"0\";\"1\";\"1\";;\r\n"
                           "\"2\";\"Milk\";\"3\";\"0.90\";\"0\";\"1\";\"1\";;\r\n"
                           "\"3\";;\"1\";\"2.00\";\"0\";\"1\";\"1\";;\r\n");
}

TEST_F(ImportTest, ExportedFilesImportBackUnchanged) {
    ASSERT_THAT(Import("Code,Name,Price,VAT,EAN,Dept,Group,Type price\n"
                       "1,Хлеб \"Бял\",1.20,2,0012345,12,3,1\n"
                       "123456789012345,\"Milk, 1,5%\",0.99,0,,1,1,0\n"
                       "7, spaced ,9999999.99,8,4600000000001,99,99,2\n"),
                ::testing::IsEmpty());
    const std::string expected = page.Rows();
    FixtureFolder folder;
    for (const char* name : {"out.xlsx", "out.ods", "out.csv"}) {
        SCOPED_TRACE(name);
        ExportTable(page.MemTable, folder.Path(name), page.Title());
        test::ScriptedHost otherHost;
        ItemsPage other(otherHost);
        const Sheet sheet = ReadSheet(folder.Path(name), {});
        const ImportReport back =
            ImportSheet(other, sheet, MatchColumns(other.MemTable, other.Columns(), sheet.Header));
        EXPECT_THAT(back.Problems, ::testing::IsEmpty());
        EXPECT_EQ(other.Rows(), expected);
    }
}

TEST(ExportTest, CsvIsForSpreadsheetsAndOtherNamesAreRefused) {
    test::ScriptedHost host;
    ItemsPage page(host);
    page.MemTable.Append();
    page.MemTable.FieldByName("PLU").SetText("5");
    page.MemTable.FieldByName("Name").SetText(Cp1251("Сок, 1 l"));
    page.MemTable.Post();
    EXPECT_EQ(CsvForSpreadsheets(page.MemTable),
              "PLU,Name,VAT,Prc,PrcType,Stn,Grp,Bar\r\n5,\"Сок, 1 l\",1,0,0,1,1,\r\n");
    FixtureFolder folder;
    EXPECT_THAT([&] { ExportTable(page.MemTable, folder.Path("out.txt"), "Items"); },
                ::testing::ThrowsMessage<Error>(HasSubstr(".xlsx, .ods or .csv")));
}

} // namespace
} // namespace tillora
