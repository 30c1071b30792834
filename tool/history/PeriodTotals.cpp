/*
 * Keeps period_total, the week and month sums of each page row per register, in step with the
 * snapshots that stand for their day. UpdatePeriodTotals runs after a snapshot's rows are stored:
 * it swaps out the snapshot that stood for that register and day until now, or does nothing when a
 * later one already stands. FillPeriodTotals rebuilds one kind of totals from scratch under the
 * same last-of-day rule.
 */
#include "tool/history/PeriodTotals.h"

#include "tool/history/HistoryDatabase.h"
#include "tool/history/HistorySql.h"
#include "tool/history/HistoryStore.h"

namespace tillora {

namespace {

// Covers every slot from f0 to f<kFigureSlots - 1> in order, each prefixed with a comma, so the
// lists line up with the values bound one per slot.
template <class Each> QString FigureList(Each each) {
    QString list;
    for (int slot = 0; slot < kFigureSlots; ++slot)
        list += ", " + each(QStringLiteral("f%1").arg(slot));
    return list;
}

const QString kColumns = "page, kind, period, register_name, row_key, row_count, name" +
                         FigureList([](const QString& f) { return f; });

// Adds `sign` times the snapshot's rows to the totals of its week and month.
void AddRows(THistoryDatabase& database, std::int64_t snapshot, const std::string& registerName,
             const SnapshotDays& days, int sign) {
    // Built once. The sign multiplies row_count and every figure, so one statement both adds and
    // removes. On conflict, NULL plus a value keeps the value: a week total of 500 loses 200 at -1
    // and gains 250 at +1, ending at 550.
    static const QString sql =
        "INSERT INTO period_total (" + kColumns +
        ") SELECT page, ?, CAST(? AS INTEGER), ?, row_key, CAST(? AS INTEGER), name" +
        FigureList([](const QString& f) { return "CAST(? AS BIGINT) * " + f; }) +
        " FROM report_row WHERE snapshot_id = ? ON CONFLICT (page, kind, period, row_key, "
        "register_name) DO UPDATE SET row_count = period_total.row_count + excluded.row_count, "
        "name = CASE WHEN excluded.row_count > 0 THEN excluded.name ELSE period_total.name END" +
        FigureList([](const QString& f) {
            return QStringLiteral("%1 = CASE WHEN period_total.%1 IS NULL THEN excluded.%1 WHEN "
                                  "excluded.%1 IS NULL THEN period_total.%1 ELSE "
                                  "period_total.%1 + excluded.%1 END")
                .arg(f);
        });
    QSqlQuery query = Prepare(database.Db(), sql);
    // The same prepared statement serves the week and the month; only kind and period change
    // between the two runs.
    for (const auto& [kind, period] :
         {std::pair{kWeekTotals, days.Week}, std::pair{kMonthTotals, days.Month}}) {
        int i = 0;
        query.bindValue(i++, database.Text(kind));
        query.bindValue(i++, period);
        query.bindValue(i++, database.Text(registerName));
        query.bindValue(i++, sign);
        for (int slot = 0; slot < kFigureSlots; ++slot)
            query.bindValue(i++, sign);
        query.bindValue(i++, static_cast<qlonglong>(snapshot));
        Exec(query);
    }
}

} // namespace

QString PeriodTotalsTable() {
    return "CREATE TABLE period_total (page TEXT NOT NULL, kind TEXT NOT NULL, period INTEGER "
           "NOT NULL, register_name TEXT NOT NULL, row_key BIGINT NOT NULL, row_count INTEGER "
           "NOT NULL, name TEXT NOT NULL" +
           FigureList([](const QString& f) { return f + " BIGINT"; }) +
           ", PRIMARY KEY (page, kind, period, row_key, register_name)){clustered}";
}

QString FillPeriodTotals(const char* kind) {
    // kind is both the text stored as the kind and the snapshot column grouped by, so it has to
    // name one of snapshot's period columns.
    return "INSERT INTO period_total (" + kColumns + ") SELECT r.page, '" + kind + "', s." + kind +
           ", s.register_name, r.row_key, COUNT(*), MAX(r.name)" +
           FigureList([](const QString& f) { return "CAST(SUM(r." + f + ") AS BIGINT)"; }) +
           " FROM snapshot s JOIN report_row r ON r.snapshot_id = s.id WHERE NOT EXISTS "
           "(SELECT 1 FROM snapshot t WHERE t.register_name = s.register_name AND t.day = s.day "
           "AND (t.taken_at > s.taken_at OR (t.taken_at = s.taken_at AND t.id > s.id))) "
           "GROUP BY r.page, s." +
           kind + ", s.register_name, r.row_key";
}

void UpdatePeriodTotals(THistoryDatabase& database, std::int64_t snapshot,
                        const std::string& registerName, const SnapshotDays& days) {
    // The other snapshots of the register and day, the latest first: one taken
    // later keeps standing; else the latest of them stood until now.
    QSqlQuery others =
        Prepare(database.Db(), "SELECT t.id, t.taken_at > s.taken_at OR (t.taken_at = s.taken_at "
                               "AND t.id > s.id) FROM snapshot t JOIN snapshot s ON s.id = ? "
                               "WHERE t.register_name = s.register_name AND t.day = s.day AND "
                               "t.id <> s.id ORDER BY t.taken_at DESC, t.id DESC");
    Exec(others, {static_cast<qlonglong>(snapshot)});
    // Rows come latest first, so only the first other snapshot matters: if it is later, the new
    // snapshot does not stand and the totals stay as they are.
    if (others.next()) {
        if (others.value(1).toBool())
            return;
        const std::int64_t before = others.value(0).toLongLong();
        // Finished before AddRows runs other statements on the connection.
        others.finish();
        // The snapshot subtracted shares the register and the day, so the new snapshot's week and
        // month are also its own.
        AddRows(database, before, registerName, days, -1);
    }
    AddRows(database, snapshot, registerName, days, 1);
}

} // namespace tillora
