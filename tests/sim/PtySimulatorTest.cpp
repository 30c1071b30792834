// The simulated register served over a real pseudo-terminal, as a client sees it.
#include "sim/PtySimulator.h"
#include "SimHelpers.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace ecrsim::test {
namespace {

// Guards against a hang only; no result depends on it.
constexpr int kGiveUpMs = 20'000;

// A client's end of the pty: the slave opened read-write in raw mode, without becoming the test's
// controlling terminal.
class Line {
public:
    explicit Line(const std::string& path) : fd_(open(path.c_str(), O_RDWR | O_NOCTTY)) {
        if (fd_ < 0)
            return;
        termios tio{};
        tcgetattr(fd_, &tio);
        cfmakeraw(&tio);
        tcsetattr(fd_, TCSANOW, &tio);
    }
    ~Line() {
        if (fd_ >= 0)
            close(fd_);
    }
    bool IsOpen() const { return fd_ >= 0; }

    void Send(const std::string& bytes) {
        // An ASSERT in a void helper only leaves Send; the calling test goes on but is marked
        // failed.
        ASSERT_EQ(write(fd_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }

    // Reads until the bytes after the leading SYNs form one valid answer frame;
    // the SYNs seen are counted in `syns`.
    std::optional<std::string> ReceiveAnswer(std::size_t* syns = nullptr) {
        std::string collected;
        std::size_t synCount = 0;
        while (true) {
            pollfd pfd{fd_, POLLIN, 0};
            if (poll(&pfd, 1, kGiveUpMs) <= 0)
                return std::nullopt;
            char buffer[512];
            const ssize_t n = read(fd_, buffer, sizeof buffer);
            if (n <= 0)
                return std::nullopt;
            for (ssize_t i = 0; i < n; ++i) {
                // SYNs are counted only ahead of the first other byte; once the frame has started,
                // every byte is kept.
                if (collected.empty() && buffer[i] == ecrserial::kSyn)
                    ++synCount;
                else
                    collected.push_back(buffer[i]);
            }
            // The end is checked after each read, on its last byte, so a frame is judged once its
            // terminator has arrived.
            if (!collected.empty() && collected.back() == ecrserial::kTerminator) {
                if (syns)
                    *syns = synCount;
                return AnswerIn(collected);
            }
        }
    }

    bool HungUp() const {
        pollfd pfd{fd_, POLLIN, 0};
        // POLLHUP appears once the register's side of the pty is closed; a timeout gives false.
        return poll(&pfd, 1, kGiveUpMs) == 1 && (pfd.revents & POLLHUP);
    }

private:
    int fd_;
};

TEST(PtySimulator, AnswersARequestOnTheSlaveSide) {
    PtySimulator sim{Options{}};
    const std::string path = sim.Start();
    Line line(path);
    ASSERT_TRUE(line.IsOpen()) << path;
    line.Send(RequestFrame(0x89, "12;1;"));
    EXPECT_EQ(line.ReceiveAnswer(), "12;1;1;");
    // Each request gets the next sequence byte; the write answers with empty data, and the read
    // after it returns what was written.
    line.Send(RequestFrame(0x86, "6;9;NINE;", 0x21));
    EXPECT_EQ(line.ReceiveAnswer(), "");
    line.Send(RequestFrame(0x89, "6;9;", 0x22));
    EXPECT_EQ(line.ReceiveAnswer(), "6;9;NINE;");
    EXPECT_EQ(sim.FramesServed(), 3u);
    sim.Stop();
}

TEST(PtySimulator, SurvivesTheClientClosingAndReopening) {
    PtySimulator sim{Options{}};
    const std::string path = sim.Start();
    // Each round opens and closes the slave, and the simulator must keep serving the same path.
    for (int round = 0; round < 3; ++round) {
        Line line(path);
        ASSERT_TRUE(line.IsOpen());
        line.Send(RequestFrame(0x89, "12;2;"));
        EXPECT_EQ(line.ReceiveAnswer(), "12;2;2;") << round;
    }
}

TEST(PtySimulator, BusyRegisterSendsSynsOverTimeThenAnswers) {
    Options options;
    options.faults.synMs = 250;
    PtySimulator sim{options};
    Line line(sim.Start());
    line.Send(RequestFrame(0x89, "12;1;"));
    std::size_t syns = 0;
    EXPECT_EQ(line.ReceiveAnswer(&syns), "12;1;1;");
    // One SYN every 100 ms of the busy time; a serving thread that gets the processor
    // late sends fewer, never more.
    EXPECT_GE(syns, 1u);
    EXPECT_LE(syns, SynCount(250));
}

TEST(PtySimulator, PacedAnswersArriveWhole) {
    Options options;
    options.baud = 115'200;
    PtySimulator sim{options};
    Line line(sim.Start());
    for (int i = 0; i < 3; ++i) {
        // At 115200 baud the answer may arrive spread over several reads; ReceiveAnswer joins them
        // until the terminator.
        line.Send(RequestFrame(0x89, "0;1;", static_cast<std::uint8_t>(0x20 + i)));
        const auto answer = line.ReceiveAnswer();
        ASSERT_TRUE(answer);
        // Only the second field is checked, and it must match the 1 in the request.
        EXPECT_EQ(Field(*answer, 2), "1");
    }
}

TEST(PtySimulator, StopEndsServingWhileAClientHoldsTheLine) {
    PtySimulator sim{Options{}};
    const std::string path = sim.Start();
    Line line(path);
    // Four bytes leave the simulator holding a partial frame while Stop runs.
    line.Send(RequestFrame(0x89, "12;1;").substr(0, 4)); // half a frame in flight
    sim.Stop();
    EXPECT_TRUE(line.HungUp()) << "the register's side is closed";
    // A second Stop after the first is part of the test and must return normally.
    sim.Stop();
}

} // namespace
} // namespace ecrsim::test
