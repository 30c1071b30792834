// A price list into the items page: columns matched by their headers, rows
// through the page's own checks with the refused ones named by spreadsheet
// row and column, updates by PLU, and an export that imports back unchanged.
#include "tool/exchange/SheetImport.h"
#include "tests/support/ScriptedHost.h"
#include "tests/tool/exchange/ExchangeFixtures.h"
#include "tests/tool/exchange/ItemsPageFixture.h"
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

// Import reads CSV text, matches the header to fields (with an optional --map text), imports, and
// keeps the report in the fixture for later checks. The page lives for the whole test, so each
// Import sees the rows the earlier ones left. In Replace mode a later import drops them.
class ImportTest : public ::testing::Test {
protected:
    // Imports UTF-8 CSV text; the problems as the command line shows them.
    std::vector<std::string> Import(const std::string& csv, ImportMode mode = ImportMode::Replace,
                                    const std::string& map = {}) {
        // No options are given. The tests feed semicolon, comma and tab separated text alike, and
        // each is read.
        const Sheet sheet = ReadDelimitedText(csv, {});
        const ColumnMapping mapping =
            MatchColumns(page.MemTable, page.Columns(), sheet.Header, map);
        ImportRules options;
        options.Mode = mode;
        report = ImportSheet(page, sheet, mapping, options);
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

// MatchColumns throws Error for a mapping it cannot make. The error's text is compared in place of
// the description, so one table holds both kinds of case.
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

// Matched columns are listed in the page's field order, not the sheet's: EAN is third but Bar
// comes last. Matching ignores case, spaces and punctuation, and takes field names and grid titles
// as well. When two columns fit a field, the first wins and the other is "not used". A --map entry
// overrides matching; "Bar=" leaves Bar unmapped, while Title still matches Name on its own.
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

// The decimal comma in "1,2" becomes "1.20". VAT, PrcType, Stn, Grp and Bar come from no column
// and take the page's defaults.
TEST_F(ImportTest, MissingColumnsTakeThePagesDefaults) {
    EXPECT_THAT(Import("Code;Name;Price\n1;Хлеб;1,2\n"), ::testing::IsEmpty());
    EXPECT_EQ(page.Rows(), "\"1\";\"Хлеб\";\"1\";\"1.20\";\"0\";\"1\";\"1\";;\r\n");
    EXPECT_EQ(report.Added, 1);
}

// Problems name spreadsheet rows: the header is row 1 and the first data row is row 2. The quoted
// two-line cell is one row (3). The blank line still counts as row 4, so "Bad price" is row 5, and
// the repeated code points back to row 2. Only rows 2 and 10 are taken, and a refused row leaves
// no record behind.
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

// The import that gives back each row as it goes (the command line's, for
// sheets of a million rows) takes and refuses the same rows, cells trimmed
// and decimal marks decided from the whole column as before.
TEST(ImportTakingTheSheet, TakesAndRefusesWhatTheImportOfAKeptSheetDoes) {
    // " Good " is trimmed, and "1234,5" becomes 1234.50 because the column's commas are decimal
    // marks. Refused rows: the one with no code, "abc", the repeated code 1, and VAT 9, which
    // makes 4 problems and 2 rows added.
    const std::string csv = "Code;Name;Price;VAT\n"
                            "1; Good ;1,5;1\n"
                            ";No code;1,00;1\n"
                            "3;Bad price;abc;1\n"
                            "1;Twice;2,00;1\n"
                            "4;Bad VAT;1,00;9\n"
                            "7;Fine;1234,5;2\n";
    // take moves the sheet into ImportSheet, otherwise it is passed as a const reference. Both
    // ways must give the same count, problems and rows.
    const auto importInto = [&](ItemsPage& page, bool take) {
        Sheet sheet = ReadDelimitedText(csv, {});
        const ColumnMapping mapping = MatchColumns(page.MemTable, page.Columns(), sheet.Header);
        const ImportReport report =
            take ? ImportSheet(page, std::move(sheet), mapping) : ImportSheet(page, sheet, mapping);
        std::vector<std::string> problems;
        for (const ImportProblem& p : report.Problems)
            problems.push_back(DescribeProblem(p));
        return std::make_pair(report.Added, problems);
    };
    test::ScriptedHost host;
    ItemsPage kept(host), taken(host);
    const auto keptReport = importInto(kept, false);
    EXPECT_EQ(keptReport.first, 2);
    EXPECT_EQ(keptReport.second.size(), 4U);
    EXPECT_EQ(importInto(taken, true), keptReport);
    EXPECT_EQ(taken.Rows(), kept.Rows());
    EXPECT_THAT(kept.Rows(), HasSubstr("\"Good\";"));
    EXPECT_THAT(kept.Rows(), HasSubstr("\"1234.50\";"));
}

// After the first import holds 1 and 2, UpdateByKey changes only the price of 1, adds 3 with an
// empty name and defaults, and leaves 2 alone. Added and Updated count only this second import.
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

// The rows test quotes in a name, commas inside a quoted cell, a spaced name, the largest price
// and long barcodes. Each export format is read back into a fresh page and must give the same
// table file rows as the import did.
TEST_F(ImportTest, ExportedFilesImportBackUnchanged) {
    ASSERT_THAT(Import("Code,Name,Price,VAT,EAN,Dept,Group,Type price\n"
                       "1,Хлеб \"Бял\",1.20,2,96385074,12,3,1\n"
                       "123456789012345,\"Milk, 1,5%\",0.99,0,,1,1,0\n"
                       "7, spaced ,9999999.99,8,4600000000008,99,99,2\n"),
                ::testing::IsEmpty());
    const std::string expected = page.Rows();
    FixtureFolder folder;
    for (const char* name : {"out.xlsx", "out.ods", "out.csv"}) {
        SCOPED_TRACE(name);
        ExportTable(page.MemTable, folder.Path(name), page.Title(), page.Columns());
        test::ScriptedHost otherHost;
        ItemsPage other(otherHost);
        const Sheet sheet = ReadSheet(folder.Path(name), {});
        const ImportReport back =
            ImportSheet(other, sheet, MatchColumns(other.MemTable, other.Columns(), sheet.Header));
        EXPECT_THAT(back.Problems, ::testing::IsEmpty());
        EXPECT_EQ(other.Rows(), expected);
    }
}

// One cell of a row Code, Name, Price, EAN whose other cells are fine.
struct CellCase {
    const char* Name;
    int Column; // 0 Code, 1 Name, 2 Price, 3 EAN
    std::string Text;
    CellKind Kind = CellKind::Text;
    ImportRules Options = {};
    // The row as the table file holds it, or the problem it gives.
    const char* Row = nullptr;
    const char* Problem = nullptr;
};

// A captureless lambda converts to this function pointer. Each rule set is then the defaults with
// one setting changed.
ImportRules With(void (*set)(ImportRules&)) {
    ImportRules options;
    set(options);
    return options;
}

TEST(ExactImportTest, ACellIsTakenAsWhatItIsOrRefusedWithItsRowAndColumn) {
    const ImportRules round = With([](ImportRules& o) { o.Round = true; });
    const ImportRules empty = With([](ImportRules& o) { o.EmptyAsDefault = true; });
    const ImportRules pad = With([](ImportRules& o) { o.PadBarcodes = true; });
    const ImportRules point = With([](ImportRules& o) { o.Decimal = ImportRules::Mark::Point; });
    const ImportRules comma = With([](ImportRules& o) { o.Decimal = ImportRules::Mark::Comma; });
    const std::string more = " has more decimals than the ECR holds (2). Nothing is rounded "
                             "unless --round says so.";
    // 1.005 as a number cell is refused, not rounded to either cent. With --round, 1.0049999 gives
    // 1.00: one rounding step, never 1.005 first and then 1.01. "1,299" is ambiguous unless a mark
    // is given: point gives 1299.00, comma gives three decimals and is refused. An empty price
    // takes 0 only with EmptyAsDefault. An 11-digit number is refused unless PadBarcodes restores
    // its zeros. Short or non-numeric codes are stored as given.
    const CellCase cases[] = {
        {"a price as written",
         2,
         "19.99",
         CellKind::Text,
         {},
         "\"7\";\"Tea\";\"1\";\"19.99\";\"0\";\"1\";\"1\";\"4006381333931\";"},
        {"a price cell",
         2,
         "0.5",
         CellKind::Number,
         {},
         "\"7\";\"Tea\";\"1\";\"0.50\";\"0\";\"1\";\"1\";\"4006381333931\";"},
        {"three decimals", 2, "19.999", CellKind::Text, {}, nullptr, "19.999"},
        {"half a cent", 2, "1.005", CellKind::Number, {}, nullptr, "1.005"},
        {"rounded when asked", 2, "19.999", CellKind::Text, round,
         "\"7\";\"Tea\";\"1\";\"20.00\";\"0\";\"1\";\"1\";\"4006381333931\";"},
        {"rounded once", 2, "1.0049999", CellKind::Text, round,
         "\"7\";\"Tea\";\"1\";\"1.00\";\"0\";\"1\";\"1\";\"4006381333931\";"},
        {"a decimal comma",
         2,
         "1,20",
         CellKind::Text,
         {},
         "\"7\";\"Tea\";\"1\";\"1.20\";\"0\";\"1\";\"1\";\"4006381333931\";"},
        {"a comma before three digits",
         2,
         "1,299",
         CellKind::Text,
         {},
         nullptr,
         "row 2, column Price: 1,299 reads as 1299 with a decimal point and as 1.299 with a "
         "decimal comma: give --decimal point or --decimal comma."},
        {"a thousands comma when told", 2, "1,299", CellKind::Text, point,
         "\"7\";\"Tea\";\"1\";\"1299.00\";\"0\";\"1\";\"1\";\"4006381333931\";"},
        {"a decimal comma when told", 2, "1,299", CellKind::Text, comma, nullptr, "1.299"},
        {"a date",
         2,
         "2024-03-01",
         CellKind::Date,
         {},
         nullptr,
         "row 2, column Price: a date (2024-03-01), not a price"},
        {"a date for a code",
         0,
         "2024-01-02",
         CellKind::Date,
         {},
         nullptr,
         "row 2, column Code: a date (2024-01-02), not a number"},
        {"a time",
         2,
         "12:30:00",
         CellKind::Time,
         {},
         nullptr,
         "row 2, column Price: a time (12:30:00), not a price"},
        {"a boolean",
         2,
         "TRUE",
         CellKind::Boolean,
         {},
         nullptr,
         "row 2, column Price: a boolean (TRUE), not a price"},
        {"an error",
         2,
         "#N/A",
         CellKind::Error,
         {},
         nullptr,
         "row 2, column Price: an error value (#N/A), not a price"},
        {"an error for a name",
         1,
         "#REF!",
         CellKind::Error,
         {},
         nullptr,
         "row 2, column Name: an error value (#REF!), not a text"},
        {"a date for a name is its text",
         1,
         "2024-03-01",
         CellKind::Date,
         {},
         "\"7\";\"2024-03-01\";\"1\";\"1.20\";\"0\";\"1\";\"1\";\"4006381333931\";"},
        {"a formula without its value",
         2,
         "=B2*1.2",
         CellKind::NoValue,
         {},
         nullptr,
         "row 2, column Price: a formula without a stored value (=B2*1.2), not a price: open the "
         "file in a spreadsheet program and save it, so that it keeps the values."},
        {"an empty price",
         2,
         "",
         CellKind::Text,
         {},
         nullptr,
         "row 2, column Price: empty: no price given (--empty-as-default takes the page's 0)"},
        {"an empty price when told", 2, "", CellKind::Text, empty,
         "\"7\";\"Tea\";\"1\";\"0\";\"0\";\"1\";\"1\";\"4006381333931\";"},
        {"an empty name is an empty name",
         1,
         "",
         CellKind::Text,
         {},
         "\"7\";;\"1\";\"1.20\";\"0\";\"1\";\"1\";\"4006381333931\";"},
        {"no code: a category line",
         0,
         "",
         CellKind::Text,
         {},
         nullptr,
         "row 2, column Code: no Code: a row without it (a heading, a category line) is no row "
         "of the page."},
        {"a semicolon in a name",
         1,
         "Tea; green",
         CellKind::Text,
         {},
         nullptr,
         "row 2, column Name: \";\" is not a valid symbol in item name!"},
        {"scientific notation",
         3,
         "3,8E+12",
         CellKind::Text,
         {},
         nullptr,
         "row 2, column EAN: 3,8E+12 is a number in scientific notation: the barcode's digits "
         "are lost. Format the column as text in the spreadsheet and give the barcodes again."},
        {"a wrong check digit",
         3,
         "4006381333932",
         CellKind::Text,
         {},
         nullptr,
         "row 2, column EAN: 4006381333932 is no EAN-8, UPC-A or EAN-13 barcode: its check digit "
         "is wrong."},
        {"zeros dropped",
         3,
         "12345678905",
         CellKind::Number,
         {},
         nullptr,
         "row 2, column EAN: 12345678905 has 11 digits, no barcode's length: with the zeros in "
         "front it is 0012345678905, whose check digit is right (a spreadsheet drops them; "
         "--pad-barcodes puts them back)."},
        {"zeros put back", 3, "12345678905", CellKind::Number, pad,
         "\"7\";\"Tea\";\"1\";\"1.20\";\"0\";\"1\";\"1\";\"0012345678905\";"},
        {"an in-store code",
         3,
         "2012345",
         CellKind::Text,
         {},
         "\"7\";\"Tea\";\"1\";\"1.20\";\"0\";\"1\";\"1\";\"2012345\";"},
        {"a text code",
         3,
         "ABC-123",
         CellKind::Text,
         {},
         "\"7\";\"Tea\";\"1\";\"1.20\";\"0\";\"1\";\"1\";\"ABC-123\";"},
        {"an EAN-8",
         3,
         "96385074",
         CellKind::Text,
         {},
         "\"7\";\"Tea\";\"1\";\"1.20\";\"0\";\"1\";\"1\";\"96385074\";"},
    };
    // Each case gets a fresh page and one sheet row numbered 2. Every cell of that row is valid
    // until SetCell replaces one cell's text and kind.
    for (const CellCase& c : cases) {
        SCOPED_TRACE(c.Name);
        test::ScriptedHost host;
        ItemsPage page(host);
        Sheet sheet;
        sheet.Header = {"Code", "Name", "Price", "EAN"};
        SheetRow row(2, {"7", "Tea", "1.20", "4006381333931"});
        row.SetCell(static_cast<std::size_t>(c.Column), c.Text, c.Kind);
        sheet.Rows.push_back(row);
        const ImportReport report = ImportSheet(
            page, sheet, MatchColumns(page.MemTable, page.Columns(), sheet.Header), c.Options);
        if (c.Row != nullptr) {
            EXPECT_THAT(report.Problems, ::testing::IsEmpty());
            // The table file text of a taken row ends in CRLF, which the case rows leave out.
            EXPECT_EQ(page.Rows(), std::string(c.Row) + "\r\n");
        } else {
            ASSERT_EQ(report.Problems.size(), 1U);
            const std::string problem = DescribeProblem(report.Problems[0]);
            if (std::string(c.Problem).starts_with("row "))
                EXPECT_EQ(problem, c.Problem);
            else
                EXPECT_EQ(problem, "row 2, column Price: " + std::string(c.Problem) + more);
            // A refused cell refuses the whole row, so the page stays empty.
            EXPECT_EQ(page.MemTable.RecordCount(), 0);
        }
        // Rounded and Padded are 1 only in a case that set that option and whose row was taken.
        // Otherwise they are 0.
        EXPECT_EQ(report.Rounded, c.Options.Round && c.Row != nullptr ? 1 : 0);
        EXPECT_EQ(report.Padded, c.Options.PadBarcodes && c.Row != nullptr ? 1 : 0);
    }
}

// Three sets of Cyrillic headers must each map to the fields without --map. Each Import is
// Replace, so Rows holds only that import's row.
TEST_F(ImportTest, ColumnTitlesInTheShopsLanguage) {
    EXPECT_THAT(Import("Код;Наименование;Цена;ДДС;Баркод;Отдел;Група\n"
                       "5;Хляб;1,20;2;4006381333931;3;4\n"),
                ::testing::IsEmpty());
    EXPECT_EQ(page.Rows(),
              "\"5\";\"Хляб\";\"2\";\"1.20\";\"0\";\"3\";\"4\";\"4006381333931\";\r\n");
    EXPECT_THAT(Import("Артикул;Название;Цена;НДС;Штрих-код;Отдел;Группа\n"
                       "6;Хлеб;2.00;1;96385074;1;2\n"),
                ::testing::IsEmpty());
    EXPECT_EQ(page.Rows(), "\"6\";\"Хлеб\";\"1\";\"2.00\";\"0\";\"1\";\"2\";\"96385074\";\r\n");
    EXPECT_THAT(Import("Артикул;Назва;Ціна;ПДВ;Штрихкод;Відділ;Група\n"
                       "7;Хліб;3.00;1;96385074;1;2\n"),
                ::testing::IsEmpty());
    EXPECT_EQ(page.Rows(), "\"7\";\"Хліб\";\"1\";\"3.00\";\"0\";\"1\";\"2\";\"96385074\";\r\n");
}

// In the Price column, "1,299.00" has a point after its comma, so the column's commas are groups
// and it reads 1299.00. The Name cells with commas are text and stay as written. In the second
// sheet every comma stands before three digits, so each price row, 2 to 4, is refused as
// ambiguous.
TEST_F(ImportTest, TheDecimalMarkIsDecidedPerColumn) {
    // The prices' commas are groups, the codes have none; the names are no numbers.
    EXPECT_THAT(Import("Code\tName\tPrice\n1\t1,5 l\t12.50\n2\tMilk 1,5%\t1,299.00\n"),
                ::testing::IsEmpty());
    EXPECT_EQ(page.Rows(), "\"1\";\"1,5 l\";\"1\";\"12.50\";\"0\";\"1\";\"1\";;\r\n"
                           "\"2\";\"Milk 1,5%%\";\"1\";\"1299.00\";\"0\";\"1\";\"1\";;\r\n");
    // A TSV whose every comma stands before three digits: thousands or decimals.
    EXPECT_THAT(Import("Code\tPrice\n1\t1,299\n2\t2,500\n3\t12,990\n"),
                ElementsAre(HasSubstr("row 2, column Price: 1,299 reads as 1299"),
                            HasSubstr("row 3, column Price: 2,500 reads as 2500"),
                            HasSubstr("row 4, column Price: 12,990 reads as 12990")));
}

// A name a spreadsheet would evaluate goes out behind "'" and comes back as
// it was; a barcode's zeros stay.
TEST_F(ImportTest, AnExportedCsvKeepsFormulaLikeNamesAndLeadingZeros) {
    // Names starting with "=", "@" or "-" go out behind "'", and barcodes keep their leading
    // zeros. Importing that CSV into a fresh page must take the "'" off and give identical rows.
    ASSERT_THAT(Import("Code,Name,Price,EAN\n1,=1+2,1.50,0012345678905\n2,@home,2,\n"
                       "3,-5% off,0.99,00123457\n"),
                ::testing::IsEmpty());
    const std::string expected = page.Rows();
    const std::string csv = CsvForSpreadsheets(page.MemTable);
    EXPECT_THAT(csv, ::testing::AllOf(HasSubstr(",'=1+2,"), HasSubstr(",'@home,"),
                                      HasSubstr(",'-5% off,"), HasSubstr(",0012345678905\r\n")));
    test::ScriptedHost otherHost;
    ItemsPage other(otherHost);
    const Sheet sheet = ReadDelimitedText(csv, {});
    const ImportReport back =
        ImportSheet(other, sheet, MatchColumns(other.MemTable, other.Columns(), sheet.Header));
    EXPECT_THAT(back.Problems, ::testing::IsEmpty());
    EXPECT_EQ(other.Rows(), expected);
}

TEST(ExportTest, CsvIsForSpreadsheetsAndOtherNamesAreRefused) {
    test::ScriptedHost host;
    ItemsPage page(host);
    page.MemTable.Append();
    page.MemTable.FieldByName("PLU").SetText("5");
    // The table holds Windows-1251 text. The CSV must give the name back as the UTF-8 literal
    // spells it, quoted because it contains a comma.
    page.MemTable.FieldByName("Name").SetText(Cp1251("Сок, 1 l"));
    page.MemTable.Post();
    EXPECT_EQ(CsvForSpreadsheets(page.MemTable),
              "PLU,Name,VAT,Prc,PrcType,Stn,Grp,Bar\r\n5,\"Сок, 1 l\",1,0,0,1,1,\r\n");
    FixtureFolder folder;
    // Only the three extensions are accepted. A ".txt" path throws an Error whose message lists
    // them.
    EXPECT_THAT([&] { ExportTable(page.MemTable, folder.Path("out.txt"), "Items"); },
                ::testing::ThrowsMessage<Error>(HasSubstr(".xlsx, .ods or .csv")));
}

} // namespace
} // namespace tillora
