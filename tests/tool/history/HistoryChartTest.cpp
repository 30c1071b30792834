/*
 * Checks how history query lines become chart series and how a series breaks into stretches that
 * can be drawn. ChartOf picks one figure and groups the lines per key or per register over the
 * sorted periods, ordering the series by their totals and, when given a limit, keeping only the
 * largest. PeriodStart turns a day, month or ISO-week label into its first date. Stretches uses
 * those starts with a series' values to split the line wherever a value or a period is missing.
 */
#include "tool/history/HistoryChart.h"

#include <gtest/gtest.h>

namespace tillora {
namespace {

using Values = std::vector<std::optional<double>>;

// Only key 2 gets a name. The first figure is always missing, and the turnover goes in as raw
// units times 10000, so 5 becomes raw 50000.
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
    // Figure 1 is Turnover, and at most 2 series are kept. The totals per key are 5 + 2 = 7, 1 + 4
    // = 5 and 9, so key 3 comes first, key 1 second, and key 2 drops out.
    const HistoryChartData byKey = ChartOf(result, 1, false, 2);
    EXPECT_EQ(byKey.Periods, (std::vector<std::string>{"2026-03", "2026-04"}));
    ASSERT_EQ(byKey.Series.size(), 2u); // key 1 (7) and key 3 (9); key 2 (5) is cut off
    EXPECT_EQ(byKey.Series[0].Name, "3");
    EXPECT_EQ(byKey.Series[0].Values, (Values{9, std::nullopt}));
    EXPECT_EQ(byKey.Series[1].Name, "1");
    EXPECT_EQ(byKey.Series[1].Values, (Values{5, 2}));
    // Without a limit every key gets a series, and a key that has a name shows it after the
    // number.
    EXPECT_EQ(ChartOf(result, 1, false).Series[2].Name, "2 Milk");

    // Grouped by register, A has 1 + 9 = 10 in March and 2 in April, 12 in all, so it comes before
    // B with 5 + 4 = 9.
    const HistoryChartData byRegister = ChartOf(result, 1, true);
    ASSERT_EQ(byRegister.Series.size(), 2u);
    EXPECT_EQ(byRegister.Series[0].Name, "A");
    EXPECT_EQ(byRegister.Series[0].Values, (Values{10, 2}));
    EXPECT_EQ(byRegister.Series[1].Values, (Values{5, 4}));
    EXPECT_EQ(byRegister.Starts, (std::vector<QDate>{QDate(2026, 3, 1), QDate(2026, 4, 1)}));

    // A figure the rows do not have is no value, not 0.
    EXPECT_EQ(ChartOf(result, 0, true).Series[0].Values, (Values{std::nullopt, std::nullopt}));
    EXPECT_TRUE(ChartOf(HistoryResult{}, 0, false).Series.empty());
}

TEST(HistoryChart, PeriodsStartOnTheirFirstDay) {
    const struct {
        const char* Period;
        QDate Start;
    } cases[] = {
        {"2026-12-13", QDate(2026, 12, 13)}, {"2026-12", QDate(2026, 12, 1)},
        {"2026-W50", QDate(2026, 12, 7)},  // a Monday
        {"2026-W01", QDate(2025, 12, 29)}, // week 1 holds the 4th of January
        {"2020-W53", QDate(2020, 12, 28)},   {"a day", QDate()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PeriodStart(c.Period), c.Start) << c.Period;
}

// Days without a snapshot break the line; a day alone is a point.
TEST(HistoryChart, PeriodsWithoutAValueAreGaps) {
    // Each case pairs period labels with their values and gives the runs of indices expected. Week
    // 53 of 2026 sits between W52 and 2027-W01, so leaving it out breaks the line.
    const struct {
        std::vector<std::string> Periods;
        Values Figures;
        std::vector<std::vector<std::size_t>> Stretches;
    } cases[] = {
        {{"2026-12-01", "2026-12-02", "2026-12-03"}, {1, 2, 3}, {{0, 1, 2}}},
        {{"2026-12-01", "2026-12-02", "2026-12-05"}, {1, 2, 3}, {{0, 1}, {2}}},
        {{"2026-12-01", "2026-12-02", "2026-12-03"}, {1, std::nullopt, 3}, {{0}, {2}}},
        {{"2026-12-01"}, {7}, {{0}}},
        {{"2026-11", "2026-12", "2027-01"}, {1, 2, 3}, {{0, 1, 2}}},
        {{"2026-W52", "2026-W53", "2027-W01"}, {1, 2, 3}, {{0, 1, 2}}}, // 2026 has 53 weeks
        {{"2026-W52", "2027-W01"}, {1, 2}, {{0}, {1}}},
        {{}, {}, {}},
    };
    for (const auto& c : cases) {
        HistoryChartData chart;
        for (const std::string& period : c.Periods) {
            chart.Periods.push_back(period);
            chart.Starts.push_back(PeriodStart(period));
        }
        const HistorySeries series{"A", c.Figures};
        EXPECT_EQ(Stretches(chart, series), c.Stretches)
            << (c.Periods.empty() ? "" : c.Periods.front());
    }
}

} // namespace
} // namespace tillora
