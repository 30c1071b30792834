/*
 * Opens the history database, an SQLite file or a PostgreSQL URL, and brings its schema up to
 * date. ParseHistoryTarget turns the text into a HistoryTarget and refuses URL forms and options
 * it cannot pass on; the constructor opens a named Qt connection with the wait as busy and lock
 * timeout, then a writer runs Migrate and a reader only CheckSchema. Migrate applies the entries
 * of Migrations one per transaction, each raising schema_version by one, so the version equals the
 * number of entries applied. THistoryWrite wraps BeginWrite, Commit and Rollback; Text and TextOf
 * convert strings so that PostgreSQL keeps backslashes and NULs escaped.
 */
#include "tool/history/HistoryDatabase.h"

#include "tool/data/Error.h"
#include "tool/history/HistorySql.h"
#include "tool/history/HistoryViews.h"
#include "tool/history/PeriodTotals.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QUrl>
#include <QUrlQuery>
#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <atomic>
#include <vector>

namespace tillora {

namespace {

// "{id}" is the backend's self-numbering key; "{clustered}" keeps a table's
// rows in the order of its primary key where the backend can.
struct Migration {
    // Run in order, each once "{id}" and "{clustered}" are replaced for the backend.
    std::vector<QString> Statements;
    // On SQLite the statements of such a step are skipped, but the version is still raised past
    // it.
    bool PostgreSqlOnly = false;
    // Statements that differ between the backends, run after the others.
    std::vector<QString> (*OfBackend)(HistoryBackend) = nullptr;
};

// The figures' scale beside their decimals, a key on the schema's version,
// and the views.
std::vector<QString> ReadableSchema(HistoryBackend backend) {
    // ADD COLUMN with a DEFAULT gives the rows already there kFigureScale as well.
    std::vector<QString> statements{QStringLiteral("ALTER TABLE report_figure ADD COLUMN scale "
                                                   "INTEGER NOT NULL DEFAULT %1")
                                        .arg(kFigureScale)};
    if (backend == HistoryBackend::PostgreSql) {
        statements.push_back("ALTER TABLE schema_version ADD PRIMARY KEY (version)");
    } else {
        // SQLite cannot add a primary key to an existing table, so the table is rebuilt: copied
        // with duplicates dropped by DISTINCT, the old one dropped and the new one renamed to its
        // name.
        for (const char* sql :
             {"CREATE TABLE schema_version_keyed (version INTEGER NOT NULL PRIMARY KEY)",
              "INSERT INTO schema_version_keyed SELECT DISTINCT version FROM schema_version",
              "DROP TABLE schema_version",
              "ALTER TABLE schema_version_keyed RENAME TO schema_version"})
            statements.emplace_back(sql);
    }
    for (QString& sql : HistoryViewStatements(backend))
        statements.push_back(std::move(sql));
    return statements;
}

// The texts PostgreSQL keeps escaped: those written before they were had
// their backslashes as they came.
std::vector<QString> EscapeStoredBackslashes() {
    // The text columns of each table whose stored backslashes are doubled.
    const std::vector<std::pair<QString, QStringList>> texts{
        {"snapshot", {"register_name", "server", "tool_version"}},
        {"report_figure", {"page", "field", "title"}},
        {"report_row", {"page", "name"}},
        {"period_total", {"page", "register_name", "name"}},
    };
    std::vector<QString> statements;
    for (const auto& [table, columns] : texts) {
        QStringList sets;
        QStringList any;
        for (const QString& column : columns) {
            // chr(92) is the backslash; each one is doubled, so an old value reads back unchanged
            // through UnescapePostgresText.
            sets << QStringLiteral("%1 = replace(%1, chr(92), chr(92) || chr(92))").arg(column);
            // Only rows holding a backslash in one of the columns are rewritten.
            any << QStringLiteral("strpos(%1, chr(92)) > 0").arg(column);
        }
        statements.push_back(QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                                 .arg(table, sets.join(", "), any.join(" OR ")));
    }
    return statements;
}

QString FigureColumns() {
    QString columns;
    // One BIGINT column per slot, f0 up to f(kFigureSlots - 1), appended to report_row's column
    // list.
    for (int slot = 0; slot < kFigureSlots; ++slot)
        columns += QStringLiteral(", f%1 BIGINT").arg(slot);
    return columns;
}

const std::vector<Migration>& Migrations() {
    // An entry's position is its version: entry i takes the schema from version i to i + 1, so an
    // entry may only be appended, never reordered or removed.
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
        {EscapeStoredBackslashes(), true},
        {{}, false, &ReadableSchema},
    };
    return migrations;
}

QString ForBackend(QString sql, HistoryBackend backend) {
    const bool sqlite = backend == HistoryBackend::Sqlite;
    // SQLite's AUTOINCREMENT does not reuse the ids of deleted snapshots; PostgreSQL numbers them
    // with a BIGSERIAL.
    sql.replace("{id}", sqlite ? "INTEGER PRIMARY KEY AUTOINCREMENT" : "BIGSERIAL PRIMARY KEY");
    // WITHOUT ROWID makes SQLite keep the rows in the order of their primary key; PostgreSQL gets
    // nothing here.
    sql.replace("{clustered}", sqlite ? " WITHOUT ROWID" : "");
    return sql;
}

const char* DriverName(HistoryBackend backend) {
    return backend == HistoryBackend::Sqlite ? "QSQLITE" : "QPSQL";
}

const char* DriverPackage(HistoryBackend backend) {
    // Named only in the error raised when the driver is missing.
    return backend == HistoryBackend::Sqlite ? "libqt6sql6-sqlite" : "libqt6sql6-psql";
}

QString NewConnectionName() {
    // Qt finds a connection by its name, so each THistoryDatabase gets a name of its own; the
    // atomic counter keeps them apart across threads.
    static std::atomic<int> next{0};
    return QStringLiteral("tillora-history-%1").arg(next++);
}

// The advisory lock the schema is made and upgraded under on PostgreSQL.
constexpr long long kSchemaLock = 0x74696c6c6f7261; // "tillora"

// A schema past the last migration this tool knows is refused for reading and writing alike.
void RefuseNewer(int version) {
    if (version > LatestHistorySchema())
        throw Error(fmt::format("The history database has schema {}; this tool knows "
                                "up to {}: use a newer tool.",
                                version, LatestHistorySchema()));
}

bool HasSchemaTable(const QSqlDatabase& db, HistoryBackend backend) {
    QSqlQuery query = Prepare(db, backend == HistoryBackend::Sqlite
                                      ? "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' "
                                        "AND name = 'schema_version'"
                                      : "SELECT COUNT(*) FROM pg_catalog.pg_tables WHERE "
                                        "schemaname = current_schema() AND "
                                        "tablename = 'schema_version'");
    Exec(query);
    // No row or a count of zero means the table is not there.
    return query.next() && query.value(0).toInt() > 0;
}

int ReadVersion(const QSqlDatabase& db) {
    QSqlQuery query = Prepare(db, "SELECT MAX(version) FROM schema_version");
    Exec(query);
    // MAX over an empty table is NULL and counts as version 0, as does a table just made.
    return query.next() && !query.value(0).isNull() ? query.value(0).toInt() : 0;
}

// SQLite reads a WAL database through its -wal and -shm files, and makes them
// when they are not there, even on a read-only connection, and leaves them
// behind for the next writer to find. Without a -wal file no writer is at
// work and everything is in the main file: a reader opens it as it stands
// and makes nothing.
QString ReadOnlySqliteName(const QFileInfo& file) {
    if (QFileInfo::exists(file.absoluteFilePath() + "-wal"))
        return file.absoluteFilePath();
    QUrl url = QUrl::fromLocalFile(file.absoluteFilePath());
    // immutable=1 tells SQLite the file will not change, so it takes no locks and makes no files
    // beside it; the URI form needs QSQLITE_OPEN_URI, which Open adds.
    url.setQuery("immutable=1");
    return url.toString(QUrl::FullyEncoded);
}

} // namespace

