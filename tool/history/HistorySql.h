#pragma once
// Small helpers around QSqlQuery: every failure becomes a tillora::Error with
// the database's own message.
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

#include "tool/data/Error.h"

#include <initializer_list>

namespace tillora {

// A statement gave up waiting for a lock another connection held past the
// deadline (the writer of another collect, or a schema being brought up to
// date).
class HistoryBusy : public Error {
public:
    using Error::Error;
};

// Prepares `sql` on `db`; raises tillora::Error when it does not prepare.
QSqlQuery Prepare(const QSqlDatabase& db, const QString& sql);

// Binds `values` in order and runs the prepared query.
void Exec(QSqlQuery& query, std::initializer_list<QVariant> values = {});

// Runs one statement without values.
void ExecSql(const QSqlDatabase& db, const QString& sql);

} // namespace tillora
