#include "tool/history/HistorySql.h"

#include "tool/data/Error.h"

#include <QSqlError>

namespace tillora {

namespace {

[[noreturn]] void Fail(const QSqlError& error, const QString& sql) {
    throw Error("History database: " + error.text().toStdString() +
                " (in: " + sql.simplified().left(120).toStdString() + ")");
}

} // namespace

QSqlQuery Prepare(const QSqlDatabase& db, const QString& sql) {
    QSqlQuery query(db);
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