namespace {

const char* const kUrlForm = "postgresql://USER@HOST[:PORT]/DATABASE[?OPTION=VALUE&...]";

[[noreturn]] void RefuseUrl(const std::string& text, const std::string& why) {
    throw Error(fmt::format("\"{}\": {}; a PostgreSQL database is named {}", text, why, kUrlForm));
}

std::string Decoded(std::string_view part) {
    return QUrl::fromPercentEncoding(QByteArray(part.data(), static_cast<qsizetype>(part.size())))
        .toStdString();
}

int PortOf(const std::string& text, std::string_view port) {
    int value = 0;
    // A non-digit, or a value already past 65535, pins the value at 65536 so that the check below
    // refuses it without overflow: "5x" and "99999" fail, "5432" gives 5432.
    for (const char c : port)
        value = c >= '0' && c <= '9' && value < 65536 ? value * 10 + (c - '0') : 65536;
    if (port.empty() || value < 1 || value > 65535)
        RefuseUrl(text, "a port is a number of 1 to 65535");
    return value;
}

// HOST, [IPV6] or either with ":PORT".
void ReadHostAndPort(const std::string& text, std::string_view host, HistoryTarget& target) {
    if (host.starts_with('[')) {
        const std::size_t close = host.find(']');
        // close == 1 is "[]", an empty address.
        if (close == std::string_view::npos || close == 1)
            RefuseUrl(text, "an IPv6 host is an address in brackets, e.g. [::1]");
        const std::string_view after = host.substr(close + 1);
        if (!after.empty() && !after.starts_with(':'))
            RefuseUrl(text, "after an IPv6 host in brackets comes only :PORT");
        // Without ":PORT" target.Port is left as it was.
        if (!after.empty())
            target.Port = PortOf(text, after.substr(1));
        target.Host = Decoded(host.substr(1, close - 1));
        return;
    }
    // The port is whatever follows the last colon.
    if (const std::size_t colon = host.rfind(':'); colon != std::string_view::npos) {
        target.Port = PortOf(text, host.substr(colon + 1));
        host = host.substr(0, colon);
    }
    if (host.empty())
        RefuseUrl(text, "no host");
    target.Host = Decoded(host);
}

// What libpq's options the URL must not carry, and why.
std::string RefusedOption(const std::string& key) {
    if (key == "password" || key == "sslpassword")
        return "a password does not belong in the database URL, where every user sees it: "
               "put it in the file PGPASSFILE names or in ~/.pgpass";
    if (key == "host" || key == "hostaddr" || key == "port" || key == "user" || key == "dbname")
        return "the " + key + " belongs in the URL itself, not in its options";
    // An empty reason means this option is not refused here; it must still be one of
    // PostgresUrlOptions.
    return {};
}

void ReadOptions(const std::string& text, std::string_view query, HistoryTarget& target) {
    const QUrlQuery items(QString::fromStdString(std::string(query)));
    for (const auto& [rawKey, rawValue] : items.queryItems(QUrl::FullyDecoded)) {
        const std::string key = rawKey.toStdString();
        const std::string value = rawValue.toStdString();
        if (const std::string why = RefusedOption(key); !why.empty())
            throw Error(fmt::format("The database URL's option \"{}\": {}.", key, why));
        const auto& known = PostgresUrlOptions();
        // binary_search needs the list sorted, which PostgresUrlOptions does once when it builds
        // it.
        if (!std::binary_search(known.begin(), known.end(), key))
            RefuseUrl(text, fmt::format("\"{}\" is no connection option the history takes "
                                        "(it takes {})",
                                        key, fmt::join(known, ", ")));
        for (const auto& option : target.Options)
            if (option.first == key)
                RefuseUrl(text, fmt::format("the option \"{}\" is given twice", key));
        if (value.empty())
            RefuseUrl(text, fmt::format("the option \"{}\" has no value", key));
        // PostgresConnectOptions joins the options with ';', so a ';' in a value is refused, and
        // so is any control character.
        if (std::any_of(value.begin(), value.end(),
                        [](char c) { return c == ';' || static_cast<unsigned char>(c) < 0x20; }))
            RefuseUrl(text, fmt::format("the value of \"{}\" holds a \";\" or a control "
                                        "character",
                                        key));
        // The options are kept in the order the URL gives them.
        target.Options.emplace_back(key, value);
    }
}

} // namespace

