// kassgate and its serial line as a technician meets them: finding the port,
// a register that goes away and comes back, and the log of the line.
#include "tests/e2e/RawTool.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>

#include <algorithm>
#include <vector>

namespace tillora {
namespace {

using test::KassgateProcess;
using test::RawTool;
using test::Request;
using ::testing::HasSubstr;

struct Outcome {
    int status = -1;
    std::string out;
};

Outcome Kassgate(const QStringList& args) {
    test::EnsureApplication();
    QProcess process;
    process.start(KASSGATE_PROGRAM, args);
    Outcome run;
    if (!process.waitForFinished(test::kProcessWaitMs))
        return run;
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput().toStdString();
    return run;
}

// The simulated register as its own program, its pty reached through a link.
class Ecrsim {
public:
    explicit Ecrsim(const QString& link, const QStringList& faults = {}) {
        test::EnsureApplication();
        process_.start(ECRSIM_PROGRAM, QStringList{"--link", link} + faults);
        // The pty's path comes once the link is made.
        process_.waitForStarted(test::kProcessWaitMs);
        while (!process_.canReadLine() && process_.waitForReadyRead(test::kProcessWaitMs)) {
        }
        path_ = process_.readLine().trimmed().toStdString();
    }
    ~Ecrsim() { Stop(); }
    Ecrsim(const Ecrsim&) = delete;
    Ecrsim& operator=(const Ecrsim&) = delete;

    bool Started() const { return path_.starts_with("/dev/"); }
    // Ends the register; it takes its link away.
    void Stop() {
        if (process_.state() == QProcess::NotRunning)
            return;
        process_.terminate();
        process_.waitForFinished(test::kProcessWaitMs);
    }

private:
    QProcess process_;
    std::string path_;
};

// The result byte of an answer, -1 when none came.
int ResultOf(const std::string& answer) {
    return answer.size() >= 6 ? static_cast<unsigned char>(answer[5]) : -1;
}

TEST(KassgateLine, ListPortsShowsOneLinePerPortOrSaysThereIsNone) {
    const Outcome run = Kassgate({"--list-ports"});
    ASSERT_EQ(run.status, 0);
    const QStringList lines = QString::fromStdString(run.out).split('\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    if (lines.front() == "No serial ports found.") {
        EXPECT_EQ(lines.size(), 1);
        return;
    }
    for (const QString& line : lines) {
        const QStringList fields = line.split('\t');
        EXPECT_EQ(fields.size(), 4) << line.toStdString();
        EXPECT_TRUE(fields.front().startsWith("/dev/")) << line.toStdString();
        EXPECT_TRUE(
            QRegularExpression("^(-|[0-9a-f]{4}:[0-9a-f]{4})$").match(fields.back()).hasMatch())
            << line.toStdString();
    }
}

// A pseudo-terminal is no port of the machine's list; the probe finds the
// register on it all the same.
TEST(KassgateLine, ProbeTellsWhereARegisterAnswers) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString link = dir.filePath("ecr");
    Ecrsim ecr(link);
    ASSERT_TRUE(ecr.Started());
    const int silent = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(silent, 0);
    ASSERT_EQ(grantpt(silent), 0);
    ASSERT_EQ(unlockpt(silent), 0);
    const QString silentPath = ptsname(silent);

    struct Case {
        QString port;
        int status;
        std::string line;
    };
    const Case cases[] = {
        {link, 0, link.toStdString() + ": a register answers at 38400 baud\n"},
        {silentPath, 1,
         silentPath.toStdString() + ": no register answers at 2400 to 115200 baud\n"},
        {dir.filePath("none"), 1,
         dir.filePath("none").toStdString() +
             ": cannot be opened (missing, or in use by another program)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.port.toStdString());
        const Outcome run = Kassgate({"--probe", c.port});
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.out, c.line);
    }
    ::close(silent);
}

// The register's device goes away while the server runs (a USB adapter pulled
// out) and comes back at the same path: the commands meanwhile fail with
// RESULT 13, the server stays, and the next command after the return works.
TEST(KassgateLine, ARegisterThatGoesAwayAndComesBackIsServedAgain) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString link = dir.filePath("ecr");
    const QString log = dir.filePath("kassgate.log");
    auto ecr = std::make_unique<Ecrsim>(link);
    ASSERT_TRUE(ecr->Started());
    KassgateProcess server({"--serial", link, "--log", log});
    RawTool tool(server.Port());
    ASSERT_EQ(tool.Exchange(Request(5, 1)), Request(5, 1, "SRVQX700P"));
    const std::string read = Request(5, 9, "6;1;");
    const std::string row = tool.Exchange(read);
    ASSERT_EQ(ResultOf(row), 0);

