/*
 * Exercises the sales-history database end to end. The text naming it is parsed first, either as a
 * SQLite file path or as a PostgreSQL URL whose parts and options become a connect string. The
 * parameterised suite then runs each test on both backends: a fresh SQLite file, or a new database
 * on one PostgreSQL server that the suite shares. The tests store snapshots through THistoryStore,
 * read them back, sum them with QueryHistory, and take the schema back with BackTo to check each
 * upgrade. They also cover lock deadlines, read-only access, the SQL views and the documented
 * roles.
 */
#include "tool/history/HistoryDatabase.h"
#include "tool/history/HistoryQuery.h"
#include "tool/history/HistoryStore.h"

#include "tests/support/PostgresServer.h"
#include "tool/data/Error.h"
#include "tool/history/HistorySql.h"
#include "tool/history/HistoryViews.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <latch>
#include <map>
#include <memory>
#include <thread>

namespace tillora {
namespace {

// ---- The DB text ------------------------------------------------------------

TEST(HistoryTarget, NamesAFileOrAPostgresDatabase) {
    using Options = std::vector<std::pair<std::string, std::string>>;
    // Taken is the option list the parser keeps, in URL order. Connect is the whole string handed
    // to Qt's driver: a connect_timeout of 15 is added only when the URL gives none, and each
    // value is quoted, with a backslash put before any quote or backslash inside it.
    struct Case {
        std::string Text;
        HistoryBackend Backend;
        std::string User, Host;
        int Port;
        std::string Database;
        Options Taken;
        const char* Connect; // what Qt's driver is given
    };
    // The cases cover the default port 5432, a percent-encoded socket folder used as the host,
    // bracketed IPv6 with a percent-encoded zone, both URL schemes, and percent-decoding inside
    // option values.
    const Case cases[] = {
        {"history.sqlite", HistoryBackend::Sqlite, "", "", 5432, "", {}, ""},
        {"postgresql://shop@db.example/sales",
         HistoryBackend::PostgreSql,
         "shop",
         "db.example",
         5432,
         "sales",
         {},
         "connect_timeout=15"},
        {"postgresql://shop@10.0.0.5:6543/sales",
         HistoryBackend::PostgreSql,
         "shop",
         "10.0.0.5",
         6543,
         "sales",
         {},
         "connect_timeout=15"},
        {"postgresql://shop@%2Frun%2Fpostgresql/sales",
         HistoryBackend::PostgreSql,
         "shop",
         "/run/postgresql",
         5432,
         "sales",
         {},
         "connect_timeout=15"},
        {"postgres://tillora@127.0.0.1:47311/history",
         HistoryBackend::PostgreSql,
         "tillora",
         "127.0.0.1",
         47311,
         "history",
         {},
         "connect_timeout=15"},
        {"postgres://shop@[::1]:5433/sales",
         HistoryBackend::PostgreSql,
         "shop",
         "::1",
         5433,
         "sales",
         {},
         "connect_timeout=15"},
        {"postgresql://shop@[fe80::1%25eth0]/sales",
         HistoryBackend::PostgreSql,
         "shop",
         "fe80::1%eth0",
         5432,
         "sales",
         {},
         "connect_timeout=15"},
        {"postgresql://shop@db/sales?sslmode=verify-full&sslrootcert=/etc/ssl/my%20ca.pem"
         "&connect_timeout=3",
         HistoryBackend::PostgreSql, "shop", "db", 5432, "sales",
         Options{{"sslmode", "verify-full"},
                 {"sslrootcert", "/etc/ssl/my ca.pem"},
                 {"connect_timeout", "3"}},
         "sslmode='verify-full';sslrootcert='/etc/ssl/my ca.pem';connect_timeout='3'"},
        // A quote or backslash in a value stays inside it.
        {"postgresql://shop@db/sales?application_name=it%27s%5C", HistoryBackend::PostgreSql,
         "shop", "db", 5432, "sales", Options{{"application_name", "it's\\"}},
         "application_name='it\\'s\\\\';connect_timeout=15"},
    };
    // A SQLite target keeps the whole text as its path and has no URL parts to compare.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        const HistoryTarget target = ParseHistoryTarget(c.Text);
        EXPECT_EQ(target.Backend, c.Backend);
        if (c.Backend == HistoryBackend::Sqlite) {
            EXPECT_EQ(target.Path, c.Text);
            continue;
        }
        EXPECT_EQ(target.User, c.User);
        EXPECT_EQ(target.Host, c.Host);
        EXPECT_EQ(target.Port, c.Port);
        EXPECT_EQ(target.Database, c.Database);
        EXPECT_EQ(target.Options, c.Taken);
        EXPECT_EQ(PostgresConnectOptions(target).toStdString(), c.Connect);
    }
}

// A password in the user part, or given as either password option, is refused. The message must
// point to PGPASSFILE and must not repeat the password that was given.
TEST(HistoryTarget, RefusesAPasswordAndBrokenUrls) {
    for (const char* text :
         {"postgresql://shop:s3cret@db/sales", "postgres://shop@db/sales?password=s3cret",
          "postgresql://shop@db/sales?sslpassword=s3cret"}) {
        SCOPED_TRACE(text);
        try {
            ParseHistoryTarget(text);
            FAIL() << "a password in the URL was taken";
        } catch (const Error& e) {
            EXPECT_NE(std::string(e.what()).find("PGPASSFILE"), std::string::npos) << e.what();
            EXPECT_EQ(std::string(e.what()).find("s3cret"), std::string::npos) << e.what();
        }
    }
    // Each broken URL must throw Error, and the message must name what is wrong. Ports of 0, 99999
    // or a non-number are out. The path must be one non-empty name. Host and dbname may come only
    // from the URL itself. A decoded ';' is refused, since the connect string above separates its
    // options with it.
    struct Case {
        const char* Text;
        const char* Said; // the part of the message that names the fault
    };
    const Case cases[] = {
        {"postgresql://db/sales", "no user"},
        {"postgresql://shop@db", "no database"},
        {"postgresql://shop@/sales", "no host"},
        {"postgresql://shop@db:0/sales", "port"},
        {"postgresql://shop@db:99999/sales", "port"},
        {"postgresql://shop@db:x/sales", "port"},
        {"postgresql://shop@db/a/b", "no single database"},
        {"postgresql://shop@db/?sslmode=disable", "no single database"},
        {"postgresql://shop@db/sales#top", "#"},
        {"postgresql://shop@[::1/sales", "brackets"},
        {"postgresql://shop@[]/sales", "brackets"},
        {"postgresql://shop@[::1]x/sales", ":PORT"},
        {"postgresql://shop@[::1]:0/sales", "port"},
        {"postgresql://shop@db/sales?sslmod=require", "\"sslmod\" is no connection option"},
        {"postgresql://shop@db/sales?client_encoding=LATIN1", "\"client_encoding\""},
        {"postgresql://shop@db/sales?host=other", "belongs in the URL"},
        {"postgresql://shop@db/sales?dbname=other", "belongs in the URL"},
        {"postgresql://shop@db/sales?sslmode=require&sslmode=disable", "given twice"},
        {"postgresql://shop@db/sales?sslmode=", "no value"},
        {"postgresql://shop@db/sales?sslmode", "no value"},
        {"postgresql://shop@db/sales?application_name=a%3Bhost%3Devil", "\";\""},
        {"postgresql://shop@db/sales?application_name=a%0Ab", "control"},
        {"", "not named"},
        // Not a file named so: refused before anything is made.
        {"mysql://shop@db/sales", "no database the history knows"},
        {"sqlite:///tmp/h.db", "no database the history knows"},
        {"postgre://shop@db/sales", "no database the history knows"},
    };
    // A case that parses adds a failure and the loop goes on, so every case is tried.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        try {
            ParseHistoryTarget(c.Text);
            ADD_FAILURE() << "taken";
        } catch (const Error& e) {
            EXPECT_NE(std::string(e.what()).find(c.Said), std::string::npos) << e.what();
        }
    }
}