const std::vector<std::string>& PostgresUrlOptions() {
    static const std::vector<std::string> options = [] {
        std::vector<std::string> names{"application_name",
                                       "channel_binding",
                                       "connect_timeout",
                                       "fallback_application_name",
                                       "gssencmode",
                                       "gsslib",
                                       "keepalives",
                                       "keepalives_count",
                                       "keepalives_idle",
                                       "keepalives_interval",
                                       "krbsrvname",
                                       "load_balance_hosts",
                                       "passfile",
                                       "require_auth",
                                       "requirepeer",
                                       "ssl_max_protocol_version",
                                       "ssl_min_protocol_version",
                                       "sslcert",
                                       "sslcertmode",
                                       "sslcompression",
                                       "sslcrl",
                                       "sslcrldir",
                                       "sslkey",
                                       "sslmode",
                                       "sslnegotiation",
                                       "sslrootcert",
                                       "sslsni",
                                       "target_session_attrs",
                                       "tcp_user_timeout"};
        // Sorted for the binary_search in ReadOptions; the list in its error then reads
        // alphabetically.
        std::sort(names.begin(), names.end());
        return names;
    }();
    return options;
}

QString PostgresConnectOptions(const HistoryTarget& target) {
    QStringList options;
    bool timeout = false;
    for (const auto& [key, value] : target.Options) {
        QString quoted = QString::fromStdString(value);
        // Backslashes are doubled before quotes are escaped, so the backslash added in front of a
        // quote is not doubled again.
        quoted.replace("\\", "\\\\").replace("'", "\\'");
        options << QStringLiteral("%1='%2'").arg(QString::fromStdString(key), quoted);
        timeout = timeout || key == "connect_timeout";
    }
    // Without a timeout of its own a connection to an unreachable server gives up after 15
    // seconds.
    if (!timeout)
        options << "connect_timeout=15";
    return options.join(';');
}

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
            throw Error(fmt::format("\"{}\" is no database the history knows: give a file, or {}",
                                    text, kUrlForm));
        target.Path = text;
        return target;
    }
    std::string_view rest = std::string_view(text).substr(scheme.size());
    if (rest.find('#') != std::string_view::npos)
        RefuseUrl(text, "a \"#\" has no meaning in it");
    std::string_view query;
    // The query is cut off first, so an '@' or '/' in an option value does not move the split of
    // user, host and database.
    if (const std::size_t mark = rest.find('?'); mark != std::string_view::npos) {
        query = rest.substr(mark + 1);
        rest = rest.substr(0, mark);
    }
    const std::size_t at = rest.find('@');
    if (at == std::string_view::npos || at == 0)
        RefuseUrl(text, "no user");
    // A ':' before the '@' would be USER:PASSWORD; it is refused with its own message instead of
    // being read as part of the user.
    if (rest.substr(0, at).find(':') != std::string_view::npos)
        throw Error("A password does not belong in the database URL, where every user sees it: "
                    "put it in the file PGPASSFILE names or in ~/.pgpass (or PGPASSWORD).");
    // The first '/' after the '@' ends the host: "me@localhost:5433/sales" gives host "localhost",
    // port 5433 and database "sales".
    const std::size_t slash = rest.find('/', at);
    if (slash == std::string_view::npos)
        RefuseUrl(text, "no database");
    ReadHostAndPort(text, rest.substr(at + 1, slash - at - 1), target);
    const std::string_view database = rest.substr(slash + 1);
    // A further '/' would make the rest a path rather than one database name.
    if (database.empty() || database.find('/') != std::string_view::npos)
        RefuseUrl(text, "no single database name");
    ReadOptions(text, query, target);
    // The backend and the names are set only once every check has passed.
    target.Backend = HistoryBackend::PostgreSql;
    target.User = Decoded(rest.substr(0, at));
    target.Database = Decoded(database);
    return target;
}

