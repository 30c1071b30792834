// tillora-cli against servers that do not answer: the command ends with a
// clear message and a failure status, and writes no file.
#include "tests/e2e/CliFixture.h"

#include <gmock/gmock.h>

#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace tillora {
namespace {

using ::testing::HasSubstr;
using LinkDeadlineTest = CliFixture;

// A server that answers every request rightly, one byte at a time with a pause
// after each: each byte comes well within the link's deadline, the whole
// answer far past it.
class TricklingServer {
public:
    explicit TricklingServer(std::chrono::milliseconds pause)
        : pause_(pause), thread_([this] { Serve(); }) {}
    ~TricklingServer() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
            if (client_ >= 0)
                ::shutdown(client_, SHUT_RDWR);
        }
        woken_.notify_all();
        ::shutdown(listener_.Fd(), SHUT_RDWR);
        thread_.join();
    }
    TricklingServer(const TricklingServer&) = delete;
    TricklingServer& operator=(const TricklingServer&) = delete;

    int Port() const { return listener_.Port(); }

private:
    bool ReceiveAll(int fd, char* into, std::size_t count) {
        while (count > 0) {
            const ssize_t got = ::recv(fd, into, count, 0);
            if (got <= 0)
                return false;
            into += got;
            count -= static_cast<std::size_t>(got);
        }
        return true;
    }

    // The answer to a request packet: the identification for COP_REQUEST, the
    // end of the table ("D") for a read, nothing for the rest.
    static std::string AnswerTo(const std::string& request) {
        const std::string text = request[2] == 1 ? "SRVQX700P" : request[2] == 9 ? "D" : "";
        std::string answer = request.substr(0, 6);
        answer[0] = static_cast<char>(5 + text.size());
        answer[3] = 0;
        answer[5] = 0;
        return answer + text;
    }

    void Serve() {
        for (;;) {
            const int fd = ::accept(listener_.Fd(), nullptr, nullptr);
            if (fd < 0)
                return;
            {
                std::lock_guard lock(mutex_);
                if (stop_) {
                    ::close(fd);
                    return;
                }
                client_ = fd;
            }
            std::string request(256, '\0');
            while (ReceiveAll(fd, request.data(), 1) &&
                   ReceiveAll(fd, request.data() + 1, static_cast<unsigned char>(request[0]))) {
                const std::string answer =
                    AnswerTo(request.substr(0, 1 + static_cast<unsigned char>(request[0])));
                bool sent = true;
                for (std::size_t i = 0; sent && i < answer.size(); ++i) {
                    std::unique_lock lock(mutex_);
                    if (woken_.wait_for(lock, pause_, [this] { return stop_; }))
                        sent = false;
                    else
                        sent = ::send(fd, &answer[i], 1, MSG_NOSIGNAL) == 1;
                }
                if (!sent)
                    break;
            }
            std::lock_guard lock(mutex_);
            client_ = -1;
            ::close(fd);
            if (stop_)
                return;
        }
    }

    std::chrono::milliseconds pause_;
    test::LoopbackListener listener_{/*blocking=*/true};
    std::mutex mutex_;
    std::condition_variable woken_;
    bool stop_ = false;
    int client_ = -1;
    std::thread thread_;
};

TEST_F(LinkDeadlineTest, ASilentServerEndsTheCommandAtTheDeadline) {
    // Accepts the connection (the kernel does) and never answers.
    test::LoopbackListener silent;
    UsePort(silent.Port());
    const Result read =
        Cli({"--timeout", "1", "read", "cliche", "-o", QString::fromStdString(Path("c.csv"))});
    EXPECT_EQ(read.Status, 1);
    EXPECT_THAT(read.Err, HasSubstr("127.0.0.1:" + std::to_string(silent.Port()) +
                                    " did not answer within 1 s"));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(Path("c.csv"))));
}

TEST_F(LinkDeadlineTest, TheDeadlineBoundsAWholeAnswerNotEachByte) {
    // The answers would all be there after some seconds; the first one alone
    // takes longer than the deadline of 1 s.
    TricklingServer trickling(std::chrono::milliseconds(300));
    UsePort(trickling.Port());
    const Result read =
        Cli({"--timeout", "1", "read", "cliche", "-o", QString::fromStdString(Path("c.csv"))});
    EXPECT_EQ(read.Status, 1) << read.Err;
    EXPECT_THAT(read.Err, HasSubstr("127.0.0.1:" + std::to_string(trickling.Port()) +
                                    " did not answer within 1 s"));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(Path("c.csv"))));
}

TEST_F(LinkDeadlineTest, TheDeadlineComesFromTheSettingsFileToo) {
    test::LoopbackListener silent;
    WriteFile("settings.ini", "[SETTINGS]\nServerIP=127.0.0.1\nServerPort=" +
                                  std::to_string(silent.Port()) + "\nLinkTimeout=1\n");
    const Result read = Cli({"read", "footer"});
    EXPECT_EQ(read.Status, 1);
    EXPECT_THAT(read.Err, HasSubstr("did not answer within 1 s"));
    EXPECT_EQ(Cli({"--timeout", "0", "pages"}).Status, 2);
}

} // namespace
} // namespace tillora
