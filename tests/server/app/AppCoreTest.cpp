/*
 * Unit tests for the server's startup code, run without a process or a network: the baud-rate
 * table, the parsing of TCP and serial port text, the command line into a CommandLine with its
 * ServerSettings, the serial port listing, and the log that rotates its file and feeds its sinks.
 * The Parse helper prepends a program name and captures stdout and stderr, so a test can check the
 * parsed values and what the program would print. An empty exitCode means the program goes on to
 * run; a value means it ends with that code, 0 for --help and nonzero for a refused value. The
 * password cases set and clear an environment variable around each parse, so no case inherits
 * another's value.
 */
#include "server/app/BaudRates.h"
#include "server/app/CommandLine.h"
#include "server/app/PortCommands.h"
#include "server/app/ServerLog.h"
#include "server/app/ServerSettings.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace kassgate {
namespace {

// Indexes 0 to 8 give the nine rates in order, and any other index, negative or past the end,
// gives 115200. The round trip over every index of kBaudRates returns that index, so no rate
// appears twice, and a rate outside the table gives -1.
TEST(BaudRates, IndexGivesRateAndAnyOtherIndexGives115200) {
    const std::vector<std::pair<int, std::uint32_t>> cases = {
        {0, 2400},  {1, 4800},  {2, 9600},   {3, 14400},   {4, 19200},  {5, 28800},
        {6, 38400}, {7, 57600}, {8, 115200}, {-1, 115200}, {9, 115200}, {1000, 115200}};
    for (const auto& [index, rate] : cases)
        EXPECT_EQ(BaudFromIndex(index), rate) << "index " << index;
    for (int index = 0; index < static_cast<int>(kBaudRates.size()); ++index)
        EXPECT_EQ(IndexFromBaud(BaudFromIndex(index)), index);
    EXPECT_EQ(IndexFromBaud(12345), -1);
    EXPECT_EQ(BaudFromIndex(kDefaultBaudIndex), 38400u);
}

// Surrounding spaces are trimmed; only plain decimal digits from 1 to 65535 pass, so a sign, a
// trailing letter or 0 gives nullopt. 4294967297 is 2^32 + 1, which would wrap to the valid port 1
// if cut to 32 bits; it must be refused instead.
TEST(ServerSettings, TcpPortIsANumberFrom1To65535) {
    const std::vector<std::pair<QString, std::optional<quint16>>> cases = {
        {"4999", 4999},
        {" 80 ", 80},
        {"65535", 65535},
        {"1", 1},
        {"0", std::nullopt},
        {"65536", std::nullopt},
        {"70000", std::nullopt},
        {"", std::nullopt},
        {"abc", std::nullopt},
        {"-1", std::nullopt},
        {"+5", std::nullopt},
        {"4999x", std::nullopt},
        {"4294967297", std::nullopt}};
    for (const auto& [text, port] : cases)
        EXPECT_EQ(ParseTcpPort(text), port) << text.toStdString();
}

// A trimmed decimal number, 0 included, is kept as text; otherwise only a path starting with "/"
// and naming something after it passes. A bare device name, "/" alone and an 11-digit number are
// refused.
TEST(ServerSettings, SerialPortIsANumberOrADevicePath) {
    const std::vector<std::pair<QString, std::optional<std::string>>> cases = {
        {"1", "1"},
        {" 3 ", "3"},
        {"0", "0"},
        {"/dev/ttyUSB0", "/dev/ttyUSB0"},
        {"/dev/pts/3", "/dev/pts/3"},
        {"", std::nullopt},
        {"abc", std::nullopt},
        {"ttyUSB0", std::nullopt},
        {"/", std::nullopt},
        {"99999999999", std::nullopt}};
    for (const auto& [text, port] : cases)
        EXPECT_EQ(ParseSerialPort(text), port) << text.toStdString();
}

// exitCode empty means parsing let the program go on; out and err hold what was printed.
struct Parsed {
    std::optional<int> exitCode;
    CommandLine line;
    std::string out;
    std::string err;
};

// args is taken by value, so inserting the program name as argv[0] leaves the caller's vector
// alone; the pointers are string literals that outlive the call.
Parsed Parse(std::vector<const char*> args) {
    args.insert(args.begin(), "kassgate");
    Parsed parsed;
    std::ostringstream out, err;
    parsed.exitCode =
        ParseCommandLine(static_cast<int>(args.size()), args.data(), parsed.line, out, err);
    parsed.out = out.str();
    parsed.err = err.str();
    return parsed;
}

// With no arguments: not headless, not simulated, TCP port 4999, serial "1", 38400 baud, listening
// on every address.
TEST(CommandLine, DefaultsAreTheDialogDefaults) {
    const Parsed parsed = Parse({});
    ASSERT_FALSE(parsed.exitCode) << parsed.err;
    EXPECT_FALSE(parsed.line.headless);
    EXPECT_FALSE(parsed.line.simulate);
    EXPECT_EQ(parsed.line.settings.tcpPort, 4999);
    EXPECT_EQ(parsed.line.settings.serialPort, "1");
    EXPECT_EQ(parsed.line.settings.baud, 38400u);
    EXPECT_EQ(parsed.line.settings.listen, QHostAddress(QHostAddress::Any));
}

// 250000 is accepted here only because of --headless; the same rate without it is refused below
// with "the dialog offers".
TEST(CommandLine, TakesEveryValue) {
    const Parsed parsed = Parse({"--headless", "--tcp-port", "5001", "--serial", "/dev/ttyACM0",
                                 "--baud", "250000", "--listen", "127.0.0.1"});
    ASSERT_FALSE(parsed.exitCode) << parsed.err;
    EXPECT_TRUE(parsed.line.headless);
    EXPECT_EQ(parsed.line.settings.tcpPort, 5001);
    EXPECT_EQ(parsed.line.settings.serialPort, "/dev/ttyACM0");
    EXPECT_EQ(parsed.line.settings.baud, 250000u);
    EXPECT_EQ(parsed.line.settings.listen, QHostAddress(QHostAddress::LocalHost));

    // The seed text "7" is read as the unsigned number 7.
    const Parsed simulated = Parse({"--headless", "--simulate", "--sim-empty", "--sim-seed", "7"});
    ASSERT_FALSE(simulated.exitCode) << simulated.err;
    EXPECT_TRUE(simulated.line.simulate);
    EXPECT_TRUE(simulated.line.simEmpty);
    EXPECT_EQ(simulated.line.simSeed, 7u);
}

TEST(CommandLine, TakesTheShopOptions) {
    const Parsed parsed =
        Parse({"--headless", "--allow", "192.168.1.0/24,::1", "--password",
               "\xd0\x9f\xd0\xb0\xd1\x80", "--log", "/var/log/kassgate.log", "--verbose"});
    ASSERT_FALSE(parsed.exitCode) << parsed.err;
    const ServerSettings& settings = parsed.line.settings;
    EXPECT_TRUE(settings.allow.Allows(QHostAddress("192.168.1.7")));
    EXPECT_TRUE(settings.allow.Allows(QHostAddress("::1")));
    EXPECT_FALSE(settings.allow.Allows(QHostAddress("192.168.2.7")));
    EXPECT_EQ(settings.password, "\xcf\xe0\xf0"); // in Windows-1251, as the tool sends it
    EXPECT_EQ(settings.logPath, QString("/var/log/kassgate.log"));
    EXPECT_TRUE(settings.verbose);
    EXPECT_FALSE(parsed.line.listPorts);
    EXPECT_FALSE(parsed.line.probe);

    const Parsed defaults = Parse({});
    EXPECT_TRUE(defaults.line.settings.allow.IsEmpty());
    EXPECT_EQ(defaults.line.settings.password, "");
    EXPECT_TRUE(defaults.line.settings.logPath.isEmpty());
    EXPECT_FALSE(defaults.line.settings.verbose);

    // --probe with no port leaves probePort empty; with a port it holds that port.
    const Parsed probeAll = Parse({"--probe"});
    ASSERT_FALSE(probeAll.exitCode) << probeAll.err;
    EXPECT_TRUE(probeAll.line.probe);
    EXPECT_FALSE(probeAll.line.probePort);
    const Parsed probeOne = Parse({"--probe", "/dev/ttyUSB0"});
    EXPECT_TRUE(probeOne.line.probe);
    EXPECT_EQ(probeOne.line.probePort, "/dev/ttyUSB0");
    EXPECT_TRUE(Parse({"--list-ports"}).line.listPorts);
}

// ListPorts returns 0 with or without ports. Each port is one tab-separated line: path,
// description, manufacturer, and vendor:product as four lowercase hex digits each; an empty text
// or a missing id prints "-".
TEST(PortCommands, ListsEachPortOnALineOrSaysThereIsNone) {
    std::ostringstream none;
    EXPECT_EQ(ListPorts({}, none), 0);
    EXPECT_EQ(none.str(), "No serial ports found.\n");

    std::ostringstream some;
    EXPECT_EQ(ListPorts({{"/dev/ttyUSB0", "USB-Serial Controller", "Prolific", 0x067b, 0x2303},
                         {"/dev/ttyS0", "", "", std::nullopt, std::nullopt}},
                        some),
              0);
    EXPECT_EQ(some.str(), "/dev/ttyUSB0\tUSB-Serial Controller\tProlific\t067b:2303\n"
                          "/dev/ttyS0\t-\t-\t-\n");
}

// A file that cannot be opened reads as empty, so a missing rotated file fails the size checks
// below instead of stopping the test.
QByteArray FileText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The log never takes more than twice its bound: at the bound the file becomes
// FILE.1 and starts again, and the views get every line.
TEST(ServerLog, RotatesAtItsBoundAndFeedsItsSinks) {
    // 50 lines of about 36 characters plus whatever the log adds to each line far exceed 400
    // bytes, so the file rotates several times, yet only FILE.1 may exist.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("kassgate.log");
    constexpr qint64 kBound = 400;
    ServerLog log(kBound);
    QStringList seen;
    log.AddSink([&seen](const QString& line) { seen << line; });
    ASSERT_TRUE(log.OpenFile(path));
    constexpr int kLines = 50;
    for (int i = 0; i < kLines; ++i)
        log.Write(QStringLiteral("command 127.0.0.1:4000 CMD 9 line %1").arg(i, 2, 10, QChar('0')));

    ASSERT_EQ(seen.size(), kLines);
    // The line a sink receives ends with the written text, which means the log may add text before
    // it.
    EXPECT_TRUE(seen.back().endsWith(" command 127.0.0.1:4000 CMD 9 line 49"));
    const QByteArray current = FileText(path);
    const QByteArray older = FileText(path + ".1");
    EXPECT_LE(current.size(), kBound);
    EXPECT_LE(older.size(), kBound);
    // More than half the bound in FILE.1 shows the file turned over near the bound, not early.
    EXPECT_GT(older.size(), kBound / 2);
    EXPECT_TRUE(current.endsWith("line 49\n"));
    // The two files hold the newest lines without a gap.
    const QList<QByteArray> lines = (older + current).split('\n');
    // The text ends with '\n', so split leaves one empty last part; e.g. if the two files hold 12
    // lines, split gives 13 parts, first = 50 - 12 = 38, and the lines must run 38 to 49 in order.
    const int first = kLines - int(lines.size() - 1);
    for (int i = 0; i + 1 < lines.size(); ++i)
        EXPECT_TRUE(
            lines[i].endsWith(QString("line %1").arg(first + i, 2, 10, QChar('0')).toUtf8()))
            << lines[i].toStdString();
    EXPECT_FALSE(QFile::exists(path + ".2"));

    QString error;
    // A folder that does not exist makes OpenFile fail and fill the error text.
    EXPECT_FALSE(log.OpenFile(dir.filePath("no/such/folder/kassgate.log"), &error));
    EXPECT_FALSE(error.isEmpty());
}

// Each refused argument list must give a nonzero exit code and stderr containing the message part;
// args.back() labels a failure. The cases cover out-of-range numbers, conflicting options, an
// option that needs another, unknown options, allow lists that name nothing, a password
// Windows-1251 cannot hold and a second port after --probe.
TEST(CommandLine, RefusesBadValuesWithAMessage) {
    const std::vector<std::pair<std::vector<const char*>, std::string>> cases = {
        {{"--headless", "--baud", "0"}, "positive integer"},
        {{"--headless", "--baud", "-9600"}, "positive integer"},
        {{"--headless", "--baud", "fast"}, "positive integer"},
        {{"--headless", "--tcp-port", "70000"}, "from 1 to 65535"},
        {{"--headless", "--tcp-port", "0"}, "from 1 to 65535"},
        {{"--headless", "--serial", "abc"}, "device path"},
        {{"--headless", "--listen", "not-an-address"}, "IP address"},
        {{"--simulate", "--serial", "2"}, "excludes"},
        {{"--sim-empty"}, "requires"},
        {{"--baud", "250000"}, "the dialog offers"},
        {{"--headless", "--bogus"}, "--bogus"},
        {{"--headless", "--allow", "10.0.0.0/33"}, "not an address or a range: 10.0.0.0/33"},
        {{"--headless", "--allow", "shop-pc"}, "not an address or a range: shop-pc"},
        {{"--headless", "--password", "\u5BC6"}, "Windows-1251 cannot hold"},
        {{"--headless", "--probe", "1", "2"}, "2"},
        {{"--headless", "--allow", ""}, "names no address"},
        {{"--headless", "--allow", ","}, "names no address"},
        {{"--headless", "--allow", " "}, "names no address"},
        {{"--headless", "--password-file", "/no/such/file"}, "cannot read /no/such/file"},
        {{"--headless", "--password", "a", "--password-file", "/etc/hostname"}, "excludes"},
    };
    for (const auto& [args, message] : cases) {
        const Parsed parsed = Parse(args);
        ASSERT_TRUE(parsed.exitCode) << args.back();
        EXPECT_NE(*parsed.exitCode, 0) << args.back();
        EXPECT_NE(parsed.err.find(message), std::string::npos) << parsed.err;
    }
}

// The password from a file's first line or from the environment, so that it is
// not in the process list; --password and --password-file come first.
TEST(CommandLine, TakesThePasswordOutOfSight) {
    // Files are written in binary mode so the CRLF case keeps its carriage return: only the first
    // line is taken, without its line ending.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto write = [&dir](const char* name, const std::string& text) {
        const std::string path = dir.filePath(name).toStdString();
        std::ofstream(path, std::ios::binary) << text;
        return path;
    };
    const std::string plain = write("plain", "s3cret\n");
    const std::string crlf = write("crlf", "s3cret\r\nnot this line\n");
    const std::string cyrillic = write("cyrillic", "\xd0\x9f\xd0\xb0\xd1\x80");
    const std::string empty = write("empty", "\nnot this line\n");
    struct Case {
        std::vector<const char*> args;
        const char* environment; // nullptr: not set
        std::string password;    // as the tool sends it
        bool refused;
    };
    // The file wins over the environment and --password does too; with no source the password is
    // empty and accepted, while a file whose first line is empty, or an environment value
    // Windows-1251 cannot hold, is refused.
    const Case cases[] = {
        {{"--password-file", plain.c_str()}, nullptr, "s3cret", false},
        {{"--password-file", crlf.c_str()}, "other", "s3cret", false},
        {{"--password-file", cyrillic.c_str()}, nullptr, "\xcf\xe0\xf0", false},
        {{}, "from-env", "from-env", false},
        {{"--password", "given"}, "from-env", "given", false},
        {{}, nullptr, "", false},
        {{"--password-file", empty.c_str()}, nullptr, "", true},
        {{}, "\xe5\xaf\x86", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.empty() ? std::string("environment") : c.args.back());
        if (c.environment)
            qputenv(kPasswordVariable, c.environment);
        else
            qunsetenv(kPasswordVariable);
        std::vector<const char*> args{"--headless"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Parsed parsed = Parse(args);
        // Cleared right after parsing so no later case or test sees the variable.
        qunsetenv(kPasswordVariable);
        // A refusal shows only as an exit code being present.
        EXPECT_EQ(parsed.exitCode.has_value(), c.refused) << parsed.err;
        if (!c.refused) {
            EXPECT_EQ(parsed.line.settings.password, c.password);
        }
    }
}

// --help ends with code 0 and names every option on stdout, not stderr.
TEST(CommandLine, HelpListsTheOptionsAndEndsWithSuccess) {
    const Parsed parsed = Parse({"--help"});
    ASSERT_TRUE(parsed.exitCode);
    EXPECT_EQ(*parsed.exitCode, 0);
    for (const char* option : {"--headless", "--tcp-port", "--serial", "--baud", "--listen",
                               "--simulate", "--sim-empty", "--sim-seed", "--allow", "--password",
                               "--password-file", "--log", "--verbose", "--list-ports", "--probe"})
        EXPECT_NE(parsed.out.find(option), std::string::npos) << option;
}

} // namespace
} // namespace kassgate
