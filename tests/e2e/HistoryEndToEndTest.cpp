// tillora-cli collect and history against a real kassgate with its simulated
// register, into SQLite and into a PostgreSQL server of the test's own.
#include "tests/e2e/CliFixture.h"
#include "tests/support/PostgresServer.h"

#include "tool/data/Fixed.h"
#include "tool/history/HistoryDatabase.h"
#include "tool/history/HistoryStore.h"
#include "tool/history/HistoryViews.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlQuery>

#include <algorithm>
#include <map>
#include <sstream>

namespace tillora {
namespace {

using ::testing::ContainsRegex;
using ::testing::HasSubstr;
using ::testing::Not;

// A table file's rows as field name -> text (the quotes taken off).
std::vector<std::map<std::string, std::string>> FileRows(const std::string& text) {
    // Splits one line on ';' and takes the first and last character off each field of two or more
    // characters, as the quotes around it. A field that is only "\r", left after the last ';' of a
    // CRLF line, is dropped. So the line "Row";"Sum";\r gives Row and Sum. A field shorter than
    // two characters, such as an empty one, is kept as it is.
    const auto fields = [](const std::string& line) {
        std::vector<std::string> out;
        std::stringstream stream(line);
        std::string field;
        while (std::getline(stream, field, ';'))
            if (field != "\r")
                out.push_back(field.size() >= 2 ? field.substr(1, field.size() - 2) : field);
        return out;
    };
    std::stringstream stream(text);
    std::string line;
    // The first line holds the field names, and every later line is one row.
    std::getline(stream, line);
    const std::vector<std::string> names = fields(line);
    std::vector<std::map<std::string, std::string>> rows;
    while (std::getline(stream, line)) {
        const std::vector<std::string> values = fields(line);
        std::map<std::string, std::string> row;
        // Names and values are paired by position up to the shorter of the two lists. A row with
        // fewer values than names lacks those keys, so a later .at() on them throws.
        for (std::size_t i = 0; i < names.size() && i < values.size(); ++i)
            row[names[i]] = values[i];
        rows.push_back(std::move(row));
    }
    return rows;
}

// Each test runs once per backend. The history database named by db is an SQLite file or a
// PostgreSQL database on the suite's server.
class HistoryEndToEndTest : public CliFixture,
                            public ::testing::WithParamInterface<HistoryBackend> {
protected:
    // The PostgreSQL server is made once for the whole suite, after the base fixture's setup,
    // whichever backend a test uses.
    static void SetUpTestSuite() {
        CliFixture::SetUpTestSuite();
        postgres = std::make_unique<test::PostgresServer>();
    }
    // Torn down in reverse order of SetUpTestSuite.
    static void TearDownTestSuite() {
        postgres.reset();
        CliFixture::TearDownTestSuite();
    }

    void SetUp() override {
        CliFixture::SetUp();
        // SQLite needs no server, only a file path in the fixture's directory.
        if (GetParam() == HistoryBackend::Sqlite) {
            db = Path("history.sqlite");
            return;
        }
        // A PostgreSQL test is skipped when the server's programs are absent, but fails when they
        // are present and the server did not start.
        if (postgres->BinariesMissing())
            GTEST_SKIP() << postgres->Problem();
        ASSERT_TRUE(postgres->Started()) << postgres->Problem();
        // Each test gets a new, empty database, so snapshots from one test never show in another.
        db = postgres->NewDatabase();
    }

    Result Collect(const QStringList& more = {}) const {
        // Prepends "collect --db <db>", so callers pass only the register or other options.
        return Cli(QStringList{"collect", "--db", QString::fromStdString(db)} + more);
    }

    static inline std::unique_ptr<test::PostgresServer> postgres;
    std::string db;
};

TEST_P(HistoryEndToEndTest, ACollectedSnapshotHoldsWhatTheReportPagesShow) {
    const Result collected = Collect({"--register", "shop"});
    ASSERT_EQ(collected.Status, 0) << collected.Err;
    // Anchored at the start of the output, and the page count must be 5.
    EXPECT_THAT(collected.Out, ContainsRegex("^shop: snapshot [0-9]+ stored: 5 pages"));

    THistoryDatabase database(db);
    THistoryStore store(database);
    const auto snapshots = store.Snapshots();
    ASSERT_EQ(snapshots.size(), 1u);
    EXPECT_EQ(snapshots[0].Register.Name, "shop");
    EXPECT_EQ(snapshots[0].Register.Port, server->Port());
    EXPECT_EQ(snapshots[0].Register.EcrLogNo, 1);
    EXPECT_THAT(snapshots[0].ToolVersion, ContainsRegex("^v[0-9]+\\.[0-9]+\\.[0-9]+\\.[0-9]+$"));
    // The snapshot's time must lie within 300 seconds of now, on either side.
    EXPECT_LE(std::abs(snapshots[0].Taken.secsTo(QDateTime::currentDateTimeUtc())), 300);

    // Each page's key field, and its name field where it has one.
    const std::map<std::string, std::pair<std::string, std::string>> pages{
        {"departments-report", {"Row", ""}},
        {"groups-report", {"Row", ""}},
        {"items-report", {"Plu", ""}},
        {"operator-registers", {"OperNom", ""}},
        {"ecr-registers", {"FieldNo", "Description"}},
    };
    for (const auto& [page, fields] : pages) {
        SCOPED_TRACE(page);
        const Result read = Cli({"read", QString::fromStdString(page), "-o",
                                 QString::fromStdString(Path(page + ".csv"))});
        ASSERT_EQ(read.Status, 0) << read.Err;
        const auto fileRows = FileRows(ReadFile(page + ".csv"));
        const PageReport stored = store.Rows(snapshots[0].Id, page);
        ASSERT_FALSE(stored.Figures.empty());
        ASSERT_EQ(stored.Rows.size(), fileRows.size());
        // Rows are matched by key, so the stored order need not follow the file's order.
        std::map<std::int64_t, const ReportRow*> byKey;
        for (const ReportRow& row : stored.Rows)
            byKey[row.Key] = &row;
        for (const auto& fileRow : fileRows) {
            // The key column is parsed with std::stoll, which throws on text that is not a number.
            const std::int64_t key = std::stoll(fileRow.at(fields.first));
            ASSERT_TRUE(byKey.contains(key)) << key;
            const ReportRow& row = *byKey[key];
            if (!fields.second.empty()) {
                EXPECT_EQ(row.Name, fileRow.at(fields.second));
            }
            for (std::size_t f = 0; f < stored.Figures.size(); ++f) {
                const std::string& text = fileRow.at(stored.Figures[f].Field);
                // An empty cell in the file stands for zero.
                EXPECT_EQ(row.Figures[f], Fixed::Parse(text.empty() ? "0" : text))
                    << key << " " << stored.Figures[f].Field;
            }
        }
    }
}

TEST_P(HistoryEndToEndTest, TwoRunsGiveTwoSnapshotsAndTheLaterStandsForTheDay) {
    ASSERT_EQ(Collect({"--register", "shop"}).Status, 0);
    ASSERT_EQ(Collect({"--register", "shop"}).Status, 0);
    {
        THistoryDatabase database(db);
        const auto snapshots = THistoryStore(database).Snapshots();
        ASSERT_EQ(snapshots.size(), 2u);
        // Ids grow with each run, so the later snapshot has the larger Id.
        EXPECT_LT(snapshots[0].Id, snapshots[1].Id);
    }
    // One register, one day: the history is the page itself.
    const Result history =
        Cli({"history", "departments-report", "--db", QString::fromStdString(db), "--json"});
    ASSERT_EQ(history.Status, 0) << history.Err;
    const QJsonObject json =
        QJsonDocument::fromJson(QByteArray::fromStdString(history.Out)).object();
    // The page is read again from the register to compare with the history.
    ASSERT_EQ(
        Cli({"read", "departments-report", "-o", QString::fromStdString(Path("d.csv"))}).Status, 0);
    const auto fileRows = FileRows(ReadFile("d.csv"));
    const QJsonArray lines = json["lines"].toArray();
    // Lines are compared by index below, so history must list them in the same order as the file.
    ASSERT_EQ(static_cast<std::size_t>(lines.size()), fileRows.size());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QJsonObject line = lines[i].toObject();
        // The period is today's local date, in ISO format.
        EXPECT_EQ(line["period"].toString(), QDate::currentDate().toString(Qt::ISODate));
        EXPECT_EQ(line["key"].toInteger(),
                  std::stoll(fileRows[static_cast<std::size_t>(i)].at("Row")));
        // Sum is compared as a double parsed from both texts, so formatting differences such as
        // trailing zeros do not matter.
        EXPECT_DOUBLE_EQ(std::stod(line["figures"].toObject()["Sum"].toString().toStdString()),
                         std::stod(fileRows[static_cast<std::size_t>(i)].at("Sum")));
    }

