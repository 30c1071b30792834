#pragma once
// The lines of a history chart: one figure over the periods, a line per
// register (summed over the keys) or a line per key (summed over the
// registers), the keys with the largest totals first. The periods stand on a
// time axis by their first days; a period without a value is a gap.
#include "tool/history/HistoryQuery.h"

#include <QDate>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace tillora {

struct HistorySeries {
    std::string Name;                          // UTF-8: the register, or the key and its name
    std::vector<std::optional<double>> Values; // one per period; none where it has nothing
};

struct HistoryChartData {
    std::vector<std::string> Periods;
    std::vector<QDate> Starts; // the first day of each period
    std::vector<HistorySeries> Series;
};

// The first day of a period as PeriodLabel writes it ("2026-12-13",
// "2026-W50", "2026-12"); invalid for another text.
QDate PeriodStart(const std::string& period);

// The stretches of `series` that are drawn as one line each: periods that
// follow one another without a period between them, each with a value, as
// indexes of chart.Periods. A stretch of one period is drawn as a point.
std::vector<std::vector<std::size_t>> Stretches(const HistoryChartData& chart,
                                                const HistorySeries& series);

// `figure` indexes result.Figures. Per key: the `mostLines` keys with the
// largest totals of the figure.
HistoryChartData ChartOf(const HistoryResult& result, std::size_t figure, bool perRegister,
                         std::size_t mostLines = 10);

} // namespace tillora
