/*
 * Tests ComPort's life cycle, SerialDeviceName and CMyTimer against fakes. FakeClock gives a
 * settable tick count, and FakeSerialDevice works on a FakeLine that records the operations done
 * on it in ops. The ComPort tests check which purge and close operations reach the line on attach,
 * reattach, close and destruction. The CMyTimer tests move the clock after construction and read
 * IsExpired and Remaining.
 */
#include "server/serial/ComPort.h"
#include "server/serial/MyTimer.h"
#include "tests/server/serial/FakeSerialDevice.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>

using namespace ecrserial;
using namespace ecrserial::fake;
using Op = FakeLine::Op;

TEST(ComPort, AttachDrawsASequenceWithBit0x20) {
    std::set<int> drawn;
    // The ticks range from 0 to the top of the 32-bit range. Each drawn sequence must have bit
    // 0x20 set, and getting more than one distinct value shows that the draw depends on the tick.
    for (std::uint32_t tick : {0u, 1u, 7u, 1000u, 65535u, 123456789u, 0xFFFFFFFFu}) {
        FakeClock clock(tick);
        FakeLine line(clock);
        ComPort port(clock);
        port.Attach(std::make_unique<FakeSerialDevice>(line));
        EXPECT_TRUE(port.IsOpen());
        EXPECT_TRUE(port.sequence & 0x20) << "tick " << tick;
        drawn.insert(port.sequence);
    }
    EXPECT_GT(drawn.size(), 1u);
}

TEST(ComPort, ClosingPurgesBothDirectionsOnce) {
    FakeClock clock;
    FakeLine line(clock);
    ComPort port(clock);
    EXPECT_FALSE(port.IsOpen());
    // Closing a port that was never attached records nothing, and closing again after the real
    // close adds nothing, so exactly one PurgeBoth and one Close appear.
    CloseComPort(port);
    port.Attach(std::make_unique<FakeSerialDevice>(line));
    CloseComPort(port);
    CloseComPort(port);
    EXPECT_FALSE(port.IsOpen());
    EXPECT_EQ(line.ops, (std::vector<Op>{Op::PurgeBoth, Op::Close}));
}

TEST(ComPort, AttachingAgainClosesThePreviousDevice) {
    FakeClock clock;
    FakeLine first(clock), second(clock);
    {
        ComPort port(clock);
        port.Attach(std::make_unique<FakeSerialDevice>(first));
        // Attaching a second device purges and closes the first, and leaves the second untouched
        // until the port is destroyed.
        port.Attach(std::make_unique<FakeSerialDevice>(second));
        EXPECT_EQ(first.ops, (std::vector<Op>{Op::PurgeBoth, Op::Close}));
        EXPECT_TRUE(second.ops.empty());
    }
    // The record closes its device when it goes.
    EXPECT_EQ(second.ops, (std::vector<Op>{Op::PurgeBoth, Op::Close}));
}

TEST(ComPort, SerialDeviceName) {
    struct Case {
        std::string text, device;
    };
    // A plain number n names /dev/ttyS(n-1), with leading zeros allowed, as "007" gives
    // /dev/ttyS6. Zero, a number too large and empty text give an empty name. Text with any
    // non-digit, such as "3a", passes through unchanged.
    const Case cases[] = {
        {"1", "/dev/ttyS0"},
        {"3", "/dev/ttyS2"},
        {"12", "/dev/ttyS11"},
        {"007", "/dev/ttyS6"},
        {"/dev/ttyUSB0", "/dev/ttyUSB0"},
        {"/dev/pts/5", "/dev/pts/5"},
        {"ttyACM0", "ttyACM0"},
        {"3a", "3a"},
        {"0", ""},
        {"99999999999999999999", ""},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SerialDeviceName(c.text), c.device) << '"' << c.text << '"';
}

TEST(CMyTimer, ExpiresAfterTimeoutAcrossTheTickWrap) {
    struct Case {
        std::uint32_t start, now;
        bool expired;
        std::uint32_t remaining;
    };
    // The cases imply a 200 ms kAnswerTimeoutMs. Starting at 0xFFFFFF9C, it takes 100 ticks to
    // reach 0 and 99 more to reach 99, so 199 ms have elapsed and 1 remains; at 100 the timer
    // expires.
    const Case cases[] = {
        {1000, 1000, false, 200},
        {1000, 1199, false, 1},
        {1000, 1200, true, 0},
        {1000, 5000, true, 0},
        {0xFFFFFFF0u, 0xFFFFFFF0u, false, 200},
        {0xFFFFFF9Cu, 0xFFFFFFFFu, false, 101},
        {0xFFFFFF9Cu, 99, false, 1},
        {0xFFFFFF9Cu, 100, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.start << " -> " << c.now);
        FakeClock clock(c.start);
        const CMyTimer timer(clock, kAnswerTimeoutMs);
        clock.now = c.now;
        EXPECT_EQ(timer.IsExpired(), c.expired);
        EXPECT_EQ(timer.Remaining(), c.remaining);
    }
}

TEST(CMyTimer, StartRestarts) {
    FakeClock clock(0);
    CMyTimer timer(clock, kAnswerTimeoutMs);
    clock.now = 150;
    // Start counts again from 150, so at 300 only 150 of the 200 ms have passed and 50 remain.
    timer.Start();
    clock.now = 300;
    EXPECT_FALSE(timer.IsExpired());
    EXPECT_EQ(timer.Remaining(), 50u);
}