    ecr.reset();
    ASSERT_FALSE(QFile::exists(link));
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(tool.Exchange(read), Request(5, 9, "E", 13)) << i;

    ecr = std::make_unique<Ecrsim>(link);
    ASSERT_TRUE(ecr->Started());
    EXPECT_EQ(tool.Exchange(read), row);
    EXPECT_EQ(tool.Exchange(Request(5, 9, "6;2;")).substr(5, 5), std::string(1, '\0') + "6;2;");

    const std::string text = test::ReadText(log);
    EXPECT_THAT(text, HasSubstr("line lost"));
    EXPECT_THAT(text, HasSubstr("line back"));
}

// The log of a short exchange, line by line.
TEST(KassgateLine, TheLogHasALinePerEvent) {
    for (const bool verbose : {false, true}) {
        SCOPED_TRACE(verbose ? "verbose" : "plain");
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString log = dir.filePath("kassgate.log");
        QStringList args{"--simulate", "--log", log};
        if (verbose)
            args << "--verbose";
        std::string peer;
        {
            KassgateProcess server(args);
            RawTool tool(server.Port());
            peer = tool.Peer();
            ASSERT_EQ(ResultOf(tool.Exchange(Request(5, 1))), 0);
            ASSERT_EQ(ResultOf(tool.Exchange(Request(5, 9, "6;1;"))), 0);
            ASSERT_EQ(ResultOf(tool.Exchange(Request(5, 9, "99;1;"))), 13);
            ASSERT_EQ(ResultOf(tool.Exchange(Request(5, 2))), 0);
        }
        ASSERT_TRUE(test::WaitForText(log, "stop"));

        const std::string client =
            QRegularExpression::escape(QString::fromStdString(peer)).toStdString();
        const std::string frames = verbose ? "line > 01 [0-9A-F ]+ 03\n"
                                             "line < 01 [0-9A-F ]+ 03\n"
                                           : "";
        const std::string expected =
            "start: listening on 127\\.0\\.0\\.1:\\d+, ECR on /dev/pts/\\d+ at 38400 baud\n"
            "connect " +
            client + "\n" + frames + "command " + client +
            " CMD 9 table 6 row 1 result 0 \\d+\\.\\d ms\n" + frames + "command " + client +
            " CMD 9 table 99 row 1 result 13 \\d+\\.\\d ms\n"
            "(close " +
            client +
            ": server stopped\n)?"
            "disconnect " +
            client +
            "\n"
            "stop\n";
        // Each line begins with its local time to the millisecond.
        const QString text = QString::fromStdString(test::ReadText(log));
        QString withoutTimes = text;
        withoutTimes.replace(
            QRegularExpression("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3} ",
                               QRegularExpression::MultilineOption),
            "");
        EXPECT_EQ(withoutTimes.count('\n'), text.count(QRegularExpression("(^|\n)\\d{4}-")));
        EXPECT_TRUE(QRegularExpression("^" + QString::fromStdString(expected) + "$")
                        .match(withoutTimes)
                        .hasMatch())
            << text.toStdString();
    }
}

// A register that takes 7 s over every command (SYN after SYN): a newcomer that
// comes in the middle of one hears that the register is busy once it has waited
// its 10 s, while the register works on the next command, not after it.
TEST(KassgateLine, BusyIsSaidInTimeWhileTheRegisterHoldsACommand) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString link = dir.filePath("ecr");
    const QString log = dir.filePath("kassgate.log");
    Ecrsim ecr(link, {"--syn-ms", "7000"});
    ASSERT_TRUE(ecr.Started());
    KassgateProcess server({"--serial", link, "--log", log, "--verbose"});
    RawTool first(server.Port());
    ASSERT_EQ(first.Exchange(Request(5, 1)), Request(5, 1, "SRVQX700P"));
    const std::string read = Request(5, 9, "6;1;");
    ASSERT_TRUE(first.Send(read));
    ASSERT_TRUE(test::WaitForText(log, "line > "));

    RawTool newcomer(server.Port());
    ASSERT_TRUE(newcomer.Send(Request(5, 1)));
    EXPECT_FALSE(first.ReadPacket().empty());
    ASSERT_TRUE(first.Send(read));
    EXPECT_EQ(newcomer.ReadPacket(), Request(5, 1, "BUSY;127.0.0.1;", 2));
    EXPECT_TRUE(newcomer.ClosedByServer());
    EXPECT_FALSE(first.ReadPacket().empty());

    // In the log the newcomer was turned away after the first command and
    // before the second one ended.
    test::LogTail tail(log);
    const std::string command = "command " + first.Peer() + " CMD 9";
    const std::string busy = "close " + newcomer.Peer() + ": busy: ";
    std::vector<std::string> order;
    while (std::count(order.begin(), order.end(), "command") < 2) {
        const std::string line = tail.NextLine();
        ASSERT_FALSE(line.empty()) << "the log ended early";
        if (line.find(command) != std::string::npos)
            order.push_back("command");
        else if (line.find(busy) != std::string::npos)
            order.push_back("busy");
    }
    EXPECT_EQ(order, (std::vector<std::string>{"command", "busy", "command"}));
}

