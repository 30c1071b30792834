#include "tool/history/HistoryChart.h"

#include <gtest/gtest.h>

namespace tillora {
namespace {

HistoryLine Line(const char* period, const char* reg, std::int64_t key, double turnover) {
    return {period,
            reg,
            key,
            key == 2 ? "Milk" : "",
            {std::nullopt, Fixed::FromRaw(static_cast<std::int64_t>(turnover * 10000))}};
}

TEST(HistoryChart, ALinePerKeyOrPerRegisterOverThePeriods) {
    HistoryResult result{{{"QTY", "Quantity", 3}, {"Sum", "Turnover", 2}},
                         {Line("2026-03", "B", 1, 5), Line("2026-03", "A", 2, 1),
                          Line("2026-03", "A", 3, 9), Line("2026-04", "A", 1, 2),
                          Line("2026-04", "B", 2, 4)}};
    const HistoryChartData byKey = ChartOf(result, 1, false, 2);
    EXPECT_EQ(byKey.Periods, (std::vector<std::string>{"2026-03", "2026-04"}));
    ASSERT_EQ(byKey.Series.size(), 2u); // key 1 (7) and key 3 (9); key 2 (5) is cut off
    EXPECT_EQ(byKey.Series[0].Name, "3");
    EXPECT_EQ(byKey.Series[0].Values, (std::vector<double>{9, 0}));
    EXPECT_EQ(byKey.Series[1].Name, "1");
    EXPECT_EQ(byKey.Series[1].Values, (std::vector<double>{5, 2}));
    EXPECT_EQ(ChartOf(result, 1, false).Series[2].Name, "2 Milk");

    const HistoryChartData byRegister = ChartOf(result, 1, true);
    ASSERT_EQ(byRegister.Series.size(), 2u);
    EXPECT_EQ(byRegister.Series[0].Name, "A");
    EXPECT_EQ(byRegister.Series[0].Values, (std::vector<double>{10, 2}));
    EXPECT_EQ(byRegister.Series[1].Values, (std::vector<double>{5, 4}));

    // A figure the rows do not have counts as nothing.
    EXPECT_EQ(ChartOf(result, 0, true).Series[0].Values, (std::vector<double>{0, 0}));
    EXPECT_TRUE(ChartOf(HistoryResult{}, 0, false).Series.empty());
}

} // namespace
} // namespace tillora