std::string DefaultHistoryPath() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return QDir(folder).filePath("tillora/history.sqlite").toStdString();
}

int LatestHistorySchema() {
    // Each migration raises the version by one, so the latest version is their count.
    return static_cast<int>(Migrations().size());
}

// where_ names the database in messages; an IPv6 host gets its brackets back, as a URL writes it.
THistoryDatabase::THistoryDatabase(const std::string& target, HistoryAccess access,
                                   std::chrono::milliseconds wait)
    : target_(ParseHistoryTarget(target)), access_(access), wait_(wait),
      where_(target_.Backend == HistoryBackend::Sqlite
                 ? target_.Path
                 : fmt::format("{}@{}:{}/{}", target_.User,
                               target_.Host.find(':') == std::string::npos
                                   ? target_.Host
                                   : "[" + target_.Host + "]",
                               target_.Port, target_.Database)),
      connection_(NewConnectionName()) {
    try {
        Open();
        if (access_ == HistoryAccess::Write)
            Migrate();
        else
            CheckSchema();
    } catch (...) {
        // The destructor does not run for a constructor that throws, so the connection is closed
        // and removed here.
        QSqlDatabase::database(connection_, false).close();
        QSqlDatabase::removeDatabase(connection_);
        // Rethrown to single out a busy database, which GaveUp turns into an Error that tells how
        // long was waited; any other exception leaves as it came.
        try {
            throw;
        } catch (const HistoryBusy& e) {
            GaveUp("opening it (its schema is checked and brought up to date under a lock)", e);
        }
    }
}

