// The readers of price lists: delimited text in its encodings, delimiters and
// quotes, XLSX written by libxlsxwriter, ODS with its repeated rows
// and cells; every row carries the number a spreadsheet shows for it.
#include "tests/tool/exchange/ExchangeFixtures.h"
#include "tool/data/Error.h"
#include "tool/exchange/DelimitedText.h"
#include "tool/exchange/Sheet.h"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tillora {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

using Cells = std::vector<std::string>;
using namespace std::string_literals;

// The rows of a sheet as (number, cells) pairs, for one comparison.
std::vector<std::pair<int, Cells>> RowsOf(const Sheet& sheet) {
    // Copies each row's number next to its cells, so that one EXPECT_EQ compares both and prints
    // both sheets in full when they differ.
    std::vector<std::pair<int, Cells>> rows;
    for (const SheetRow& row : sheet.Rows)
        rows.emplace_back(row.Number, row.Cells());
    return rows;
}

// A row keeps its cells in one text: cells set out of order, written again,
// empty ones between and after, and their kinds, read back as they were set.
TEST(SheetRowTest, CellsSetInAnyOrderReadBackAsSet) {
    // The 7 is the row's number as a spreadsheet shows it; the last check expects it to survive
    // Release.
    SheetRow row(7);
    // Setting column 2 first grows the row to three cells, the two before it empty: ["", "",
    // "12.5"].
    row.SetCell(2, "12.5", CellKind::Number);
    row.SetCell(0, "Хлеб");
    // AddCell appends after the last cell, here at index 3; then SetCell(5) fills index 4 with an
    // empty cell, giving the six cells checked below.
    row.AddCell("");
    row.SetCell(5, "");
    EXPECT_EQ(row.Cells(), (Cells{"Хлеб", "", "12.5", "", "", ""}));
    EXPECT_EQ(row.KindOf(2), CellKind::Number);
    EXPECT_EQ(row.KindOf(0), CellKind::Text);
    // Reading past the row's end is no error: a missing cell reads as empty text.
    EXPECT_EQ(row.KindOf(9), CellKind::Text);
    EXPECT_EQ(row.Cell(9), "");
    // Writing a cell again replaces its text and its kind together.
    row.SetCell(2, "TRUE", CellKind::Boolean);
    EXPECT_EQ(row.Cells(), (Cells{"Хлеб", "", "TRUE", "", "", ""}));
    EXPECT_EQ(row.KindOf(2), CellKind::Boolean);
    // Only the trailing empty cells 3 to 5 go; the empty cell 1 between filled ones stays.
    row.DropEmptyTail();
    EXPECT_EQ(row.Cells(), (Cells{"Хлеб", "", "TRUE"}));
    row.SetCell(2, "x");
    // The kind is checked only after ForgetTextKinds, so the check holds whatever kind SetCell
    // gives by default.
    row.ForgetTextKinds();
    EXPECT_EQ(row.KindOf(2), CellKind::Text);
    // Cost is taken before Release so that the drop in what the row holds can be compared.
    const std::int64_t cost = row.Cost();
    row.Release();
    EXPECT_TRUE(row.Empty());
    EXPECT_LT(row.Cost(), cost);
    EXPECT_EQ(row.Number, 7);
}

// One file of delimited text and all that reading it must give back.
struct DelimitedCase {
    const char* Name;
    std::string Bytes;
    // Left as {} in most cases: delimiter and encoding are then found from the bytes.
    SheetOptions Options;
    Cells Header;
    std::vector<std::pair<int, Cells>> Rows;
    // The reader's own account of the delimiter and encoding it settled on, compared as the whole
    // text.
    const char* Notes;
};

class DelimitedTextTest : public ::testing::TestWithParam<DelimitedCase> {};

// Runs once per DelimitedCase below; the test name comes from the case's Name.
TEST_P(DelimitedTextTest, ReadsHeaderRowsAndTellsWhatItFound) {
    const DelimitedCase& c = GetParam();
    const Sheet sheet = ReadDelimitedText(c.Bytes, c.Options);
    EXPECT_EQ(sheet.Header, c.Header);
    EXPECT_EQ(RowsOf(sheet), c.Rows);
    EXPECT_EQ(sheet.Notes, c.Notes);
}

