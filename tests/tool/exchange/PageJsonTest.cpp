// Pages as JSON: every value the text its table file holds (UTF-8, money as
// decimal text), and JSON rows taken back through the page's own checks with
// the refused ones named by their index and field.
#include "tool/exchange/PageJson.h"
#include "tests/support/ScriptedHost.h"
#include "tests/tool/exchange/ExchangeFixtures.h"
#include "tool/catalog/PageCatalog.h"
#include "tool/data/Error.h"
#include "tool/data/TableFile.h"
#include "tool/pages/PageSetup.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

namespace tillora {
namespace {

// Serializes an object as compact JSON text, so a whole document can be compared as one string.
// QJsonObject keeps its keys sorted, so the text does not depend on insertion order: "columns",
// "page", "rows" and "title" always come out in that order, and so do the keys of each row.
std::string Compact(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

// Serializes an array the same way. Here it turns ProblemsJson's array into one comparable string,
// or into a readable message when an expectation fails.
std::string Compact(const QJsonArray& array) {
    return QJsonDocument(array).toJson(QJsonDocument::Compact).toStdString();
}

// Parses a case's JSON text. A parse error is a non-fatal failure that shows the text. The test
// still goes on with document.array(), which is empty for a failed parse or for a document that is
// not an array.
QJsonArray ArrayOf(const std::string& json) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(json), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << json;
    return document.array();
}

// A page of the catalog set up for the first model, its rows from a table
// file's text written in UTF-8 here and held in Windows-1251.
struct LoadedPage {
    // Members are built in declaration order: host, then info, then page. CreatePage can therefore
    // use a host that already exists. SetupPage's last argument is the decimals prices hold: with
    // 2 a price reads "1.20", and PriceChangeTest passes 0 for whole numbers.
    explicit LoadedPage(const std::string& name, const std::string& fileText = {})
        : info(PageNamed(name)), page(CreatePage(info, host)) {
        SetupPage(*page, ModelList[0], 2);
        // With no text, the page keeps whatever rows SetupPage gave it. Otherwise the UTF-8
        // literal is converted to the Windows-1251 bytes the table file holds before it is read.
        if (!fileText.empty())
            TableFile::Read(page->MemTable, Cp1251(fileText));
    }
    // The table file's rows (UTF-8), without its header.
    std::string Rows() const {
        // Write puts the header line first, and skipping past the first '\n' drops it. If there
        // were no '\n', npos + 1 wraps to 0 and the whole text is kept. The rest is turned back
        // into UTF-8 so that it compares with UTF-8 literals.
        const std::string text = TableFile::Write(page->MemTable);
        return cp1251::ToUtf8(text.substr(text.find('\n') + 1));
    }