THistoryDatabase::~THistoryDatabase() {
    {
        // The QSqlDatabase handle must be gone before removeDatabase, which otherwise finds the
        // connection still in use.
        QSqlDatabase db = QSqlDatabase::database(connection_, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(connection_);
}

void THistoryDatabase::GaveUp(const std::string& what, const std::exception& error) const {
    // wait_ is shown in seconds: 30000 ms is "30 s".
    throw Error(fmt::format("The history database {} stayed busy: {} waited {} s and gave up: {}. "
                            "Try again when the other collect is done.",
                            where_, what, static_cast<double>(wait_.count()) / 1000, error.what()));
}

void THistoryDatabase::Open() {
    const char* driver = DriverName(target_.Backend);
    if (!QSqlDatabase::isDriverAvailable(driver))
        throw Error(fmt::format("The history database needs Qt's {} driver (Debian package {}).",
                                driver, DriverPackage(target_.Backend)));
    const bool read = access_ == HistoryAccess::Read;
    QSqlDatabase db = QSqlDatabase::addDatabase(driver, connection_);
    const long long waitMs = static_cast<long long>(wait_.count());
    if (target_.Backend == HistoryBackend::Sqlite) {
        const QFileInfo file(QString::fromStdString(target_.Path));
        // Registers of a fleet store at the same time: a writer waits for the
        // one before it instead of failing.
        QString options = QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(waitMs);
        // A reader never makes a database: a missing file is refused before the SQLite driver
        // could open it.
        if (read) {
            if (!file.isFile())
                throw Error(fmt::format("There is no history database {}: collect into it first.",
                                        target_.Path));
            const QString name = ReadOnlySqliteName(file);
            db.setDatabaseName(name);
            options += ";QSQLITE_OPEN_READONLY";
            // Only the immutable form is a URI; a plain path needs no flag.
            if (name.startsWith("file:"))
                options += ";QSQLITE_OPEN_URI";
        } else {
            // A writer makes the folder, so a first collect into the default path does not fail
            // for want of it.
            QDir().mkpath(file.absolutePath());
            db.setDatabaseName(file.absoluteFilePath());
        }
        db.setConnectOptions(options);
    } else {
        db.setHostName(QString::fromStdString(target_.Host));
        db.setPort(target_.Port);
        db.setUserName(QString::fromStdString(target_.User));
        db.setDatabaseName(QString::fromStdString(target_.Database));
        db.setConnectOptions(PostgresConnectOptions(target_));
    }
    if (!db.open())
        throw Error(fmt::format("Cannot open the history database {}: {}", where_,
                                db.lastError().text().toStdString()));
    if (target_.Backend == HistoryBackend::Sqlite) {
        if (read)
            return;
        // SQLite starts each connection with foreign keys off; without this, deleting a snapshot
        // would not cascade to its report_row rows.
        ExecSql(db, "PRAGMA foreign_keys = ON");
        // Readers do not wait for a writer, nor a writer for readers.
        ExecSql(db, "PRAGMA journal_mode = WAL");
        // NORMAL in WAL mode syncs at checkpoints rather than at each commit.
        ExecSql(db, "PRAGMA synchronous = NORMAL");
        return;
    }
    // The same deadline as SQLite's, for a lock and for a whole statement.
    ExecSql(db, QStringLiteral("SET lock_timeout = %1").arg(waitMs));
    ExecSql(db, QStringLiteral("SET statement_timeout = %1").arg(waitMs));
    // A reader's transactions are made read-only on the server as well.
    if (read)
        ExecSql(db, "SET default_transaction_read_only = on");
}

// Any number of tools may open a new database at once: the first makes the
// schema under the lock while the others wait for it, and then find it made.
// SQLite's write transaction is that lock; on PostgreSQL an advisory lock of
// the transaction, for not even CREATE TABLE IF NOT EXISTS keeps two
// connections from making the same table at once.
void THistoryDatabase::Migrate() {
    const QSqlDatabase db = Db();
    // One migration per pass: each pass takes the lock anew, applies one step and commits, until
    // the version read is the latest.
    for (;;) {
        // Its destructor rolls back whatever a failing statement leaves uncommitted.
        THistoryWrite write(*this);
        if (target_.Backend == HistoryBackend::PostgreSql)
            ExecSql(db, QStringLiteral("SELECT pg_advisory_xact_lock(%1)").arg(kSchemaLock));
        // A database without a schema_version table is new and starts at version 0.
        if (!HasSchemaTable(db, target_.Backend))
            ExecSql(db, "CREATE TABLE schema_version (version INTEGER NOT NULL)");
        const int version = ReadVersion(db);
        RefuseNewer(version);
        // A schema up to date asks no more of a collector's role than to read
        // the version; only an upgrade, which the schema's owner runs, locks.
        if (version == LatestHistorySchema()) {
            write.Commit();
            return;
        }
        if (target_.Backend == HistoryBackend::PostgreSql)
            ExecSql(db, "LOCK TABLE schema_version IN EXCLUSIVE MODE");
        // An upgrade of a large history may take longer than a statement
        // may; waits for a lock keep their deadline.
        if (target_.Backend == HistoryBackend::PostgreSql)
            ExecSql(db, "SET LOCAL statement_timeout = 0");
        // Here version is at least 0 and below the count of migrations, since newer ones were
        // refused and the latest returned above.
        const Migration& migration = Migrations()[static_cast<std::size_t>(version)];
        // A skipped migration still raises the version below, so both backends count the same
        // versions.
        if (!migration.PostgreSqlOnly || target_.Backend == HistoryBackend::PostgreSql) {
            for (const QString& sql : migration.Statements)
                ExecSql(db, ForBackend(sql, target_.Backend));
            if (migration.OfBackend != nullptr)
                for (const QString& sql : migration.OfBackend(target_.Backend))
                    ExecSql(db, sql);
        }
        // schema_version keeps one row: the old one is deleted and the next version inserted in
        // the same transaction as the migration.
        ExecSql(db, "DELETE FROM schema_version");
        QSqlQuery set = Prepare(db, "INSERT INTO schema_version (version) VALUES (?)");
        Exec(set, {version + 1});
        write.Commit();
    }
}

void THistoryDatabase::CheckSchema() {
    const QSqlDatabase db = Db();
    if (!HasSchemaTable(db, target_.Backend))
        throw Error(fmt::format("{} holds no sales history.", where_));
    const int version = ReadVersion(db);
    RefuseNewer(version);
    // A reader cannot migrate, so an older schema is refused with a hint to collect into it once.
    if (version < LatestHistorySchema())
        throw Error(fmt::format("The history database {} has schema {} of an older tool: collect "
                                "into it once with this one to bring it up to date.",
                                where_, version));
}

// Doubles each backslash and writes NUL as a backslash and '0', since PostgreSQL text cannot hold
// a NUL byte; a\b is stored as a\\b.
QString EscapePostgresText(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        if (c == '\\')
            escaped += "\\\\";
        else if (c == '\0')
            escaped += "\\0";
        else
            escaped += c;
    }
    return QString::fromStdString(escaped);
}

std::string UnescapePostgresText(const QString& stored) {
    const std::string text = stored.toStdString();
    std::string plain;
    plain.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Only the pairs of a backslash followed by a backslash or '0' are undone; a lone
        // backslash, which EscapePostgresText never writes, is kept as it stands.
        if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == '\\' || text[i + 1] == '0'))
            plain += text[++i] == '0' ? '\0' : '\\';
        else
            plain += text[i];
    }
    return plain;
}