// ---- Both backends ----------------------------------------------------------

PageReport Departments(std::vector<std::pair<std::int64_t, double>> turnover) {
    // A departments page with a quantity of 1 in each row and the turnover scaled by Fixed::kScale
    // into raw units. Rows keep the order given, so tests can check how reading sorts them.
    PageReport page{"departments-report", {{"QTY", "Quantity", 3}, {"Sum", "Turnover", 2}}, {}};
    for (const auto& [key, sum] : turnover)
        page.Rows.push_back({key,
                             "Dept " + std::to_string(key),
                             {Fixed::FromInt(1), Fixed::FromRaw(static_cast<std::int64_t>(
                                                     sum * static_cast<double>(Fixed::kScale)))}});
    return page;
}

// Takes back what the schema of the views added, and says the database is
// of `version`: as a tool of that version left it.
void BackTo(THistoryDatabase& database, HistoryBackend backend, int version) {
    // SQLite has no ALTER TABLE that drops a constraint, so on SQLite the version table is rebuilt
    // without its key. Both paths end with a single version row.
    const QSqlDatabase db = database.Db();
    for (const std::string& view : HistoryViewNames())
        ExecSql(db, "DROP VIEW " + QString::fromStdString(view));
    ExecSql(db, "ALTER TABLE report_figure DROP COLUMN scale");
    if (backend == HistoryBackend::PostgreSql) {
        ExecSql(db, "ALTER TABLE schema_version DROP CONSTRAINT schema_version_pkey");
    } else {
        ExecSql(db, "CREATE TABLE unkeyed (version INTEGER NOT NULL)");
        ExecSql(db, "DROP TABLE schema_version");
        ExecSql(db, "ALTER TABLE unkeyed RENAME TO schema_version");
    }
    ExecSql(db, "DELETE FROM schema_version");
    ExecSql(db, QStringLiteral("INSERT INTO schema_version VALUES (%1)").arg(version));
}

// Qt's ISO parse keeps the offset or the Z written in the text, which the tests on time zones rely
// on.
QDateTime At(const char* iso) {
    return QDateTime::fromString(iso, Qt::ISODate);
}

// Each test runs once per backend. SetUp gives it a fresh SQLite file in its own temporary folder,
// or a new database on the one PostgreSQL server the suite starts. A machine without the
// PostgreSQL binaries skips those runs instead of failing them.
class HistoryDatabaseTest : public ::testing::TestWithParam<HistoryBackend> {
protected:
    static void SetUpTestSuite() { postgres = std::make_unique<test::PostgresServer>(); }
    static void TearDownTestSuite() { postgres.reset(); }

    void SetUp() override {
        if (GetParam() == HistoryBackend::Sqlite) {
            ASSERT_TRUE(dir.isValid());
            target = dir.filePath("history.sqlite").toStdString();
            return;
        }
        if (postgres->BinariesMissing())
            GTEST_SKIP() << postgres->Problem();
        ASSERT_TRUE(postgres->Started()) << postgres->Problem();
        target = postgres->NewDatabase();
    }

    // Opens a connection of its own for each snapshot and closes it on return. The register's
    // server, port and last field are always the same, so only the name tells registers apart.
    // Returns the snapshot's id.
    std::int64_t Store(const char* registerName, const char* taken, PageReport page) {
        THistoryDatabase database(target);
        return THistoryStore(database).Store(
            {{registerName, "127.0.0.1", 4999, 1}, At(taken), "v1.2.3.0", {std::move(page)}});
    }

    static inline std::unique_ptr<test::PostgresServer> postgres;
    QTemporaryDir dir;
    std::string target;
};

// The first open makes the latest schema, and opening again after a snapshot must change nothing.
// A version of 99, newer than any this tool knows, is refused with a message naming it.
TEST_P(HistoryDatabaseTest, SchemaIsCreatedOnceAndANewerOneRefused) {
    {
        THistoryDatabase database(target);
        EXPECT_EQ(database.SchemaVersion(), LatestHistorySchema());
    }
    Store("shop", "2026-03-01T10:00:00Z", Departments({{1, 10}}));
    {
        THistoryDatabase again(target); // opening again migrates nothing and keeps the data
        EXPECT_EQ(again.SchemaVersion(), LatestHistorySchema());
        EXPECT_EQ(THistoryStore(again).Snapshots().size(), 1u);
        ExecSql(again.Db(), "UPDATE schema_version SET version = 99");
    }
    try {
        THistoryDatabase newer(target);
        FAIL() << "a database of a newer tool was opened";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("schema 99"), std::string::npos) << e.what();
    }
}

