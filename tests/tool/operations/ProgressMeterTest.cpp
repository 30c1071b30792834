// The progress of an operation as the window's bar tells it: the row of the
// rows known beforehand (a total that may be passed when it is taken from the
// register's last known rows), the rate and the time left.
#include "tool/operations/ProgressMeter.h"

#include <gtest/gtest.h>

namespace tillora {
namespace {

using namespace std::chrono_literals;

TEST(ProgressMeterTest, RowOfTheTotalWhileItHolds) {
    const TProgressMeter::Clock::time_point start{};
    const struct {
        std::size_t Total;
        std::size_t Rows;
        std::chrono::seconds After;
        const char* Text;
    } cases[] = {
        {0, 286, 0s, "Row 286"},
        {0, 390, 10s, "Row 390, 39 rows/s"},
        {327, 286, 10s, "Row 286 of 327, 29 rows/s, 0:01 left"},
        {327, 327, 10s, "Row 327 of 327, 33 rows/s, 0:00 left"},
        {327, 330, 10s, "Row 330, 33 rows/s"}, // the register holds more than it did
    };
    for (const auto& c : cases) {
        TProgressMeter meter(c.Total, start);
        for (std::size_t row = 0; row < c.Rows; ++row)
            meter.Step();
        EXPECT_EQ(meter.RowText(start + c.After), c.Text) << c.Total << " " << c.Rows;
    }
}

} // namespace
} // namespace tillora