    test::ScriptedHost host;
    const PageInfo& info;
    // Declared last, so it is destroyed first, while the host it was created with still exists.
    std::unique_ptr<TfrmBaseFrame> page;
};

// The header gives the file's field order, with Bar last. Each value is quoted, a quote inside a
// value is doubled, an empty Bar is left unquoted, and lines end in CRLF. The 15-digit PLU tests
// the widest code.
const char* const kItemsFile = "PLU;Name;VAT;Prc;PrcType;Stn;Grp;Bar;\r\n"
                               "\"1\";\"Хлеб \"\"Бял\"\"\";\"2\";\"1.20\";\"0\";\"1\";\"1\";;\r\n"
                               "\"123456789012345\";\"50%\";\"0\";\"0.99\";\"1\";\"3\";\"2\";"
                               "\"96385074\";\r\n";

// Columns follow the grid, where Bar comes after VAT, not the file's order. Each row is an object
// keyed by field name and sorted by Qt. The doubled quotes come out as JSON-escaped quotes, and an
// empty Bar is "" rather than null.
TEST(PageJsonTest, ItemsGoOutInGridOrderAsTheirFileTexts) {
    LoadedPage items("items", kItemsFile);
    EXPECT_EQ(
        Compact(PageJson(items.info, *items.page)),
        "{\"columns\":[{\"field\":\"PLU\",\"title\":\"PLU code\"},{\"field\":\"Name\",\"title\":"
        "\"Name\"},{\"field\":\"VAT\",\"title\":\"VAT\"},{\"field\":\"Bar\",\"title\":\"Barcode\"},"
        "{\"field\":\"Prc\",\"title\":\"Price\"},{\"field\":\"PrcType\",\"title\":\"Type "
        "price\"},{\"field\":\"Stn\",\"title\":\"Departament\"},{\"field\":\"Grp\",\"title\":"
        "\"Group\"}],\"page\":\"items\",\"rows\":["
        "{\"Bar\":\"\",\"Grp\":\"1\",\"Name\":\"Хлеб \\\"Бял\\\"\",\"PLU\":\"1\",\"Prc\":\"1.20\","
        "\"PrcType\":\"0\",\"Stn\":\"1\",\"VAT\":\"2\"},"
        "{\"Bar\":\"96385074\",\"Grp\":\"2\",\"Name\":\"50%\",\"PLU\":\"123456789012345\","
        "\"Prc\":\"0.99\",\"PrcType\":\"1\",\"Stn\":\"3\",\"VAT\":\"0\"}],"
        "\"title\":\"Items\"}");
}

// Every page in the catalog is loaded. Pages without a table file are skipped, and SCOPED_TRACE
// names the page behind any failure.
TEST(PageJsonTest, EveryPageWithATableFileGivesEachFieldOnceInEachRow) {
    for (const PageInfo& info : AllPages()) {
        SCOPED_TRACE(std::string(info.ShortName));
        LoadedPage loaded(std::string(info.ShortName));
        if (!loaded.page->HasTableFile())
            continue;
        const MemTable& table = loaded.page->MemTable;
        // A row of the page's defaults where the page takes one.
        if (table.Active() && table.RecordCount() == 0 && loaded.page->Permissions().Append) {
            try {
                loaded.page->MemTable.Append();
                loaded.page->MemTable.Post();
            } catch (const Error&) {
                loaded.page->MemTable.Cancel();
            }
        }
        const QJsonObject json = PageJson(loaded.info, *loaded.page);
        QStringList fields;
        for (const QJsonValue& column : json[u"columns"].toArray())
            fields.append(column[u"field"].toString());
        // removeDuplicates returns how many entries it removed, so 0 means each field is named
        // once.
        EXPECT_EQ(fields.removeDuplicates(), 0);
        for (int f = 0; f < table.FieldCount(); ++f) {
            const FieldDef& def = table.FieldDefAt(f);
            // Only fields that go into the table file must be among the columns. Other fields may
            // be left out.
            EXPECT_TRUE(!def.InFile || fields.contains(QString::fromStdString(def.Name)))
                << def.Name;
        }
        // Every row has exactly one key per column, and every value is a string: numbers go out as
        // text, never as JSON numbers.
        for (const QJsonValue& row : json[u"rows"].toArray()) {
            EXPECT_EQ(row.toObject().keys().size(), fields.size());
            for (const QJsonValue& value : row.toObject())
                EXPECT_TRUE(value.isString());
        }
    }
}

TEST(PageJsonTest, AReportGivesTheNamesItShowsAfterTheirNumbers) {
    LoadedPage report("departments-report");
    const QJsonObject json = PageJson(report.info, *report.page);
    QStringList fields;
    for (const QJsonValue& column : json[u"columns"].toArray())
        fields.append(column[u"field"].toString());
    ASSERT_TRUE(fields.contains(u"Name"));
    // The Name column must sit right after Row. If Row were missing, indexOf would give -1, and
    // Name would then have to be the first column.
    EXPECT_EQ(fields.indexOf(u"Name"), fields.indexOf(u"Row") + 1);
}

// A report's figures are money and quantities: decimal text with the
// decimals the report shows, not the table file's shortest text.
TEST(PageJsonTest, AReportGivesItsAmountsWithTwoDecimalsAndQuantitiesWithThree) {
    // The file holds shortest texts such as "14.4", "0" and "-1.5". The JSON must give "14.40",
    // "0.00" and "-1.500": two decimals for Sum and three for QTY, signs kept.
    LoadedPage report("departments-report", "Row;QTY;Sum;\r\n"
                                            "\"1\";\"2\";\"14.4\";\r\n"
                                            "\"2\";\"0.125\";\"0\";\r\n"
                                            "\"3\";\"-1.5\";\"-3.05\";\r\n");
    QStringList figures;
    for (const QJsonValue& row : PageJson(report.info, *report.page)[u"rows"].toArray())
        figures << row[u"QTY"].toString() + "/" + row[u"Sum"].toString();
    EXPECT_EQ(figures, QStringList({"2.000/14.40", "0.125/0.00", "-1.500/-3.05"}));
}

// JSON from a loaded page goes into a fresh page with Replace. Both the table file text and the
// JSON produced again must match the originals, and all 2 rows count as added.
TEST(PageJsonTest, RowsRoundTripThroughJson) {
    LoadedPage items("items", kItemsFile);
    const QJsonObject json = PageJson(items.info, *items.page);
    LoadedPage other("items");
    const ImportReport report =
        TakeJsonRows(*other.page, json[u"rows"].toArray(), ImportMode::Replace);
    EXPECT_TRUE(report.Problems.empty()) << Compact(ProblemsJson(report.Problems));
    EXPECT_EQ(report.Added, 2);
    EXPECT_EQ(other.Rows(), items.Rows());
    EXPECT_EQ(Compact(PageJson(other.info, *other.page)), Compact(json));

    // The IP page's current row is given an address with zero-padded parts. Whatever form SetText
    // stores, a round trip through JSON must give back the same table file text.
    LoadedPage ip("ip");
    ip.page->MemTable.Edit();
    ip.page->MemTable.FieldByName("IPAddress").SetText("192.168.001.010");
    ip.page->MemTable.Post();
    LoadedPage ipBack("ip");
    const QJsonObject ipJson = PageJson(ip.info, *ip.page);
    EXPECT_TRUE(TakeJsonRows(*ipBack.page, ipJson[u"rows"].toArray(), ImportMode::Replace)
                    .Problems.empty());
    EXPECT_EQ(ipBack.Rows(), ip.Rows());
}

struct TakeCase {
    const char* Name;
    ImportMode Mode;
    const char* Json;
    const char* Problems; // ProblemsJson, compact
    const char* Rows;     // the table file's rows afterwards
};

class TakeJsonRowsTest : public ::testing::TestWithParam<TakeCase> {};

// Each case starts from one stored row, PLU 1 "Bread". In Replace mode that row is gone
// afterwards; UpdateByKey keeps it.
TEST_P(TakeJsonRowsTest, ChecksEachRowAsAnImportDoes) {
    const TakeCase& c = GetParam();
    LoadedPage items("items", "PLU;Name;VAT;Prc;PrcType;Stn;Grp;Bar;\r\n"
                              "\"1\";\"Bread\";\"2\";\"1.00\";\"0\";\"1\";\"1\";;\r\n");
    const ImportReport report = TakeJsonRows(*items.page, ArrayOf(c.Json), c.Mode);
    EXPECT_EQ(Compact(ProblemsJson(report.Problems)), c.Problems);
    EXPECT_EQ(items.Rows(), c.Rows);
}

// Numbers take their shortest text, which the page then formats: 1.5 becomes "1.50". A null Name
// gives an empty field, and fields not given take defaults: VAT 1, PrcType 0, Stn 1, Grp 1.
// Problem rows are 0-based array indexes. In the bad-rows case only PLU 7 (index 5) is taken, and
// "plu" counts as a second PLU. The number 5 and the text "5" are one key, so the second row is
// refused. In UpdateByKey, a null VAT keeps the stored 2 and " New " keeps its spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, TakeJsonRowsTest,
    ::testing::Values(
        TakeCase{"NumbersAreTheirShortestDecimalText", ImportMode::Replace,
                 R"([{"PLU": 123456789012345, "Name": "Сок", "Prc": 1.5, "VAT": 3},
                     {"PLU": 7, "Prc": 0.1, "Name": null}])",
                 "[]",
                 "\"123456789012345\";\"Сок\";\"3\";\"1.50\";\"0\";\"1\";\"1\";;\r\n"
                 "\"7\";;\"1\";\"0.10\";\"0\";\"1\";\"1\";;\r\n"},
        TakeCase{
            "BadPriceUnknownFieldAndWrongKinds", ImportMode::Replace,
            R"([{"PLU": 2, "Prc": "abc"},
                     {"PLU": 3, "Cost": "1.00"},
                     "PLU 4",
                     {"PLU": 5, "Name": ["a"]},
                     {"PLU": 6, "Name": "中"},
                     {"PLU": 7, "Prc": "2.00"},
                     {"PLU": 8, "plu": 9}])",
            R"([{"field":"Prc","message":"Incorrect sum!","row":0},)"
            R"({"field":"Cost","message":"The page has no field \"Cost\".","row":1},)"
            R"({"field":"","message":"A row must be an object of field names and values.","row":2},)"
            R"({"field":"Name","message":"A value must be a text, a number, true, false or null.","row":3},)"
            R"({"field":"Name","message":"\"中\" is not a valid symbol in \"Name\": Windows-1251, the ECR's code page, cannot hold it.","row":4},)"
            R"({"field":"PLU","message":"The row gives the field twice.","row":6}])",
            "\"7\";;\"1\";\"2.00\";\"0\";\"1\";\"1\";;\r\n"},
        TakeCase{"DuplicateKeyIsTheSecondRowsProblem", ImportMode::Replace,
                 R"([{"PLU": 5, "Name": "One"}, {"PLU": "5", "Name": "Two"}])",
                 R"([{"field":"PLU","message":"\"5\" is on row 0 already.","row":1}])",
                 "\"5\";\"One\";\"1\";\"0\";\"0\";\"1\";\"1\";;\r\n"},
        TakeCase{
            "ARowWithoutItsKeyIsRefused", ImportMode::Replace,
            R"([{"Name": "One"}, {"PLU": 2, "Name": "Two"}])",
            R"([{"field":"PLU","message":"no PLU: a row without it (a heading, a category line) is no row of the page.","row":0}])",
            "\"2\";\"Two\";\"1\";\"0\";\"0\";\"1\";\"1\";;\r\n"},
        TakeCase{"UpdateByKeyChangesOnlyTheGivenFieldsAndKeepsBlanks", ImportMode::UpdateByKey,
                 R"([{"PLU": 1, "Prc": "1.50", "VAT": null}, {"PLU": 9, "Name": " New "}])", "[]",
                 "\"1\";\"Bread\";\"2\";\"1.50\";\"0\";\"1\";\"1\";;\r\n"
                 "\"9\";\" New \";\"1\";\"0\";\"0\";\"1\";\"1\";;\r\n"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(PageJsonTest, ErrorsAndDecimalTexts) {
    EXPECT_EQ(Compact(ErrorJson("Cannot open file \"ü.csv\".", "error")),
              R"({"error":{"code":"error","message":"Cannot open file \"ü.csv\"."}})");
    for (const auto& [number, text] :
         std::vector<std::pair<double, std::string>>{{1.2, "1.2"},
                                                     {-0.5, "-0.5"},
                                                     {1e21, "1000000000000000000000"},
                                                     {100, "100"},
                                                     {0.0001, "0.0001"}})
        EXPECT_EQ(DecimalText(number), text);
}

} // namespace
} // namespace tillora
