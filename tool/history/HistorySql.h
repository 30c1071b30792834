#pragma once
// Small helpers around QSqlQuery: every failure becomes a tillora::Error with
// the database's own message.
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

#include <initializer_list>

namespace tillora {

// Prepares `sql` on `db`; raises tillora::Error when it does not prepare.
QSqlQuery Prepare(const QSqlDatabase& db, const QString& sql);

// Binds `values` in order and runs the prepared query.
void Exec(QSqlQuery& query, std::initializer_list<QVariant> values = {});

// Runs one statement without values.
void ExecSql(const QSqlDatabase& db, const QString& sql);

} // namespace tillora
