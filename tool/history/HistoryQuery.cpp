/*
 * Answers a history request with one line per period, register (or all registers together) and
 * report row, carrying the sums of the page's stored figures. QueryHistory reads the page's figure
 * slots once, then splits the dates so whole weeks or months come from period_total, while periods
 * the dates cut, and every day query, come from the latest snapshot of each register and day
 * joined to report_row. HistoryQuestion builds each SQL text with the same sum columns and
 * register filter and binds values in placeholder order. Its Read appends each result row to the
 * one shared list of lines.
 */
#include "tool/history/HistoryQuery.h"

#include "tool/history/HistoryDatabase.h"
#include "tool/history/HistorySql.h"
#include "tool/history/HistoryStore.h"

#include <fmt/format.h>

#include <limits>

namespace tillora {

namespace {

// The returned name serves both as the snapshot column holding the period value and as the kind
// text period_total is filtered on; Day, and any value not listed, gives "day".
const char* PeriodColumn(HistoryPeriod by) {
    switch (by) {
    case HistoryPeriod::Week:
        return "week";
    case HistoryPeriod::Month:
        return "month";
    case HistoryPeriod::Day:
        break;
    }
    return "day";
}

// Builds the placeholders of an IN list, e.g. 3 gives "?, ?, ?"; 0 gives an empty text, which is
// why Registers leaves the clause out when no register is asked for.
QString Marks(std::size_t count) {
    QString marks;
    for (std::size_t i = 0; i < count; ++i)
        marks += i == 0 ? "?" : ", ?";
    return marks;
}

// One question to the database: the figures' sums and the register filter
// are the same whichever table answers.
class HistoryQuestion {
public:
    // Holds references only, so the request and figure list must outlive the question, as they do
    // inside QueryHistory.
    HistoryQuestion(THistoryDatabase& database, const HistoryRequest& request,
                    const std::vector<StoredFigure>& figures)
        : database_(database), request_(request), figures_(figures) {}

    // Whole periods from the period totals; `first` and `last` are period values.
    void FromTotals(int first, int last, std::vector<HistoryLine>& lines) {
        // Without EachRegister the register column is the constant '' and is not grouped on, so
        // all registers' totals of one period and row sum into one line; total rows whose
        // row_count is 0 are skipped.
        QSqlQuery query = Prepare(
            database_.Db(),
            QStringLiteral("SELECT period, %1, row_key, MAX(name)%2 FROM period_total WHERE "
                           "page = ? AND kind = ? AND period BETWEEN ? AND ? %3 AND row_count > 0 "
                           "GROUP BY period%4, row_key ORDER BY period%4, row_key")
                .arg(Each() ? "register_name" : "''", Sums(""), Registers(""),
                     Each() ? ", register_name" : ""));
        // Values are bound by position, so this order must follow the placeholders in the text:
        // page, kind, the period range, then the register names inside %3.
        int bound = 0;
        query.bindValue(bound++, database_.Text(request_.Page));
        query.bindValue(bound++, database_.Text(PeriodColumn(request_.By)));
        query.bindValue(bound++, first);
        query.bindValue(bound++, last);
        BindRegisters(query, bound);
        Read(query, lines);
    }

    // Any days, from the snapshots that stand for them and their rows: the
    // rows of one snapshot and page are one range of report_row's key.
    void FromSnapshots(const QDate& from, const QDate& to, std::vector<HistoryLine>& lines) {
        // The NOT EXISTS keeps, for each register and day, only the snapshot with the latest
        // taken_at, the higher id breaking a tie, so a day taken several times counts once.
        QSqlQuery query = Prepare(
            database_.Db(),
            QStringLiteral(
                "WITH chosen AS (SELECT s.id, s.%1 AS period, s.register_name FROM snapshot s "
                "WHERE s.day BETWEEN ? AND ? %2 AND NOT EXISTS (SELECT 1 FROM snapshot t "
                "WHERE t.register_name = s.register_name AND t.day = s.day AND "
                "(t.taken_at > s.taken_at OR (t.taken_at = s.taken_at AND t.id > s.id)))) "
                "SELECT c.period, %3, r.row_key, MAX(r.name)%4 FROM chosen c JOIN report_row r "
                "ON r.snapshot_id = c.id AND r.page = ? GROUP BY c.period%5, r.row_key "
                "ORDER BY c.period%5, r.row_key")
                .arg(PeriodColumn(request_.By), Registers("s."), Each() ? "c.register_name" : "''",
                     Sums("r."), Each() ? ", c.register_name" : ""));
        int bound = 0;
        // An invalid date leaves that end open by binding the extreme int; the order is the two
        // days, the registers of the CTE's filter, then the page of the join.
        query.bindValue(bound++,
                        from.isValid() ? DaysOf(from).Day : std::numeric_limits<int>::min());
        query.bindValue(bound++, to.isValid() ? DaysOf(to).Day : std::numeric_limits<int>::max());
        BindRegisters(query, bound);
        query.bindValue(bound++, database_.Text(request_.Page));
        Read(query, lines);
    }

private:
    bool Each() const { return request_.EachRegister; }

    // One summed column per stored figure in list order, e.g. slot 3 with "r." gives ",
    // CAST(SUM(r.f3) AS BIGINT)", asking each backend for a 64-bit integer whatever type SUM
    // returns.
    QString Sums(const char* table) const {
        QString sums;
        for (const StoredFigure& figure : figures_)
            sums += QStringLiteral(", CAST(SUM(%1f%2) AS BIGINT)").arg(table).arg(figure.Slot);
        return sums;
    }

