// tillora-cli against a real kassgate with its simulated register, both as
// processes, as a user runs them.
#include "tests/support/KassgateProcess.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

namespace tillora {
namespace {

using ::testing::HasSubstr;

constexpr const char* kHeader = "\"Line\";\"Text\";\"Centred\";\"UseLength\";\r\n";

struct Result {
    int Status = -1;
    std::string Out;
    std::string Err;
};

// Ten lines as the table file has them after a read.
std::string TenLines(const std::string& tag) {
    std::string text = kHeader;
    for (int line = 1; line <= 10; ++line) {
        const std::string value = "  " + tag + " " + std::to_string(line);
        text += "\"" + std::to_string(line) + "\";\"" + value + "\";;\"" +
                std::to_string(24 - static_cast<int>(value.size()) + 2) + "\";\r\n";
    }
    return text;
}

class CliEndToEndTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server = std::make_unique<test::KassgateProcess>(); }
    static void TearDownTestSuite() { server.reset(); }

    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        UsePort(server->Port());
    }

    void UsePort(int port) {
        WriteFile("settings.ini", "[SETTINGS]\nServerIP=127.0.0.1\nServerPort=" +
                                      std::to_string(port) + "\nEcrLogNo=1\n");
    }

    std::string Path(const std::string& name) const {
        return dir.filePath(QString::fromStdString(name)).toStdString();
    }
    void WriteFile(const std::string& name, const std::string& text) const {
        QFile file(QString::fromStdString(Path(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.data(), static_cast<qint64>(text.size()));
    }
    std::string ReadFile(const std::string& name) const {
        QFile file(QString::fromStdString(Path(name)));
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
    }

    Result Cli(const QStringList& args) const {
        QProcess process;
        process.setProgram(QStringLiteral(TILLORA_CLI_PROGRAM));
        process.setArguments(
            QStringList{"--settings", QString::fromStdString(Path("settings.ini"))} + args);
        process.setStandardInputFile(QProcess::nullDevice());
        process.start();
        Result result;
        if (!process.waitForFinished(test::kProcessWaitMs)) {
            process.kill();
            process.waitForFinished(test::kProcessWaitMs);
            return result;
        }
        result.Status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        result.Out = process.readAllStandardOutput().toStdString();
        result.Err = process.readAllStandardError().toStdString();
        return result;
    }

    Result Write(const std::string& file) const {
        return Cli({"--yes", "write", "cliche", QString::fromStdString(Path(file))});
    }

    static inline std::unique_ptr<test::KassgateProcess> server;
    QTemporaryDir dir;
};

TEST_F(CliEndToEndTest, WritesTenLinesAndReadsThemBackThroughFiles) {
    WriteFile("ten.csv", TenLines("HEADER"));
    const Result write = Write("ten.csv");
    ASSERT_EQ(write.Status, 0) << write.Err;
    EXPECT_EQ(write.Out, "");
    EXPECT_EQ(write.Err, ""); // no terminal: no progress line

    const Result read = Cli({"read", "cliche"});
    ASSERT_EQ(read.Status, 0) << read.Err;
    EXPECT_EQ(read.Out, TenLines("HEADER"));

    const Result save = Cli({"read", "cliche", "-o", QString::fromStdString(Path("saved.csv"))});
    ASSERT_EQ(save.Status, 0) << save.Err;
    EXPECT_EQ(save.Out, "");
    EXPECT_EQ(ReadFile("saved.csv"), TenLines("HEADER"));

    const Result show = Cli({"show", "cliche", QString::fromStdString(Path("saved.csv"))});
    ASSERT_EQ(show.Status, 0) << show.Err;
    EXPECT_THAT(show.Out, HasSubstr("\n10      HEADER 10  15\n"));

    // The saved file goes back in as it came out.
    WriteFile("other.csv", TenLines("OTHER"));
    ASSERT_EQ(Write("other.csv").Status, 0);
    ASSERT_EQ(Write("saved.csv").Status, 0);
    EXPECT_EQ(Cli({"read", "cliche"}).Out, TenLines("HEADER"));
}

TEST_F(CliEndToEndTest, ARefusedLineStopsTheWriteBeforeTheLinkOpens) {
    WriteFile("good.csv", TenLines("KEPT"));
    ASSERT_EQ(Write("good.csv").Status, 0);

    const std::string good = "\"1\";\"CHANGED\";;;\r\n";
    const struct {
        std::string Line;
        std::string Message;
    } cases[] = {
        {"\"11\";\"ELEVEN\";;;\r\n", "Incorrect number of lines!"},
        {"\"2\";\"" + std::string(25, 'X') + "\";;;\r\n", "too long"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Message);
        WriteFile("bad.csv", kHeader + good + c.Line);
        // The same command against a listener of our own shows that no
        // connection is even tried.
        test::LoopbackListener listener;
        UsePort(listener.Port());
        const Result refused = Write("bad.csv");
        EXPECT_EQ(refused.Status, 1);
        EXPECT_THAT(refused.Err, HasSubstr(c.Message));
        EXPECT_FALSE(listener.HasConnection());

        UsePort(server->Port());
        EXPECT_EQ(Write("bad.csv").Status, 1);
        EXPECT_EQ(Cli({"read", "cliche"}).Out, TenLines("KEPT"));
    }
}

TEST_F(CliEndToEndTest, AQuestionWithoutYesIsRefused) {
    WriteFile("kept.csv", TenLines("KEPT"));
    ASSERT_EQ(Write("kept.csv").Status, 0);
    WriteFile("new.csv", TenLines("NEW"));
    test::LoopbackListener listener;
    UsePort(listener.Port());
    const Result refused = Cli({"write", "cliche", QString::fromStdString(Path("new.csv"))});
    EXPECT_EQ(refused.Status, 1);
    EXPECT_THAT(refused.Err, HasSubstr("Write cliche to ECR\nAre you sure ?"));
    EXPECT_FALSE(listener.HasConnection());
    UsePort(server->Port());
    EXPECT_EQ(Cli({"read", "cliche"}).Out, TenLines("KEPT"));
}

TEST_F(CliEndToEndTest, ErrorsAndUsage) {
    const Result usage = Cli({"read"});
    EXPECT_EQ(usage.Status, 2);
    EXPECT_EQ(Cli({"--ecr", "0", "pages"}).Status, 2);
    EXPECT_EQ(Cli({"frobnicate"}).Status, 2);
    EXPECT_EQ(Cli({"--help"}).Status, 0);

    UsePort(test::FreePort());
    const Result down = Cli({"read", "footer", "-o", QString::fromStdString(Path("f.csv"))});
    EXPECT_EQ(down.Status, 1);
    EXPECT_THAT(down.Err, HasSubstr("Connection refused"));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(Path("f.csv"))));
}