    // Text output by month with a register column; only the header line is checked.
    const Result text = Cli({"history", "departments-report", "--db", QString::fromStdString(db),
                             "--by", "month", "--register", "shop", "--each-register"});
    ASSERT_EQ(text.Status, 0) << text.Err;
    EXPECT_THAT(text.Out, ContainsRegex("^Period +Register +Key +Name +Quantity +Turnover\n"));
    const Result file = Cli({"history", "departments-report", "--db", QString::fromStdString(db),
                             "-o", QString::fromStdString(Path("h.csv"))});
    ASSERT_EQ(file.Status, 0) << file.Err;
    // Written to a file, the history has as many rows as the page.
    EXPECT_EQ(FileRows(ReadFile("h.csv")).size(), fileRows.size());
}

TEST_P(HistoryEndToEndTest, AFleetKeepsTheRegistersThatAnsweredAndNamesTheOneThatFailed) {
    test::KassgateProcess second;
    // A port from FreePort with no server started on it, so nothing answers there.
    const int dead = test::FreePort();
    const std::string fleetFile = WriteFleet(
        {{"north", server->Port(), 1}, {"south", second.Port(), 2}, {"closed", dead, 1}});
    const Result fleet = Cli({"--fleet", QString::fromStdString(fleetFile), "--jobs", "2",
                              "collect", "--db", QString::fromStdString(db)});
    // Status 1: some registers were collected and one failed.
    EXPECT_EQ(fleet.Status, 1);
    EXPECT_THAT(fleet.Out, ContainsRegex("north +ok "));
    EXPECT_THAT(fleet.Out, ContainsRegex("south +ok "));
    EXPECT_THAT(fleet.Out, ContainsRegex("closed +failed +- .*Nothing answers at 127.0.0.1"));

    THistoryDatabase database(db);
    std::vector<std::string> stored;
    for (const auto& snapshot : THistoryStore(database).Snapshots())
        stored.push_back(snapshot.Register.Name + "/" + std::to_string(snapshot.Register.EcrLogNo));
    // Sorted because with two jobs the order in which snapshots are stored is not fixed.
    std::sort(stored.begin(), stored.end());
    EXPECT_EQ(stored, (std::vector<std::string>{"north/1", "south/2"}));

    // Usage: a fleet names its registers itself; history takes no fleet.
    EXPECT_EQ(Cli({"--fleet", QString::fromStdString(Path("fleet.csv")), "collect", "--db",
                   QString::fromStdString(db), "--register", "x"})
                  .Status,
              2);
    // A --from value that is not a valid date is a usage error, status 2.
    EXPECT_EQ(
        Cli({"history", "items-report", "--db", QString::fromStdString(db), "--from", "2026-13-01"})
            .Status,
        2);
}

// history only reads: a database that is not there, or that holds no history,
// is an error that makes nothing, not an empty history.
TEST_P(HistoryEndToEndTest, HistoryOfADatabaseThatIsNotThereFailsAndMakesNothing) {
    const bool sqlite = GetParam() == HistoryBackend::Sqlite;
    // PostgreSQL: the new, empty database of the test.
    const std::string named = sqlite ? Path("histroy.sqlite") : db;
    const char* said = sqlite ? "There is no history database" : "holds no sales history";
    // A run that made the file or a schema would change what the second run sees.
    for (int run = 0; run < 2; ++run) { // the second finds nothing made by the first
        SCOPED_TRACE(run);
        const Result history =
            Cli({"history", "departments-report", "--db", QString::fromStdString(named)});
        EXPECT_EQ(history.Status, 1);
        EXPECT_THAT(history.Err, HasSubstr(said));
        EXPECT_TRUE(history.Out.empty()) << history.Out;
    }
    if (sqlite) {
        // Reading history must not create the SQLite file.
        EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(named)));
    }
}

