/*
 * Tests how ProbePort walks a list of baud rates against a simulated register, and how PortLine
 * turns one port into a line of tab-separated fields. Register gives ProbePort a factory that
 * makes a fresh FakeLine for each rate it opens, and all of them share one fake clock. Only the
 * line at answersAt answers the first frame, 20 ms later, so at every other rate the read runs out
 * its time-out at once.
 */
#include "server/serial/PortList.h"
#include "common/Frame.h"
#include "tests/server/serial/FakeSerialDevice.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

using namespace ecrserial;
using namespace ecrserial::fake;

namespace {

const Status kStatus = {0x80, 0x80, 0x80, 0x80, 0x80, 0x80};

// A register that answers only at one rate; at the others it hears noise.
struct Register {
    FakeClock clock;
    std::map<std::uint32_t, std::unique_ptr<FakeLine>> lines;
    std::uint32_t answersAt = 0;
    bool present = true;

    DeviceFactory Factory() {
        return [this](const std::string&, std::uint32_t baud) -> std::unique_ptr<SerialDevice> {
            if (!present)
                return nullptr;
            // Each opened rate keeps its line in the map, so the test can still see what was
            // written and done after the port has closed and dropped the device.
            auto& line = lines[baud] = std::make_unique<FakeLine>(clock);
            if (baud == answersAt)
                line->replies = {{{20, BuildAnswerFrame(0x21, 0xFF, "E3", kStatus)}}};
            return std::make_unique<FakeSerialDevice>(*line);
        };
    }
};

} // namespace

// Rates are tried in list order and probing stops at the first that answers. 9600 is third in the
// list, so three lines are opened. When no rate answers, all four are tried. A factory that
// returns null stops probing before any line exists and leaves opened false.
TEST(PortProbe, FindsTheRateARegisterAnswersAt) {
    const std::vector<std::uint32_t> rates = {38400, 2400, 9600, 115200};
    struct Case {
        const char* name;
        std::uint32_t answersAt;
        bool present;
        ProbeResult expected;
        std::size_t tried;
    };
    const Case cases[] = {
        {"at the usual rate", 38400, true, {true, 38400}, 1},
        {"at another rate", 9600, true, {true, 9600}, 3},
        {"nowhere", 0, true, {true, std::nullopt}, 4},
        {"no device", 0, false, {false, std::nullopt}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Register ecr;
        ecr.answersAt = c.answersAt;
        ecr.present = c.present;
        const ProbeResult result = ProbePort(ecr.Factory(), "/dev/ttyUSB0", rates, ecr.clock);
        EXPECT_EQ(result.opened, c.expected.opened);
        EXPECT_EQ(result.baud, c.expected.baud);
        EXPECT_EQ(ecr.lines.size(), c.tried);
        // Each rate gets the harmless read once, and its device is closed again.
        for (const auto& [baud, line] : ecr.lines) {
            ASSERT_EQ(line->written.size(), 1u) << baud;
            // The probe request is compared from the fourth byte of the written frame, for exactly
            // the request's length.
            EXPECT_EQ(line->written[0].substr(3, kProbeRequest.size()), kProbeRequest);
            EXPECT_EQ(line->ops.back(), FakeLine::Op::Close);
        }
    }
}

TEST(PortList, OneLineOfTabSeparatedFields) {
    // Vendor and product ids print as four hex digits; an empty name or a missing id prints as a
    // dash.
    EXPECT_EQ(PortLine({"/dev/ttyACM0", "Cash register", "Vendor", 0x0483, 0x5740}),
              "/dev/ttyACM0\tCash register\tVendor\t0483:5740");
    EXPECT_EQ(PortLine({"/dev/ttyS1", "", "Vendor", 0x0483, std::nullopt}),
              "/dev/ttyS1\t-\tVendor\t-");
}
