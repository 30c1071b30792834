// What a spreadsheet's cell holds, as the readers say it: dates, times,
// booleans, errors, formulas without a value and numbers padded with zeros
// in XLSX (libxlsxwriter's and files written by hand) and ODS; the import
// refusing a date for a price; the export's titles and price format.
#include "tests/support/ScriptedHost.h"
#include "tests/tool/exchange/ExchangeFixtures.h"
#include "tests/tool/exchange/ItemsPageFixture.h"
#include "tool/catalog/PageCatalog.h"
#include "tool/data/TableFile.h"
#include "tool/exchange/ColumnMatch.h"
#include "tool/exchange/Sheet.h"
#include "tool/exchange/SheetExport.h"
#include "tool/exchange/SheetImport.h"
#include "tool/pages/FramePLUDatabase_QX_700_PLUS.h"
#include "tool/pages/PageSetup.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>

namespace tillora {

// For gtest's messages.
inline void PrintTo(CellKind kind, std::ostream* out) {
    // Indexed by the enumerator's value, so the names must keep CellKind's order and count: seven
    // kinds, Text first. A kind added to the enum needs its name here at the same place.
    static const char* const kNames[] = {"Text",    "Number", "Date",   "Time",
                                         "Boolean", "Error",  "NoValue"};
    *out << kNames[static_cast<int>(kind)];
}

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// One expected reading. Cell is the input as its writer takes it: a line for the fixture program,
// a <c> element or an ODS cell. Kind and Text are what the reader must report for it.
struct KindCase {
    std::string Cell; // as the file's writer takes it
    CellKind Kind;
    std::string Text;
};

// The first cell of each row after the header "Cell", against the cases in order.
void ExpectCells(const Sheet& sheet, const std::vector<KindCase>& cases) {
    // ASSERT returns only from this helper, but it keeps the loop from reading the cells of a
    // sheet whose header came out wrong.
    ASSERT_THAT(sheet.Header, ElementsAre("Cell"));
    // Equal counts let the loop index Rows and cases together, so every case must land on a row of
    // its own.
    ASSERT_EQ(sheet.Rows.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // A failure then names the case by its input, which says more than an index.
        SCOPED_TRACE(cases[i].Cell);
        // Checked before Cell(0) and KindOf(0), so a missing cell stops this case instead of
        // reading past the row.
        ASSERT_EQ(sheet.Rows[i].CellCount(), 1U);
        EXPECT_EQ(sheet.Rows[i].Cell(0), cases[i].Text);
        EXPECT_EQ(sheet.Rows[i].KindOf(0), cases[i].Kind);
    }
}

// Cells written through libxlsxwriter. The kind comes from the cell's type and its number format,
// given by code after '@' or by built-in index after '%', as the date cases show.
TEST(CellKindTest, XlsxCellsByTheirTypeAndFormat) {
    using K = CellKind;
    // Worked readings: 0.520833333333 of a day is 12.5 hours, so 12:30:00. Under [h]:mm, 1.5 days
    // is 36:00:00, not 12:00, and 0.000694444444 of a day is one minute. A time-only format on
    // 45352.52 keeps only the time, while a date format with hh:mm adds 00:00:00 to a whole day. A
    // negative serial stays a Number. Thirteen zeros pad the eleven digits of 12345678905 to
    // 0012345678905. 123456 is already longer than five digits, 12.5 is not whole and 00000.00 is
    // no plain run of zeros.
    const std::vector<KindCase> cases{
        {"text", K::Text, "text"},
        {"00123", K::Text, "00123"},
        {"#45352", K::Number, "45352"},
        {"#12.300000000000001", K::Number, "12.3"},
        {"#1.2@0.00", K::Number, "1.2"},
        {"#1234.5@#,##0.00", K::Number, "1234.5"},
        {"#1234.5@#,##0.00 \"days\"", K::Number, "1234.5"},
        {"#1234.5@[Red]0.00;[Blue]-0.00", K::Number, "1234.5"},
        {"#4.6E+12@0.00E+00", K::Number, "4600000000000"},
        {"#0.15%10", K::Number, "0.15"},
        {"#45352%49", K::Number, "45352"}, // "@": a number in a text format
        {"#45352@General", K::Number, "45352"},
        // Dates by built-in index and by code; the time where the number has one.
        {"#45352%14", K::Date, "2024-03-01"},
        {"#45352%15", K::Date, "2024-03-01"},
        {"#45352%31", K::Date, "2024-03-01"},
        {"#45352@yyyy-mm-dd", K::Date, "2024-03-01"},
        {"#45352@dd\\.mm\\.yyyy", K::Date, "2024-03-01"},
        {"#45352@[$-409]mmmm d, yyyy;@", K::Date, "2024-03-01"},
        {"#45352@[Red]d-mmm", K::Date, "2024-03-01"},
        {"#45352@mmm", K::Date, "2024-03-01"},
        {"#45352.520833333336@yyyy-mm-dd", K::Date, "2024-03-01 12:30:00"},
        {"#45352.520833333336%22", K::Date, "2024-03-01 12:30:00"},
        {"#45352@dd/mm/yyyy hh:mm", K::Date, "2024-03-01 00:00:00"},
        // Excel's own 29th of February 1900, and the days around it.
        {"#59@yyyy-mm-dd", K::Date, "1900-02-28"},
        {"#60@yyyy-mm-dd", K::Date, "1900-02-29"},
        {"#61@yyyy-mm-dd", K::Date, "1900-03-01"},
        {"#1@yyyy-mm-dd", K::Date, "1900-01-01"},
        {"#-5@yyyy-mm-dd", K::Number, "-5"},
        // Times and durations.
        {"#0.520833333333@hh:mm:ss", K::Time, "12:30:00"},
        {"#0.520833333333%20", K::Time, "12:30:00"},
        {"#0.520833333333%18", K::Time, "12:30:00"},
        {"#0.520833333333@h:mm AM/PM", K::Time, "12:30:00"},
        {"#45352.520833333336@hh:mm", K::Time, "12:30:00"},
        {"#0.000694444444@mm:ss", K::Time, "00:01:00"},
        {"#1.5@[h]:mm", K::Time, "36:00:00"},
        {"#1.5%46", K::Time, "36:00:00"},
        // Zeros in front: plain runs of "0" only.
        {"#12345678905@0000000000000", K::Number, "0012345678905"},
        {"#123@00000", K::Number, "00123"},
        {"#123456@00000", K::Number, "123456"},
        {"#12.5@00000", K::Number, "12.5"},
        {"#123@00000.00", K::Number, "123"},
        // Booleans and formulas with their values (libxlsxwriter stores 0
        // for a formula given none).
        {"?TRUE", K::Boolean, "TRUE"},
        {"?FALSE", K::Boolean, "FALSE"},
        {"=1+1 -> 2", K::Number, "2"},
        {"=\"a\"&\"b\" -> \"ab\"", K::Text, "ab"},
        {"=1+1", K::Number, "0"},
    };
    // The first line names the sheet and the second is the header. After that comes one case per
    // line, each becoming its own row.
    std::string rows = "=sheet Cells\nCell\n";
    for (const KindCase& c : cases)
        rows += c.Cell + "\n";
    FixtureFolder folder;
    // The folder lives to the end of the test, so the file still exists when ReadSheet opens it.
    ExpectCells(ReadSheet(folder.Xlsx("cells.xlsx", rows), {}), cases);
}

// Cell formats 1: yyyy-mm-dd, 2: built-in 14, 3: thirteen zeros, 4: [h]:mm:ss.
const char* const kHandStyles =
    "<numFmts count=\"2\"><numFmt numFmtId=\"164\" formatCode=\"yyyy-mm-dd\"/>"
    "<numFmt numFmtId=\"165\" formatCode=\"0000000000000\"/></numFmts>"
    "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\"/></cellStyleXfs>"
    "<cellXfs count=\"5\"><xf numFmtId=\"0\"/><xf numFmtId=\"164\"/><xf numFmtId=\"14\"/>"
    "<xf numFmtId=\"165\"/><xf numFmtId=\"46\"/></cellXfs>";

// Row 1 holds the header as an inline string, so case i goes to row i + 2. The cases' <c> elements
// carry no r attribute; only their row does.
std::string HandRows(const std::vector<KindCase>& cases) {
    std::string rows = "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Cell</t></is></c></row>";
    for (std::size_t i = 0; i < cases.size(); ++i)
        rows += "<row r=\"" + std::to_string(i + 2) + "\">" + cases[i].Cell + "</row>";
    return rows;
}

// Cells built by hand because libxlsxwriter does not write them: errors, formulas with no <v>,
// t="d" dates and styles that point past cellXfs. The case order matters. The shared formula's
// master lands on row 6 and its follower, which holds only si="0", on row 7, as ref A6:A7 says;
// the follower reads back as the master's text. Style 2 is built-in 14, so 45293 reads as
// 2024-01-02. Style 9 lies past the five cellXfs, so 7 stays a plain number.
TEST(CellKindTest, XlsxCellsThatOnlyOtherProgramsWrite) {
    using K = CellKind;
    const std::vector<KindCase> cases{
        {"<c t=\"e\"><f>NA()</f><v>#N/A</v></c>", K::Error, "#N/A"},
        {"<c t=\"e\"><v>#DIV/0!</v></c>", K::Error, "#DIV/0!"},
        // Formulas a script wrote without their values.
        {"<c><f>A1*2</f></c>", K::NoValue, "=A1*2"},
        {"<c t=\"str\"><f>UPPER(\"x\")</f></c>", K::NoValue, "=UPPER(\"x\")"},
        {"<c><f t=\"shared\" ref=\"A6:A7\" si=\"0\">B6*2</f></c>", K::NoValue, "=B6*2"},
        {"<c><f t=\"shared\" si=\"0\"/></c>", K::NoValue, "=B6*2"},
        // Formulas with their values: the values' kinds.
        {"<c t=\"str\"><f>B1</f><v>abc</v></c>", K::Text, "abc"},
        {"<c t=\"b\"><f>TRUE()</f><v>1</v></c>", K::Boolean, "TRUE"},
        {"<c s=\"1\"><f>DATE(2024,3,1)</f><v>45352</v></c>", K::Date, "2024-03-01"},
        {"<c s=\"2\"><v>45293</v></c>", K::Date, "2024-01-02"},
        {"<c s=\"3\"><v>12345678905</v></c>", K::Number, "0012345678905"},
        {"<c s=\"4\"><v>1.5</v></c>", K::Time, "36:00:00"},
        {"<c s=\"9\"><v>7</v></c>", K::Number, "7"}, // a format the file lacks
        {"<c t=\"inlineStr\"><is><t>inline</t></is></c>", K::Text, "inline"},
        {"<c t=\"d\"><v>2024-03-01T00:00:00</v></c>", K::Date, "2024-03-01"},
    };
    FixtureFolder folder;
    ExpectCells(ReadSheet(folder.XlsxByHand("hand.xlsx", HandRows(cases), kHandStyles), {}), cases);
}

// With date1904 the serials count from 1904-01-01. 43890 is 1462 days fewer than the 45352 of the
// 1900 cases and gives the same 2024-03-01, and 0 is the epoch itself. 60 is 1904-03-01: January's
// 31 days and February's 29 fill serials 0 to 59, with no phantom day. The time-only style 4 is
// unaffected, so 0.5 is noon.
TEST(CellKindTest, Xlsx1904Dates) {
    using K = CellKind;
    const std::vector<KindCase> cases{
        {"<c s=\"1\"><v>43890</v></c>", K::Date, "2024-03-01"},
        {"<c s=\"2\"><v>0</v></c>", K::Date, "1904-01-01"},
        {"<c s=\"2\"><v>60</v></c>", K::Date, "1904-03-01"},
        {"<c s=\"4\"><v>0.5</v></c>", K::Time, "12:00:00"},
    };
    // The fourth argument writes workbookPr date1904="1" into the workbook.
    FixtureFolder folder;
    ExpectCells(ReadSheet(folder.XlsxByHand("1904.xlsx", HandRows(cases), kHandStyles, true), {}),
                cases);
}

// Number styles: N13 thirteen digits at least, N2 two decimals; cell styles
// ce1 (N13), ce2 (N2), ce3 (a child of ce1).
const char* const kOdsStyles =
    "<number:number-style style:name=\"N13\"><number:number number:decimal-places=\"0\" "
    "number:min-decimal-places=\"0\" number:min-integer-digits=\"13\"/></number:number-style>"
    "<number:number-style style:name=\"N2\"><number:number number:decimal-places=\"2\" "
    "number:min-integer-digits=\"1\"/></number:number-style>"
    "<style:style style:name=\"ce1\" style:family=\"table-cell\" style:data-style-name=\"N13\"/>"
    "<style:style style:name=\"ce2\" style:family=\"table-cell\" style:data-style-name=\"N2\"/>"
    "<style:style style:name=\"ce3\" style:family=\"table-cell\" "
    "style:parent-style-name=\"ce1\"/>";

// With no text the cell gets no <text:p> at all, as value-only cells and formulas without values
// are written.
std::string OdsCell(const std::string& attributes, const std::string& text = {}) {
    return "<table:table-cell " + attributes + ">" +
           (text.empty() ? "" : "<text:p>" + text + "</text:p>") + "</table:table-cell>";
}

// Numbers come from office:value and its kin, not from the shown text: "1,50" reads 1.5 and a 15%
// percentage reads 0.15. A string "#N/A" stays Text, since it has no formula. The date
// 2024-02-29T23:59:59.9999 rounds up to the next day's midnight. ce3 has no data style of its own
// and pads through its parent ce1, while ce2's two decimals do not turn 12 into 12.00. For a
// formula's text, the of: prefix and the [. ] reference brackets are dropped.
TEST(CellKindTest, OdsCellsByTheirTypeAndStyle) {
    using K = CellKind;
    const std::vector<KindCase> cases{
        {OdsCell("office:value-type=\"string\"", "text"), K::Text, "text"},
        {OdsCell("office:value-type=\"string\"", "#N/A"), K::Text, "#N/A"},
        {OdsCell("office:value-type=\"float\" office:value=\"1.5\"", "1,50"), K::Number, "1.5"},
        {OdsCell("office:value-type=\"currency\" office:currency=\"EUR\" office:value=\"2.5\"",
                 "2,50 €"),
         K::Number, "2.5"},
        {OdsCell("office:value-type=\"percentage\" office:value=\"0.15\"", "15%"), K::Number,
         "0.15"},
        {OdsCell("office:value-type=\"date\" office:date-value=\"2024-03-01\"", "01.03.24"),
         K::Date, "2024-03-01"},
        {OdsCell("office:value-type=\"date\" office:date-value=\"2024-03-01T12:30:00\""), K::Date,
         "2024-03-01 12:30:00"},
        {OdsCell("office:value-type=\"date\" office:date-value=\"2024-02-29T23:59:59.9999\""),
         K::Date, "2024-03-01 00:00:00"},
        {OdsCell("office:value-type=\"time\" office:time-value=\"PT12H30M00S\"", "12:30"), K::Time,
         "12:30:00"},
        {OdsCell("office:value-type=\"time\" office:time-value=\"PT36H00M00S\""), K::Time,
         "36:00:00"},
        {OdsCell("office:value-type=\"boolean\" office:boolean-value=\"true\"", "TRUE"), K::Boolean,
         "TRUE"},
        {OdsCell("office:value-type=\"boolean\" office:boolean-value=\"false\"", "FALSE"),
         K::Boolean, "FALSE"},
        // Zeros in front where the style says so.
        {OdsCell("table:style-name=\"ce1\" office:value-type=\"float\" "
                 "office:value=\"12345678905\""),
         K::Number, "0012345678905"},
        {OdsCell("table:style-name=\"ce3\" office:value-type=\"float\" office:value=\"5\""),
         K::Number, "0000000000005"},
        {OdsCell("table:style-name=\"ce1\" office:value-type=\"float\" office:value=\"1.5\""),
         K::Number, "1.5"},
        {OdsCell("table:style-name=\"ce2\" office:value-type=\"float\" office:value=\"12\""),
         K::Number, "12"},
        // Formulas: with their values, without, and errors.
        {OdsCell("table:formula=\"of:=1+1\" office:value-type=\"float\" office:value=\"2\"", "2"),
         K::Number, "2"},
        {OdsCell("table:formula=\"of:=UPPER([.A1])\" office:value-type=\"string\"", "ABC"), K::Text,
         "ABC"},
        {OdsCell("table:formula=\"of:=[.A1]*2+SUM([.B1:.B3])+[$Prices.C1]\""), K::NoValue,
         "=A1*2+SUM(B1:B3)+$Prices.C1"},
        {OdsCell("table:formula=\"of:=NA()\" office:value-type=\"string\" "
                 "office:string-value=\"\" calcext:value-type=\"error\"",
                 "#N/A"),
         K::Error, "#N/A"},
        {OdsCell("table:formula=\"of:=1/0\" office:value-type=\"string\"", "#DIV/0!"), K::Error,
         "#DIV/0!"},
        {OdsCell("table:formula=\"of:=[.Z1]\" office:value-type=\"string\"", "Err:502"), K::Error,
         "Err:502"},
    };
    // A header row holding the string "Cell" comes first and then one row per case, so ExpectCells
    // sees the same shape as for XLSX.
    std::string rows = "<table:table table:name=\"Cells\"><table:table-row>" +
                       OdsCell("office:value-type=\"string\"", "Cell") + "</table:table-row>";
    for (const KindCase& c : cases)
        rows += "<table:table-row>" + c.Cell + "</table:table-row>";
    rows += "</table:table>";
    FixtureFolder folder;
    ExpectCells(ReadSheet(folder.Ods("cells.ods", rows, kOdsStyles), {}), cases);
}

// A cell with no style of its own takes its column's default. The first column's Default leaves 5
// as it is, and the two repeated ce1 columns pad the EAN to thirteen digits. The Price cell's own
// ce2 wins over its column's ce1, so 1.2 gets no zeros in front.
TEST(CellKindTest, OdsColumnsDefaultCellStylePads) {
    FixtureFolder folder;
    const Sheet sheet = ReadSheet(
        folder.Ods("columns.ods",
                   "<table:table table:name=\"Cells\">"
                   "<table:table-column table:default-cell-style-name=\"Default\"/>"
                   "<table:table-column table:number-columns-repeated=\"2\" "
                   "table:default-cell-style-name=\"ce1\"/>"
                   "<table:table-row>" +
                       OdsCell("office:value-type=\"string\"", "Code") +
                       OdsCell("office:value-type=\"string\"", "EAN") +
                       OdsCell("office:value-type=\"string\"", "Price") +
                       "</table:table-row><table:table-row>" +
                       OdsCell("office:value-type=\"float\" office:value=\"5\"") +
                       OdsCell("office:value-type=\"float\" office:value=\"12345678905\"") +
                       OdsCell("table:style-name=\"ce2\" office:value-type=\"float\" "
                               "office:value=\"1.2\"") +
                       "</table:table-row></table:table>",
                   kOdsStyles),
        {});
    // Only the value row is counted; the first row became the header.
    ASSERT_EQ(sheet.Rows.size(), 1U);
    EXPECT_THAT(sheet.Rows[0].Cells(), ElementsAre("5", "0012345678905", "1.2"));
}

// ---- through the import ----

// The problems of importing the file into `page`, as the command line shows them.
std::vector<std::string> ImportFile(ItemsPage& page, const std::string& path) {
    // The sheet is read with default options, so its cells carry the kinds the reader tests above
    // pin down.
    const Sheet sheet = ReadSheet(path, {});
    // Columns are matched by the sheet's header against the page's table and column definitions,
    // and the report collects each refused cell as a problem.
    const ImportReport report =
        ImportSheet(page, sheet, MatchColumns(page.MemTable, page.Columns(), sheet.Header));
    std::vector<std::string> problems;
    for (const ImportProblem& p : report.Problems)
        problems.push_back(DescribeProblem(p));
    return problems;
}

// Rows are counted with the header as row 1. A row with a problem is left out whole, so Tea (a
// date price), the row whose Code is a date and Salt (a boolean barcode) are missing from the
// page. Milk keeps its padded barcode, and Jam gets a price of 0 from a formula that libxlsxwriter
// stored without a value.
TEST(CellKindImportTest, DatesAreRefusedAndPaddedBarcodesKeepTheirZeros) {
    FixtureFolder folder;
    test::ScriptedHost host;
    ItemsPage page(host);
    EXPECT_THAT(ImportFile(page, folder.Xlsx("prices.xlsx",
                                             "=sheet Prices\n"
                                             "Code\tName\tPrice\tEAN\n"
                                             "#7\tTea\t#45352@dd.mm.yyyy\t4006381333931\n"
                                             "#8\tMilk\t#1.2@0.00\t#12345678905@0000000000000\n"
                                             "#45293%14\tBread\t#1\t\n"
                                             "#9\tJam\t=B2*2\t\n"
                                             "#10\tSalt\t#0.5\t?TRUE\n")),
                ElementsAre("row 2, column Price: a date (2024-03-01), not a price",
                            "row 4, column Code: a date (2024-01-02), not a number",
                            // libxlsxwriter's formula without its value: a 0 as Excel keeps it
                            "row 6, column EAN: a boolean (TRUE), not a barcode"));
    // Fields follow the table's columns: PLU, Name, VAT, Prc, PrcType, Stn, Grp, Bar. The sheet
    // has no VAT, PrcType, Stn or Grp, so these hold 1, 0, 1 and 1 in both rows, and a price of
    // 1.2 is written as 1.20.
    EXPECT_EQ(page.Rows(), "\"8\";\"Milk\";\"1\";\"1.20\";\"0\";\"1\";\"1\";\"0012345678905\";\r\n"
                           "\"9\";\"Jam\";\"1\";\"0.00\";\"0\";\"1\";\"1\";;\r\n");
}

// In the 1904 file, style 1 makes 43890 the date 2024-03-01. A formula with no <v> is named
// together with the advice to save the file from a spreadsheet program, and the #N/A error is
// refused. Only row 5, whose formula kept its value 8, comes in.
TEST(CellKindImportTest, FormulasWithoutValuesAnd1904DatesAreNamed) {
    FixtureFolder folder;
    test::ScriptedHost host;
    ItemsPage page(host);
    const std::string rows =
        "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Code</t></is></c>"
        "<c r=\"B1\" t=\"inlineStr\"><is><t>Price</t></is></c></row>"
        "<row r=\"2\"><c r=\"A2\"><v>1</v></c><c r=\"B2\" s=\"1\"><v>43890</v></c></row>"
        "<row r=\"3\"><c r=\"A3\"><v>2</v></c><c r=\"B3\"><f>A3*2</f></c></row>"
        "<row r=\"4\"><c r=\"A4\"><v>3</v></c><c r=\"B4\" t=\"e\"><v>#N/A</v></c></row>"
        "<row r=\"5\"><c r=\"A5\"><v>4</v></c><c r=\"B5\"><f>A5*2</f><v>8</v></c></row>";
    EXPECT_THAT(ImportFile(page, folder.XlsxByHand("1904.xlsx", rows, kHandStyles, true)),
                ElementsAre("row 2, column Price: a date (2024-03-01), not a price",
                            "row 3, column Price: a formula without a stored value (=A3*2), not "
                            "a price: open the file in a spreadsheet program and save it, so "
                            "that it keeps the values.",
                            "row 4, column Price: an error value (#N/A), not a price"));
    // The sheet has no Name column, so the name stays empty between its two semicolons.
    EXPECT_EQ(page.Rows(), "\"4\";;\"1\";\"8.00\";\"0\";\"1\";\"1\";;\r\n");
}

// A date-typed ODS cell under Price is refused just like the XLSX one. Row 3's EAN takes its zeros
// from ce1, the thirteen-digit style the reader tests use.
TEST(CellKindImportTest, OdsDatesAreRefusedToo) {
    FixtureFolder folder;
    test::ScriptedHost host;
    ItemsPage page(host);
    EXPECT_THAT(
        ImportFile(page, folder.Ods("prices.ods",
                                    "<table:table table:name=\"Prices\"><table:table-row>" +
                                        OdsCell("office:value-type=\"string\"", "Code") +
                                        OdsCell("office:value-type=\"string\"", "Price") +
                                        OdsCell("office:value-type=\"string\"", "EAN") +
                                        "</table:table-row><table:table-row>" +
                                        OdsCell("office:value-type=\"float\" office:value=\"1\"") +
                                        OdsCell("office:value-type=\"date\" "
                                                "office:date-value=\"2024-03-01\"") +
                                        "</table:table-row><table:table-row>" +
                                        OdsCell("office:value-type=\"float\" office:value=\"2\"") +
                                        OdsCell("office:value-type=\"float\" office:value=\"3\"") +
                                        OdsCell("table:style-name=\"ce1\" "
                                                "office:value-type=\"float\" "
                                                "office:value=\"12345678905\"") +
                                        "</table:table-row></table:table>",
                                    kOdsStyles)),
        ElementsAre("row 2, column Price: a date (2024-03-01), not a price"));
    // Row 2 is refused, so only PLU 2 stands, with its price written as 3.00.
    EXPECT_EQ(page.Rows(), "\"2\";;\"1\";\"3.00\";\"0\";\"1\";\"1\";\"0012345678905\";\r\n");
}

// ---- the export ----

class ExportedItems : public ::testing::Test {
protected:
    // One item whose barcode starts with zeros and whose price has two decimals: the two things
    // the export must keep.
    void SetUp() override {
        page.MemTable.Append();
        page.MemTable.FieldByName("PLU").SetText("5");
        // The table holds CP1251 text, so the Cyrillic name is converted before it is set; the
        // readers give it back as UTF-8.
        page.MemTable.FieldByName("Name").SetText(Cp1251("Сок"));
        page.MemTable.FieldByName("Prc").SetText("1.20");
        page.MemTable.FieldByName("Bar").SetText("0012345678905");
        page.MemTable.Post();
    }

