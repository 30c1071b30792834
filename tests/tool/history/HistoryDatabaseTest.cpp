#include "tool/history/HistoryDatabase.h"
#include "tool/history/HistoryQuery.h"
#include "tool/history/HistoryStore.h"

#include "tests/support/PostgresServer.h"
#include "tool/data/Error.h"
#include "tool/history/HistorySql.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <latch>
#include <memory>
#include <thread>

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

// Names as the register sent them: a NUL, which PostgreSQL's text cannot
// hold, and backslashes, which its escape uses, come back as they went in.
TEST_P(HistoryDatabaseTest, NamesReadBackAsTheRegisterSentThem) {
    using namespace std::string_literals;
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
            escaped += store.EscapedTexts();
        }
    }
    // Each of the two NULs in a register's name and in its row's name.
    EXPECT_EQ(escaped, GetParam() == HistoryBackend::PostgreSql ? 4u : 0u);
    THistoryDatabase database(target, HistoryAccess::Read);
    THistoryStore store(database);
    const auto snapshots = store.Snapshots();
    ASSERT_EQ(snapshots.size(), std::size(names));
    std::vector<std::string> sorted(std::begin(names), std::end(names));
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(HistoryRegisters(database), sorted);
    for (std::size_t i = 0; i < std::size(names); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(snapshots[i].Register.Name, names[i]);
        EXPECT_EQ(store.Rows(ids[i], "departments-report").Rows.at(0).Name, names[i]);
        const HistoryResult one = QueryHistory(
            database, {"departments-report", {}, {}, HistoryPeriod::Month, {names[i]}, true});
        ASSERT_EQ(one.Lines.size(), 1u);
        EXPECT_EQ(one.Lines[0].Register, names[i]);
        EXPECT_EQ(one.Lines[0].Name, names[i]);
    }
}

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
    Store("a\\b", "2026-03-01T10:00:00Z", Departments({{1, 1}}));
    {
        THistoryDatabase database(target);
        if (GetParam() == HistoryBackend::PostgreSql)
            for (const char* table : {"snapshot", "period_total"})
                ExecSql(database.Db(),
                        QStringLiteral("UPDATE %1 SET register_name = replace(register_name, "
                                       "chr(92) || chr(92), chr(92))")
                            .arg(table));
        ExecSql(database.Db(), "UPDATE schema_version SET version = 2");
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
    EXPECT_EQ(THistoryStore(database).Snapshots().size(), static_cast<std::size_t>(kCollectors));
    const HistoryResult sums =
        QueryHistory(database, {"departments-report", {}, {}, HistoryPeriod::Month, {}, false});
    ASSERT_EQ(sums.Lines.size(), 1u);
    EXPECT_EQ(*sums.Lines[0].Figures[1], Fixed::FromInt(21)); // 1 + 2 + ... + 6
}

// A writer that holds its lock past the deadline: the one that waited gives
// up, saying what it was doing, where and for how long.
TEST_P(HistoryDatabaseTest, AWaitForALockEndsAtTheDeadlineAndSaysWhatWaited) {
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
    constexpr std::chrono::milliseconds kShort{1000};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        std::unique_ptr<THistoryDatabase> late;
        if (!c.Opening)
            late = std::make_unique<THistoryDatabase>(target, HistoryAccess::Write, kShort);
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
    EXPECT_EQ(THistoryStore(database).Snapshots().size(), 1u);
}

// A reader next to a writer in the middle of its transaction: it reads what
// was committed, without waiting for the writer.
TEST_P(HistoryDatabaseTest, AReaderDoesNotWaitForAWriter) {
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
    EXPECT_EQ(THistoryStore(reader).Snapshots().size(), 1u);
    EXPECT_EQ(HistoryRegisters(reader), std::vector<std::string>{"shop"});
}

// The reading connection writes nothing: on PostgreSQL a role that may only
// read is enough, and a statement that would write is refused.
TEST_P(HistoryDatabaseTest, AReaderWritesNothing) {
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
        asReader.replace(asReader.find("tillora@"), 7, role.toStdString());
        THistoryDatabase reader(asReader, HistoryAccess::Read);
        EXPECT_EQ(THistoryStore(reader).Snapshots().size(), 1u);
        THistoryDatabase readerAsOwner(target, HistoryAccess::Read);
        EXPECT_THROW(ExecSql(readerAsOwner.Db(), "DELETE FROM snapshot"), Error);
        EXPECT_EQ(THistoryStore(readerAsOwner).Snapshots().size(), 1u);
        return;
    }
    // A file the reader may not write, in a folder it may not write: as root,
    // where neither binds, nothing is written all the same.
    const QString file = QString::fromStdString(target);
    const QString folder = QFileInfo(file).absolutePath();
    ASSERT_FALSE(QFileInfo::exists(file + "-wal"));
    QFile original(file);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const QByteArray bytes = original.readAll();
    original.close();
    const QDateTime modified = QFileInfo(file).lastModified();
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

INSTANTIATE_TEST_SUITE_P(Backends, HistoryDatabaseTest,
                         ::testing::Values(HistoryBackend::Sqlite, HistoryBackend::PostgreSql),
                         [](const auto& info) {
                             return info.param == HistoryBackend::Sqlite ? "Sqlite" : "PostgreSql";
                         });

} // namespace
} // namespace tillora