// A database URL means that database: postgres:// with an IPv6 host and
// libpq's options reaches the server; anything else with "://" is refused
// before a register is read or a file made.
TEST_P(HistoryEndToEndTest, ADatabaseUrlReachesItsServerOrIsRefused) {
    if (GetParam() == HistoryBackend::PostgreSql) {
        // The user, port and database name come from the test's own database string, so the URL
        // reaches the same database that db opens.
        const HistoryTarget named = ParseHistoryTarget(db);
        const QString host = postgres->LoopbackHost();
        const QString url =
            QStringLiteral("postgres://%1@%2:%3/%4?application_name=collect-e2e&connect_timeout=5")
                .arg(QString::fromStdString(named.User),
                     host.contains(':') ? "[" + host + "]" : host)
                .arg(named.Port)
                .arg(QString::fromStdString(named.Database));
        const Result collected = Cli({"collect", "--db", url, "--register", "shop"});
        ASSERT_EQ(collected.Status, 0) << collected.Err;
        THistoryDatabase database(db, HistoryAccess::Read);
        EXPECT_EQ(THistoryStore(database).Snapshots().size(), 1u);
        // A URL taken for a file path would have made a file named "postgres:" in the working
        // directory.
        EXPECT_FALSE(QFileInfo::exists("postgres:"));
        return;
    }
    // An unknown scheme, a misspelled scheme, and a query option libpq does not have are each
    // refused.
    for (const char* url : {"mysql://shop@127.0.0.1/sales", "postgre://shop@127.0.0.1/sales",
                            "postgres://shop@127.0.0.1/sales?sslmod=require"}) {
        SCOPED_TRACE(url);
        const Result collected = Cli({"collect", "--db", url, "--register", "shop"});
        EXPECT_NE(collected.Status, 0);
        // The error names the URL that was refused.
        EXPECT_THAT(collected.Err, HasSubstr(url));
        // No snapshot may have been stored.
        EXPECT_THAT(collected.Out, Not(HasSubstr("stored")));
        // No file named after the URL's scheme may have been made.
        for (const char* made : {"mysql:", "postgre:", "postgres:"})
            EXPECT_FALSE(QFileInfo::exists(made)) << made;
    }
}

