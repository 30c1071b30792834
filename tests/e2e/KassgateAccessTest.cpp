// kassgate in a shop, against clients that are not all Tillora: the allow list,
// the password and its guessing, a client that never reads, silent connections,
// and two tools at once.
#include "tests/e2e/RawTool.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

namespace tillora {
namespace {

using test::KassgateProcess;
using test::RawTool;
using test::Request;
using ::testing::HasSubstr;

const std::string kServerName = Request(5, 1, "SRVQX700P");

// A value in kB from /proc/PID/status ("VmRSS:", "VmHWM:").
long StatusKb(qint64 pid, const std::string& key) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with(key))
            return std::stol(line.substr(key.size()));
    }
    return -1;
}

std::string Refused(int cmd) {
    return Request(5, cmd, {}, 8);
}

// A connection to the server from a loopback address of our choice (127.0.0.N);
// -1 when it cannot be made.
int ConnectFrom(const std::string& from, int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_port = htons(static_cast<std::uint16_t>(port));
    server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || ::inet_pton(AF_INET, from.c_str(), &local.sin_addr) != 1 ||
        ::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        ::connect(fd, reinterpret_cast<sockaddr*>(&server), sizeof server) != 0) {
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    return fd;
}

// Everything the server sends on a connection until it closes it.
std::string ReadUntilClosed(int fd) {
    std::string got;
    char buffer[256];
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, test::kProcessWaitMs) != 1)
            return got + "(no end)";
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            return got;
        got.append(buffer, static_cast<std::size_t>(n));
    }
}

// Connections from one address that send nothing, each opened again as soon as
// the server closes it, on a thread of their own until destroyed.
class SilentCrowd {
public:
    SilentCrowd(int port, std::string from, int size)
        : thread_([this, port, from = std::move(from), size] { Run(port, from, size); }) {}
    ~SilentCrowd() {
        stop_ = true;
        thread_.join();
    }
    SilentCrowd(const SilentCrowd&) = delete;
    SilentCrowd& operator=(const SilentCrowd&) = delete;

    // Waits until connections have been closed by the server and opened again
    // `times` times in all; false when that did not happen in time.
    bool WaitReopened(int times) {
        std::unique_lock lock(mutex_);
        return reopenedChanged_.wait_for(lock, std::chrono::milliseconds(test::kProcessWaitMs),
                                         [&] { return reopened_ >= times; });
    }

private:
    void Run(int port, const std::string& from, int size) {
        std::vector<pollfd> crowd;
        for (int i = 0; i < size; ++i)
            crowd.push_back({ConnectFrom(from, port), POLLIN, 0});
        while (!stop_) {
            ::poll(crowd.data(), crowd.size(), 50);
            for (pollfd& p : crowd) {
                char byte;
                if (p.fd >= 0 && !(p.revents & (POLLIN | POLLHUP | POLLERR)))
                    continue;
                if (p.fd >= 0 && ::recv(p.fd, &byte, 1, MSG_DONTWAIT) > 0)
                    continue; // an answer; the close comes next
                if (p.fd >= 0)
                    ::close(p.fd);
                p.fd = ConnectFrom(from, port);
                const std::lock_guard lock(mutex_);
                ++reopened_;
                reopenedChanged_.notify_all();
            }
        }
        for (const pollfd& p : crowd) {
            if (p.fd >= 0)
                ::close(p.fd);
        }
    }

    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::condition_variable reopenedChanged_;
    int reopened_ = 0;
    std::thread thread_;
};

TEST(KassgateAccess, AnAddressOffTheListIsClosedBeforeAByteIsRead) {
    struct Case {
        const char* allow;
        bool served;
    };
    for (const Case& c : {Case{"192.0.2.0/24,2001:db8::/32", false},
                          Case{"192.0.2.0/24, 127.0.0.0/8", true}, Case{"::1,127.0.0.1", true}}) {
        SCOPED_TRACE(c.allow);
        KassgateProcess server({"--simulate", "--allow", c.allow});
        RawTool tool(server.Port());
        ASSERT_TRUE(tool.Connected());
        ASSERT_TRUE(tool.Send(Request(5, 1)));
        if (c.served)
            EXPECT_EQ(tool.ReadPacket(), kServerName);
        else
            EXPECT_TRUE(tool.ClosedByServer());
    }
}