    QString Registers(const char* table) const {
        return request_.Registers.empty() ? QString()
                                          : QStringLiteral("AND %1register_name IN (%2)")
                                                .arg(table, Marks(request_.Registers.size()));
    }

    // Names go through Text so they match the form in which register names are stored on this
    // backend.
    void BindRegisters(QSqlQuery& query, int& bound) const {
        for (const std::string& name : request_.Registers)
            query.bindValue(bound++, database_.Text(name));
    }

    // In every query built here columns 0 to 3 are period, register name, row key and row name,
    // and figure f sits at column f + 4; a SUM over only NULLs comes back NULL and is kept as an
    // empty optional, not zero.
    void Read(QSqlQuery& query, std::vector<HistoryLine>& lines) const {
        Exec(query);
        while (query.next()) {
            HistoryLine line{PeriodLabel(request_.By, query.value(0).toInt()),
                             database_.TextOf(query.value(1)),
                             query.value(2).toLongLong(),
                             database_.TextOf(query.value(3)),
                             {}};
            for (std::size_t f = 0; f < figures_.size(); ++f) {
                const QVariant value = query.value(static_cast<int>(f) + 4);
                line.Figures.push_back(value.isNull()
                                           ? std::nullopt
                                           : std::optional(Fixed::FromRaw(value.toLongLong())));
            }
            lines.push_back(std::move(line));
        }
    }

    THistoryDatabase& database_;
    const HistoryRequest& request_;
    const std::vector<StoredFigure>& figures_;
};

} // namespace

// A month value reads as yyyymm, e.g. 202403 gives "2024-03"; week and day values are day numbers,
// a week labelled with the ISO year and week of that day, so 2024-12-30 gives "2025-W01".
std::string PeriodLabel(HistoryPeriod by, int value) {
    if (by == HistoryPeriod::Month)
        return fmt::format("{:04}-{:02}", value / 100, value % 100);
    const QDate date = DateOfDay(value);
    if (by == HistoryPeriod::Week) {
        int year = 0;
        const int week = date.weekNumber(&year);
        return fmt::format("{:04}-W{:02}", year, week);
    }
    return date.toString(Qt::ISODate).toStdString();
}

// Weeks and months: the whole periods from their totals, a period the dates
// cut at either end from the snapshots of its days. Each period comes from
// one side alone, so the parts follow one another in period order.
HistoryResult QueryHistory(THistoryDatabase& database, const HistoryRequest& request) {
    HistoryResult result;
    // The slots are read once and shared by every part, so all lines carry the same figure columns
    // in the same order.
    const std::vector<StoredFigure> figures = StoredFigures(database, request.Page);
    for (const StoredFigure& figure : figures)
        result.Figures.push_back(figure.Def);
    HistoryQuestion sql(database, request, figures);
    // Days have no partial periods, so the snapshots answer the whole range.
    if (request.By == HistoryPeriod::Day) {
        sql.FromSnapshots(request.From, request.To, result.Lines);
        return result;
    }
    const bool month = request.By == HistoryPeriod::Month;
    // Weeks run Monday to Sunday, as Qt's dayOfWeek counts Monday as 1; start and end give the
    // first and last day of the period holding d.
    const auto start = [month](const QDate& d) {
        return month ? QDate(d.year(), d.month(), 1) : d.addDays(1 - d.dayOfWeek());
    };
    const auto end = [month, &start](const QDate& d) {
        return month ? start(d).addMonths(1).addDays(-1) : start(d).addDays(6);
    };
    const auto period = [month](const QDate& d) {
        return month ? DaysOf(d).Month : DaysOf(d).Week;
    };
    // By month, 2024-03-10 to 2024-05-20 reads March 10 to 31 from snapshots, April from totals
    // and May 1 to 20 from snapshots; for 2024-03-10 to 2024-04-15 the cut parts meet, leaving
    // from after to, so no totals are read.
    QDate from = request.From;
    QDate to = request.To;
    if (from.isValid() && from != start(from)) {
        if (to.isValid() && to <= end(from)) { // within one period
            sql.FromSnapshots(from, to, result.Lines);
            return result;
        }
        sql.FromSnapshots(from, end(from), result.Lines);
        from = end(from).addDays(1);
    }
    QDate tail;
    if (to.isValid() && to != end(to)) {
        tail = start(to);
        to = tail.addDays(-1);
    }
    // An open end always reaches the totals; with both ends set, totals are read only when whole
    // periods lie between the cut parts.
    if (!from.isValid() || !to.isValid() || from <= to)
        sql.FromTotals(from.isValid() ? period(from) : std::numeric_limits<int>::min(),
                       to.isValid() ? period(to) : std::numeric_limits<int>::max(), result.Lines);
    if (tail.isValid())
        sql.FromSnapshots(tail, request.To, result.Lines);
    return result;
}

// Each register with at least one snapshot, in the database's order over the stored text, returned
// as it came.
std::vector<std::string> HistoryRegisters(THistoryDatabase& database) {
    QSqlQuery query =
        Prepare(database.Db(), "SELECT DISTINCT register_name FROM snapshot ORDER BY 1");
    Exec(query);
    std::vector<std::string> names;
    while (query.next())
        names.push_back(database.TextOf(query.value(0)));
    return names;
}

} // namespace tillora
