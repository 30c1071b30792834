// The register's side of a paced line, on a clock the test turns: no byte is
// handed over before the line could have carried it, none later than its time
// once the serving thread is woken when the line asks, and a late wake-up does
// not slow the line down.
#include "sim/LineOutput.h"

#include "common/Frame.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ecrsim::test {
namespace {

using namespace std::chrono_literals;
using Clock = LineOutput::Clock;

const Clock::time_point kT0 = Clock::time_point{} + 1h;

std::chrono::nanoseconds ByteTime(std::uint32_t baud) {
    return std::chrono::nanoseconds(10'000'000'000LL / baud);
}

// Bytes the line may have carried by `now` when it started sending at `start`.
std::size_t Carried(Clock::time_point start, Clock::time_point now, std::uint32_t baud) {
    return now < start ? 0 : static_cast<std::size_t>((now - start) / ByteTime(baud));
}

// Wakes the line each time it asks to, from `now` until it has nothing left;
// the time of each wake, the bytes out by then and whether the line said the
// wake would end a reply.
struct Wake {
    Clock::time_point at;
    std::size_t bytesOut;
    bool endAnnounced;
};
std::vector<Wake> Drive(LineOutput& line, Clock::time_point now, std::string& out) {
    std::vector<Wake> wakes;
    bool endAnnounced = false;
    for (int guard = 0; guard < 100'000; ++guard) {
        line.Advance(now, out);
        wakes.push_back({now, out.size(), endAnnounced});
        const auto next = line.NextDue();
        if (!next)
            return wakes;
        EXPECT_GT(*next, now) << "the line asks to be woken when nothing is due";
        now = *next;
        endAnnounced = line.NextDueEndsReply();
    }
    ADD_FAILURE() << "the line never ran out of bytes";
    return wakes;
}

TEST(LineOutput, PacedBytesComeNoEarlierThanTheLineAllowsAndEndOnTime) {
    struct Case {
        std::uint32_t baud;
        std::size_t size;
    };
    for (const Case c : {Case{115'200, 1}, Case{115'200, 87}, Case{115'200, 229}, Case{9'600, 40},
                         Case{1'000'000, 300}}) {
        SCOPED_TRACE(testing::Message() << c.baud << " baud, " << c.size << " bytes");
        LineOutput line(c.baud);
        line.Add({0, std::string(c.size, 'x')}, kT0);
        std::string out;
        const auto wakes = Drive(line, kT0, out);
        EXPECT_EQ(out, std::string(c.size, 'x'));
        for (const Wake& wake : wakes)
            EXPECT_LE(wake.bytesOut, Carried(kT0, wake.at, c.baud));
        // The last byte goes out at the very time the line has carried it, and
        // the line says beforehand which wake that is, and no other.
        EXPECT_EQ(wakes.back().at, kT0 + static_cast<std::int64_t>(c.size) * ByteTime(c.baud));
        for (std::size_t i = 0; i < wakes.size(); ++i)
            EXPECT_EQ(wakes[i].endAnnounced, i + 1 == wakes.size() && i > 0) << "wake " << i;
        // Woken about once a budget, not once a byte.
        const auto lineTime = static_cast<std::int64_t>(c.size) * ByteTime(c.baud);
        const auto budgets = static_cast<std::size_t>(lineTime / (LineOutput::kPaceBudget / 2));
        EXPECT_LE(wakes.size(), std::min(budgets + 2, c.size + 1));
    }
}

TEST(LineOutput, ALateWakeUpHandsOverWhatIsDueWithoutStretchingTheLine) {
    const std::uint32_t baud = 115'200;
    const auto byte = ByteTime(baud);
    LineOutput line(baud);
    const std::string answer(60, 'a');
    line.Add({0, answer}, kT0);
    std::string out;
    // Woken 10 bytes' time after the answer could have started.
    line.Advance(kT0 + 10 * byte + byte / 2, out);
    EXPECT_EQ(out.size(), 10u);
    const auto wakes = Drive(line, *line.NextDue(), out);
    EXPECT_EQ(out, answer);
    EXPECT_EQ(wakes.back().at, kT0 + 60 * byte);
}

TEST(LineOutput, RepliesFollowEachOtherOnTheLine) {
    const std::uint32_t baud = 115'200;
    const auto byte = ByteTime(baud);
    LineOutput line(baud);
    // The second may start at once, but the line is busy with the first.
    line.Add({0, std::string(20, '1')}, kT0);
    line.Add({0, std::string(10, '2')}, kT0);
    std::string out;
    const auto wakes = Drive(line, kT0, out);
    EXPECT_EQ(out, std::string(20, '1') + std::string(10, '2'));
    for (const Wake& wake : wakes) {
        EXPECT_LE(wake.bytesOut, Carried(kT0, wake.at, baud));
        EXPECT_EQ(wake.endAnnounced, wake.bytesOut == 20 || wake.bytesOut == 30);
    }
    EXPECT_EQ(wakes.back().at, kT0 + 30 * byte);
}

TEST(LineOutput, AnswerStartsWhenTheRequestHasCrossedTheLine) {
    const std::uint32_t baud = 115'200;
    const auto byte = ByteTime(baud);
    LineOutput line(baud);
    // A request read in two parts, the second before the first could have arrived.
    line.Received(10, kT0);
    const auto earliest = line.Received(6, kT0 + 2 * byte);
    EXPECT_EQ(earliest, kT0 + 16 * byte);
    line.Add({0, std::string(5, 'a')}, earliest);
    std::string out;
    line.Advance(earliest - 1ns, out);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(line.NextDue(), earliest);
    const auto wakes = Drive(line, earliest, out);
    EXPECT_EQ(wakes.back().at, earliest + 5 * byte);
}

TEST(LineOutput, BusyRegisterSendsSynsThenTheAnswerAfterItsBusyTime) {
    const std::uint32_t baud = 115'200;
    const auto byte = ByteTime(baud);
    LineOutput line(baud);
    line.Add({250, "answer"}, kT0);
    std::string out;
    const auto wakes = Drive(line, kT0, out);
    EXPECT_EQ(out, std::string(SynCount(250), ecrserial::kSyn) + "answer");
    EXPECT_EQ(wakes.back().at, kT0 + 250ms + 6 * byte);
    // Only the answer's end is announced: the SYNs and the end of the busy time are not.
    EXPECT_TRUE(wakes.back().endAnnounced);
    for (std::size_t i = 0; i + 1 < wakes.size(); ++i)
        EXPECT_FALSE(wakes[i].endAnnounced) << "wake " << i;
}

TEST(LineOutput, UnpacedLineHandsEverythingOverAtOnce) {
    LineOutput line(0);
    EXPECT_EQ(line.Received(100, kT0), kT0);
    line.Add({0, "first"}, kT0);
    line.Add({0, "second"}, kT0);
    std::string out;
    line.Advance(kT0, out);
    EXPECT_EQ(out, "firstsecond");
    EXPECT_FALSE(line.NextDue());
    EXPECT_FALSE(line.NextDueEndsReply());
}

} // namespace
} // namespace ecrsim::test
