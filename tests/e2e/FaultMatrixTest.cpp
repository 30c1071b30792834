// What goes wrong in a shop, against the real programs: a register that
// misbehaves on its line behind a real kassgate, a line that goes away in the
// middle of a table, a server that dies, says nothing or talks nonsense. For
// each, tillora-cli ends with a clear message or completes, an -o file is
// written whole or not at all, the status says what happened, and a server
// that is still running serves the next client.
#include "tests/e2e/CliFixture.h"

#include "sim/PtySimulator.h"

#include <QTcpSocket>

#include <gmock/gmock.h>

#include <atomic>
#include <csignal>
#include <functional>
#include <random>
#include <thread>

namespace tillora {
namespace {

using ::testing::HasSubstr;
using namespace std::chrono_literals;

// Contents unlike any reference page ("KEEP ME"). Writing them before a run shows whether -o
// replaced the file or left it as it was.
const std::string kPreviousFile =
    "\"Line\";\"Text\";\"Centred\";\"UseLength\";\n\"1\";\"KEEP ME\";;\"7\";\n";

// The server's own identification exchange: it needs no register.
bool ServesTheNextClient(int port) {
    // Returns true only if a new client on `port` connects, sends the fixed request and gets the
    // expected text back.
    QTcpSocket client;
    client.connectToHost(QStringLiteral("127.0.0.1"), static_cast<quint16>(port));
    if (!client.waitForConnected(test::kProcessWaitMs))
        return false;
    client.write(QByteArray("\x05\x05\x01\x00\x00\x00", 6));
    QByteArray answer;
    // The loop reads until at least 15 bytes have arrived, because the check looks at bytes 6 to
    // 14. If a wait times out, fewer bytes are held and the comparison fails.
    while (answer.size() < 15 && client.waitForReadyRead(test::kProcessWaitMs))
        answer += client.readAll();
    return answer.mid(6, 9) == "SRVQX700P";
}

// The tests switch the port between the suite's server, kassgates made for one case and fake
// peers, so every helper sets the port it needs.
class FaultMatrixTest : public CliFixture {
protected:
    QString Q(const std::string& name) const { return QString::fromStdString(Path(name)); }

    // The header lines as a healthy register holds them: the simulated one
    // of the suite's kassgate, which starts as every simulated register does.
    std::string Reference() {
        // The port is set back first, since an earlier case may have pointed the runs elsewhere.
        UsePort(server->Port());
        const Result read = Cli({"read", "cliche", "-o", Q("reference.csv")});
        EXPECT_EQ(read.Status, 0) << read.Err;
        return ReadFile("reference.csv");
    }

    // `items` generated items (codes 1 to `items`) as the items page's file.
    std::string ItemsOf(std::uint32_t items) {
        ecrsim::Options options;
        options.items = items;
        ecrsim::PtySimulator ecr{options};
        test::KassgateProcess gate({"--serial", QString::fromStdString(ecr.Start())});
        UsePort(gate.Port());
        const Result read = Cli({"read", "items", "-o", Q("source.csv")});
        EXPECT_EQ(read.Status, 0) << read.Err;
        UsePort(server->Port());
        return ReadFile("source.csv");
    }

