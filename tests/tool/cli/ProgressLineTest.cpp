// tillora-cli's progress line: rows done, rows per second and the time left,
// drawn at most ten times a second.
#include "tool/cli/CliHost.h"

#include <gtest/gtest.h>

namespace tillora {
namespace {

using namespace std::chrono_literals;
using Clock = ProgressLine::Clock;

// Rate is rows over time elapsed: 500 rows after 2s gives 250 rows/s, and after 0s no rate is
// shown. Time left is the remaining rows over the rate: (3000-1000)/250 = 8s, shown as 0:08;
// (30000-100)/100 = 299s, shown as 4:59. With no total, neither the total nor the time left
// appears.
TEST(ProgressLineTest, RowsRateAndTimeLeft) {
    const Clock::time_point start{};
    const struct {
        std::size_t Total;
        std::size_t Rows;
        Clock::duration After;
        std::string Text;
    } cases[] = {
        {0, 1, 0s, "Read ALL items from ECR 1: Read row 1 from table 0 - 1 rows"},
        {0, 500, 2s, "Read ALL items from ECR 1: Read row 1 from table 0 - 500 rows, 250 rows/s"},
        {3000, 1000, 4s,
         "Read ALL items from ECR 1: Read row 1 from table 0 - 1000/3000 rows, 250 rows/s, "
         "0:08 left"},
        {30000, 100, 1s,
         "Read ALL items from ECR 1: Read row 1 from table 0 - 100/30000 rows, 100 rows/s, "
         "4:59 left"},
    };
    for (const auto& c : cases) {
        ProgressLine line("Read ALL items from ECR 1", c.Total, start);
        std::optional<std::string> text;
        for (std::size_t row = 0; row < c.Rows; ++row)
            text = line.Step("Read row 1 from table 0", start);
        EXPECT_EQ(line.Text("Read row 1 from table 0", start + c.After), c.Text);
    }
}

// The first row is drawn. At 50ms, less than 100ms after the last draw, nothing is drawn. At 150ms
// it is drawn again. At 160ms, only 10ms later, it is still drawn because it is the fourth and
// last row.
TEST(ProgressLineTest, DrawnAtMostTenTimesASecondAndAlwaysAtTheLastRow) {
    const Clock::time_point start{};
    ProgressLine line("Write", 4, start);
    EXPECT_TRUE(line.Step("1", start + 1ms).has_value()); // the first row
    EXPECT_FALSE(line.Step("2", start + 50ms).has_value());
    EXPECT_TRUE(line.Step("3", start + 150ms).has_value());
    const std::optional<std::string> last = line.Step("4", start + 160ms);
    ASSERT_TRUE(last.has_value());
    EXPECT_EQ(last->substr(0, 18), "Write: 4 - 4/4 row");
}

} // namespace
} // namespace tillora
