#pragma once
// The lines of a history chart: one figure over the periods, a line per
// register (summed over the keys) or a line per key (summed over the
// registers), the keys with the largest totals first.
#include "tool/history/HistoryQuery.h"

#include <cstddef>
#include <string>
#include <vector>

namespace tillora {

struct HistorySeries {
    std::string Name;           // UTF-8: the register, or the key and its name
    std::vector<double> Values; // one per period; 0 where it has none
};

struct HistoryChartData {
    std::vector<std::string> Periods;
    std::vector<HistorySeries> Series;
};

// `figure` indexes result.Figures. Per key: the `mostLines` keys with the
// largest totals of the figure.
HistoryChartData ChartOf(const HistoryResult& result, std::size_t figure, bool perRegister,
                         std::size_t mostLines = 10);

} // namespace tillora
