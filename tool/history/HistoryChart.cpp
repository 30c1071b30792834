/*
 * Turns a history query's lines into chart data. ChartOf collects the distinct periods in the
 * order the lines bring them, with each period's first day from PeriodStart, then sums one figure
 * per period into a series per register or per key, and orders and limits the series. Stretches
 * then splits a series into runs of periods that have values and directly follow one another,
 * using NextStart to tell whether one period begins where the one before ends.
 */
#include "tool/history/HistoryChart.h"

#include <QRegularExpression>

#include <algorithm>
#include <map>

namespace tillora {

namespace {

// The first day of the period after the one that starts on `start`, the
// periods being as long as `period` says ("2026-12-13", "2026-W50", "2026-12").
QDate NextStart(const std::string& period, QDate start) {
    // The kind of period is told from its text: a 'W' means a week, the seven characters of
    // "YYYY-MM" a month, anything else a day.
    if (period.find('W') != std::string::npos)
        return start.addDays(7);
    if (period.size() == 7)
        return start.addMonths(1);
    return start.addDays(1);
}

} // namespace

QDate PeriodStart(const std::string& period) {
    static const QRegularExpression week(QStringLiteral(R"(^(\d{4})-W(\d{2})$)"));
    static const QRegularExpression month(QStringLiteral(R"(^(\d{4})-(\d{2})$)"));
    const QString text = QString::fromStdString(period);
    if (const QRegularExpressionMatch m = week.match(text); m.hasMatch()) {
        // ISO weeks: week 1 holds the 4th of January; weeks begin on Monday.
        const QDate fourth(m.captured(1).toInt(), 1, 4);
        // For "2026-W01": 4 January 2026 is a Sunday (dayOfWeek 7), so 1 - 7 gives -6 days, Monday
        // 29 December 2025.
        return fourth.addDays(1 - fourth.dayOfWeek() + 7 * (m.captured(2).toInt() - 1));
    }
    if (const QRegularExpressionMatch m = month.match(text); m.hasMatch())
        return QDate(m.captured(1).toInt(), m.captured(2).toInt(), 1);
    // Day periods and any other text; a text that does not parse gives an invalid QDate.
    return QDate::fromString(text, Qt::ISODate);
}

std::vector<std::vector<std::size_t>> Stretches(const HistoryChartData& chart,
                                                const HistorySeries& series) {
    std::vector<std::vector<std::size_t>> stretches;
    bool open = false;
    for (std::size_t i = 0; i < series.Values.size() && i < chart.Starts.size(); ++i) {
        // A period without a value ends the stretch that is open.
        if (!series.Values[i]) {
            open = false;
            continue;
        }
        const bool follows =
            open && i > 0 &&
            NextStart(chart.Periods[i - 1], chart.Starts[i - 1]) == chart.Starts[i];
        if (!follows)
            stretches.emplace_back();
        stretches.back().push_back(i);
        open = true;
    }
    return stretches;
}

HistoryChartData ChartOf(const HistoryResult& result, std::size_t figure, bool perRegister,
                         std::size_t mostLines) {
    HistoryChartData chart;
    std::map<std::string, std::size_t> periods; // the lines come in period order
    for (const HistoryLine& line : result.Lines)
        if (periods.emplace(line.Period, chart.Periods.size()).second) {
            chart.Periods.push_back(line.Period);
            chart.Starts.push_back(PeriodStart(line.Period));
        }

    struct Line {
        HistorySeries Series;
        double Total = 0;
        std::size_t First = 0; // first seen: ties keep the query's order
    };
    std::map<std::string, Line> lines;
    for (const HistoryLine& line : result.Lines) {
        const std::string name =
            perRegister ? line.Register
                        : std::to_string(line.Key) + (line.Name.empty() ? "" : " " + line.Name);
        auto [it, added] = lines.try_emplace(name);
        if (added) {
            it->second.Series = {name, std::vector<std::optional<double>>(chart.Periods.size())};
            // First is the size after insertion, so the first series gets 1; only the order of
            // these numbers matters.
            it->second.First = lines.size();
        }
        // A line without this figure still makes its series, which has no value in that period.
        if (figure >= line.Figures.size() || !line.Figures[figure])
            continue;
        const double value =
            static_cast<double>(line.Figures[figure]->Raw()) / static_cast<double>(Fixed::kScale);
        std::optional<double>& sum = it->second.Series.Values[periods.at(line.Period)];
        // Several lines of one series and period add up, e.g. all keys of a register in one
        // period.
        sum = sum.value_or(0) + value;
        it->second.Total += value;
    }
    std::vector<Line*> ordered;
    for (auto& [name, line] : lines)
        ordered.push_back(&line);
    if (perRegister)
        std::sort(ordered.begin(), ordered.end(),
                  [](const Line* a, const Line* b) { return a->Series.Name < b->Series.Name; });
    else {
        std::sort(ordered.begin(), ordered.end(), [](const Line* a, const Line* b) {
            // Per key the largest totals come first, ties in the order first seen, then the list
            // is cut to mostLines; per register every register is kept, by name.
            return a->Total != b->Total ? a->Total > b->Total : a->First < b->First;
        });
        if (ordered.size() > mostLines)
            ordered.resize(mostLines);
    }
    for (Line* line : ordered)
        chart.Series.push_back(std::move(line->Series));
    return chart;
}

} // namespace tillora