    // Declared before page, so the host exists when page's constructor takes it.
    test::ScriptedHost host;
    ItemsPage page{host};
    FixtureFolder folder;
};

// Both formats read back the same way: the price as a Number whose text is 1.2, and the barcode as
// Text, so its zeros survive. Index 3 is Price and 7 is Barcode.
TEST_F(ExportedItems, SpreadsheetsHaveTheGridsTitlesAndPricesWithTwoDecimals) {
    for (const char* name : {"out.xlsx", "out.ods"}) {
        SCOPED_TRACE(name);
        ExportTable(page.MemTable, folder.Path(name), "Items", page.Columns());
        const Sheet sheet = ReadSheet(folder.Path(name), {});
        EXPECT_THAT(sheet.Header, ElementsAre("PLU code", "Name", "VAT", "Price", "Type price",
                                              "Departament", "Group", "Barcode"));
        ASSERT_EQ(sheet.Rows.size(), 1U);
        EXPECT_THAT(sheet.Rows[0].Cells(),
                    ElementsAre("5", "Сок", "1", "1.2", "0", "1", "1", "0012345678905"));
        EXPECT_EQ(sheet.Rows[0].KindOf(3), CellKind::Number);
        EXPECT_EQ(sheet.Rows[0].KindOf(7), CellKind::Text); // a barcode stays text
    }
    // Checks the package parts directly. styles.xml must hold the two-decimal format, and cell D2,
    // the price under the header row, must use style 1 with 1.20 stored as written.
    ZipReader xlsx(folder.Path("out.xlsx"));
    EXPECT_THAT(xlsx.Read(QStringLiteral("xl/styles.xml")).toStdString(),
                HasSubstr("formatCode=\"0.00\""));
    EXPECT_THAT(xlsx.Read(QStringLiteral("xl/worksheets/sheet1.xml")).toStdString(),
                HasSubstr("<c r=\"D2\" s=\"1\"><v>1.20</v></c>"));
    ZipReader ods(folder.Path("out.ods"));
    const std::string content = ods.Read(QStringLiteral("content.xml")).toStdString();
    EXPECT_THAT(content, HasSubstr("number:decimal-places=\"2\""));
    EXPECT_THAT(content, HasSubstr("number:min-integer-digits=\"1\""));
    // The ODS cell carries both its value and its shown text as 1.20, under the automatic style
    // named price.
    EXPECT_THAT(content, HasSubstr("table:style-name=\"price\" office:value-type=\"float\" "
                                   "office:value=\"1.20\"><text:p>1.20</text:p>"));
    // CSV keeps the field names scripts know.
    ExportTable(page.MemTable, folder.Path("out.csv"), "Items", page.Columns());
    // The CSV is read raw: its header holds field names, not titles, and ends with CR LF.
    QFile csv(QString::fromStdString(folder.Path("out.csv")));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    EXPECT_THAT(csv.readAll().toStdString(), HasSubstr("PLU,Name,VAT,Prc,PrcType,Stn,Grp,Bar\r\n"));
}

// VAT's title becomes "group", which the import would take for Grp's "Group", so both columns fall
// back to their field names, VAT and Grp. The hidden Bar column is named by its field too. With no
// column definitions at all, every column gets its field name.
TEST_F(ExportedItems, TitlesTwoColumnsShareAndHiddenColumnsGiveFieldNames) {
    std::vector<ColumnDef> columns = page.Columns();
    for (ColumnDef& column : columns) {
        if (column.FieldName == "VAT")
            column.Title = "group"; // as the import sees it, the title of Grp
        if (column.FieldName == "Bar")
            column.Visible = false;
    }
    EXPECT_THAT(
        SpreadsheetHeader(page.MemTable, columns),
        ElementsAre("PLU code", "Name", "VAT", "Price", "Type price", "Departament", "Grp", "Bar"));
    EXPECT_THAT(SpreadsheetHeader(page.MemTable, {}),
                ElementsAre("PLU", "Name", "VAT", "Prc", "PrcType", "Stn", "Grp", "Bar"));
    // And the file imports back as it was.
    ExportTable(page.MemTable, folder.Path("out.xlsx"), "Items", columns);
    // A fresh page on its own host imports the exported file. No problems and equal rows show that
    // the fallback names map back to the right fields.
    test::ScriptedHost otherHost;
    ItemsPage other(otherHost);
    EXPECT_THAT(ImportFile(other, folder.Path("out.xlsx")), ::testing::IsEmpty());
    EXPECT_EQ(other.Rows(), page.Rows());
}

} // namespace
} // namespace tillora