// A URL of libpq's form reaches the server it names: over IPv6 where the
// test's server listens there, with its options, the password from the file
// PGPASSFILE names and from nowhere else.
TEST_P(HistoryDatabaseTest, AUrlReachesItsServerWithThePasswordOfThePasswordFile) {
    if (GetParam() != HistoryBackend::PostgreSql)
        GTEST_SKIP() << "a PostgreSQL URL";
    // The new database's user has a password holding ':' and '\', and the password-file line below
    // has to escape both with a backslash.
    const QString name = postgres->NewPasswordDatabase("pa:ss\\word");
    // The loopback address may be IPv6, which the URL needs in brackets.
    const QString host = postgres->LoopbackHost();
    const std::string url =
        QStringLiteral("postgres://%1@%2:%3/%4?application_name=tillora-test&sslmode=disable")
            .arg(test::PostgresServer::kPasswordUser, host.contains(':') ? "[" + host + "]" : host)
            .arg(postgres->Port())
            .arg(name)
            .toStdString();
    const QString passfile = dir.filePath("pgpass");
    const QString emptyfile = dir.filePath("empty");
    // Both files are made readable by their owner only, because libpq ignores a password file that
    // others may read.
    for (const auto& [file, text] :
         {std::pair{passfile, QStringLiteral("*:%1:%2:%3:pa\\:ss\\\\word\n")
                                  .arg(postgres->Port())
                                  .arg(name)
                                  .arg(test::PostgresServer::kPasswordUser)},
          std::pair{emptyfile, QString()}}) {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(text.toUtf8());
        out.close();
        ASSERT_TRUE(out.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
    }
    // The environment is saved and PGPASSWORD is cleared, so the password can come only from the
    // file that PGPASSFILE names.
    const QByteArray before = qgetenv("PGPASSFILE");
    const bool hadBefore = qEnvironmentVariableIsSet("PGPASSFILE");
    const QByteArray passwordBefore = qgetenv("PGPASSWORD");
    const bool hadPassword = qEnvironmentVariableIsSet("PGPASSWORD");
    qunsetenv("PGPASSWORD");
    qputenv("PGPASSFILE", emptyfile.toLocal8Bit());
    // With an empty password file there is no password to give, and the connection fails.
    EXPECT_THROW(THistoryDatabase without(url), Error);
    qputenv("PGPASSFILE", passfile.toLocal8Bit());
    std::string problem;
    // Failures are caught into problem so the environment is put back before the test ends, even
    // when connecting throws.
    try {
        THistoryDatabase database(url);
        THistoryStore(database).Store({{"shop", "127.0.0.1", 4999, 1},
                                       At("2026-03-01T10:00:00Z"),
                                       "v",
                                       {Departments({{1, 10}})}});
        QSqlQuery query = Prepare(
            database.Db(), "SELECT host(inet_server_addr()), current_setting('application_name')");
        Exec(query);
        ASSERT_TRUE(query.next());
        // inet_server_addr shows which address the server was reached on, so a match with an IPv6
        // loopback proves the bracketed host was used.
        EXPECT_EQ(query.value(0).toString(), host);
        EXPECT_EQ(query.value(1).toString(), "tillora-test");
        EXPECT_EQ(THistoryStore(database).Snapshots().size(), 1u);
    } catch (const std::exception& e) {
        problem = e.what();
    }
    if (hadBefore)
        qputenv("PGPASSFILE", before);
    else
        qunsetenv("PGPASSFILE");
    if (hadPassword)
        qputenv("PGPASSWORD", passwordBefore);
    EXPECT_EQ(problem, "");
}

// Rows go in with key 2 before key 1, one name is in Cyrillic, the first figure of the key 1 row
// is missing, and the time carries a +02:00 offset.
TEST_P(HistoryDatabaseTest, ASnapshotReadsBackAsStored) {
    PageReport page = Departments({{2, 15.5}, {1, 7.47}});
    page.Rows[0].Name = "Хляб"; // names keep their letters
    page.Rows[1].Figures[0] = std::nullopt;
    PageReport registers{"ecr-registers",
                         {{"Value", "Value", 2}},
                         {{1, "Number of customers", {Fixed::FromInt(5)}}}};
    const QDateTime taken = At("2026-03-01T21:30:05+02:00");
    std::int64_t id = 0;
    {
        THistoryDatabase database(target);
        id = THistoryStore(database).Store(
            {{"shop 1", "10.0.0.7", 4998, 3}, taken, "v1.2.3.0", {page, registers}});
    }
    THistoryDatabase database(target);
    THistoryStore store(database);
    const auto snapshots = store.Snapshots();
    ASSERT_EQ(snapshots.size(), 1u);
    EXPECT_EQ(snapshots[0].Id, id);
    EXPECT_EQ(snapshots[0].Register.Name, "shop 1");
    EXPECT_EQ(snapshots[0].Register.Server, "10.0.0.7");
    EXPECT_EQ(snapshots[0].Register.Port, 4998);
    EXPECT_EQ(snapshots[0].Register.EcrLogNo, 3);
    EXPECT_EQ(snapshots[0].Taken, taken);
    // The time comes back equal to what was stored, but as UTC, whatever offset it was given.
    EXPECT_EQ(snapshots[0].Taken.timeSpec(), Qt::UTC);
    EXPECT_EQ(snapshots[0].ToolVersion, "v1.2.3.0");

    const PageReport read = store.Rows(id, "departments-report");
    EXPECT_EQ(read.Figures, page.Figures);
    ASSERT_EQ(read.Rows.size(), 2u);
    EXPECT_EQ(read.Rows[0], page.Rows[1]); // by key
    EXPECT_EQ(read.Rows[1], page.Rows[0]);
    EXPECT_EQ(store.Rows(id, "ecr-registers").Rows, registers.Rows);
}

TEST_P(HistoryDatabaseTest, ASnapshotThatCannotBeStoredLeavesNothing) {
    Store("shop", "2026-03-01T10:00:00Z", Departments({{1, 10}}));
    // The loop runs f from 0 up to and including kFigureSlots, which is one figure more than
    // kFigureSlots, so storing this page throws.
    PageReport tooWide{"operator-registers", {}, {{1, "", {}}}};
    for (int f = 0; f <= kFigureSlots; ++f) {
        tooWide.Figures.push_back({"F" + std::to_string(f), "F", 2});
        tooWide.Rows[0].Figures.push_back(Fixed::FromInt(f));
    }
    THistoryDatabase database(target);
    THistoryStore store(database);
    EXPECT_THROW(store.Store({{"shop", "s", 1, 1},
                              At("2026-03-02T10:00:00Z"),
                              "v",
                              {Departments({{1, 1}}), tooWide}}),
                 Error);
    // The departments page stored in the same failed snapshot is gone too, so only the first
    // snapshot remains.
    EXPECT_EQ(store.Snapshots().size(), 1u);
    EXPECT_TRUE(StoredFigures(database, "operator-registers").empty());
    // The connection is still usable after the failed snapshot.
    Store("shop", "2026-03-03T10:00:00Z", Departments({{1, 3}}));
    // store was made before that later snapshot and still sees it, so the count reaches 2.
    EXPECT_EQ(store.Snapshots().size(), 2u);
}

// The second snapshot puts a new Total ahead of Qty. Reading back gives the figures in the order
// they first came, Qty then Total, for both snapshots. The old row has no Total rather than a
// zero, and the new row's 9 and 4 come back as 4, 9.
TEST_P(HistoryDatabaseTest, AFigureAddedLaterGetsItsOwnColumn) {
    const std::int64_t first =
        Store("shop", "2026-03-01T10:00:00Z",
              PageReport{"items-report", {{"Qty", "Quantity", 3}}, {{7, "", {Fixed::FromInt(2)}}}});
    const std::int64_t second =
        Store("shop", "2026-03-02T10:00:00Z",
              PageReport{"items-report",
                         {{"Total", "Total", 2}, {"Qty", "Quantity", 3}},
                         {{7, "", {Fixed::FromInt(9), Fixed::FromInt(4)}}}});
    THistoryDatabase database(target);
    THistoryStore store(database);
    const PageReport old = store.Rows(first, "items-report");
    ASSERT_EQ(old.Figures.size(), 2u);
    EXPECT_EQ(old.Figures[0].Field, "Qty");
    EXPECT_EQ(old.Rows[0].Figures,
              (std::vector<std::optional<Fixed>>{Fixed::FromInt(2), std::nullopt}));
    EXPECT_EQ(store.Rows(second, "items-report").Rows[0].Figures,
              (std::vector<std::optional<Fixed>>{Fixed::FromInt(4), Fixed::FromInt(9)}));
}

// Register A twice on 1 March (the later stands), B once; A on 2 March and,
// by its own clock, on 1 April at 01:00 (+03:00), still 31 March in UTC.
TEST_P(HistoryDatabaseTest, HistorySumsTheLastSnapshotOfEachRegisterAndDay) {
    // The day is the register's own date, so the +03:00 snapshot below falls on 1 April and in
    // week 14, not in March.
    Store("A", "2026-03-01T09:00:00Z", Departments({{1, 10}, {2, 1}}));
    Store("A", "2026-03-01T20:00:00Z", Departments({{1, 15}, {2, 2}}));
    Store("B", "2026-03-01T12:00:00Z", Departments({{1, 5}}));
    Store("A", "2026-03-02T20:00:00Z", Departments({{1, 7}}));
    Store("A", "2026-04-01T01:00:00+03:00", Departments({{1, 1}}));
    Store("B", "2026-04-02T20:00:00Z", Departments({{3, 4}}));
    // Stored late: it counts all the same; the next is not the last of its day.
    Store("B", "2026-03-04T20:00:00Z", Departments({{1, 0.25}}));
    // This snapshot is stored last but was taken at 15:00, between A's 09:00 and 20:00. Its 100
    // must not count, because the 20:00 snapshot stands for 1 March.
    Store("A", "2026-03-01T15:00:00Z", Departments({{1, 100}}));

    struct Line {
        std::string Period, Register;
        std::int64_t Key;
        double Turnover;
    };
    struct Case {
        const char* What;
        HistoryPeriod By;
        QDate From, To;
        std::vector<std::string> Registers;
        bool Each;
        std::vector<Line> Expected;
    };
    // An invalid date leaves that end of the range open.
    const QDate none;
    // Worked sums: 1 March is A's 20:00 snapshot (15 and 2) plus B's 5, giving 20 and 2. March
    // then adds A's 7 and B's 0.25, for 27.25. Week 10 is 7 + 0.25. Split by register, March gives
    // A 15 + 7 = 22 and B 5 + 0.25.
    const Case cases[] = {
        {"by day",
         HistoryPeriod::Day,
         none,
         none,
         {},
         false,
         {{"2026-03-01", "", 1, 20},
          {"2026-03-01", "", 2, 2},
          {"2026-03-02", "", 1, 7},
          {"2026-03-04", "", 1, 0.25},
          {"2026-04-01", "", 1, 1},
          {"2026-04-02", "", 3, 4}}},
        {"by month",
         HistoryPeriod::Month,
         none,
         none,
         {},
         false,
         {{"2026-03", "", 1, 27.25},
          {"2026-03", "", 2, 2},
          {"2026-04", "", 1, 1},
          {"2026-04", "", 3, 4}}},
        {"by week (Mondays 23 Feb, 2 Mar, 30 Mar)",
         HistoryPeriod::Week,
         none,
         none,
         {},
         false,
         {{"2026-W09", "", 1, 20},
          {"2026-W09", "", 2, 2},
          {"2026-W10", "", 1, 7.25},
          {"2026-W14", "", 1, 1},
          {"2026-W14", "", 3, 4}}},
        {"one register",
         HistoryPeriod::Month,
         none,
         none,
         {"B"},
         false,
         {{"2026-03", "", 1, 5.25}, {"2026-04", "", 3, 4}}},
        {"each register",
         HistoryPeriod::Month,
         none,
         none,
         {},
         true,
         {{"2026-03", "A", 1, 22},
          {"2026-03", "A", 2, 2},
          {"2026-03", "B", 1, 5.25},
          {"2026-04", "A", 1, 1},
          {"2026-04", "B", 3, 4}}},
        {"from and to are whole days",
         HistoryPeriod::Month,
         QDate(2026, 3, 2),
         QDate(2026, 4, 1),
         {},
         false,
         {{"2026-03", "", 1, 7.25}, {"2026-04", "", 1, 1}}},
        {"whole months by their days",
         HistoryPeriod::Month,
         QDate(2026, 3, 1),
         QDate(2026, 4, 30),
         {},
         false,
         {{"2026-03", "", 1, 27.25},
          {"2026-03", "", 2, 2},
          {"2026-04", "", 1, 1},
          {"2026-04", "", 3, 4}}},
        {"part of a week",
         HistoryPeriod::Week,
         QDate(2026, 3, 1),
         QDate(2026, 3, 4),
         {},
         false,
         {{"2026-W09", "", 1, 20}, {"2026-W09", "", 2, 2}, {"2026-W10", "", 1, 7.25}}},
        {"weeks cut at both ends, whole ones between",
         HistoryPeriod::Week,
         QDate(2026, 2, 25),
         QDate(2026, 4, 1),
         {},
         false,
         {{"2026-W09", "", 1, 20},
          {"2026-W09", "", 2, 2},
          {"2026-W10", "", 1, 7.25},
          {"2026-W14", "", 1, 1}}},
        {"a whole month, one register",
         HistoryPeriod::Month,
         QDate(2026, 3, 1),
         QDate(2026, 3, 31),
         {"A"},
         true,
         {{"2026-03", "A", 1, 22}, {"2026-03", "A", 2, 2}}},
        {"a register the database does not know", HistoryPeriod::Day, none, none, {"C"}, false, {}},
    };
    // check runs every case on one connection, and turns the Turnover figure, the second of the
    // page, back into a double using Fixed::kScale. In the range cases From and To are whole days:
    // 2 March to 1 April keeps 7 and 0.25 in March and only the 1 of 1 April, and a week cut at
    // either end sums only its days inside the range.
    const auto check = [&cases](THistoryDatabase& database) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.What);
            const HistoryResult result = QueryHistory(
                database, {"departments-report", c.From, c.To, c.By, c.Registers, c.Each});
            ASSERT_EQ(result.Figures.size(), 2u);
            EXPECT_EQ(result.Figures[1].Title, "Turnover");
            std::vector<Line> got;
            for (const HistoryLine& line : result.Lines)
                got.push_back({line.Period, line.Register, line.Key,
                               static_cast<double>(line.Figures[1]->Raw()) / Fixed::kScale});
            // Counts must match before the line-by-line comparison, whose order is period, then
            // register, then key.
            ASSERT_EQ(got.size(), c.Expected.size());
            for (std::size_t i = 0; i < got.size(); ++i) {
                SCOPED_TRACE(i);
                EXPECT_EQ(got[i].Period, c.Expected[i].Period);
                EXPECT_EQ(got[i].Register, c.Expected[i].Register);
                EXPECT_EQ(got[i].Key, c.Expected[i].Key);
                EXPECT_DOUBLE_EQ(got[i].Turnover, c.Expected[i].Turnover);
            }
        }
    };
    {
        THistoryDatabase database(target);
        check(database);
        // HistoryRegisters gives each register once, sorted by name.
        EXPECT_EQ(HistoryRegisters(database), (std::vector<std::string>{"A", "B"}));
        // A database of the first schema: the next migration sums what it holds.
        ExecSql(database.Db(), "DROP TABLE period_total");
        BackTo(database, GetParam(), 1);
    }
    // A writing open upgrades the database to the latest schema, after which the very same cases
    // must hold.
    THistoryDatabase upgraded(target);
    EXPECT_EQ(upgraded.SchemaVersion(), LatestHistorySchema());
    check(upgraded);
}

