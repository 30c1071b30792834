/*
 * Wraps Qt SQL preparation and execution so that every failure throws. Fail sorts a lock or
 * timeout give-up into HistoryBusy and every other failure into Error, each quoting at most 120
 * characters of the statement.
 */
#include "tool/history/HistorySql.h"

#include "tool/data/Error.h"

#include <QSqlError>

namespace tillora {

namespace {

// SQLite's SQLITE_BUSY and SQLITE_LOCKED (with any extended code); PostgreSQL's
// lock_not_available and query_canceled, which lock_timeout and
// statement_timeout raise.
bool GaveUpWaiting(const QSqlError& error) {
    const QString code = error.nativeErrorCode();
    // Only a five-character code is read as a SQLSTATE; any other code must parse as a number.
    if (code.size() == 5) // PostgreSQL's SQLSTATE
        return code == "55P03" || code == "57014";
    bool number = false;
    const int sqlite = code.toInt(&number);
    // The low byte holds the primary code, so an extended code such as 261 (5 + 256) still counts
    // as busy.
    return number && ((sqlite & 0xff) == 5 || (sqlite & 0xff) == 6);
}

[[noreturn]] void Fail(const QSqlError& error, const QString& sql) {
    if (GaveUpWaiting(error))
        throw HistoryBusy("another connection held a lock past the deadline (" +
                          error.databaseText().trimmed().toStdString() +
                          "; in: " + sql.simplified().left(120).toStdString() + ")");
    throw Error("History database: " + error.text().toStdString() +
                " (in: " + sql.simplified().left(120).toStdString() + ")");
}

} // namespace

QSqlQuery Prepare(const QSqlDatabase& db, const QString& sql) {
    QSqlQuery query(db);
    // Forward-only lets the driver drop rows already read; callers only step through them with
    // next().
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        Fail(query.lastError(), sql);
    return query;
}

void Exec(QSqlQuery& query, std::initializer_list<QVariant> values) {
    int i = 0;
    for (const QVariant& value : values)
        query.bindValue(i++, value);
    if (!query.exec())
        Fail(query.lastError(), query.lastQuery());
}

void ExecSql(const QSqlDatabase& db, const QString& sql) {
    QSqlQuery query(db);
    if (!query.exec(sql))
        Fail(query.lastError(), sql);
}

} // namespace tillora