    // Runs `args` with the file `name` already holding other contents.
    Result RunOnto(const std::string& name, const QStringList& args) {
        // The previous contents go in first, so a failed run leaves them behind and a completed
        // run replaces them.
        WriteFile(name, kPreviousFile);
        return Cli(args);
    }
};

// Fails and Completes fix the exit status at 1 and 0. EitherCleanly allows both, but a failure
// must still name the ECR and leave the file whole or untouched.
enum class Outcome { Fails, Completes, EitherCleanly };

struct RegisterFault {
    const char* Name;
    ecrsim::Faults Faults;
    QStringList Options;
    Outcome Expected;
    const char* Message; // part of the error when the command fails
};

// Starts from default faults and lets one capture-less lambda set a single fault. Such lambdas
// convert to the plain function pointer this takes.
ecrsim::Faults With(void (*set)(ecrsim::Faults&)) {
    ecrsim::Faults faults;
    set(faults);
    return faults;
}

TEST_F(FaultMatrixTest, ARegisterMisbehavingOnItsLine) {
    const std::string reference = Reference();
    ASSERT_THAT(reference, HasSubstr("\"1\";"));
    const char* const noAnswer = "times without an answer from the ECR";
    const std::vector<RegisterFault> cases{
        {"NAK storm",
         With([](ecrsim::Faults& f) { f.nakCount = 1'000'000; }),
         {},
         Outcome::Fails,
         noAnswer},
        {"SYN storm longer than the deadline",
         With([](ecrsim::Faults& f) { f.synMs = 100'000; }),
         {"--timeout", "2"},
         Outcome::Fails,
         "did not answer within 2 s"},
        {"line noise", With([](ecrsim::Faults& f) { f.noise = true; }), {}, Outcome::Completes, ""},
        {"mute register",
         With([](ecrsim::Faults& f) { f.mute = true; }),
         {},
         Outcome::Fails,
         noAnswer},
        {"failed commands",
         With([](ecrsim::Faults& f) { f.statusError = true; }),
         {},
         Outcome::Fails,
         noAnswer},
        {"lost answers",
         With([](ecrsim::Faults& f) { f.dropProbability = 0.5; }),
         {},
         Outcome::EitherCleanly,
         noAnswer},
        {"bad checksums",
         With([](ecrsim::Faults& f) { f.badChecksumProbability = 0.5; }),
         {},
         Outcome::EitherCleanly,
         noAnswer},
    };
    for (const RegisterFault& c : cases) {
        // Seeds only matter for faults that are random. A case with a fixed outcome stops after
        // seed 1 (see the break below).
        for (std::uint64_t seed : {1, 2, 3}) {
            SCOPED_TRACE(std::string(c.Name) + ", seed " + std::to_string(seed));
            ecrsim::Options options;
            options.seed = seed;
            options.faults = c.Faults;
            ecrsim::PtySimulator ecr{options};
            test::KassgateProcess gate({"--serial", QString::fromStdString(ecr.Start())});
            UsePort(gate.Port());

            // If the read failed, c.csv still holds kPreviousFile, and that is what the write then
            // sends.
            const Result read =
                RunOnto("c.csv", c.Options + QStringList{"read", "cliche", "-o", Q("c.csv")});
            const Result write =
                Cli(c.Options + QStringList{"--yes", "write", "cliche", Q("c.csv")});
            for (const Result* result : {&read, &write}) {
                // A status of -1 marks a run that had not finished.
                ASSERT_NE(result->Status, -1) << "still running";
                if (c.Expected == Outcome::Completes) {
                    EXPECT_EQ(result->Status, 0) << result->Err;
                }
                if (c.Expected == Outcome::Fails) {
                    EXPECT_EQ(result->Status, 1);
                }
                // Any failure, expected or not, must mention the ECR in its message.
                if (result->Status != 0) {
                    EXPECT_THAT(result->Err, HasSubstr("ECR")) << result->Err;
                }
            }
            if (read.Status != 0) {
                EXPECT_THAT(read.Err, HasSubstr(c.Message));
            }
            // Whole or not at all.
            EXPECT_EQ(ReadFile("c.csv"), read.Status == 0 ? reference : kPreviousFile);
            // A fault on the register's line must not take down the kassgate serving it.
            EXPECT_TRUE(ServesTheNextClient(gate.Port()));
            if (c.Expected != Outcome::EitherCleanly)
                break; // the same for every seed
        }
    }
}

// An empty Message means the line itself went away, so the expected text is the one about no
// answer from the ECR. Otherwise Message follows the server's address.
TEST_F(FaultMatrixTest, TheLineOrTheServerGoesAwayInTheMiddleOfATable) {
    struct Away {
        const char* Name;
        std::function<void(ecrsim::PtySimulator&, pid_t)> Happen;
        std::string Message; // after the server's address
        bool ServerStaysUp;
    };
    const std::vector<Away> cases{
        {"pty closed", [](ecrsim::PtySimulator& ecr, pid_t) { ecr.Stop(); }, "", true},
        {"kassgate killed", [](ecrsim::PtySimulator&, pid_t gate) { ::kill(gate, SIGKILL); },
         " closed the connection.", false},
        // The server stops answering: the deadline ends the command.
        {"kassgate stopped", [](ecrsim::PtySimulator&, pid_t gate) { ::kill(gate, SIGSTOP); },
         " did not answer within 2 s", true},
    };
    for (const Away& c : cases) {
        SCOPED_TRACE(c.Name);
        ecrsim::Options options;
        options.baud = 38400; // a table that takes seconds, not milliseconds
        ecrsim::PtySimulator ecr{options};
        test::KassgateProcess gate({"--serial", QString::fromStdString(ecr.Start())});
        const auto gatePid = static_cast<pid_t>(gate.ProcessId());
        UsePort(gate.Port());
        WriteFile("items.csv", kPreviousFile);

        // The process is started without waiting so that the fault can hit while the table is
        // still being read.
        QProcess cli;
        cli.setProgram(QStringLiteral(TILLORA_CLI_PROGRAM));
        cli.setArguments({"--settings", Q("settings.ini"), "--timeout", "2", "read", "items", "-o",
                          Q("items.csv")});
        cli.start();
        ASSERT_TRUE(cli.waitForStarted(test::kProcessWaitMs));
        // After 30 frames the read is known to be under way.
        ASSERT_TRUE(ecr.WaitForFrames(30, std::chrono::milliseconds(test::kProcessWaitMs)));
        c.Happen(ecr, gatePid);
        ASSERT_TRUE(cli.waitForFinished(test::kProcessWaitMs));
        ::kill(gatePid, SIGCONT);
        EXPECT_EQ(cli.exitCode(), 1);
        const std::string err = cli.readAllStandardError().toStdString();
        EXPECT_THAT(err, HasSubstr(c.Message.empty()
                                       ? std::string("times without an answer from the ECR")
                                       : "The ECR server 127.0.0.1:" + std::to_string(gate.Port()) +
                                             c.Message));
        // An interrupted read must never touch the -o file.
        EXPECT_EQ(ReadFile("items.csv"), kPreviousFile);
        // A killed kassgate cannot serve anyone, so the check is skipped for it.
        if (c.ServerStaysUp) {
            EXPECT_TRUE(ServesTheNextClient(gate.Port()));
        }
    }
}

TEST_F(FaultMatrixTest, AWriteOnALineThatLosesAnswersIsSentAgainAndCompletes) {
    // Without a second sending, one of the rows' answers is lost almost surely.
    const std::string items = ItemsOf(100);
    WriteFile("items.csv", items);
    for (std::uint64_t seed : {1, 2, 3}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        ecrsim::Options options;
        // An empty register makes the read-back page equal the written file exactly.
        options.empty = true;
        options.seed = seed;
        options.faults.dropProbability = 0.05;
        ecrsim::PtySimulator ecr{options};
        test::KassgateProcess gate({"--serial", QString::fromStdString(ecr.Start())});
        UsePort(gate.Port());
        const Result write = Cli({"--yes", "write", "items", Q("items.csv")});
        EXPECT_EQ(write.Status, 0) << write.Err;
        const Result read = Cli({"read", "items", "-o", Q("back.csv")});
        EXPECT_EQ(read.Status, 0) << read.Err;
        EXPECT_EQ(ReadFile("back.csv"), items);
    }
}

TEST_F(FaultMatrixTest, ACutWriteSaysWhichRowsWereConfirmedInFlightAndNeverSent) {
    struct Cut {
        const char* Name;
        std::function<void(ecrsim::PtySimulator&, pid_t)> Happen;
        std::string InFlight; // how the row in flight is reported
    };
    const std::vector<Cut> cases{
        {"pty closed", [](ecrsim::PtySimulator& ecr, pid_t) { ecr.Stop(); },
         "Sent 3 times without an answer, so the ECR may or may not hold it: row "},
        {"kassgate killed", [](ecrsim::PtySimulator&, pid_t gate) { ::kill(gate, SIGKILL); },
         "Sent without an answer, so the ECR may or may not hold it: row "},
        {"kassgate stopped", [](ecrsim::PtySimulator&, pid_t gate) { ::kill(gate, SIGSTOP); },
         "Sent without an answer, so the ECR may or may not hold it: row "},
    };
    constexpr int kItems = 300;
    WriteFile("items.csv", ItemsOf(kItems));
    for (const Cut& c : cases) {
        SCOPED_TRACE(c.Name);
        ecrsim::Options options;
        options.empty = true;
        options.baud = 38400; // a table that takes seconds, not milliseconds
        ecrsim::PtySimulator ecr{options};
        test::KassgateProcess gate({"--serial", QString::fromStdString(ecr.Start())});
        const auto gatePid = static_cast<pid_t>(gate.ProcessId());
        UsePort(gate.Port());

        QProcess cli;
        cli.setProgram(QStringLiteral(TILLORA_CLI_PROGRAM));
        cli.setArguments({"--settings", Q("settings.ini"), "--timeout", "2", "--yes", "write",
                          "items", Q("items.csv")});
        cli.start();
        ASSERT_TRUE(cli.waitForStarted(test::kProcessWaitMs));
        ASSERT_TRUE(ecr.WaitForFrames(30, std::chrono::milliseconds(test::kProcessWaitMs)));
        c.Happen(ecr, gatePid);
        ASSERT_TRUE(cli.waitForFinished(test::kProcessWaitMs));
        ::kill(gatePid, SIGCONT);
        ecr.Stop();
        EXPECT_EQ(cli.exitCode(), 1);
        const std::string err = cli.readAllStandardError().toStdString();

        // The items are 1 to kItems, written in that order.
        const auto number = [&err](const std::string& before) {
            const auto at = err.find(before);
            return at == std::string::npos ? -1 : std::atoi(err.c_str() + at + before.size());
        };
        // Worked example: if 41 rows were confirmed, the row in flight is 42, and 300 - 41 - 1 =
        // 258 rows were never sent, starting from row 43.
        const int confirmed = number("Confirmed by the ECR: the first ");
        const int inFlight = number(c.InFlight);
        const int neverSent = number("Never sent: ");
        const int firstNeverSent = number(" rows, from row ");
        ASSERT_GT(confirmed, 0) << err;
        EXPECT_EQ(inFlight, confirmed + 1) << err;
        EXPECT_EQ(neverSent, kItems - confirmed - 1) << err;
        EXPECT_EQ(firstNeverSent, confirmed + 2) << err;
        EXPECT_THAT(err, HasSubstr(" rows of the 300, the last one row " +
                                   std::to_string(confirmed) + "."));

        // What the register holds: every confirmed row, perhaps the one in
        // flight, none of the rows never sent.
        const auto& held = ecr.Register().Device().Tables().Rows(0);
        for (int item = 1; item <= confirmed; ++item)
            EXPECT_EQ(held.count(item), 1u) << item;
        // No item from the first never-sent row on may be held.
        EXPECT_EQ(held.lower_bound(confirmed + 2), held.end()) << err;
    }
}

// A peer on the server's port that is no kassgate at all.
class FakeServer {
public:
    // Nothing reads and discards everything sent; Garbage answers each read with random bytes.
    enum class Talk { Nothing, Garbage };
    // The thread is declared last, so listener_ and stop_ are initialised before Serve starts.
    explicit FakeServer(Talk talk) : thread_([this, talk] { Serve(talk); }) {}
    ~FakeServer() {
        stop_ = true;
        ::shutdown(listener_.Fd(), SHUT_RDWR);
        thread_.join();
    }
    int Port() const { return listener_.Port(); }

private:
    void Serve(Talk talk) {
        // The fixed seed gives the same garbage on every run.
        std::mt19937 random(7);
        while (!stop_) {
            const int client = ::accept(listener_.Fd(), nullptr, nullptr);
            if (client < 0)
                return;
            char buffer[512];
            ssize_t n = 0;
            while ((n = ::recv(client, buffer, sizeof buffer, 0)) > 0) {
                if (talk == Talk::Nothing)
                    continue;
                // Each reply is as long as what was received plus 0 to 299 random bytes.
                // MSG_NOSIGNAL keeps a client that already hung up from raising SIGPIPE.
                std::string noise(static_cast<std::size_t>(n) + random() % 300, '\0');
                for (char& byte : noise)
                    byte = static_cast<char>(random());
                ::send(client, noise.data(), noise.size(), MSG_NOSIGNAL);
            }
            ::close(client);
        }
    }

    // Blocking, so accept waits for the next client instead of returning at once.
    test::LoopbackListener listener_{/*blocking=*/true};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

TEST_F(FaultMatrixTest, APeerThatIsNoServer) {
    for (auto talk : {FakeServer::Talk::Nothing, FakeServer::Talk::Garbage}) {
        SCOPED_TRACE(talk == FakeServer::Talk::Nothing ? "silent server" : "garbage");
        FakeServer peer(talk);
        UsePort(peer.Port());
        const Result read =
            RunOnto("c.csv", {"--timeout", "2", "read", "cliche", "-o", Q("c.csv")});
        ASSERT_NE(read.Status, -1) << "still running";
        // Both peers must end in status 1 within the 2 s deadline. The -o file must keep its
        // previous contents.
        EXPECT_EQ(read.Status, 1);
        EXPECT_THAT(
            read.Err,
            HasSubstr(talk == FakeServer::Talk::Nothing ? "did not answer within 2 s" : "Error"));
        EXPECT_EQ(ReadFile("c.csv"), kPreviousFile);
    }
}

} // namespace
} // namespace tillora