// Names as the register sent them: a NUL, which PostgreSQL's text cannot
// hold, and backslashes, which its escape uses, come back as they went in.
TEST_P(HistoryDatabaseTest, NamesReadBackAsTheRegisterSentThem) {
    using namespace std::string_literals;
    // The s suffix makes each literal a std::string of its full length, so an embedded NUL is kept
    // instead of ending the text.
    const std::string names[] = {"shop\0north"s, "back\\slash"s, "\\0 as typed"s, "ends\\"s, "\0"s};
    std::vector<std::int64_t> ids;
    std::size_t escaped = 0;
    {
        THistoryDatabase database(target);
        THistoryStore store(database);
        for (const std::string& name : names) {
            PageReport page = Departments({{1, 1}});
            page.Rows[0].Name = name;
            ids.push_back(store.Store(
                {{name, "10.0.0.1", 4999, 1}, At("2026-03-01T10:00:00Z"), "v", {page}}));
            // EscapedTexts gives what the last Store had to escape. Only names holding a NUL
            // count, not names with backslashes.
            escaped += store.EscapedTexts();
        }
    }
    // Each of the two NULs in a register's name and in its row's name.
    EXPECT_EQ(escaped, GetParam() == HistoryBackend::PostgreSql ? 4u : 0u);
    // Opened for reading only, the names must still come back exactly as stored.
    THistoryDatabase database(target, HistoryAccess::Read);
    THistoryStore store(database);
    const auto snapshots = store.Snapshots();
    ASSERT_EQ(snapshots.size(), std::size(names));
    std::vector<std::string> sorted(std::begin(names), std::end(names));
    std::sort(sorted.begin(), sorted.end());
    // Snapshots come back in the order they were stored, while HistoryRegisters sorts them, so it
    // is compared with a sorted copy.
    EXPECT_EQ(HistoryRegisters(database), sorted);
    for (std::size_t i = 0; i < std::size(names); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(snapshots[i].Register.Name, names[i]);
        EXPECT_EQ(store.Rows(ids[i], "departments-report").Rows.at(0).Name, names[i]);
        // Filtering by a name that holds a NUL or a backslash must find exactly that register's
        // one line.
        const HistoryResult one = QueryHistory(
            database, {"departments-report", {}, {}, HistoryPeriod::Month, {names[i]}, true});
        ASSERT_EQ(one.Lines.size(), 1u);
        EXPECT_EQ(one.Lines[0].Register, names[i]);
        EXPECT_EQ(one.Lines[0].Name, names[i]);
    }
}