// The views over what a real register reported: every figure of each report
// page is a named column of its view, of the page's decimals, and each
// row's values are those `history --json` gives.
TEST_P(HistoryEndToEndTest, TheViewsShowWhatHistoryShows) {
    ASSERT_EQ(Collect({"--register", "shop"}).Status, 0);
    // Opened for reading only, to query the views directly.
    THistoryDatabase database(db, HistoryAccess::Read);
    for (const ReportView& view : ReportViews()) {
        SCOPED_TRACE(view.View);
        const Result history =
            Cli({"history", view.Page, "--db", QString::fromStdString(db), "--json"});
        ASSERT_EQ(history.Status, 0) << history.Err;
        const QJsonObject answer =
            QJsonDocument::fromJson(QByteArray::fromStdString(history.Out)).object();
        const QJsonArray figures = answer["figures"].toArray();
        // The view must have one column for each figure that history reports, neither more nor
        // fewer.
        ASSERT_EQ(static_cast<std::size_t>(figures.size()), view.Figures.size());
        for (const QJsonValue& figure : figures) {
            const auto column = std::find_if(
                view.Figures.begin(), view.Figures.end(), [&figure](const ViewFigure& f) {
                    return figure["field"].toString() == QString::fromUtf8(f.Field);
                });
            ASSERT_NE(column, view.Figures.end()) << figure["field"].toString().toStdString();
            // Each figure's decimals must match the decimals of its view column.
            EXPECT_EQ(figure["decimals"].toInt(), column->Decimals) << column->Column;
        }
        std::map<qint64, QJsonObject> byKey;
        for (const QJsonValue& line : answer["lines"].toArray())
            byKey[line["key"].toInteger()] = line["figures"].toObject();
        ASSERT_FALSE(byKey.empty());
        QString columns;
        for (const ViewFigure& figure : view.Figures)
            columns += QStringLiteral(", CAST(%1 AS TEXT)").arg(figure.Column);
        QSqlQuery query(database.Db());
        ASSERT_TRUE(query.exec(
            QStringLiteral("SELECT %1%2 FROM %3").arg(view.KeyColumn, columns, view.View)));
        std::size_t rows = 0;
        while (query.next()) {
            ++rows;
            const qint64 key = query.value(0).toLongLong();
            SCOPED_TRACE(key);
            // Every key in the view must appear in the history.
            ASSERT_TRUE(byKey.contains(key));
            for (std::size_t f = 0; f < view.Figures.size(); ++f) {
                const QJsonValue expected = byKey[key][view.Figures[f].Field];
                const QVariant got = query.value(static_cast<int>(f) + 1);
                // A figure that history gives as null must be NULL in the view too.
                if (expected.isNull())
                    EXPECT_TRUE(got.isNull()) << view.Figures[f].Column;
                else
                    EXPECT_EQ(got.toString(), expected.toString()) << view.Figures[f].Column;
            }
        }
        // Every view row's key is in the history, so equal counts mean the view has no extra or
        // missing keys.
        EXPECT_EQ(rows, byKey.size());
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, HistoryEndToEndTest,
                         ::testing::Values(HistoryBackend::Sqlite, HistoryBackend::PostgreSql),
                         [](const auto& info) {
                             // These names become the readable suffixes of the test names, /Sqlite
                             // and /PostgreSql.
                             return info.param == HistoryBackend::Sqlite ? "Sqlite" : "PostgreSql";
                         });

} // namespace
} // namespace tillora