// Row numbers count file lines as a spreadsheet does: the header is row 1. In
// RowsCountedAsASpreadsheetDoes the two-line cell is row 2, the blank line is row 3 and gives no
// row back, and "3;C" is row 4. In ForcedDelimiterAndEncoding the forced ";" keeps "A,B" one cell,
// and the file has only a header, so no rows. An apostrophe is taken off before "=" and "-" but
// kept before "Tis".
INSTANTIATE_TEST_SUITE_P(
    Files, DelimitedTextTest,
    ::testing::Values(
        // A decimal comma stays as the file writes it: the import decides per column.
        DelimitedCase{"Utf8BomSemicolon",
                      "\xEF\xBB\xBF"
                      "Code;Name;Price\r\n1;Хлеб;1,20\r\n2;Milk 1,5%;0,99\r\n",
                      {},
                      {"Code", "Name", "Price"},
                      {{2, {"1", "Хлеб", "1,20"}}, {3, {"2", "Milk 1,5%", "0,99"}}},
                      "delimiter \";\", UTF-8 with byte-order mark"},
        DelimitedCase{"Utf8CommaQuoted",
                      "Code,Name,Price\n1,\"Milk, 1 l\",0.99\n2,\"Say \"\"hi\"\"\",10\n",
                      {},
                      {"Code", "Name", "Price"},
                      {{2, {"1", "Milk, 1 l", "0.99"}}, {3, {"2", "Say \"hi\"", "10"}}},
                      "delimiter \",\", UTF-8"},
        DelimitedCase{"Windows1251Tab",
                      Cp1251("Код\tИмя\tЦена\n7\tМолоко\t2,50\n"),
                      {},
                      {"Код", "Имя", "Цена"},
                      {{2, {"7", "Молоко", "2,50"}}},
                      "delimiter tab, Windows-1251"},
        DelimitedCase{"Pipe",
                      "Code|Name\n1|A\n",
                      {},
                      {"Code", "Name"},
                      {{2, {"1", "A"}}},
                      "delimiter \"|\", UTF-8"},
        // A cell over two lines is one row; a blank line is a row of its own.
        DelimitedCase{"RowsCountedAsASpreadsheetDoes",
                      "Code;Name\n1;\"two\nlines\"\n\n3;C\n",
                      {},
                      {"Code", "Name"},
                      {{2, {"1", "two\nlines"}}, {4, {"3", "C"}}},
                      "delimiter \";\", UTF-8"},
        // A decimal-comma locale's export: prices quoted in a ","-file.
        DelimitedCase{"CommaFileWithQuotedDecimalCommas",
                      "Code,Price\n1,\"1,20\"\n2,\"12,5\"\n",
                      {},
                      {"Code", "Price"},
                      {{2, {"1", "1,20"}}, {3, {"2", "12,5"}}},
                      "delimiter \",\", UTF-8"},
        // "Unicode text" of a spreadsheet: UTF-16 with its mark, tabs.
        DelimitedCase{"Utf16LittleEndian",
                      "\xFF\xFE"
                      "C\0o\0d\0e\0\t\0\x1D\x04\x30\x04\n\0"
                      "1\0\t\0=\xD8\x00\xDE\n\0"s,
                      {},
                      {"Code", "На"},
                      {{2, {"1", "\xF0\x9F\x98\x80"}}},
                      "delimiter tab, UTF-16 LE"},
        DelimitedCase{"Utf16BigEndian",
                      "\xFE\xFF\0A\0;\0B\0\n\0\x31\0;\x04\x10"s,
                      {},
                      {"A", "B"},
                      {{2, {"1", "А"}}},
                      "delimiter \";\", UTF-16 BE"},
        // What an export marked so that a spreadsheet keeps it text.
        DelimitedCase{"ApostropheBeforeAFormulaIsTakenOff",
                      "Code,Name\n1,'=HYPERLINK(\"x\")\n2,'-5 %\n3,'Tis\n",
                      {},
                      {"Code", "Name"},
                      {{2, {"1", "=HYPERLINK(\"x\")"}}, {3, {"2", "-5 %"}}, {4, {"3", "'Tis"}}},
                      "delimiter \",\", UTF-8"},
        DelimitedCase{"ForcedDelimiterAndEncoding",
                      "A,B;\xC0\n",
                      SheetOptions{";", "windows-1251", ""},
                      {"A,B", "А"},
                      {},
                      "delimiter \";\", Windows-1251"}),
    [](const auto& info) { return std::string(info.param.Name); });

