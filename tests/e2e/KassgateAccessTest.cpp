// kassgate in a shop, against clients that are not all Tillora: the allow list,
// the password and its guessing, a client that never reads, and two tools at once.
#include "tests/e2e/RawTool.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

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