// An allow list that allows nothing would let every address in: refused at start.
TEST(KassgateAccess, AnAllowListThatNamesNoAddressIsRefusedAtStart) {
    test::EnsureApplication();
    for (const char* allow : {"", ",", " ", " , "}) {
        SCOPED_TRACE(std::string("'") + allow + "'");
        QProcess server;
        server.start(KASSGATE_PROGRAM,
                     {"--headless", "--simulate", "--listen", "127.0.0.1", "--tcp-port",
                      QString::number(test::FreePort()), "--allow", allow});
        ASSERT_TRUE(server.waitForFinished(test::kProcessWaitMs));
        EXPECT_EQ(server.exitCode(), 2);
        EXPECT_THAT(server.readAllStandardError().toStdString(), HasSubstr("names no address"));
    }
}

// A burst of guesses from one address: one is looked at, one more waits for the
// pause after it, and so on; the others are closed unanswered, so that most
// guesses are never looked at. The log counts them in a line.
TEST(KassgateAccess, GuessingIsSlowAndLoggedAsOneLine) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString log = dir.filePath("kassgate.log");
    constexpr int kGuesses = 20;
    int answered = 0;
    {
        KassgateProcess server({"--simulate", "--password", "s3cret", "--log", log});
        std::vector<std::unique_ptr<RawTool>> guesses;
        for (int i = 0; i < kGuesses; ++i) {
            guesses.push_back(std::make_unique<RawTool>(server.Port()));
            ASSERT_TRUE(guesses.back()->Send(Request(5, 1, "guess" + std::to_string(i))));
        }
        for (auto& guess : guesses) {
            const std::string answer = guess->ReadPacket();
            if (!answer.empty()) {
                EXPECT_EQ(answer, Refused(1));
                ++answered;
            }
            EXPECT_TRUE(guess->ClosedByServer());
        }
        // The right password after the pause: served.
        RawTool tool(server.Port());
        EXPECT_EQ(tool.Exchange(Request(5, 1, "s3cret")), kServerName);
    }
    EXPECT_GE(answered, 1);
    EXPECT_LE(answered, kGuesses / 2);
    const std::string text = test::ReadText(log);
    EXPECT_THAT(text, ::testing::ContainsRegex(
                          "refused 127\\.0\\.0\\.1: [a-z ]+, [0-9]+ more times in [0-9]+ s\n"));
    // Start and stop, the tool's connection, a first refusal and a count for each reason.
    EXPECT_LE(std::count(text.begin(), text.end(), '\n'), 12) << text;
}

// Guesses each from an address of its own, all at once: rotating the address
// within a network, or over networks, gains little. Most guesses wait their turn
// and are closed unjudged; those held back are counted in the log.
TEST(KassgateAccess, GuessingFromManyAddressesIsSlowToo) {
    struct Case {
        const char* name;
        std::string (*address)(int i);
        const char* held;
    };
    const Case cases[] = {
        {"one network", [](int i) { return "127.1.1." + std::to_string(i + 1); },
         "held 127\\.1\\.1\\.0/24: its network waits after a wrong password, [0-9]+ more "
         "times in [0-9]+ s\n"},
        {"many networks", [](int i) { return "127.1." + std::to_string(i + 1) + ".1"; },
         "held all addresses: all wait after wrong passwords, [0-9]+ more times in [0-9]+ s\n"},
    };
    constexpr int kGuesses = 40;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString log = dir.filePath("kassgate.log");
        int judged = 0;
        {
            KassgateProcess server({"--simulate", "--password", "s3cret", "--log", log});
            std::vector<int> guesses;
            for (int i = 0; i < kGuesses; ++i) {
                guesses.push_back(ConnectFrom(c.address(i), server.Port()));
                ASSERT_GE(guesses.back(), 0) << c.address(i);
                const std::string guess = Request(5, 1, "guess" + std::to_string(i));
                ASSERT_EQ(::send(guesses.back(), guess.data(), guess.size(), MSG_NOSIGNAL),
                          ssize_t(guess.size()));
            }
            for (const int guess : guesses) {
                const std::string answer = ReadUntilClosed(guess);
                ::close(guess);
                EXPECT_TRUE(answer.empty() || answer == Refused(1)) << answer;
                judged += answer == Refused(1);
            }
            RawTool tool(server.Port());
            EXPECT_EQ(tool.Exchange(Request(5, 1, "s3cret")), kServerName);
        }
        EXPECT_GE(judged, 1);
        EXPECT_LE(judged, kGuesses / 2);
        EXPECT_THAT(test::ReadText(log), ::testing::ContainsRegex(c.held));
    }
}