// The value column of a parameter page's file, in FieldNo order.
std::vector<std::string> FileValues(const std::string& file) {
    std::vector<std::string> values;
    std::size_t at = file.find("\r\n");
    while (at != std::string::npos && at + 2 < file.size()) {
        const std::size_t begin = file.find(';', at) + 1;
        const std::size_t end = file.find(';', begin);
        std::string value = file.substr(begin, end - begin);
        if (value.size() >= 2)
            value = value.substr(1, value.size() - 2);
        values.push_back(value);
        at = file.find("\r\n", at + 2);
    }
    return values;
}

TEST_F(CliEndToEndTest, ParameterPagesReadWriteAndSet) {
    const QString saved = QString::fromStdString(Path("configuration.csv"));
    const Result read = Cli({"read", "configuration", "-o", saved});
    ASSERT_EQ(read.Status, 0) << read.Err;
    const std::string original = ReadFile("configuration.csv");
    EXPECT_THAT(original, ::testing::StartsWith(
                              "\"Description\";\"Value\";\"FieldNo\";\"Reserved\";\"FunctionNo\";"
                              "\r\n\"Logical number\";\""));
    const std::vector<std::string> before = FileValues(original);
    ASSERT_EQ(before.size(), 15u);
    EXPECT_EQ(before[1], "0"); // "ECR Type" is always read as 0

    // One setting changes; the others stay as the register had them.
    const std::string drawer = before[2] == "1" ? "0" : "1";
    const Result set =
        Cli({"--yes", "set", "configuration", QString::fromStdString("3=" + drawer), "6=1"});
    ASSERT_EQ(set.Status, 0) << set.Err;
    EXPECT_EQ(set.Out, "3 Open the drawer at every total: " + before[2] + " -> " + drawer +
                           "\n6 Work without password: " + before[5] + " -> 1\n");
    std::vector<std::string> expected = before;
    expected[2] = drawer;
    expected[5] = "1";
    EXPECT_EQ(FileValues(Cli({"read", "configuration"}).Out), expected);

    // Refused and wrong settings change nothing.
    const struct {
        QStringList Args;
        int Status;
        const char* Message;
    } refused[] = {
        {{"set", "configuration", "3=0"}, 1, "Are you sure ?"},
        {{"--yes", "set", "configuration", "1=100"}, 1, "Invalid value!"},
        {{"--yes", "set", "configuration", "4=1"}, 1, "reserved"},
        {{"--yes", "set", "configuration", "16=1"}, 1, "no function 16"},
        {{"--yes", "set", "configuration", "3"}, 2, "N=VALUE"},
        {{"--yes", "set", "cliche", "1=1"}, 1, "no numbered settings"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.Message);
        const Result result = Cli(c.Args);
        EXPECT_EQ(result.Status, c.Status);
        EXPECT_THAT(result.Err, HasSubstr(c.Message));
    }
    EXPECT_EQ(FileValues(Cli({"read", "configuration"}).Out), expected);

    // The saved file goes back as it is; the write asks nothing.
    const Result write = Cli({"write", "configuration", saved});
    ASSERT_EQ(write.Status, 0) << write.Err;
    EXPECT_EQ(Cli({"read", "configuration"}).Out, original);

    // The receipt format: "Printer contrast" 20 is the most.
    ASSERT_EQ(Cli({"--yes", "set", "receipt-format", "1=20", "3=9"}).Status, 0);
    const std::vector<std::string> format = FileValues(Cli({"read", "receipt-format"}).Out);
    ASSERT_EQ(format.size(), 8u);
    EXPECT_EQ(format[0], "20");
    EXPECT_EQ(format[2], "9");
    EXPECT_THAT(Cli({"--yes", "set", "receipt-format", "1=21"}).Err, HasSubstr("Invalid value!"));
}

