#include "tool/history/HistoryChart.h"

#include <algorithm>
#include <map>

namespace tillora {

HistoryChartData ChartOf(const HistoryResult& result, std::size_t figure, bool perRegister,
                         std::size_t mostLines) {
    HistoryChartData chart;
    std::map<std::string, std::size_t> periods; // the lines come in period order
    for (const HistoryLine& line : result.Lines)
        if (periods.emplace(line.Period, chart.Periods.size()).second)
            chart.Periods.push_back(line.Period);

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
            it->second.Series = {name, std::vector<double>(chart.Periods.size(), 0.0)};
            it->second.First = lines.size();
        }
        if (figure >= line.Figures.size() || !line.Figures[figure])
            continue;
        const double value =
            static_cast<double>(line.Figures[figure]->Raw()) / static_cast<double>(Fixed::kScale);
        it->second.Series.Values[periods.at(line.Period)] += value;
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