// Silent connections from one address, each opened again as soon as it is
// closed, keep no tool with the password out: they are closed after a few
// seconds, and their address waits with a few of them at most.
TEST(KassgateAccess, SilentConnectionsKeepNoToolOut) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString log = dir.filePath("kassgate.log");
    {
        KassgateProcess server({"--simulate", "--password", "s3cret", "--log", log});
        SilentCrowd crowd(server.Port(), "127.0.0.2", 17);
        // Every one has been turned away at least once, on average.
        ASSERT_TRUE(crowd.WaitReopened(17));
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            RawTool tool(server.Port());
            ASSERT_EQ(tool.Exchange(Request(5, 1, "s3cret")), kServerName);
            const std::string row = tool.Exchange(Request(5, 9, "6;1;"));
            ASSERT_GT(row.size(), 6u);
            EXPECT_EQ(row[5], 0);
            EXPECT_EQ(tool.Exchange(Request(5, 2, "s3cret")), Request(5, 2));
        }
    }
    const std::string text = test::ReadText(log);
    EXPECT_THAT(text, HasSubstr(": too many connections waiting from its address"));
    EXPECT_THAT(text, ::testing::Not(HasSubstr(": too many connections waiting\n")));
}

TEST(KassgateAccess, APasswordLetsOnlyItsToolsIn) {
    KassgateProcess server({"--simulate", "--password", "s3cret"});
    const std::string read = Request(5, 9, "6;1;");
    {
        SCOPED_TRACE("right password");
        RawTool tool(server.Port());
        EXPECT_EQ(tool.Exchange(Request(5, 1, "s3cret")), kServerName);
        const std::string row = tool.Exchange(read);
        ASSERT_GT(row.size(), 6u);
        EXPECT_EQ(row[5], 0);
        EXPECT_EQ(row.substr(6, 4), "6;1;");
        EXPECT_EQ(tool.Exchange(Request(5, 2, "s3cret")), Request(5, 2));
    }
    struct Case {
        const char* name;
        std::string request;
        std::string answer;
    };
    const Case refused[] = {
        {"wrong password", Request(5, 1, "guess"), Refused(1)},
        {"missing password", Request(5, 1), Refused(1)},
        {"command before COP_REQUEST", read, Refused(9)},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        RawTool tool(server.Port());
        EXPECT_EQ(tool.Exchange(c.request), c.answer);
        EXPECT_TRUE(tool.ClosedByServer());
    }
}

// What the user of Tillora sees when its password is not the server's: the
// tool's own text for a COP_REQUEST that failed, with the code 8.
TEST(KassgateAccess, TheToolIsRefusedWithCode8) {
    KassgateProcess server({"--simulate", "--password", "s3cret"});
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString settings = dir.filePath("settings.ini");
    for (const auto& [password, ok] : {std::pair{"guess", false}, std::pair{"s3cret", true}}) {
        SCOPED_TRACE(password);
        std::ofstream(settings.toStdString())
            << "[SETTINGS]\nServerIP=127.0.0.1\nServerPort=" << server.Port()
            << "\nServerPassword=" << password << "\nEcrLogNo=1\n";
        QProcess cli;
        cli.start(TILLORA_CLI_PROGRAM, {"--settings", settings, "read", "cliche"});
        ASSERT_TRUE(cli.waitForFinished(test::kProcessWaitMs));
        EXPECT_EQ(cli.exitCode(), ok ? 0 : 1);
        const std::string err = cli.readAllStandardError().toStdString();
        if (ok)
            EXPECT_EQ(err, "");
        else
            EXPECT_THAT(err, HasSubstr("Error in COP_REQUEST: 8"));
    }
}