// A tool inside its link keeps the register until it is done. A write that lasts
// longer than a newcomer may wait is cut neither by a second tool, which hears
// that the register is busy, nor by a client with a wrong password, which is
// refused at once. The register takes its time over every answer (SYN waits).
TEST(KassgateLine, ALongWriteKeepsTheRegisterUntilItIsDone) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString link = dir.filePath("ecr");
    const QString log = dir.filePath("kassgate.log");
    const auto write = [&dir](const char* name, const std::string& text) {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.data(), qint64(text.size()));
        return dir.filePath(name);
    };
    const QString password = write("password", "s3cret\n");
    // 120 rows at 150 ms each: longer than the longest wait of 10 s.
    std::string items = "\"PLU\";\"Name\";\"VAT\";\"Prc\";\"PrcType\";\"Stn\";\"Grp\";\"Bar\";\r\n";
    for (int plu = 1; plu <= 120; ++plu)
        items += "\"" + std::to_string(plu) + "\";\"ITEM " + std::to_string(plu) +
                 "\";\"1\";\"1.00\";\"0\";\"1\";\"1\";;\r\n";
    const QString itemsFile = write("items.csv", items);

    Ecrsim ecr(link, {"--syn-ms", "150"});
    ASSERT_TRUE(ecr.Started());
    KassgateProcess server({"--serial", link, "--log", log, "--password-file", password});
    const QString settings =
        write("settings.ini", "[SETTINGS]\nServerIP=127.0.0.1\nServerPort=" +
                                  std::to_string(server.Port()) + "\nEcrLogNo=1\n");
    const auto cli = [&settings](QProcess& process, const QStringList& args,
                                 const char* passwordVariable) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        if (passwordVariable)
            environment.insert("TILLORA_PASSWORD", passwordVariable);
        process.setProcessEnvironment(environment);
        process.start(TILLORA_CLI_PROGRAM, QStringList{"--settings", settings} + args);
    };

    QProcess writer;
    cli(writer, {"--yes", "write", "items", itemsFile}, "s3cret");
    ASSERT_TRUE(test::WaitForText(log, " CMD 6 table "));

    RawTool guess(server.Port());
    EXPECT_EQ(guess.Exchange(Request(5, 1, "guess")), Request(5, 1, {}, 8));
    EXPECT_TRUE(guess.ClosedByServer());

    QProcess reader;
    cli(reader, {"--password-file", password, "read", "cliche"}, nullptr);
    ASSERT_TRUE(reader.waitForFinished(test::kProcessWaitMs));
    EXPECT_EQ(reader.exitCode(), 1);
    EXPECT_THAT(reader.readAllStandardError().toStdString(),
                HasSubstr("The ECR is busy with another tool (127.0.0.1); try again later."));
    EXPECT_EQ(writer.state(), QProcess::Running) << "the write ended before the reader gave up";

    ASSERT_TRUE(writer.waitForFinished(test::kProcessWaitMs));
    EXPECT_EQ(writer.exitCode(), 0) << writer.readAllStandardError().toStdString();
    const std::string text = test::ReadText(log);
    EXPECT_THAT(text, HasSubstr(": wrong password"));
    EXPECT_THAT(text, HasSubstr(": busy: "));
    EXPECT_THAT(text, ::testing::Not(HasSubstr("replaced by")));
    std::size_t written = 0;
    for (std::size_t at = text.find(" CMD 6 "); at != std::string::npos;
         at = text.find(" CMD 6 ", at + 1))
        ++written;
    EXPECT_GE(written, 120u);
}

} // namespace
} // namespace tillora