// The escape turns a NUL into backslash-zero and each backslash into two backslashes. A typed
// backslash followed by 0 therefore keeps its doubled backslash and never unescapes to a NUL, so
// every plain text has exactly one kept form.
TEST(HistoryText, PostgresEscapeIsOneToOne) {
    using namespace std::string_literals;
    struct Case {
        std::string Plain, Kept;
    };
    const Case cases[] = {
        {"plain", "plain"},   {"a\0b"s, "a\\0b"}, {"a\\b", "a\\\\b"}, {"\\0", "\\\\0"},
        {"\\\0"s, "\\\\\\0"}, {"", ""},           {"Хляб", "Хляб"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Kept);
        EXPECT_EQ(EscapePostgresText(c.Plain).toStdString(), c.Kept);
        EXPECT_EQ(UnescapePostgresText(QString::fromStdString(c.Kept)), c.Plain);
    }
}

// Texts kept before PostgreSQL's were escaped had their backslashes as they
// came: the upgrade escapes them.
TEST_P(HistoryDatabaseTest, AnUpgradeEscapesTheBackslashesOfOlderTexts) {
    // On PostgreSQL the name is kept with its backslash doubled. The update undoes that in both
    // tables that hold register names, leaving the text as a schema 2 tool kept it, and the
    // upgrade from 2 must escape it again so reading gives a single backslash. SQLite keeps texts
    // unescaped, so there the upgrade must leave them as they are.
    Store("a\\b", "2026-03-01T10:00:00Z", Departments({{1, 1}}));
    {
        THistoryDatabase database(target);
        if (GetParam() == HistoryBackend::PostgreSql)
            for (const char* table : {"snapshot", "period_total"})
                ExecSql(database.Db(),
                        QStringLiteral("UPDATE %1 SET register_name = replace(register_name, "
                                       "chr(92) || chr(92), chr(92))")
                            .arg(table));
        BackTo(database, GetParam(), 2);
    }
    THistoryDatabase upgraded(target);
    EXPECT_EQ(upgraded.SchemaVersion(), LatestHistorySchema());
    EXPECT_EQ(THistoryStore(upgraded).Snapshots().at(0).Register.Name, "a\\b");
    EXPECT_EQ(HistoryRegisters(upgraded), std::vector<std::string>{"a\\b"});
    EXPECT_EQ(
        QueryHistory(upgraded, {"departments-report", {}, {}, HistoryPeriod::Month, {"a\\b"}, true})
            .Lines.size(),
        1u);
}

// Collectors of a fleet that all start on a database nobody has made yet:
// one makes the schema, the others wait for it and store into it.
TEST_P(HistoryDatabaseTest, ManyFirstCollectorsAtOnceAllStore) {
    // The latch holds every thread until all six have arrived, so their first opens race on a
    // database that has no schema yet. Each thread writes only its own slot of failures, which is
    // read after the joins.
    constexpr int kCollectors = 6;
    std::latch start(kCollectors);
    std::vector<std::string> failures(kCollectors);
    std::vector<std::thread> collectors;
    for (int i = 0; i < kCollectors; ++i)
        collectors.emplace_back([&, i] {
            start.arrive_and_wait();
            try {
                const std::string name = "register " + std::to_string(i);
                Store(name.c_str(), "2026-03-01T10:00:00Z", Departments({{1, i + 1.0}}));
            } catch (const std::exception& e) {
                failures[static_cast<std::size_t>(i)] = e.what();
            }
        });
    for (std::thread& collector : collectors)
        collector.join();
    for (const std::string& failure : failures)
        EXPECT_EQ(failure, "");
    THistoryDatabase database(target, HistoryAccess::Read);
    EXPECT_EQ(database.SchemaVersion(), LatestHistorySchema());
    // There is one snapshot per collector, so none was lost while the schema was being made.
    EXPECT_EQ(THistoryStore(database).Snapshots().size(), static_cast<std::size_t>(kCollectors));
    // Every register name is different, so each snapshot counts, and the month has one line for
    // key 1 holding the collectors' 1 to 6.
    const HistoryResult sums =
        QueryHistory(database, {"departments-report", {}, {}, HistoryPeriod::Month, {}, false});
    ASSERT_EQ(sums.Lines.size(), 1u);
    EXPECT_EQ(*sums.Lines[0].Figures[1], Fixed::FromInt(21)); // 1 + 2 + ... + 6
}

// A writer that holds its lock past the deadline: the one that waited gives
// up, saying what it was doing, where and for how long.
TEST_P(HistoryDatabaseTest, AWaitForALockEndsAtTheDeadlineAndSaysWhatWaited) {
    // Opening must say opening it, and storing must say storing the snapshot of the register named
    // late. On PostgreSQL the holder also locks the named table, while on SQLite only the holder's
    // THistoryWrite is taken.
    struct Case {
        const char* What;
        const char* HeldTable; // what the holder locks on PostgreSQL
        bool Opening;
        const char* Named;
    };
    const Case cases[] = {
        {"a schema being upgraded", "schema_version", true, "opening it"},
        {"another snapshot being stored", "report_figure", false, "storing the snapshot of late"},
    };
    Store("shop", "2026-03-01T10:00:00Z", Departments({{1, 10}}));
    // A one-second deadline, which the message must report as waited 1 s.
    constexpr std::chrono::milliseconds kShort{1000};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        std::unique_ptr<THistoryDatabase> late;
        // In the storing case, late opens before the holder takes its lock, so only the store has
        // to wait, not the open.
        if (!c.Opening)
            late = std::make_unique<THistoryDatabase>(target, HistoryAccess::Write, kShort);
        // The holder's write stays held until this turn of the loop ends, so the second case
        // starts with no lock left over from the first.
        THistoryDatabase holder(target);
        THistoryWrite hold(holder);
        if (GetParam() == HistoryBackend::PostgreSql)
            ExecSql(holder.Db(),
                    QStringLiteral("LOCK TABLE %1 IN ACCESS EXCLUSIVE MODE").arg(c.HeldTable));
        try {
            if (c.Opening)
                const THistoryDatabase opened(target, HistoryAccess::Write, kShort);
            else
                THistoryStore(*late).Store({{"late", "s", 1, 1},
                                            At("2026-03-02T10:00:00Z"),
                                            "v",
                                            {Departments({{1, 1}})}});
            FAIL() << "it did not give up";
        } catch (const Error& e) {
            const std::string message = e.what();
            EXPECT_NE(message.find(c.Named), std::string::npos) << message;
            EXPECT_NE(message.find("waited 1 s"), std::string::npos) << message;
        }
    }
    THistoryDatabase database(target, HistoryAccess::Read);
    // Neither the holder nor the late writer left a snapshot behind: only the one stored first
    // remains.
    EXPECT_EQ(THistoryStore(database).Snapshots().size(), 1u);
}

// A reader next to a writer in the middle of its transaction: it reads what
// was committed, without waiting for the writer.
TEST_P(HistoryDatabaseTest, AReaderDoesNotWaitForAWriter) {
    // The writer's transaction stays open until the test ends and holds an uncommitted snapshot of
    // the register named other. On PostgreSQL it also locks report_figure against other writers.
    Store("shop", "2026-03-01T10:00:00Z", Departments({{1, 10}}));
    THistoryDatabase writer(target);
    THistoryWrite write(writer);
    if (GetParam() == HistoryBackend::PostgreSql)
        ExecSql(writer.Db(), "LOCK TABLE report_figure IN SHARE ROW EXCLUSIVE MODE");
    ExecSql(writer.Db(), "INSERT INTO snapshot (register_name, server, port, ecr, taken_at, "
                         "utc_offset, day, week, month, tool_version) VALUES ('other', 's', 1, "
                         "1, 0, 0, 0, 0, 0, 'v')");
    // The writer holds on until the end: a reader that waited for it would
    // give up and fail.
    THistoryDatabase reader(target, HistoryAccess::Read, std::chrono::seconds(5));
    // The uncommitted snapshot cannot be seen: there is one snapshot, and shop is the only
    // register.
    EXPECT_EQ(THistoryStore(reader).Snapshots().size(), 1u);
    EXPECT_EQ(HistoryRegisters(reader), std::vector<std::string>{"shop"});
}

