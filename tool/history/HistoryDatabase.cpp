#include "tool/history/HistoryDatabase.h"

#include "tool/data/Error.h"
#include "tool/history/HistorySql.h"
#include "tool/history/PeriodTotals.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QUrl>
#include <fmt/format.h>

#include <atomic>
#include <vector>

namespace tillora {

namespace {

// "{id}" is the backend's self-numbering key; "{clustered}" keeps a table's
// rows in the order of its primary key where the backend can.
struct Migration {
    std::vector<QString> Statements;
};

QString FigureColumns() {
    QString columns;
    for (int slot = 0; slot < kFigureSlots; ++slot)
        columns += QStringLiteral(", f%1 BIGINT").arg(slot);
    return columns;
}

const std::vector<Migration>& Migrations() {
    static const std::vector<Migration> migrations{
        {{
            // One reading of one register. `day`, `week` and `month` are the
            // calendar of the machine that took it: the day as days since
            // 1970-01-01, the week as the day of its Monday, the month as
            // year * 100 + month.
            "CREATE TABLE snapshot (id {id}, register_name TEXT NOT NULL, server TEXT NOT NULL, "
            "port INTEGER NOT NULL, ecr INTEGER NOT NULL, taken_at BIGINT NOT NULL, "
            "utc_offset INTEGER NOT NULL, day INTEGER NOT NULL, week INTEGER NOT NULL, "
            "month INTEGER NOT NULL, tool_version TEXT NOT NULL)",
            "CREATE INDEX snapshot_by_register_day ON snapshot (register_name, day, taken_at, id)",
            "CREATE INDEX snapshot_by_day ON snapshot (day)",
            // Which figure column holds which field of a page.
            "CREATE TABLE report_figure (page TEXT NOT NULL, slot INTEGER NOT NULL, "
            "field TEXT NOT NULL, title TEXT NOT NULL, decimals INTEGER NOT NULL, "
            "PRIMARY KEY (page, slot), UNIQUE (page, field))",
            // The rows of a snapshot lie together: a history query reads a
            // snapshot's rows of one page as one range.
            "CREATE TABLE report_row (snapshot_id BIGINT NOT NULL REFERENCES snapshot (id) "
            "ON DELETE CASCADE, page TEXT NOT NULL, row_key BIGINT NOT NULL, "
            "name TEXT NOT NULL" +
                FigureColumns() + ", PRIMARY KEY (snapshot_id, page, row_key)){clustered}",
        }},
        // The sums of each week and month, so that a year of a chain's
        // registers by month is not summed row by row at every question.
        {{PeriodTotalsTable(), FillPeriodTotals(kWeekTotals), FillPeriodTotals(kMonthTotals)}},
    };
    return migrations;
}

QString ForBackend(QString sql, HistoryBackend backend) {
    const bool sqlite = backend == HistoryBackend::Sqlite;
    sql.replace("{id}", sqlite ? "INTEGER PRIMARY KEY AUTOINCREMENT" : "BIGSERIAL PRIMARY KEY");
    sql.replace("{clustered}", sqlite ? " WITHOUT ROWID" : "");
    return sql;
}

const char* DriverName(HistoryBackend backend) {
    return backend == HistoryBackend::Sqlite ? "QSQLITE" : "QPSQL";
}

const char* DriverPackage(HistoryBackend backend) {
    return backend == HistoryBackend::Sqlite ? "libqt6sql6-sqlite" : "libqt6sql6-psql";
}

QString NewConnectionName() {
    static std::atomic<int> next{0};
    return QStringLiteral("tillora-history-%1").arg(next++);
}

int ReadVersion(const QSqlDatabase& db) {
    QSqlQuery query = Prepare(db, "SELECT MAX(version) FROM schema_version");
    Exec(query);
    return query.next() && !query.value(0).isNull() ? query.value(0).toInt() : 0;
}

} // namespace

HistoryTarget ParseHistoryTarget(const std::string& text) {
    HistoryTarget target;
    // libpq takes both schemes; anything else with "://" is no file name
    // either, and is refused before a file of that name is made.
    std::string_view scheme;
    for (const std::string_view known : {kPostgresScheme, kPostgresShortScheme})
        if (text.starts_with(known))
            scheme = known;
    if (scheme.empty()) {
        if (text.empty())
            throw Error("The history database is not named.");
        if (text.find("://") != std::string::npos)
            throw Error(fmt::format("\"{}\" is no database the history knows: give a file, or "
                                    "postgresql://USER@HOST[:PORT]/DATABASE",
                                    text));
        target.Path = text;
        return target;
    }
    const auto refuse = [&text](const char* why) {
        throw Error(fmt::format("\"{}\": {}; a PostgreSQL database is named "
                                "postgresql://USER@HOST[:PORT]/DATABASE",
                                text, why));
    };
    const auto decoded = [](std::string_view part) {
        return QUrl::fromPercentEncoding(
                   QByteArray(part.data(), static_cast<qsizetype>(part.size())))
            .toStdString();
    };
    const std::string_view rest = std::string_view(text).substr(scheme.size());
    const std::size_t at = rest.find('@');
    if (at == std::string_view::npos || at == 0)
        refuse("no user");
    if (rest.substr(0, at).find(':') != std::string_view::npos)
        throw Error("A password does not belong in the database URL, where every user sees it: "
                    "give it in PGPASSWORD or a pgpass file.");
    const std::size_t slash = rest.find('/', at);
    if (slash == std::string_view::npos)
        refuse("no database");
    std::string_view host = rest.substr(at + 1, slash - at - 1);
    const std::string_view database = rest.substr(slash + 1);
    if (const std::size_t colon = host.rfind(':'); colon != std::string_view::npos) {
        const std::string_view port = host.substr(colon + 1);
        int value = 0;
        for (const char c : port)
            value = c >= '0' && c <= '9' && value < 65536 ? value * 10 + (c - '0') : 65536;
        if (port.empty() || value < 1 || value > 65535)
            refuse("a port is a number of 1 to 65535");
        target.Port = value;
        host = host.substr(0, colon);
    }
    if (host.empty())
        refuse("no host");
    if (database.empty() || database.find_first_of("/?#") != std::string_view::npos)
        refuse("no single database name");
    target.Backend = HistoryBackend::PostgreSql;
    target.User = decoded(rest.substr(0, at));
    target.Host = decoded(host);
    target.Database = decoded(database);
    return target;
}

std::string DefaultHistoryPath() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return QDir(folder).filePath("tillora/history.sqlite").toStdString();
}