// Each message is matched as a part, so the location and the advice in it are checked without the
// whole text.
TEST(DelimitedTextTest, RefusesWhatItCannotReadAsItIs) {
    const struct {
        std::string Bytes;
        const char* Message;
    } cases[] = {
        // UTF-8 but for one Latin-1 byte on line 3: not Windows-1251 throughout.
        {"Code;Name\n1;\xD0\xA5\xD0\x9B\xD0\xAF\xD0\x91\n2;Caf\xE9\n",
         "Line 3: the file is UTF-8 but for the byte 0xE9, which is no UTF-8: save it as UTF-8 "
         "throughout. Or give --encoding windows-1251"},
        {"Code,Name\n1,\"A\"B\"\n",
         "Row 2: the quoted cell \"A\" is followed by more text before the next delimiter"},
        {"Code,Name\n1,\"A\n2,B\n", "Row 2: a quote opens a cell that no quote closes."},
        {"\xFF\xFE"
         "A\0\n"s,
         "ends in half a character"},
        {"\xFF\xFE\x00\xDC"s, "broken character at byte 2"},
    };
    // On a failure the raw bytes of the case are printed, as no name is given for these cases.
    for (const auto& c : cases)
        EXPECT_THAT([&] { ReadDelimitedText(c.Bytes, {}); },
                    ::testing::ThrowsMessage<Error>(HasSubstr(c.Message)))
            << c.Bytes;
}

// SheetOptions is filled by position: delimiter, encoding, sheet name; an empty one is left to the
// reader to find.
TEST(DelimitedTextTest, RefusesOptionsThatDoNotFit) {
    EXPECT_THAT(
        [] {
            // UTF-8 forced on bytes that are Windows-1251 must be refused, not read as garbled
            // text.
            ReadDelimitedText(Cp1251("Код;Имя\n"), SheetOptions{"", "utf-8", ""});
        },
        ::testing::ThrowsMessage<Error>(HasSubstr("not UTF-8")));
    EXPECT_THAT(
        [] {
            // A delimiter that the reader does not take must be refused with the option named.
            ReadDelimitedText("a,b\n", SheetOptions{"x", "", ""});
        },
        ::testing::ThrowsMessage<Error>(HasSubstr("--delimiter")));
    EXPECT_THAT(
        [] {
            // An encoding name that the reader does not take must be refused with the option
            // named.
            ReadDelimitedText("a,b\n", SheetOptions{"", "latin1", ""});
        },
        ::testing::ThrowsMessage<Error>(HasSubstr("--encoding")));
    EXPECT_THAT(
        [] {
            // 300 semicolons on one line make 301 empty cells, past the limit of 256 columns.
            ReadDelimitedText(std::string(300, ';') + "\n", SheetOptions{";", "", ""});
        },
        ::testing::ThrowsMessage<Error>(HasSubstr("more than 256 columns")));
}