TEST_F(CliEndToEndTest, IpSettingsReadAndChangedOneByOne) {
    const Result read = Cli({"read", "ip"});
    ASSERT_EQ(read.Status, 0) << read.Err;
    const std::vector<std::string> labels = {
        "IPAddress:", "Subnet mask:", "Default Gateway:", "Preferred DNS:", "Alternative DNS:"};
    std::vector<std::string> before;
    std::size_t at = 0;
    for (const std::string& label : labels) {
        ASSERT_EQ(read.Out.compare(at, label.size(), label), 0) << read.Out;
        const std::size_t end = read.Out.find('\n', at);
        before.push_back(read.Out.substr(end - 15, 15));
        at = end + 1;
    }
    EXPECT_EQ(at, read.Out.size());

    // Without --yes the warning is the refused question.
    const Result refused = Cli({"write", "ip", "--mask", "255.255.0.0"});
    EXPECT_EQ(refused.Status, 1);
    EXPECT_THAT(refused.Err, HasSubstr("cash register will have to reboot\nand change the IP"));

    // Only the given addresses change; short forms go in the mask's form.
    const Result write =
        Cli({"--yes", "write", "ip", "--address", "10.0.0.7", "--dns2", "1.1.1.1"});
    ASSERT_EQ(write.Status, 0) << write.Err;
    const Result after = Cli({"read", "ip"});
    EXPECT_EQ(after.Out, write.Out);
    EXPECT_THAT(after.Out, HasSubstr("IPAddress:       010.000.000.007\n"));
    EXPECT_THAT(after.Out, HasSubstr("Subnet mask:     " + before[1] + "\n"));
    EXPECT_THAT(after.Out, HasSubstr("Default Gateway: " + before[2] + "\n"));
    EXPECT_THAT(after.Out, HasSubstr("Alternative DNS: 001.001.001.001\n"));

    // A group above 255 is refused before any connection.
    {
        test::LoopbackListener listener;
        UsePort(listener.Port());
        const Result wrong = Cli({"--yes", "write", "ip", "--gateway", "10.0.300.1"});
        EXPECT_EQ(wrong.Status, 1);
        EXPECT_THAT(wrong.Err, HasSubstr("Default Gateway:"));
        EXPECT_THAT(wrong.Err, HasSubstr("above 255"));
        EXPECT_FALSE(listener.HasConnection());
        UsePort(server->Port());
    }
    EXPECT_EQ(Cli({"--yes", "write", "ip", "--gateway", "10.0.1"}).Status, 2);
    EXPECT_EQ(Cli({"--yes", "write", "ip"}).Status, 2);
    EXPECT_EQ(Cli({"read", "ip", "-o", QString::fromStdString(Path("ip.csv"))}).Status, 1);

    // Back as it was.
    ASSERT_EQ(Cli({"--yes", "write", "ip", "--address", QString::fromStdString(before[0]), "--dns2",
                   QString::fromStdString(before[4])})
                  .Status,
              0);
    EXPECT_EQ(Cli({"read", "ip"}).Out, read.Out);
}

} // namespace
} // namespace tillora
