#include "tool/history/HistoryQuery.h"

#include "tool/history/HistoryDatabase.h"
#include "tool/history/HistorySql.h"
#include "tool/history/HistoryStore.h"

#include <fmt/format.h>

#include <limits>
#include <optional>
#include <utility>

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

namespace {

// Whether the request covers whole weeks or months, which the period totals
// answer; the first and last period when it does.
std::optional<std::pair<int, int>> WholePeriods(const HistoryRequest& request) {
    const bool month = request.By == HistoryPeriod::Month;
    if (request.By == HistoryPeriod::Day)
        return std::nullopt;
    const auto starts = [month](const QDate& d) {
        return month ? d.day() == 1 : d.dayOfWeek() == 1;
    };
    if (request.From.isValid() && !starts(request.From))
        return std::nullopt;
    if (request.To.isValid() && !starts(request.To.addDays(1)))
        return std::nullopt;
    const auto period = [month](const QDate& d) {
        return month ? DaysOf(d).Month : DaysOf(d).Week;
    };
    return std::pair{request.From.isValid() ? period(request.From)
                                            : std::numeric_limits<int>::min(),
                     request.To.isValid() ? period(request.To) : std::numeric_limits<int>::max()};
}

QString Marks(std::size_t count) {
    QString marks;
    for (std::size_t i = 0; i < count; ++i)
        marks += i == 0 ? "?" : ", ?";
    return marks;
}

} // namespace

HistoryResult QueryHistory(THistoryDatabase& database, const HistoryRequest& request) {
    HistoryResult result;
    const std::vector<StoredFigure> figures = StoredFigures(database, request.Page);
    for (const StoredFigure& figure : figures)
        result.Figures.push_back(figure.Def);
    const bool each = request.EachRegister;
    QString sums;
    for (const StoredFigure& figure : figures)
        sums += QStringLiteral(", CAST(SUM(f%1) AS BIGINT)").arg(figure.Slot);
    const QString registers = request.Registers.empty() ? QString()
                                                        : "AND register_name IN (" +
                                                              Marks(request.Registers.size()) + ")";

    QSqlQuery query;
    int bound = 0;
    if (const auto periods = WholePeriods(request)) {
        query = Prepare(
            database.Db(),
            QStringLiteral("SELECT period, %1, row_key, MAX(name)%2 FROM period_total WHERE "
                           "page = ? AND kind = ? AND period BETWEEN ? AND ? %3 AND row_count > 0 "
                           "GROUP BY period%4, row_key ORDER BY period%4, row_key")
                .arg(each ? "register_name" : "''", sums, registers,
                     each ? ", register_name" : ""));
        query.bindValue(bound++, QString::fromStdString(request.Page));
        query.bindValue(bound++, QString::fromLatin1(PeriodColumn(request.By)));
        query.bindValue(bound++, periods->first);
        query.bindValue(bound++, periods->second);
        for (const std::string& name : request.Registers)
            query.bindValue(bound++, QString::fromStdString(name));
    } else {

        // The snapshots that stand for their day first, then their rows: the
        // rows of one snapshot and page are one range of report_row's key.
        query = Prepare(
            database.Db(),
            QStringLiteral(
                "WITH chosen AS (SELECT s.id, s.%1 AS period, s.register_name FROM snapshot s "
                "WHERE s.day BETWEEN ? AND ? %2 AND NOT EXISTS (SELECT 1 FROM snapshot t "
                "WHERE t.register_name = s.register_name AND t.day = s.day AND "
                "(t.taken_at > s.taken_at OR (t.taken_at = s.taken_at AND t.id > s.id)))) "
                "SELECT c.period, %3, r.row_key, MAX(r.name)%4 FROM chosen c JOIN report_row r "
                "ON r.snapshot_id = c.id AND r.page = ? GROUP BY c.period%5, r.row_key "
                "ORDER BY c.period%5, r.row_key")
                .arg(PeriodColumn(request.By),
                     QString(registers).replace("register_name", "s.register_name"),
                     each ? "c.register_name" : "''", QString(sums).replace("(f", "(r.f"),
                     each ? ", c.register_name" : ""));
        query.bindValue(bound++, request.From.isValid() ? DaysOf(request.From).Day
                                                        : std::numeric_limits<int>::min());
        query.bindValue(bound++, request.To.isValid() ? DaysOf(request.To).Day
                                                      : std::numeric_limits<int>::max());
        for (const std::string& name : request.Registers)
            query.bindValue(bound++, QString::fromStdString(name));
        query.bindValue(bound++, QString::fromStdString(request.Page));
    }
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