// The workbook comes from the libxlsxwriter fixture program: "#" marks a number, "=sheet" starts a
// sheet, an empty line is an empty row.
TEST(SpreadsheetTest, ReadsAnXlsxThatLibxlsxwriterWrote) {
    FixtureFolder folder;
    // The empty line makes row 3 empty, so the second item is row 4. "00123" is written as text
    // and keeps its zeros; "#4600000000001" is a number that must read back whole, with no
    // exponent.
    const std::string path = folder.Xlsx("prices.xlsx", "=sheet Notes\n"
                                                        "Read me first\n"
                                                        "=sheet Prices\n"
                                                        "Code\tName\tPrice\tEAN\n"
                                                        "#1\tХлеб\t#12.3\t#4600000000001\n"
                                                        "\n"
                                                        "#2\tMilk\t#0.1\t00123\n");
    // The third option names the sheet; here the second sheet of the workbook.
    const Sheet prices = ReadSheet(path, SheetOptions{"", "", "Prices"});
    EXPECT_THAT(prices.Header, ElementsAre("Code", "Name", "Price", "EAN"));
    EXPECT_EQ(RowsOf(prices),
              (std::vector<std::pair<int, Cells>>{{2, {"1", "Хлеб", "12.3", "4600000000001"}},
                                                  {4, {"2", "Milk", "0.1", "00123"}}}));
    // Without --sheet the first sheet is read.
    EXPECT_THAT(ReadSheet(path, {}).Header, ElementsAre("Read me first"));
    // An unknown sheet name is refused with the workbook's sheets listed in their order.
    EXPECT_THAT(
        [&] {
            ReadSheet(path, SheetOptions{"", "", "Stock"});
        },
        ::testing::ThrowsMessage<Error>(HasSubstr("(the sheets: Notes, Prices)")));
}

// Row numbers must count ODS repeats: header row 1, two empty rows 2 and 3, the repeated row as 4
// and 5, then row 6.
TEST(SpreadsheetTest, ReadsAnOdsWithRepeatedRowsAndCells) {
    FixtureFolder folder;
    // The header has three cells though four columns are declared, so the declaration adds no
    // cells.
    const std::string path = folder.Ods(
        "prices.ods",
        "<table:table table:name=\"Prices\">"
        "<table:table-column table:number-columns-repeated=\"4\"/>"
        "<table:table-row><table:table-cell office:value-type=\"string\"><text:p>Code</text:p>"
        "</table:table-cell><table:table-cell office:value-type=\"string\"><text:p>Name</text:p>"
        "</table:table-cell><table:table-cell office:value-type=\"string\"><text:p>Price</text:p>"
        "</table:table-cell></table:table-row>"
        // Two empty rows, then the same row twice.
        "<table:table-row table:number-rows-repeated=\"2\"><table:table-cell/></table:table-row>"
        "<table:table-row table:number-rows-repeated=\"2\">"
        "<table:table-cell office:value-type=\"float\" office:value=\"5\"><text:p>5</text:p>"
        "</table:table-cell>"
        "<table:table-cell office:value-type=\"string\"><text:p>Two<text:s text:c=\"2\"/>"
        "<text:span>spaces</text:span></text:p></table:table-cell>"
        "<table:table-cell office:value-type=\"float\" office:value=\"12.5\"><text:p>12,50 лв."
        "</text:p></table:table-cell></table:table-row>"
        // A cell repeated, a covered cell, and the sheet's empty rest.
        "<table:table-row><table:table-cell office:value-type=\"float\" office:value=\"7\"/>"
        "<table:table-cell table:number-columns-repeated=\"2\" office:value-type=\"string\">"
        "<text:p>x</text:p></table:table-cell><table:covered-table-cell/></table:table-row>"
        "<table:table-row table:number-rows-repeated=\"1048570\">"
        "<table:table-cell table:number-columns-repeated=\"1024\"/></table:table-row>"
        "</table:table>");
    const Sheet sheet = ReadSheet(path, {});
    EXPECT_THAT(sheet.Header, ElementsAre("Code", "Name", "Price"));
    // The price reads "12.5" from office:value, not the shown "12,50 лв."; text:s c="2" gives two
    // spaces and the span's text joins them. The cell repeated twice gives "x", "x", and the
    // covered cell adds nothing. The 1048570 empty rows at the end give no rows.
    EXPECT_EQ(RowsOf(sheet), (std::vector<std::pair<int, Cells>>{{4, {"5", "Two  spaces", "12.5"}},
                                                                 {5, {"5", "Two  spaces", "12.5"}},
                                                                 {6, {"7", "x", "x"}}}));
    EXPECT_THAT(
        [&] {
            ReadSheet(path, SheetOptions{"", "", "Stock"});
        },
        ::testing::ThrowsMessage<Error>(HasSubstr("(the sheets: Prices)")));
}

