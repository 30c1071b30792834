// tillora-cli --json against a real kassgate with its simulated register:
// every run prints one JSON document on standard output, the page's values as
// the texts its table file holds, and an error as an error document with the
// usual exit status.
#include "common/Cp1251.h"
#include "tests/e2e/CliFixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gmock/gmock.h>

namespace tillora {
namespace {

using ::testing::HasSubstr;

// Fixture for runs of tillora-cli with --json; each test gets its helpers plus the parsing and
// comparison methods below.
class CliJsonEndToEndTest : public CliFixture {
protected:
    // The run's standard output, which must be one JSON object and nothing else.
    static QJsonObject Document(const Result& result) {
        // These are EXPECTs, not ASSERTs, so a run whose output is not one JSON object is reported
        // with its stdout and stderr, and the test goes on. It then gets an empty object, and the
        // later lookups fail one by one instead of crashing.
        QJsonParseError error{};
        const QJsonDocument document =
            QJsonDocument::fromJson(QByteArray::fromStdString(result.Out), &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError)
            << "stdout: " << result.Out << "\nstderr: " << result.Err;
        EXPECT_TRUE(document.isObject());
        return document.object();
    }

    // Makes the items of `utf8` (a table file's text) the register's only ones.
    void WriteItems(const std::string& utf8) {
        // Clearing the page first is what makes the written rows the only ones, whatever the
        // register held before this test.
        ASSERT_EQ(Cli({"--yes", "delete", "items", "--all"}).Status, 0);
        // The table file is kept in Windows-1251, so the UTF-8 text is converted before it is
        // written.
        WriteFile("items.csv", cp1251::FromUtf8(utf8).value());
        const Result write =
            Cli({"--yes", "write", "items", QString::fromStdString(Path("items.csv"))});
        ASSERT_EQ(write.Status, 0) << write.Err;
    }

    // Turns an array or object into compact JSON text so a whole structure can be compared as one
    // string. A scalar goes through toObject and comes out as "{}". QJsonObject keeps its keys
    // sorted, so the expected texts list keys alphabetically.
    static std::string Compact(const QJsonValue& value) {
        return (value.isArray() ? QJsonDocument(value.toArray()) : QJsonDocument(value.toObject()))
            .toJson(QJsonDocument::Compact)
            .toStdString();
    }
};

// Three rows that test the quoting rules. A name with doubled quotes must come out as Хлеб "Бял".
// A barcode with leading zeros must stay text. A price must keep its trailing zero, as in
// 12345.60. An unquoted empty Bar field must become "".
const char* const kItems = "PLU;Name;VAT;Prc;PrcType;Stn;Grp;Bar;\r\n"
                           "\"1\";\"Хлеб \"\"Бял\"\"\";\"2\";\"1.20\";\"0\";\"1\";\"1\";;\r\n"
                           "\"2\";\"Мляко 3%\";\"1\";\"0.99\";\"0\";\"1\";\"1\";\"0012345\";\r\n"
                           "\"3\";\"Tea\";\"1\";\"12345.60\";\"1\";\"2\";\"1\";;\r\n";

// The three argument lists show that --json may stand before or after the command, and that --rows
// 1-3 (every row here) gives the same page as no row list.
TEST_F(CliJsonEndToEndTest, ReadGivesThePageWithItsTextsAsUtf8AndMoneyAsDecimalText) {
    WriteItems(kItems);
    for (const QStringList& args :
         {QStringList{"--json", "read", "items"}, QStringList{"read", "items", "--json"},
          QStringList{"read", "items", "--json", "--rows", "1-3"}}) {
        // The trace names which argument list a failure belongs to.
        SCOPED_TRACE(args.join(' ').toStdString());
        const Result read = Cli(args);
        ASSERT_EQ(read.Status, 0) << read.Err;
        const QJsonObject json = Document(read);
        EXPECT_EQ(json[u"page"].toString(), "items");
        EXPECT_EQ(json[u"title"].toString(), "Items");
        // Only the first column is checked; it carries both the field name and its title.
        EXPECT_EQ(Compact(json[u"columns"].toArray().first()),
                  R"({"field":"PLU","title":"PLU code"})");
        // Every value is a JSON string, even numbers and money, so "1.20" and "0012345" reach the
        // caller exactly as the table file writes them.
        EXPECT_EQ(Compact(json[u"rows"]),
                  R"([{"Bar":"","Grp":"1","Name":"Хлеб \"Бял\"","PLU":"1","Prc":"1.20",)"
                  R"("PrcType":"0","Stn":"1","VAT":"2"},)"
                  R"({"Bar":"0012345","Grp":"1","Name":"Мляко 3%","PLU":"2","Prc":"0.99",)"
                  R"("PrcType":"0","Stn":"1","VAT":"1"},)"
                  R"({"Bar":"","Grp":"1","Name":"Tea","PLU":"3","Prc":"12345.60",)"
                  R"("PrcType":"1","Stn":"2","VAT":"1"}])");
    }