int LatestHistorySchema() {
    return static_cast<int>(Migrations().size());
}

THistoryDatabase::THistoryDatabase(const std::string& target)
    : target_(ParseHistoryTarget(target)), connection_(NewConnectionName()) {
    try {
        Open();
        Migrate();
    } catch (...) {
        QSqlDatabase::database(connection_, false).close();
        QSqlDatabase::removeDatabase(connection_);
        throw;
    }
}

THistoryDatabase::~THistoryDatabase() {
    {
        QSqlDatabase db = QSqlDatabase::database(connection_, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(connection_);
}

void THistoryDatabase::Open() {
    const char* driver = DriverName(target_.Backend);
    if (!QSqlDatabase::isDriverAvailable(driver))
        throw Error(fmt::format("The history database needs Qt's {} driver (Debian package {}).",
                                driver, DriverPackage(target_.Backend)));
    QSqlDatabase db = QSqlDatabase::addDatabase(driver, connection_);
    std::string where;
    if (target_.Backend == HistoryBackend::Sqlite) {
        const QFileInfo file(QString::fromStdString(target_.Path));
        QDir().mkpath(file.absolutePath());
        db.setDatabaseName(file.absoluteFilePath());
        // Registers of a fleet store at the same time: a writer waits for the
        // one before it instead of failing.
        db.setConnectOptions("QSQLITE_BUSY_TIMEOUT=60000");
        where = target_.Path;
    } else {
        db.setHostName(QString::fromStdString(target_.Host));
        db.setPort(target_.Port);
        db.setUserName(QString::fromStdString(target_.User));
        db.setDatabaseName(QString::fromStdString(target_.Database));
        db.setConnectOptions("connect_timeout=15");
        where =
            fmt::format("{}@{}:{}/{}", target_.User, target_.Host, target_.Port, target_.Database);
    }
    if (!db.open())
        throw Error(fmt::format("Cannot open the history database {}: {}", where,
                                db.lastError().text().toStdString()));
    if (target_.Backend == HistoryBackend::Sqlite) {
        ExecSql(db, "PRAGMA foreign_keys = ON");
        // Readers do not wait for a writer, nor a writer for readers.
        ExecSql(db, "PRAGMA journal_mode = WAL");
        ExecSql(db, "PRAGMA synchronous = NORMAL");
    }
}

void THistoryDatabase::Migrate() {
    const QSqlDatabase db = Db();
    if (!db.tables().contains("schema_version"))
        ExecSql(db, "CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
    for (;;) {
        THistoryWrite write(*this);
        if (target_.Backend == HistoryBackend::PostgreSql)
            ExecSql(db, "LOCK TABLE schema_version IN EXCLUSIVE MODE");
        const int version = ReadVersion(db);
        if (version > LatestHistorySchema())
            throw Error(fmt::format("The history database has schema {}; this tool knows "
                                    "up to {}: use a newer tool.",
                                    version, LatestHistorySchema()));
        if (version == LatestHistorySchema()) {
            write.Commit();
            return;
        }
        for (const QString& sql : Migrations()[static_cast<std::size_t>(version)].Statements)
            ExecSql(db, ForBackend(sql, target_.Backend));
        ExecSql(db, "DELETE FROM schema_version");
        QSqlQuery set = Prepare(db, "INSERT INTO schema_version (version) VALUES (?)");
        Exec(set, {version + 1});
        write.Commit();
    }
}

int THistoryDatabase::SchemaVersion() const {
    return ReadVersion(Db());
}

void THistoryDatabase::BeginWrite() {
    ExecSql(Db(), target_.Backend == HistoryBackend::Sqlite ? "BEGIN IMMEDIATE" : "BEGIN");
}

void THistoryDatabase::Commit() {
    ExecSql(Db(), "COMMIT");
}

void THistoryDatabase::Rollback() noexcept {
    QSqlQuery query(Db());
    query.exec("ROLLBACK");
}

THistoryWrite::THistoryWrite(THistoryDatabase& database) : database_(database) {
    database_.BeginWrite();
}

THistoryWrite::~THistoryWrite() {
    if (!committed_)
        database_.Rollback();
}

void THistoryWrite::Commit() {
    database_.Commit();
    committed_ = true;
}

} // namespace tillora
