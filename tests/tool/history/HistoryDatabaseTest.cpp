#include "tool/history/HistoryDatabase.h"
#include "tool/history/HistoryQuery.h"
#include "tool/history/HistoryStore.h"

#include "tests/support/PostgresServer.h"
#include "tool/data/Error.h"
#include "tool/history/HistorySql.h"

#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <memory>

namespace tillora {
namespace {

// ---- The DB text ------------------------------------------------------------

TEST(HistoryTarget, NamesAFileOrAPostgresDatabase) {
    struct Case {
        std::string Text;
        HistoryBackend Backend;
        std::string User, Host;
        int Port;
        std::string Database;
    };
    const Case cases[] = {
        {"history.sqlite", HistoryBackend::Sqlite, "", "", 5432, ""},
        {"postgresql://shop@db.example/sales", HistoryBackend::PostgreSql, "shop", "db.example",
         5432, "sales"},
        {"postgresql://shop@10.0.0.5:6543/sales", HistoryBackend::PostgreSql, "shop", "10.0.0.5",
         6543, "sales"},
        {"postgresql://shop@%2Frun%2Fpostgresql/sales", HistoryBackend::PostgreSql, "shop",
         "/run/postgresql", 5432, "sales"},
        {"postgres://tillora@127.0.0.1:47311/history", HistoryBackend::PostgreSql, "tillora",
         "127.0.0.1", 47311, "history"},
    };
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
    }
}

TEST(HistoryTarget, RefusesAPasswordAndBrokenUrls) {
    try {
        ParseHistoryTarget("postgresql://shop:s3cret@db/sales");
        FAIL() << "a password in the URL was taken";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("PGPASSWORD"), std::string::npos) << e.what();
        EXPECT_EQ(std::string(e.what()).find("s3cret"), std::string::npos) << e.what();
    }
    for (const char* text :
         {"postgresql://db/sales", "postgresql://shop@db", "postgresql://shop@/sales",
          "postgresql://shop@db:0/sales", "postgresql://shop@db:99999/sales",
          "postgresql://shop@db:x/sales", "postgresql://shop@db/a/b",
          "postgresql://shop@db/sales?sslmode=disable", "",
          // Not a file named so: refused before anything is made.
          "mysql://shop@db/sales", "sqlite:///tmp/h.db", "postgre://shop@db/sales"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(ParseHistoryTarget(text), Error);
    }
}

// ---- Both backends ----------------------------------------------------------

PageReport Departments(std::vector<std::pair<std::int64_t, double>> turnover) {
    PageReport page{"departments-report", {{"QTY", "Quantity", 3}, {"Sum", "Turnover", 2}}, {}};
    for (const auto& [key, sum] : turnover)
        page.Rows.push_back({key,
                             "Dept " + std::to_string(key),
                             {Fixed::FromInt(1), Fixed::FromRaw(static_cast<std::int64_t>(
                                                     sum * static_cast<double>(Fixed::kScale)))}});
    return page;
}

QDateTime At(const char* iso) {
    return QDateTime::fromString(iso, Qt::ISODate);
}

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

    std::int64_t Store(const char* registerName, const char* taken, PageReport page) {
        THistoryDatabase database(target);
        return THistoryStore(database).Store(
            {{registerName, "127.0.0.1", 4999, 1}, At(taken), "v1.2.3.0", {std::move(page)}});
    }

    static inline std::unique_ptr<test::PostgresServer> postgres;
    QTemporaryDir dir;
    std::string target;
};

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
    EXPECT_EQ(store.Snapshots().size(), 1u);
    EXPECT_TRUE(StoredFigures(database, "operator-registers").empty());
    // The connection is still usable after the failed snapshot.
    Store("shop", "2026-03-03T10:00:00Z", Departments({{1, 3}}));
    EXPECT_EQ(store.Snapshots().size(), 2u);
}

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
    Store("A", "2026-03-01T09:00:00Z", Departments({{1, 10}, {2, 1}}));
    Store("A", "2026-03-01T20:00:00Z", Departments({{1, 15}, {2, 2}}));
    Store("B", "2026-03-01T12:00:00Z", Departments({{1, 5}}));
    Store("A", "2026-03-02T20:00:00Z", Departments({{1, 7}}));
    Store("A", "2026-04-01T01:00:00+03:00", Departments({{1, 1}}));
    Store("B", "2026-04-02T20:00:00Z", Departments({{3, 4}}));
    // Stored late: it counts all the same; the next is not the last of its day.
    Store("B", "2026-03-04T20:00:00Z", Departments({{1, 0.25}}));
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
    const QDate none;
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
        EXPECT_EQ(HistoryRegisters(database), (std::vector<std::string>{"A", "B"}));
        // A database of the first schema: the next migration sums what it holds.
        ExecSql(database.Db(), "DROP TABLE period_total");
        ExecSql(database.Db(), "UPDATE schema_version SET version = 1");
    }
    THistoryDatabase upgraded(target);
    EXPECT_EQ(upgraded.SchemaVersion(), LatestHistorySchema());
    check(upgraded);
}

INSTANTIATE_TEST_SUITE_P(Backends, HistoryDatabaseTest,
                         ::testing::Values(HistoryBackend::Sqlite, HistoryBackend::PostgreSql),
                         [](const auto& info) {
                             return info.param == HistoryBackend::Sqlite ? "Sqlite" : "PostgreSql";
                         });

} // namespace
} // namespace tillora