// A client that sends request after request and never reads its answers is
// closed once they pile up; the server's memory stays bounded and the next
// client is served.
TEST(KassgateAccess, AClientThatNeverReadsIsClosed) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString log = dir.filePath("kassgate.log");
    // AddressSanitizer holds freed memory back for a while (256 MB by default), which
    // a measure of what the server keeps would count; a sanitized server gets little.
    const QByteArray asan = qgetenv("ASAN_OPTIONS");
    qputenv("ASAN_OPTIONS", asan + (asan.isEmpty() ? "" : ":") + "quarantine_size_mb=4");
    KassgateProcess server({"--simulate", "--log", log});
    qputenv("ASAN_OPTIONS", asan);
    const qint64 pid = server.ProcessId();
    test::LogTail tail(log);
    {
        RawTool warmUp(server.Port());
        ASSERT_EQ(warmUp.Exchange(Request(5, 1)), kServerName);
        ASSERT_GT(warmUp.Exchange(Request(5, 9, "6;1;")).size(), 6u);
    }
    const long before = StatusKb(pid, "VmRSS:");
    ASSERT_GT(before, 0);

    // A small receive buffer keeps the answers with the server. The server takes at
    // most 256 waiting bytes, so each burst of requests goes once the log shows
    // that it has been relayed.
    RawTool flood(server.Port(), 4096);
    ASSERT_TRUE(flood.Connected());
    const std::string closed = "close " + flood.Peer() + ":";
    constexpr int kBurst = 25;
    std::string burst;
    for (int i = 0; i < kBurst; ++i)
        burst += Request(5, 9, "6;1;");
    constexpr int kMaxBursts = 4000; // 100,000 commands
    int bursts = 0;
    bool wasClosed = false;
    for (; bursts < kMaxBursts && !wasClosed && flood.Send(burst); ++bursts) {
        for (int relayed = 0; relayed < kBurst && !wasClosed;) {
            const std::string line = tail.NextLine();
            ASSERT_FALSE(line.empty()) << "the server stopped logging";
            relayed += line.find(" command " + flood.Peer()) != std::string::npos;
            wasClosed = line.find(closed) != std::string::npos;
        }
    }
    EXPECT_TRUE(wasClosed) << "the server never closed the connection";

    RawTool next(server.Port());
    EXPECT_EQ(next.Exchange(Request(5, 1)), kServerName);
    const long peak = StatusKb(pid, "VmHWM:");
    EXPECT_LT(peak - before, 64 * 1024) << "grew from " << before << " kB to " << peak << " kB";
}

// A second tool that connects while the first writes its rows waits until the
// first says COP_DISC: all six rows reach the register.
TEST(KassgateAccess, ASecondToolDoesNotCutAWriteInHalf) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString log = dir.filePath("kassgate.log");
    KassgateProcess server({"--simulate", "--log", log});
    const auto row = [](int n) {
        return "6;" + std::to_string(n) + ";LINE " + std::to_string(n) + " BY THE FIRST;";
    };

    RawTool first(server.Port());
    ASSERT_EQ(first.Exchange(Request(5, 1)), kServerName);
    ASSERT_EQ(first.Exchange(Request(5, 6, row(1))).substr(5, 1), std::string(1, '\0'));
    RawTool second(server.Port());
    ASSERT_TRUE(second.Send(Request(5, 1)));
    ASSERT_TRUE(test::WaitForText(log, "wait " + second.Peer()));
    for (int n = 2; n <= 6; ++n) {
        SCOPED_TRACE(n);
        const std::string answer = first.Exchange(Request(5, 6, row(n)));
        ASSERT_GE(answer.size(), 6u);
        EXPECT_EQ(answer[5], 0);
    }
    EXPECT_EQ(first.Exchange(Request(5, 2)), Request(5, 2));

    EXPECT_EQ(second.ReadPacket(), kServerName);
    EXPECT_TRUE(first.ClosedByServer());
    for (int n = 1; n <= 6; ++n) {
        const std::string answer = second.Exchange(Request(5, 9, "6;" + std::to_string(n) + ";"));
        EXPECT_EQ(answer.substr(6), row(n));
    }
}

} // namespace
} // namespace tillora