// The reading connection writes nothing: on PostgreSQL a role that may only
// read is enough, and a statement that would write is refused.
TEST_P(HistoryDatabaseTest, AReaderWritesNothing) {
    // On PostgreSQL a role named after the test's database is made with SELECT on the tables and
    // nothing more, and the URL's user tillora is swapped for it.
    Store("shop", "2026-03-01T10:00:00Z", Departments({{1, 10}}));
    if (GetParam() == HistoryBackend::PostgreSql) {
        const QString role = QStringLiteral("reader_%1")
                                 .arg(QString::fromStdString(target.substr(target.rfind('/') + 1)));
        {
            THistoryDatabase owner(target);
            ExecSql(owner.Db(), "CREATE ROLE " + role + " LOGIN");
            ExecSql(owner.Db(), "GRANT SELECT ON ALL TABLES IN SCHEMA public TO " + role);
        }
        std::string asReader = target;
        // The seven characters replaced are tillora, so the @ stays in place.
        asReader.replace(asReader.find("tillora@"), 7, role.toStdString());
        THistoryDatabase reader(asReader, HistoryAccess::Read);
        EXPECT_EQ(THistoryStore(reader).Snapshots().size(), 1u);
        // The owner, opened for reading, must still be refused a DELETE, which shows the refusal
        // comes from the read access and not from the role.
        THistoryDatabase readerAsOwner(target, HistoryAccess::Read);
        EXPECT_THROW(ExecSql(readerAsOwner.Db(), "DELETE FROM snapshot"), Error);
        EXPECT_EQ(THistoryStore(readerAsOwner).Snapshots().size(), 1u);
        return;
    }
    // A file the reader may not write, in a folder it may not write: as root,
    // where neither binds, nothing is written all the same.
    const QString file = QString::fromStdString(target);
    const QString folder = QFileInfo(file).absolutePath();
    // The file's bytes and modification time are saved before reading, and the file and folder are
    // made read-only. Any write, or any -wal, -shm or -journal file the reader made, would then
    // show afterwards.
    ASSERT_FALSE(QFileInfo::exists(file + "-wal"));
    QFile original(file);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const QByteArray bytes = original.readAll();
    original.close();
    const QDateTime modified = QFileInfo(file).lastModified();
    // 0444 leaves the file readable by all and writable by none, and 0555 does the same for the
    // folder, so no file can be created beside it.
    ASSERT_EQ(::chmod(file.toLocal8Bit().constData(), 0444), 0);
    ASSERT_EQ(::chmod(folder.toLocal8Bit().constData(), 0555), 0);
    std::string problem;
    try {
        THistoryDatabase reader(target, HistoryAccess::Read);
        EXPECT_EQ(THistoryStore(reader).Snapshots().size(), 1u);
        EXPECT_EQ(
            QueryHistory(reader, {"departments-report", {}, {}, HistoryPeriod::Day, {}, false})
                .Lines.size(),
            1u);
        EXPECT_THROW(ExecSql(reader.Db(), "DELETE FROM snapshot"), Error);
    } catch (const std::exception& e) {
        problem = e.what();
    }
    ::chmod(folder.toLocal8Bit().constData(), 0755);
    ::chmod(file.toLocal8Bit().constData(), 0644);
    EXPECT_EQ(problem, "");
    QFile after(file);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), bytes);
    EXPECT_EQ(QFileInfo(file).lastModified(), modified);
    EXPECT_FALSE(QFileInfo::exists(file + "-wal"));
    EXPECT_FALSE(QFileInfo::exists(file + "-shm"));
    EXPECT_FALSE(QFileInfo::exists(file + "-journal"));
}

// ---- The views --------------------------------------------------------------

// What the views promise, as docs/history-schema.md says: each view's page,
// key and name columns, and the field and decimals of each named column.
struct ViewColumn {
    const char* Column;
    const char* Field;
    int Decimals;
};
struct ViewContract {
    const char* View;
    const char* Page;
    const char* Key;
    const char* Name;
    std::vector<ViewColumn> Columns;
};

// Built once on first use and shared, listing the views in the order they are checked.
const std::vector<ViewContract>& Contract() {
    static const std::vector<ViewContract> views{
        {"department_sales",
         "departments-report",
         "department",
         "name",
         {{"quantity", "QTY", 3}, {"turnover", "Sum", 2}}},
        {"stock_group_sales",
         "groups-report",
         "stock_group",
         "name",
         {{"quantity", "QTY", 3}, {"turnover", "Sum", 2}}},
        {"item_sales",
         "items-report",
         "plu",
         "name",
         {{"quantity", "Qty", 3}, {"turnover", "Total", 2}}},
        {"operator_sales",
         "operator-registers",
         "operator",
         "name",
         {{"clients", "NumClients", 0},
          {"sales", "SumProd", 2},
          {"allowances", "SumNadb", 2},
          {"discounts", "SumOtst", 2},
          {"void_amount", "SumVOID", 2},
          {"void_count", "NumVOID", 0},
          {"storno_amount", "SumStorNo", 2},
          {"storno_count", "NumStorNo", 0},
          {"cancelled_amount", "SumAnul", 2},
          {"cancelled_count", "NumAnul", 0},
          {"paid_alt_currency", "PlSumMain", 2},
          {"paid_alt_in_main", "PlSumAlt", 2},
          {"received_main", "RAMain", 2},
          {"received_alt", "RAAlt", 2},
          {"paid_out_main", "POMain", 2},
          {"paid_out_alt", "POAlt", 2},
          {"payment_cash", "Total0", 2},
          {"payment_1", "Total1", 2},
          {"payment_2", "Total2", 2},
          {"payment_3", "Total3", 2},
          {"payment_4", "Total4", 2},
          {"payment_5", "Total5", 2}}},
        {"register_totals", "ecr-registers", "position", "description", {{"value", "Value", 2}}},
    };
    return views;
}

// A page of the contract: its figures in the opposite order to the view's
// columns (so that no column sits in the slot of its place), each value
// distinct, some negative, one missing.
PageReport ContractPage(const ViewContract& view, int seed) {
    PageReport page{view.Page, {}, {}};
    for (auto column = view.Columns.rbegin(); column != view.Columns.rend(); ++column)
        page.Figures.push_back({column->Field, column->Column, column->Decimals});
    for (const std::int64_t key : {1, 2, 100}) {
        ReportRow row{key, "Name " + std::to_string(key), {}};
        for (std::size_t f = 0; f < page.Figures.size(); ++f) {
            // unit is the raw size of the last decimal: Fixed::kScale divided by ten once per
            // decimal. Each value is places counted in that unit, so every figure has exactly its
            // column's decimals. For key 1, figure 0, seed 1 and two decimals, places is 100001
            // and the figure is 1000.01.
            std::int64_t unit = Fixed::kScale;
            for (int d = 0; d < page.Figures[f].Decimals; ++d)
                unit /= 10;
            const std::int64_t places = key * 100000 + static_cast<std::int64_t>(f) * 1000 + seed;
            // Key 2's first figure is missing; because the figures run reversed, that is the
            // view's last column. Key 100's figures are negative.
            row.Figures.push_back(key == 2 && f == 0 ? std::nullopt
                                                     : std::optional(Fixed::FromRaw(
                                                           (key == 100 ? -1 : 1) * places * unit)));
        }
        page.Rows.push_back(std::move(row));
    }
    return page;
}

