#include "tool/history/HistoryQuery.h"

#include "tool/history/HistoryDatabase.h"
#include "tool/history/HistorySql.h"
#include "tool/history/HistoryStore.h"

#include <fmt/format.h>

#include <limits>

namespace tillora {

namespace {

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

} // namespace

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

HistoryResult QueryHistory(THistoryDatabase& database, const HistoryRequest& request) {
    HistoryResult result;
    const std::vector<StoredFigure> figures = StoredFigures(database, request.Page);
    for (const StoredFigure& figure : figures)
        result.Figures.push_back(figure.Def);

    // The snapshots that stand for their day first, then their rows: the
    // rows of one snapshot and page are one range of report_row's key.
    QString registers;
    for (std::size_t i = 0; i < request.Registers.size(); ++i)
        registers += i == 0 ? "?" : ", ?";
    const QString chosen =
        QStringLiteral(
            "WITH chosen AS (SELECT s.id, s.%1 AS period, s.register_name FROM snapshot s "
            "WHERE s.day BETWEEN ? AND ? %2 AND NOT EXISTS (SELECT 1 FROM snapshot t "
            "WHERE t.register_name = s.register_name AND t.day = s.day AND "
            "(t.taken_at > s.taken_at OR (t.taken_at = s.taken_at AND t.id > s.id)))) ")
            .arg(PeriodColumn(request.By),
                 registers.isEmpty() ? QString() : "AND s.register_name IN (" + registers + ")");
    QString sums;
    for (const StoredFigure& figure : figures)
        sums += QStringLiteral(", CAST(SUM(r.f%1) AS BIGINT)").arg(figure.Slot);
    const bool each = request.EachRegister;
    const QString sql =
        chosen + QStringLiteral("SELECT c.period, %1, r.row_key, MAX(r.name)%2 FROM chosen c "
                                "JOIN report_row r ON r.snapshot_id = c.id AND r.page = ? "
                                "GROUP BY c.period%3, r.row_key ORDER BY c.period%3, r.row_key")
                     .arg(each ? "c.register_name" : "''", sums, each ? ", c.register_name" : "");
    QSqlQuery query = Prepare(database.Db(), sql);
    int bound = 0;
    query.bindValue(bound++, request.From.isValid() ? DaysOf(request.From).Day
                                                    : std::numeric_limits<int>::min());
    query.bindValue(bound++, request.To.isValid() ? DaysOf(request.To).Day
                                                  : std::numeric_limits<int>::max());
    for (const std::string& name : request.Registers)
        query.bindValue(bound++, QString::fromStdString(name));
    query.bindValue(bound++, QString::fromStdString(request.Page));
    Exec(query);
    while (query.next()) {
        HistoryLine line{PeriodLabel(request.By, query.value(0).toInt()),
                         query.value(1).toString().toStdString(),
                         query.value(2).toLongLong(),
                         query.value(3).toString().toStdString(),
                         {}};
        for (std::size_t f = 0; f < figures.size(); ++f) {
            const QVariant value = query.value(static_cast<int>(f) + 4);
            line.Figures.push_back(
                value.isNull() ? std::nullopt : std::optional(Fixed::FromRaw(value.toLongLong())));
        }
        result.Lines.push_back(std::move(line));
    }
    return result;
}

std::vector<std::string> HistoryRegisters(THistoryDatabase& database) {
    QSqlQuery query =
        Prepare(database.Db(), "SELECT DISTINCT register_name FROM snapshot ORDER BY 1");
    Exec(query);
    std::vector<std::string> names;
    while (query.next())
        names.push_back(query.value(0).toString().toStdString());
    return names;
}

} // namespace tillora