// Files made to expand past any memory: a cell far longer than a register's
// field, repeated by reference or by a repeat count, and rows repeated past
// what a sheet may hold. Each is refused where it is, before it is copied.
TEST(SpreadsheetTest, RefusesFilesThatExpandPastTheLimits) {
    // The limits met here: 8 KB in a cell, 512 MB for the rows read, 1000000 rows, and row
    // 16777216 as the last.
    FixtureFolder folder;
    // One MiB, far over the 8 KB a cell may hold.
    const std::string big(1024 * 1024, 'x');
    const std::string header = "<row r=\"1\"><c t=\"inlineStr\"><is><t>Code</t></is></c>"
                               "<c t=\"inlineStr\"><is><t>Name</t></is></c></row>";
    // One long shared string that 20,000 cells name: 20 GB as copies.
    std::string named = header;
    // Rows 2 to 20001: 20,000 rows, each naming shared string 0 in column B.
    for (int row = 2; row < 20'002; ++row)
        named +=
            fmt::format("<row r=\"{}\"><c><v>{}</v></c><c t=\"s\"><v>0</v></c></row>", row, row);
    // A paragraph of a million spaces written as <text:s/> runs, in every
    // column of a million rows.
    std::string spaces;
    // 1024 runs of 1024 spaces: 1,048,576 spaces in a text that is small in the file.
    for (int i = 0; i < 1024; ++i)
        spaces += "<text:s text:c=\"1024\"/>";
    const std::string odsHeader =
        "<table:table table:name=\"Prices\"><table:table-row><table:table-cell "
        "office:value-type=\"string\"><text:p>Name</text:p></table:table-cell></table:table-row>";
    // Builds an ODS table: the "Name" header, then one row repeated `rows` times whose cell,
    // holding `text`, is repeated `columns` times.
    const auto repeated = [&](const std::string& text, const char* columns, const char* rows) {
        return odsHeader + "<table:table-row table:number-rows-repeated=\"" + rows +
               "\"><table:table-cell table:number-columns-repeated=\"" + columns +
               "\" office:value-type=\"string\"><text:p>" + text +
               "</text:p></table:table-cell></table:table-row></table:table>";
    };
    // Each case names a file that expands in its own way and the error it must give.
    const struct {
        const char* Name;
        std::string Path;
        // Dots are escaped because it is matched as a regular expression; rows.ods needs one to
        // leave the row number open.
        std::string Message; // a regular expression
    } cases[] = {
        {"a shared string named by every row",
         folder.XlsxByHand("shared.xlsx", named, {}, false, "<si><t>" + big + "</t></si>"),
         "shared\\.xlsx, sheet \"Sheet1\", row 2, column B: the cell holds more than 8 KB"},
        {"an inline string",
         folder.XlsxByHand("inline.xlsx", header +
                                              "<row r=\"2\"><c/><c/><c t=\"inlineStr\"><is>"
                                              "<t>" +
                                              big + "</t><t>y</t></is></c></row>"),
         "inline\\.xlsx, sheet \"Sheet1\", row 2, column C: the cell holds more than 8 KB"},
        {"a row past the last a spreadsheet has",
         folder.XlsxByHand("far.xlsx", header + "<row r=\"3000000000\"><c><v>1</v></c></row>"),
         "far\\.xlsx: a row holds cells past row 16777216"},
        {"spaces repeated in a cell repeated",
         folder.Ods("spaces.ods", repeated("A" + spaces, "1024", "1048575")),
         "spaces\\.ods, sheet \"Prices\", row 2, column A: the cell holds more than 8 KB"},
        {"a long cell repeated", folder.Ods("long.ods", repeated(big, "256", "1000000")),
         "long\\.ods, sheet \"Prices\", row 2, column A: the cell holds more than 8 KB"},
        {"cells that fit repeated past the sheet's memory",
         folder.Ods("rows.ods", repeated(std::string(4000, 'x'), "256", "100000")),
         "rows\\.ods, sheet \"Prices\", row [0-9]{3}: the rows read so far take more than 512 MB"},
        {"rows past the most a sheet holds", folder.Ods("count.ods", repeated("x", "1", "1000001")),
         "count\\.ods, sheet \"Prices\" has more than 1000000 rows"},
        {"a row past the last, after empty rows",
         folder.Ods("far.ods", odsHeader +
                                   "<table:table-row table:number-rows-repeated=\"2000000000\">"
                                   "<table:table-cell/></table:table-row><table:table-row>"
                                   "<table:table-cell office:value-type=\"string\"><text:p>x"
                                   "</text:p></table:table-cell></table:table-row></table:table>"),
         "far\\.ods: a row holds cells past row 16777216"},
        {"a long cell of delimited text",
         folder.Write("long.csv", "Code;Name\r\n1;A\r\n2;" + big + "\r\n"),
         "long\\.csv: Row 3, column B: the cell holds more than 8 KB"},
    };
    // Each case is read through ReadSheet, which goes by the file's extension; its name is printed
    // on a failure.
    for (const auto& c : cases)
        EXPECT_THAT([&] { ReadSheet(c.Path, {}); },
                    ::testing::ThrowsMessage<Error>(::testing::ContainsRegex(c.Message)))
            << c.Name;
}

// The limits are inclusive: a cell of exactly kMaxCellBytes is read, not refused.
TEST(SpreadsheetTest, TakesACellOfTheLongestTextAndCheapEmptyRepeats) {
    FixtureFolder folder;
    const std::string longest(SheetLimits::kMaxCellBytes, 'x');
    const Sheet csv =
        ReadSheet(folder.Write("longest.csv", "Code;Name\r\n1;" + longest + "\r\n"), {});
    // The delimited reader keeps the longest cell whole.
    EXPECT_EQ(RowsOf(csv), (std::vector<std::pair<int, Cells>>{{2, {"1", longest}}}));
    // A cell of the longest text in every column of ten rows, and the
    // sheet's empty rest as LibreOffice writes it.
    const Sheet ods = ReadSheet(
        folder.Ods("longest.ods",
                   "<table:table table:name=\"Prices\"><table:table-row><table:table-cell "
                   "office:value-type=\"string\"><text:p>Name</text:p></table:table-cell>"
                   "</table:table-row><table:table-row table:number-rows-repeated=\"10\">"
                   "<table:table-cell table:number-columns-repeated=\"256\" "
                   "office:value-type=\"string\"><text:p>" +
                       longest +
                       "</text:p></table:table-cell></table:table-row>"
                       "<table:table-row table:number-rows-repeated=\"16777205\">"
                       "<table:table-cell table:number-columns-repeated=\"16384\"/>"
                       "</table:table-row></table:table>"),
        {});
    // Only the ten filled rows come back. 1 header row + 10 rows + 16777205 empty rows is
    // 16777216, the last row allowed, and the empty rows of 16384 cells must cost next to nothing.
    ASSERT_EQ(ods.Rows.size(), 10U);
    // Header row 1 and repeated rows 2 to 11, so the last row read is number 11.
    EXPECT_EQ(ods.Rows.back().Number, 11);
    // Every one of the 256 repeated cells comes back as the full longest text.
    EXPECT_EQ(ods.Rows.back().Cells(), Cells(256, longest));
}

TEST(SpreadsheetTest, RefusesWhatIsNoSpreadsheet) {
    FixtureFolder folder;
    // A file named .xlsx that holds delimited text is refused, not read as text.
    const std::string notZip = folder.Write("prices.xlsx", "Code,Name\n1,A\n");
    EXPECT_THAT([&] { ReadSheet(notZip, {}); },
                ::testing::ThrowsMessage<Error>(HasSubstr("not a spreadsheet file")));
    // The old binary .xls is refused by its extension, whatever the bytes.
    EXPECT_THAT([&] { ReadSheet(folder.Write("old.xls", "x"), {}); },
                ::testing::ThrowsMessage<Error>(HasSubstr(".xls) is not read")));
    // A file that does not exist is reported as one that cannot be opened.
    EXPECT_THAT([&] { ReadSheet(folder.Path("missing.csv"), {}); },
                ::testing::ThrowsMessage<Error>(HasSubstr("Cannot open file")));
}

} // namespace
} // namespace tillora