// Each view's figures, summed by day over the rows that stand for their day,
// are the history's own sums, to the last decimal; each value has the
// decimals of its column; the times are times.
TEST_P(HistoryDatabaseTest, EachViewGivesTheHistorysFiguresByName) {
    const std::pair<const char*, const char*> snapshots[] = {{"A", "2026-03-01T09:00:00Z"},
                                                             {"A", "2026-03-01T20:00:00Z"},
                                                             {"B", "2026-03-01T12:00:00Z"},
                                                             {"A", "2026-03-02T21:30:05+02:00"}};
    // Each snapshot takes the next seed, so its figures differ from every other snapshot's in
    // their last places.
    int seed = 0;
    for (const auto& [name, taken] : snapshots) {
        std::vector<PageReport> pages;
        ++seed;
        for (const ViewContract& view : Contract())
            pages.push_back(ContractPage(view, seed));
        THistoryDatabase database(target);
        THistoryStore(database).Store({{name, "127.0.0.1", 4999, 1}, At(taken), "v", pages});
    }
    THistoryDatabase database(target, HistoryAccess::Read);
    const auto select = [&database](const QString& sql) {
        QSqlQuery query(database.Db());
        // HighPrecision makes Qt return numeric values as text, so the decimals can be counted and
        // parsed exactly instead of passing through a double.
        query.setNumericalPrecisionPolicy(QSql::HighPrecision);
        EXPECT_TRUE(query.exec(sql)) << query.lastError().text().toStdString();
        return query;
    };
    for (const ViewContract& view : Contract()) {
        SCOPED_TRACE(view.View);
        QString columns;
        for (const ViewColumn& column : view.Columns)
            columns += QStringLiteral(", %1").arg(column.Column);
        QSqlQuery rows = select(QStringLiteral("SELECT day, %1, %2%3 FROM %4 WHERE last_of_day")
                                    .arg(view.Key, view.Name, columns, view.View));
        std::map<std::pair<std::string, std::int64_t>, std::vector<std::optional<Fixed>>> sums;
        while (rows.next()) {
            const std::int64_t key = rows.value(1).toLongLong();
            EXPECT_EQ(rows.value(2).toString().toStdString(), "Name " + std::to_string(key));
            // Rows are summed per day and key. A null column is skipped, so a value missing in
            // every row stays missing in the sum.
            auto& sum = sums[{rows.value(0).toString().toStdString(), key}];
            sum.resize(view.Columns.size());
            for (std::size_t c = 0; c < view.Columns.size(); ++c) {
                const QVariant value = rows.value(static_cast<int>(c) + 3);
                if (value.isNull())
                    continue;
                const std::string text = value.toString().toStdString();
                // The digits after the point must equal the column's decimals, and a column with 0
                // decimals must have no point at all.
                const std::size_t point = text.find('.');
                EXPECT_EQ(point == std::string::npos ? 0 : text.size() - point - 1,
                          static_cast<std::size_t>(view.Columns[c].Decimals))
                    << view.Columns[c].Column << " " << text;
                const std::optional<Fixed> parsed = Fixed::Parse(text);
                ASSERT_TRUE(parsed) << text;
                sum[c] = Fixed::FromRaw((sum[c] ? sum[c]->Raw() : 0) + parsed->Raw());
            }
        }
        const HistoryResult history =
            QueryHistory(database, {view.Page, {}, {}, HistoryPeriod::Day, {}, false});
        // Every day and key the view gives must match a line of the history, with none left over.
        ASSERT_EQ(history.Lines.size(), sums.size());
        ASSERT_EQ(history.Lines.size(), 6u); // three keys on each of two days
        for (const HistoryLine& line : history.Lines) {
            SCOPED_TRACE(line.Period + " " + std::to_string(line.Key));
            const auto found = sums.find({line.Period, line.Key});
            ASSERT_NE(found, sums.end());
            for (std::size_t c = 0; c < view.Columns.size(); ++c) {
                // The history's figures follow the page's reversed order, so each view column is
                // matched to its figure by field name.
                std::size_t f = 0;
                while (f < history.Figures.size() &&
                       history.Figures[f].Field != view.Columns[c].Field)
                    ++f;
                ASSERT_LT(f, history.Figures.size()) << view.Columns[c].Field;
                EXPECT_EQ(found->second[c], line.Figures[f]) << view.Columns[c].Column;
            }
        }
    }
    // The snapshots: times as times, and which stands for its day.
    QSqlQuery taken = select("SELECT register_name, taken_at, day, last_of_day FROM snapshots "
                             "ORDER BY snapshot_id");
    // A's 09:00 snapshot is the only one that does not stand for its day, because A's 20:00
    // snapshot follows it. The +02:00 time of 21:30:05 falls on 2 March.
    const bool standing[] = {false, true, true, true};
    const char* days[] = {"2026-03-01", "2026-03-01", "2026-03-01", "2026-03-02"};
    for (std::size_t i = 0; i < std::size(snapshots); ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(taken.next());
        EXPECT_EQ(taken.value(0).toString().toStdString(), snapshots[i].first);
        // PostgreSQL gives the time as a timestamp that Qt reads as a date and time, while SQLite
        // keeps it as ISO text in UTC.
        if (GetParam() == HistoryBackend::PostgreSql)
            EXPECT_EQ(taken.value(1).toDateTime(), At(snapshots[i].second));
        else
            EXPECT_EQ(taken.value(1).toString(),
                      At(snapshots[i].second).toUTC().toString(Qt::ISODate));
        EXPECT_EQ(taken.value(2).toString(), days[i]);
        EXPECT_EQ(taken.value(3).toBool(), standing[i]);
    }
    if (GetParam() == HistoryBackend::PostgreSql) {
        // Sums in SQL stay exact decimals.
        QSqlQuery sum = select("SELECT CAST(sum(turnover) AS TEXT), pg_typeof(sum(turnover)) "
                               "FROM department_sales WHERE last_of_day AND department = 1");
        ASSERT_TRUE(sum.next());
        // The departments page's figures are reversed, so the first figure of the month's first
        // line is the turnover to compare.
        const HistoryResult month =
            QueryHistory(database, {"departments-report", {}, {}, HistoryPeriod::Month, {}, false});
        EXPECT_EQ(sum.value(0).toString().toStdString(),
                  month.Lines.at(0).Figures.at(0)->Format(2));
        EXPECT_EQ(sum.value(1).toString(), "numeric");
    }
}

TEST_P(HistoryDatabaseTest, AFigureFinerThanItsDecimalsIsRefusedAndNothingStored) {
    // 0.125 has three decimals where Sum allows two. The message must name the page, the row, the
    // field and the value, and the valid first row must not be kept either.
    PageReport page = Departments({{1, 10}, {2, 0.125}});
    THistoryDatabase database(target);
    THistoryStore store(database);
    try {
        store.Store({{"shop", "s", 1, 1}, At("2026-03-01T10:00:00Z"), "v", {page}});
        FAIL() << "stored";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("departments-report, row 2, Sum: 0.125"),
                  std::string::npos)
            << e.what();
    }
    EXPECT_TRUE(store.Snapshots().empty());
}

// A database of the schema before the views: the upgrade keeps its rows,
// says their scale, keys the version and makes the views over them.
TEST_P(HistoryDatabaseTest, AnUpgradeMakesTheViewsOverWhatWasKept) {
    Store("shop", "2026-03-01T10:00:00Z", Departments({{1, 15.5}}));
    {
        THistoryDatabase database(target);
        BackTo(database, GetParam(), 3);
    }
    // A reader does not upgrade it.
    EXPECT_THROW((THistoryDatabase{target, HistoryAccess::Read}), Error);
    THistoryDatabase upgraded(target);
    EXPECT_EQ(upgraded.SchemaVersion(), LatestHistorySchema());
    // The view must show the kept 15.5 with its column's two decimals, and every figure row the
    // upgrade kept must now carry kFigureScale as its scale.
    QSqlQuery query = Prepare(upgraded.Db(), "SELECT CAST(turnover AS TEXT), (SELECT MIN(scale) "
                                             "FROM report_figure) FROM department_sales");
    Exec(query);
    ASSERT_TRUE(query.next());
    EXPECT_EQ(query.value(0).toString(), "15.50");
    EXPECT_EQ(query.value(1).toInt(), kFigureScale);
    // finish releases the reading query before the next statement runs on the same connection.
    query.finish();
    EXPECT_THROW(ExecSql(upgraded.Db(), "INSERT INTO schema_version VALUES (4)"), Error);
}