    // The IP settings: their fields as one row.
    const Result ip = Cli({"--json", "read", "ip"});
    ASSERT_EQ(ip.Status, 0) << ip.Err;
    const QJsonArray ipRows = Document(ip)[u"rows"].toArray();
    ASSERT_EQ(ipRows.size(), 1);
    // Only the length of the address text is checked, not its digits.
    EXPECT_EQ(ipRows[0].toObject()[u"IPAddress"].toString().size(), 15);

    // show: the same shape from a file, without the register.
    const Result show = Cli({"--json", "show", "items", QString::fromStdString(Path("items.csv"))});
    ASSERT_EQ(show.Status, 0) << show.Err;
    // show reads the file written by WriteItems, and the register holds the same rows, so both
    // must give identical rows. The right-hand side runs a second read.
    EXPECT_EQ(Compact(Document(show)[u"rows"]),
              Compact(Document(Cli({"--json", "read", "items"}))[u"rows"]));

    const Result pages = Cli({"--json", "pages"});
    ASSERT_EQ(pages.Status, 0) << pages.Err;
    const QJsonObject list = Document(pages);
    // The pages list must also name a non-empty model. Its first entry must be the items page,
    // with table 0 in the programming group.
    EXPECT_FALSE(list[u"model"].toString().isEmpty());
    EXPECT_EQ(Compact(list[u"pages"].toArray().first()),
              R"({"group":"programming","page":"items","table":0,"title":"Items"})");
}

TEST_F(CliJsonEndToEndTest, DiffListsEachDifferenceAndExitsThreeWhenThereAreAny) {
    WriteItems(kItems);
    // The register holds exactly items.csv, so nothing differs and the exit status is 0.
    const Result same = Cli({"--json", "diff", "items", QString::fromStdString(Path("items.csv"))});
    EXPECT_EQ(same.Status, 0) << same.Err;
    // With sorted keys, "differences" comes before "equal".
    EXPECT_EQ(Compact(Document(same)), R"({"differences":[],"equal":true})");

    // Compared with the register, this file changes row 1's price from 1.20 to 1.30, leaves out
    // row 2 and adds row 4.
    WriteFile("other.csv",
              cp1251::FromUtf8("PLU;Name;VAT;Prc;PrcType;Stn;Grp;Bar;\r\n"
                               "\"1\";\"Хлеб \"\"Бял\"\"\";\"2\";\"1.30\";\"0\";\"1\";"
                               "\"1\";;\r\n"
                               "\"3\";\"Tea\";\"1\";\"12345.60\";\"1\";\"2\";\"1\";;\r\n"
                               "\"4\";\"New\";\"1\";\"2.00\";\"0\";\"1\";\"1\";;\r\n")
                  .value());
    const Result differ =
        Cli({"diff", "items", QString::fromStdString(Path("other.csv")), "--json"});
    // Any difference makes the exit status 3.
    EXPECT_EQ(differ.Status, 3) << differ.Err;
    const QJsonObject json = Document(differ);
    // The default of true makes a missing "equal" key fail as well.
    EXPECT_FALSE(json[u"equal"].toBool(true));
    QStringList kinds;
    for (const QJsonValue& d : json[u"differences"].toArray()) {
        EXPECT_EQ(d[u"page"].toString(), "items");
        kinds << d[u"kind"].toString() + d[u"key"].toString();
        // For a changed row, the register's text must hold the old price, and the file's text the
        // new price and the name.
        if (d[u"kind"].toString() == "~") {
            EXPECT_THAT(d[u"register"].toString().toStdString(), HasSubstr("1.20"));
            EXPECT_THAT(d[u"file"].toString().toStdString(), HasSubstr("1.30"));
            EXPECT_THAT(d[u"file"].toString().toStdString(), HasSubstr("Хлеб"));
        }
    }
    kinds.sort();
    // Each kind is joined to its key, and the list is sorted. '+' sorts before '-', and '-' before
    // '~' in ASCII, so the list must read "+4 -2 ~1": one added, one missing, one changed.
    EXPECT_EQ(kinds.join(' ').toStdString(), "+4 -2 ~1");
}

TEST_F(CliJsonEndToEndTest, AReportNeedsNoPdfAndGivesItsRowsWithTheirNames) {
    // As a service or root without a login runs it: the command says nothing
    // on stderr but its own words.
    qunsetenv("XDG_RUNTIME_DIR");
    const Result report = Cli({"report", "departments-report", "--json"});
    ASSERT_EQ(report.Status, 0) << report.Err;
    // With XDG_RUNTIME_DIR unset, standard error must still be empty on success.
    EXPECT_EQ(report.Err, "");
    const QJsonObject json = Document(report);
    EXPECT_EQ(json[u"page"].toString(), "departments-report");
    QStringList fields;
    for (const QJsonValue& column : json[u"columns"].toArray())
        fields << column[u"field"].toString();
    ASSERT_TRUE(fields.contains("Name"));
    // Name must be the column right after Row.
    EXPECT_EQ(fields.indexOf("Name"), fields.indexOf("Row") + 1);

    // The same rows as the report's table file, value for value.
    ASSERT_EQ(
        Cli({"read", "departments-report", "-o", QString::fromStdString(Path("d.csv"))}).Status, 0);
    const Result file =
        Cli({"--json", "show", "departments-report", QString::fromStdString(Path("d.csv"))});
    const QJsonArray fileRows = Document(file)[u"rows"].toArray();
    const QJsonArray rows = json[u"rows"].toArray();
    ASSERT_EQ(rows.size(), fileRows.size());
    ASSERT_GT(rows.size(), 0);
    bool named = false;
    // Each row must match its file row in every field but Name, which is set aside. At least one
    // report row must carry a non-empty Name.
    for (qsizetype i = 0; i < rows.size(); ++i) {
        QJsonObject row = rows[i].toObject();
        named = named || !row[u"Name"].toString().isEmpty();
        row.remove("Name");
        QJsonObject fromFile = fileRows[i].toObject();
        fromFile.remove("Name");
        EXPECT_EQ(row, fromFile);
    }
    EXPECT_TRUE(named);
    // The same report without --json ends with status 2.
    EXPECT_EQ(Cli({"report", "departments-report"}).Status, 2);
}

// Backup with --json reports the folder and one entry per page, each with its row count and file
// name.
TEST_F(CliJsonEndToEndTest, BackupAndRestoreTellWhatTheyDidAndARefusalIsAnError) {
    const QString folder = QString::fromStdString(Path("backup"));
    const Result backup = Cli({"--yes", "--json", "backup", folder});
    ASSERT_EQ(backup.Status, 0) << backup.Err;
    const QJsonObject saved = Document(backup);
    EXPECT_EQ(saved[u"folder"].toString(), folder);
    QJsonObject items;
    for (const QJsonValue& page : saved[u"pages"].toArray())
        if (page[u"page"].toString() == "items")
            items = page.toObject();
    ASSERT_FALSE(items.isEmpty());
    EXPECT_GT(items[u"rows"].toInt(), 0);
    // The items entry's file must exist in the backup folder and not be empty.
    EXPECT_FALSE(ReadFile("backup/" + items[u"file"].toString().toStdString()).empty());

    // Without --yes, the restore is refused. The exit status is 1, the JSON error code is
    // "refused", and standard error says "Refused".
    const Result refused = Cli({"--json", "restore", folder, "--pages", "departments"});
    EXPECT_EQ(refused.Status, 1);
    EXPECT_EQ(Document(refused)[u"error"][u"code"].toString(), "refused");
    EXPECT_THAT(refused.Err, HasSubstr("Refused"));

    // With --yes and one named page, only departments is restored, and it is the only entry.
    const Result restore = Cli({"--yes", "restore", folder, "--pages", "departments", "--json"});
    ASSERT_EQ(restore.Status, 0) << restore.Err;
    const QJsonArray restored = Document(restore)[u"pages"].toArray();
    ASSERT_EQ(restored.size(), 1);
    EXPECT_EQ(restored[0][u"page"].toString(), "departments");
}

// One failing run. DeadServer points the run at a port from FreePort, Status is the expected exit
// status, Code is error.code, and Message must appear both in the JSON message and on stderr.
struct ErrorCase {
    const char* Name;
    QStringList Args;
    bool DeadServer;
    int Status;
    const char* Code;
    const char* Message; // a part of it
};

class CliJsonErrorTest : public CliJsonEndToEndTest,
                         public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(CliJsonErrorTest, AFailureIsOneErrorDocumentWithTheUsualStatus) {
    const ErrorCase& c = GetParam();
    // Nothing is expected to listen on this port, hence the "Nothing answers" case.
    if (c.DeadServer)
        UsePort(test::FreePort());
    const Result result = Cli(c.Args);
    EXPECT_EQ(result.Status, c.Status) << result.Err;
    const QJsonObject json = Document(result);
    // The document holds the error object and no other key.
    ASSERT_EQ(json.keys(), QStringList{"error"});
    EXPECT_EQ(json[u"error"][u"code"].toString(), c.Code);
    EXPECT_THAT(json[u"error"][u"message"].toString().toStdString(), HasSubstr(c.Message));
    // Standard error still tells a person.
    EXPECT_THAT(result.Err, HasSubstr(c.Message));
}

// Failures at run time (no server, missing file) exit with 1 and code "error". Wrong use (logo has
// no table file, a command that prints no JSON, an unknown page, a bad row list) exits with 2 and
// code "usage". The lambda gives each case its Name as the test name.
INSTANTIATE_TEST_SUITE_P(
    Cases, CliJsonErrorTest,
    ::testing::Values(
        ErrorCase{
            "NothingAnswers", {"--json", "read", "items"}, true, 1, "error", "Nothing answers"},
        ErrorCase{"MissingFile",
                  {"show", "items", "/nonexistent/items.csv", "--json"},
                  false,
                  1,
                  "error",
                  "/nonexistent/items.csv"},
        ErrorCase{
            "LogoHasNoTableFile", {"--json", "read", "logo"}, false, 2, "usage", "no table file"},
        ErrorCase{"CommandWithoutJson",
                  {"--json", "delete", "items", "--all"},
                  false,
                  2,
                  "usage",
                  "delete prints no JSON"},
        ErrorCase{"UnknownPage", {"--json", "read", "nosuchpage"}, false, 2, "usage", "nosuchpage"},
        ErrorCase{
            "BadRowList", {"--json", "read", "items", "--rows", "x"}, false, 2, "usage", "--rows"}),
    [](const auto& info) { return std::string(info.param.Name); });

// A fleet of two registers: the suite's server, and a port where nothing listens.
TEST_F(CliJsonEndToEndTest, AFleetSummaryIsOneDocumentWithEachRegister) {
    const int dead = test::FreePort();
    const std::string fleetFile = WriteFleet({{"north", server->Port(), 1}, {"closed", dead, 1}});
    const Result fleet = Cli({"--fleet", QString::fromStdString(fleetFile), "--json", "read",
                              "items", "-o", QString::fromStdString(Path("items.csv"))});
    // One failed register makes the whole run exit with 1, yet the summary is still one document.
    EXPECT_EQ(fleet.Status, 1) << fleet.Err;
    const QJsonObject json = Document(fleet);
    EXPECT_EQ(json[u"failed"].toInt(), 1);
    // Registers appear in the order of the fleet file.
    const QJsonArray registers = json[u"registers"].toArray();
    ASSERT_EQ(registers.size(), 2);
    const QJsonObject north = registers[0].toObject();
    EXPECT_EQ(north[u"name"].toString(), "north");
    EXPECT_EQ(north[u"status"].toString(), "ok");
    // The default of -1 makes a missing "exit" key fail.
    EXPECT_EQ(north[u"exit"].toInt(-1), 0);
    EXPECT_GT(north[u"rows"].toInt(), 0);
    EXPECT_TRUE(north[u"seconds"].isDouble());
    // Each register's output file takes the register's name before the extension, so items.csv
    // becomes items-north.csv.
    EXPECT_EQ(north[u"output"].toString().toStdString(), Path("items-north.csv"));
    EXPECT_FALSE(ReadFile("items-north.csv").empty()); // each register's own table file
    const QJsonObject closed = registers[1].toObject();
    EXPECT_EQ(closed[u"status"].toString(), "failed");
    EXPECT_EQ(closed[u"exit"].toInt(), 1);
    // A register that failed has a null row count and a message instead.
    EXPECT_TRUE(closed[u"rows"].isNull());
    EXPECT_THAT(closed[u"message"].toString().toStdString(), HasSubstr("Nothing answers"));
}

} // namespace
} // namespace tillora