QString THistoryDatabase::Text(std::string_view text) const {
    // SQLite keeps the UTF-8 text as it is.
    return target_.Backend == HistoryBackend::PostgreSql
               ? EscapePostgresText(text)
               : QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string THistoryDatabase::TextOf(const QVariant& value) const {
    return target_.Backend == HistoryBackend::PostgreSql ? UnescapePostgresText(value.toString())
                                                         : value.toString().toStdString();
}

int THistoryDatabase::SchemaVersion() const {
    return ReadVersion(Db());
}

void THistoryDatabase::BeginWrite() {
    // BEGIN IMMEDIATE takes SQLite's write lock at once, so a second writer waits out its busy
    // timeout at the start instead of failing at its first write.
    ExecSql(Db(), target_.Backend == HistoryBackend::Sqlite ? "BEGIN IMMEDIATE" : "BEGIN");
}

void THistoryDatabase::Commit() {
    ExecSql(Db(), "COMMIT");
}

// QSqlQuery::exec reports a failure by returning false rather than throwing, and that result is
// not looked at here, so this can run from a destructor.
void THistoryDatabase::Rollback() noexcept {
    QSqlQuery query(Db());
    query.exec("ROLLBACK");
}

THistoryWrite::THistoryWrite(THistoryDatabase& database) : database_(database) {
    database_.BeginWrite();
}

THistoryWrite::~THistoryWrite() {
    // A write not committed, including one left by an exception, is rolled back.
    if (!committed_)
        database_.Rollback();
}

void THistoryWrite::Commit() {
    database_.Commit();
    committed_ = true;
}

} // namespace tillora
