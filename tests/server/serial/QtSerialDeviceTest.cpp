#include "server/serial/QtSerialDevice.h"
#include "server/serial/EcrTransaction.h"
#include "tests/server/serial/SlowClock.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace ecrserial;

namespace {

const std::string kRequest = "\xFF\x89"
                             "5;1;";
const Status kStatus = {0x80, 0x81, 0x82, 0x83, 0x84, 0x85};

using test::SlowClock;

// The master side of a pseudo-terminal: the test plays the ECR there.
class PtyMaster {
public:
    PtyMaster() : fd_(posix_openpt(O_RDWR | O_NOCTTY)) {
        if (fd_ < 0 || grantpt(fd_) != 0 || unlockpt(fd_) != 0)
            return;
        if (const char* name = ptsname(fd_))
            slavePath = name;
    }
    ~PtyMaster() {
        if (fd_ >= 0)
            close(fd_);
    }
    PtyMaster(const PtyMaster&) = delete;
    PtyMaster& operator=(const PtyMaster&) = delete;

    // The next request frame, up to its terminator; empty when none comes. The limit
    // only keeps a broken build from hanging.
    std::string ReadFrame() {
        for (;;) {
            if (const auto end = buffer_.find(kTerminator); end != std::string::npos) {
                std::string frame = buffer_.substr(0, end + 1);
                buffer_.erase(0, end + 1);
                return frame;
            }
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, 10000) != 1)
                return {};
            char chunk[256];
            const ssize_t n = read(fd_, chunk, sizeof chunk);
            if (n <= 0)
                return {};
            buffer_.append(chunk, static_cast<std::size_t>(n));
        }
    }

    bool Send(std::string_view bytes) {
        return write(fd_, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    }

    std::string slavePath;

private:
    int fd_;
    std::string buffer_;
};

class QtSerial : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(master.slavePath.empty()); }

    int argc = 1;
    char name[8] = "test";
    char* argv[2] = {name, nullptr};
    QCoreApplication app{argc, argv};
    PtyMaster master;
};

} // namespace

TEST_F(QtSerial, TransactionOverAPseudoTerminal) {
    SlowClock clock;
    ComPort port(clock);
    ASSERT_EQ(OpenComPort(port, master.slavePath, 38400), 0);
    ASSERT_TRUE(port.IsOpen());
    const std::uint8_t seq = port.sequence;

    // The ECR refuses the first frame, then is busy for a moment and answers in pieces.
    const std::string answerFrame = BuildAnswerFrame(seq, 0xFF, "1;ABC", kStatus);
    const std::vector<std::vector<std::string>> replies = {
        {std::string(1, kNak)},
        {std::string(1, kSyn), answerFrame.substr(0, 9), answerFrame.substr(9)},
    };
    std::vector<std::string> received;
    std::thread ecr([&] {
        for (const auto& reply : replies) {
            received.push_back(master.ReadFrame());
            for (const std::string& bytes : reply)
                master.Send(bytes);
        }
    });
    std::string answer;
    Status status{};
    const int result = EcrTransaction(port, kRequest, answer, status);
    ecr.join();

    EXPECT_EQ(result, 0);
    EXPECT_EQ(answer, "1;ABC");
    EXPECT_EQ(status, kStatus);
    const std::string frame = BuildRequestFrame(seq, kRequest);
    EXPECT_EQ(received, (std::vector<std::string>{frame, frame}));
    EXPECT_EQ(port.sequence, NextSequence(seq));

    CloseComPort(port);
    EXPECT_EQ(EcrTransaction(port, kRequest, answer, status), 2);
}

TEST_F(QtSerial, PortIsUsedByOneRecordAtATime) {
    ComPort first, second;
    ASSERT_EQ(OpenComPort(first, master.slavePath, 9600), 0);
    EXPECT_EQ(OpenComPort(second, master.slavePath, 9600), 1);
    EXPECT_FALSE(second.IsOpen());
    // Opening an open record again lets go of its device first.
    EXPECT_EQ(OpenComPort(first, master.slavePath, 115200), 0);
    CloseComPort(first);
    EXPECT_EQ(OpenComPort(second, master.slavePath, 9600), 0);
}

