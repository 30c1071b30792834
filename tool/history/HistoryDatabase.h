#pragma once
// The sales history database: a SQLite file or a PostgreSQL server, opened
// through Qt SQL and brought to this tool's schema on opening.
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

#include <chrono>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tillora {

enum class HistoryBackend { Sqlite, PostgreSql };

// Where the history is kept, as a DB text names it.
struct HistoryTarget {
    HistoryBackend Backend = HistoryBackend::Sqlite;
    std::string Path; // SQLite: the file
    // PostgreSQL. The password never comes from here: libpq takes it from
    // PGPASSWORD or the user's pgpass file.
    std::string User;
    std::string Host; // a name, an address, or a folder with the server's socket
    int Port = 5432;
    std::string Database;
    // libpq's connection options from the URL's query, e.g. {"sslmode", "require"}.
    std::vector<std::pair<std::string, std::string>> Options;
};

inline constexpr std::string_view kPostgresScheme = "postgresql://";
inline constexpr std::string_view kPostgresShortScheme = "postgres://";

// A file path, or postgresql://USER@HOST[:PORT]/DATABASE[?OPTION=VALUE&...]
// (or postgres://). HOST may be an IPv6 address in brackets or %-encoded,
// e.g. a socket folder; the options are libpq's connection options. Raises
// tillora::Error for anything else with "://", for a URL that is not of that
// form, that carries a password or names an option libpq's URL does not take
// here.
HistoryTarget ParseHistoryTarget(const std::string& text);

// The libpq options a URL may carry, sorted.
const std::vector<std::string>& PostgresUrlOptions();

// The target's options as Qt's PostgreSQL driver takes them: "key='value'"
// separated by ";", with connect_timeout=15 unless the URL gives one.
QString PostgresConnectOptions(const HistoryTarget& target);

// history.sqlite in the user's data folder (XDG_DATA_HOME/tillora on Linux).
std::string DefaultHistoryPath();

// The most figures a report row keeps: each page's figures take the row's
// figure columns f0, f1, ... in the order they were first stored.
inline constexpr int kFigureSlots = 24;

// A figure column holds the figure times 10^kFigureScale (report_figure's
// `scale`); `decimals` is how many of those places the register gives it.
inline constexpr int kFigureScale = 4;

// The schema versions this tool knows; each migration moves the database one
// version up inside a transaction of its own.
int LatestHistorySchema();

// PostgreSQL's text holds no NUL character, which a register's name or a
// row's name may carry. There every text is kept with a backslash as "\\"
// and a NUL as "\0", and read back as it came; SQLite keeps texts as they are.
QString EscapePostgresText(std::string_view text);
std::string UnescapePostgresText(const QString& stored);

// How a connection uses the history. Write brings the schema up to date
// (creating the database if there is none), and stores; Read writes nothing,
// waits on no writer and needs a database that is there, of this tool's schema.
enum class HistoryAccess { Write, Read };

// How long a statement waits for a lock another connection holds before it
// gives up, on either backend.
inline constexpr std::chrono::milliseconds kHistoryWait{60000};

// One open connection with the schema brought up to date. Raises
// tillora::Error when the database cannot be opened or upgraded, or when its
// schema is newer than this tool's.
class THistoryDatabase {
public:
    explicit THistoryDatabase(const std::string& target,
                              HistoryAccess access = HistoryAccess::Write,
                              std::chrono::milliseconds wait = kHistoryWait);
    ~THistoryDatabase();
    THistoryDatabase(const THistoryDatabase&) = delete;
    THistoryDatabase& operator=(const THistoryDatabase&) = delete;

    QSqlDatabase Db() const { return QSqlDatabase::database(connection_, false); }
    HistoryBackend Backend() const { return target_.Backend; }
    int SchemaVersion() const;

    // A text as this database keeps it (to bind), and a kept one as it came.
    QString Text(std::string_view text) const;
    std::string TextOf(const QVariant& value) const;

    // Raises the error of a statement that gave up waiting, saying what
    // waited on which database and for how long.
    [[noreturn]] void GaveUp(const std::string& what, const std::exception& error) const;

private:
    friend class THistoryWrite;

    void Open();
    void Migrate();
    void CheckSchema();
    void BeginWrite();
    void Commit();
    void Rollback() noexcept;

    HistoryTarget target_;
    HistoryAccess access_;
    std::chrono::milliseconds wait_;
    std::string where_;
    QString connection_;
};

// A write transaction on `database`: it begins at once and takes the write
// lock, so that what is read inside it stays true until the commit. Unless
// Commit succeeds, it is rolled back when the guard goes.
class THistoryWrite {
public:
    explicit THistoryWrite(THistoryDatabase& database);
    ~THistoryWrite();
    THistoryWrite(const THistoryWrite&) = delete;
    THistoryWrite& operator=(const THistoryWrite&) = delete;

    void Commit();

private:
    THistoryDatabase& database_;
    bool committed_ = false;
};

} // namespace tillora