// The roles of docs/history-schema.md, as it gives them.
QStringList DocumentedStatements(const char* role) {
    // TILLORA_SOURCE_DIR is a macro joined to the path. A document that cannot be opened gives an
    // empty list, which the caller asserts against.
    QFile doc(TILLORA_SOURCE_DIR "/docs/history-schema.md");
    if (!doc.open(QIODevice::ReadOnly))
        return {};
    const QString text = QString::fromUtf8(doc.readAll());
    // Each sql block is scanned in turn, starting after the six characters of its opening fence.
    // The first block that creates the role is split at each ';' into trimmed, non-empty
    // statements.
    for (qsizetype at = text.indexOf("```sql"); at >= 0; at = text.indexOf("```sql", at + 1)) {
        const qsizetype end = text.indexOf("```", at + 6);
        const QString block = text.mid(at + 6, end - at - 6);
        if (!block.contains(QStringLiteral("CREATE ROLE %1").arg(role)))
            continue;
        QStringList statements;
        for (const QString& sql : block.split(';'))
            if (!sql.trimmed().isEmpty())
                statements << sql.trimmed();
        return statements;
    }
    return {};
}

// An analyst reads every view and nothing else, and writes nothing; a
// collector stores snapshots with no right to change or remove one.
TEST_P(HistoryDatabaseTest, TheDocumentedRolesMayDoWhatTheyNeedAndNoMore) {
    if (GetParam() != HistoryBackend::PostgreSql)
        GTEST_SKIP() << "roles are PostgreSQL's";
    Store("shop", "2026-03-01T10:00:00Z", Departments({{1, 10}}));
    // Roles belong to the whole server, not to one database, so the documented role names are
    // replaced by names carrying this database's name. This keeps tests that share the server
    // apart.
    const std::string database = target.substr(target.rfind('/') + 1);
    const QString analyst = QString::fromStdString("analyst_" + database);
    const QString collector = QString::fromStdString("collector_" + database);
    {
        THistoryDatabase owner(target);
        for (const auto& [documented, role] :
             {std::pair{"tillora_analyst", analyst}, std::pair{"tillora_collector", collector}}) {
            // The documented statements run as the owner, with every mention of the documented
            // role name replaced.
            const QStringList statements = DocumentedStatements(documented);
            ASSERT_FALSE(statements.empty()) << documented;
            for (QString sql : statements)
                ExecSql(owner.Db(), sql.replace(documented, role));
        }
    }
    // as swaps the URL's user tillora for the given role and keeps the rest of the URL.
    const auto as = [this](const QString& role) {
        std::string url = target;
        return url.replace(url.find("tillora@"), 7, role.toStdString());
    };
    // The collector stores through the tool, and may do nothing else.
    {
        THistoryDatabase asCollector(as(collector));
        // Two snapshots of register late on the same day, so only the later 7 should stand for
        // that day.
        THistoryStore(asCollector)
            .Store({{"late", "s", 1, 1}, At("2026-03-02T10:00:00Z"), "v", {Departments({{1, 5}})}});
        THistoryStore(asCollector)
            .Store({{"late", "s", 1, 1}, At("2026-03-02T11:00:00Z"), "v", {Departments({{1, 7}})}});
        for (const char* sql : {"DELETE FROM snapshot", "UPDATE report_row SET f0 = 0",
                                "DELETE FROM report_figure", "DROP VIEW department_sales",
                                "CREATE TABLE mine (x INTEGER)", "TRUNCATE period_total"}) {
            SCOPED_TRACE(sql);
            EXPECT_THROW(ExecSql(asCollector.Db(), sql), Error);
        }
    }
    const HistoryTarget reader = ParseHistoryTarget(as(analyst));
    {
        // The analyst connects through Qt's driver directly, using the parts of the parsed URL,
        // without going through THistoryDatabase.
        QSqlDatabase db = QSqlDatabase::addDatabase("QPSQL", "analyst");
        db.setHostName(QString::fromStdString(reader.Host));
        db.setPort(reader.Port);
        db.setUserName(QString::fromStdString(reader.User));
        db.setDatabaseName(QString::fromStdString(reader.Database));
        ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
        for (const std::string& view : HistoryViewNames()) {
            SCOPED_TRACE(view);
            QSqlQuery query(db);
            EXPECT_TRUE(query.exec(QStringLiteral("SELECT * FROM %1").arg(view.c_str())))
                << query.lastError().text().toStdString();
        }
        QSqlQuery sum(db);
        ASSERT_TRUE(sum.exec("SELECT CAST(sum(turnover) AS TEXT) FROM department_sales WHERE "
                             "last_of_day"));
        ASSERT_TRUE(sum.next());
        EXPECT_EQ(sum.value(0).toString(), "17.00"); // 10 and the later 7
        // Base tables, writes through a view and new tables must all be refused.
        for (const char* sql :
             {"SELECT * FROM snapshot", "SELECT * FROM report_row", "SELECT * FROM report_figure",
              "SELECT * FROM period_total", "SELECT * FROM schema_version",
              "INSERT INTO snapshots (register_name) VALUES ('x')", "DELETE FROM department_sales",
              "CREATE TABLE mine (x INTEGER)"}) {
            SCOPED_TRACE(sql);
            QSqlQuery refused(db);
            EXPECT_FALSE(refused.exec(sql));
            // Not allowed (a view of a join cannot take a write at all).
            EXPECT_TRUE(refused.lastError().nativeErrorCode() == "42501" ||
                        refused.lastError().nativeErrorCode() == "55000")
                << refused.lastError().text().toStdString();
        }
        db.close();
    }
    // The connection is removed only after the block's QSqlDatabase handle is gone, as Qt
    // requires.
    QSqlDatabase::removeDatabase("analyst");
}

// Reading never makes a database. A mistyped file, a missing folder, an empty file and a folder
// are each refused, and afterwards the folder holds only the empty file, still zero bytes long.
TEST(HistoryReading, NeedsAHistoryDatabaseThatIsThere) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    {
        QFile empty(dir.filePath("empty.sqlite"));
        ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    }
    struct Case {
        QString Path;
        const char* Said;
    };
    const Case cases[] = {
        {dir.filePath("mistyped.sqlite"), "There is no history database"},
        {dir.filePath("no-such-folder/history.sqlite"), "There is no history database"},
        {dir.filePath("empty.sqlite"), "holds no sales history"},
        {dir.path(), "There is no history database"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Path.toStdString());
        try {
            THistoryDatabase reader(c.Path.toStdString(), HistoryAccess::Read);
            FAIL() << "opened";
        } catch (const Error& e) {
            EXPECT_NE(std::string(e.what()).find(c.Said), std::string::npos) << e.what();
        }
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{"empty.sqlite"});
    EXPECT_EQ(QFileInfo(dir.filePath("empty.sqlite")).size(), 0);
}

// The name generator gives the two runs of each test readable suffixes.
INSTANTIATE_TEST_SUITE_P(Backends, HistoryDatabaseTest,
                         ::testing::Values(HistoryBackend::Sqlite, HistoryBackend::PostgreSql),
                         [](const auto& info) {
                             return info.param == HistoryBackend::Sqlite ? "Sqlite" : "PostgreSql";
                         });

} // namespace
} // namespace tillora