TEST_F(QtSerial, MissingDeviceCannotBeOpened) {
    ComPort port;
    ASSERT_EQ(OpenComPort(port, master.slavePath, 38400), 0);
    EXPECT_EQ(OpenComPort(port, "/dev/no-such-tty", 38400), 1);
    EXPECT_FALSE(port.IsOpen());
    EXPECT_EQ(OpenComPort(port, "0", 38400), 1);
}

// Bytes that come while no transaction runs are dropped as they come; the next
// transaction gets only its own answer.
TEST_F(QtSerial, BytesBetweenTransactionsAreDropped) {
    auto opened = QtSerialDevice::Open(master.slavePath, 38400);
    ASSERT_TRUE(opened);
    QtSerialDevice* device = opened.get();
    SlowClock clock;
    ComPort port(clock);
    port.Attach(std::move(opened));

    const std::string noise(4096, '\x55');
    constexpr int kChunks = 64;
    std::uint64_t sent = 0;
    for (int i = 0; i < kChunks; ++i) {
        ASSERT_TRUE(master.Send(noise));
        sent += noise.size();
        while (device->Discarded() < sent)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    EXPECT_EQ(device->Discarded(), sent);

    const std::uint8_t seq = port.sequence;
    std::thread ecr([&] {
        master.ReadFrame();
        master.Send(BuildAnswerFrame(seq, 0xFF, "1;ABC", kStatus));
    });
    std::string answer;
    Status status{};
    EXPECT_EQ(EcrTransaction(port, kRequest, answer, status), 0);
    ecr.join();
    EXPECT_EQ(answer, "1;ABC");
    EXPECT_EQ(device->Discarded(), sent);
}

// The device behind a path goes away and another takes its place (a USB adapter
// plugged in again): the port opens the path again for the next command.
TEST_F(QtSerial, ADeviceThatWentAwayIsOpenedAgain) {
    char folder[] = "/tmp/kassgate-serial-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string link = std::string(folder) + "/ecr";
    auto first = std::make_unique<PtyMaster>();
    ASSERT_EQ(symlink(first->slavePath.c_str(), link.c_str()), 0);

    SlowClock clock;
    ComPort port(clock);
    ASSERT_EQ(OpenComPort(port, link, 38400), 0);
    std::string answer;
    Status status{};

    first.reset(); // the other end of the line is gone
    EXPECT_NE(EcrTransaction(port, kRequest, answer, status), 0);
    EXPECT_TRUE(port.IsOpen());
    ASSERT_EQ(unlink(link.c_str()), 0);
    EXPECT_EQ(EcrTransaction(port, kRequest, answer, status), 2);

    PtyMaster second;
    ASSERT_EQ(symlink(second.slavePath.c_str(), link.c_str()), 0);
    std::thread ecr([&] {
        const std::string frame = second.ReadFrame();
        const auto seq = frame.size() > 2 ? static_cast<std::uint8_t>(frame[2]) : 0;
        second.Send(BuildAnswerFrame(seq, 0xFF, "1;ABC", kStatus));
    });
    EXPECT_EQ(EcrTransaction(port, kRequest, answer, status), 0);
    ecr.join();
    EXPECT_EQ(answer, "1;ABC");

    CloseComPort(port);
    unlink(link.c_str());
    rmdir(folder);
}

// While a transaction waits, the caller sees to its own work again and again,
// also while the register sends SYN after SYN; an answer that comes meanwhile,
// through the caller's event loop, is the transaction's and is not dropped.
TEST_F(QtSerial, TheCallerWorksWhileATransactionWaits) {
    int calls = 0;
    SlowClock clock;
    ComPort port(clock);
    ASSERT_EQ(OpenComPort(port, master.slavePath, 38400,
                          [&] {
                              ++calls;
                              QCoreApplication::processEvents();
                          }),
              0);
    const std::uint8_t seq = port.sequence;
    const std::string answerFrame = BuildAnswerFrame(seq, 0xFF, "1;ABC", kStatus);
    std::thread ecr([&] {
        master.ReadFrame();
        // SYN, each well inside the 200 ms the transaction waits for the next.
        for (int i = 0; i < 5; ++i) {
            master.Send(std::string(1, kSyn));
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        master.Send(answerFrame);
    });
    std::string answer;
    Status status{};
    EXPECT_EQ(EcrTransaction(port, kRequest, answer, status), 0);
    ecr.join();
    EXPECT_EQ(answer, "1;ABC");
    EXPECT_EQ(status, kStatus);
    EXPECT_GT(calls, 0);
}
