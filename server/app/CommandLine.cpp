#include "server/app/CommandLine.h"

#include "server/app/BaudRates.h"

#include <CLI/CLI.hpp>

#include <cstdlib>
#include <fstream>
#include <ostream>

namespace kassgate {

namespace {

// A CLI11 check from one of our parsers: empty when the text is good, else the message.
template <typename Parse>
std::function<std::string(const std::string&)> Check(Parse parse, std::string message) {
    return [parse, message](const std::string& text) {
        return parse(QString::fromStdString(text)) ? std::string() : message;
    };
}

std::optional<std::uint32_t> ParseBaud(const QString& text) {
    const auto baud = ParseUnsigned(text);
    return baud && *baud > 0 ? baud : std::nullopt;
}

std::optional<QHostAddress> ParseAddress(const QString& text) {
    QHostAddress address;
    if (!address.setAddress(text.trimmed()))
        return std::nullopt;
    return address;
}

// The password of a file: its first line, without the line end. Nothing, with
// the reason in `error`, when the file cannot be read or that line is empty.
std::optional<std::string> PasswordOfFile(const std::string& path, std::string& error) {
    std::ifstream file(path, std::ios::binary);
    std::string line;
    if (!file || !std::getline(file, line)) {
        error = "--password-file: cannot read " + path;
        return std::nullopt;
    }
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    if (line.empty()) {
        error = "--password-file: the first line of " + path + " is empty";
        return std::nullopt;
    }
    return line;
}

std::string BaudList() {
    std::string list;
    for (const std::uint32_t rate : kBaudRates)
        list += (list.empty() ? "" : ", ") + std::to_string(rate);
    return list;
}

} // namespace

std::optional<int> ParseCommandLine(int argc, const char* const* argv, CommandLine& line,
                                    std::ostream& out, std::ostream& err) {
    std::string tcpPort = std::to_string(kDefaultTcpPort);
    std::string serial = kDefaultSerialPort;
    std::string baud = std::to_string(kDefaultBaud);
    std::string listen;
    std::string allow;
    std::string password;
    std::string passwordFile;
    std::string logPath;
    std::string probePort;

    CLI::App app{
        "Kassgate, the ECR server: relays the programming tool's commands from TCP to\n"
        "the cash register on a serial port. Shows its dialog unless --headless is given;\n"
        "the values below are then the dialog's initial values."};
    app.add_flag("--headless", line.headless,
                 "Run without a window until SIGINT or SIGTERM; failures go to stderr");
    app.add_option("--tcp-port", tcpPort, "TCP port to wait for the tool on")
        ->type_name("N")
        ->check(Check(ParseTcpPort, kEnterTcpPort))
        ->capture_default_str();
    auto* serialOption =
        app.add_option("--serial", serial,
                       "ECR serial port: a number N (the N-th port, /dev/ttyS<N-1>) or a "
                       "device path such as /dev/ttyUSB0")
            ->type_name("N|PATH")
            ->check(Check(ParseSerialPort, "Enter a serial port number or a device path."))
            ->capture_default_str();
    app.add_option("--baud", baud, "ECR line speed: " + BaudList() + " (headless: any rate)")
        ->type_name("RATE")
        ->check(Check(ParseBaud, "Enter the baud rate as a positive integer."))
        ->capture_default_str();
    app.add_option("--listen", listen, "Local address to listen on (default: all)")
        ->type_name("ADDRESS")
        ->check(Check(ParseAddress, "Enter an IP address such as 127.0.0.1."));
    app.add_option("--allow", allow,
                   "Take connections only from these addresses and CIDR ranges, IPv4 and "
                   "IPv6, separated by commas (192.168.1.0/24,10.0.0.5,fd00::/8); others are "
                   "closed at once")
        ->type_name("LIST")
        ->check([](const std::string& text) {
            QString error;
            return AllowList::Parse(QString::fromStdString(text), &error) ? std::string()
                                                                          : error.toStdString();
        });
    auto* passwordOption =
        app.add_option("--password", password,
                       "Relay a tool's commands only after a COP_REQUEST with this text "
                       "(Tillora's server password); a wrong or missing one, or a command "
                       "before it, gets RESULT 8 and the connection is closed. Every user sees "
                       "it in the process list: prefer --password-file or " +
                           std::string(kPasswordVariable))
            ->type_name("TEXT")
            ->check(Check(ParsePassword, kPasswordNotCp1251));
    app.add_option("--password-file", passwordFile,
                   "Read the password from the first line of FILE (keep it readable by the "
                   "server's user alone)")
        ->type_name("FILE")
        ->excludes(passwordOption);
    app.add_option("--log", logPath,
                   "Log connections and relayed commands to FILE (\"-\": standard error); at "
                   "1 MiB it becomes FILE.1 and FILE starts again")
        ->type_name("FILE");
    app.add_flag("--verbose", line.settings.verbose, "Log the bytes of each frame in hex too");
    app.add_flag("--list-ports", line.listPorts,
                 "List the machine's serial ports (device, description, manufacturer, USB "
                 "vendor:product) and exit");
    auto* probe = app.add_option("--probe", probePort,
                                 "Try PORT, or each serial port, at every baud rate with a "
                                 "harmless table read; tell where a register answers and exit")
                      ->type_name("[PORT]")
                      ->expected(0, 1);
    auto* simulate = app.add_flag("--simulate", line.simulate,
                                  "Serve a simulated ECR on a pseudo-terminal instead of "
                                  "a serial port: the whole system on one machine");
    simulate->excludes(serialOption);
    app.add_flag("--sim-empty", line.simEmpty,
                 "Start the simulated ECR as after a factory reset (empty lists, factory settings)")
        ->needs(simulate);
    app.add_option("--sim-seed", line.simSeed, "Seed of the simulated ECR")
        ->type_name("N")
        ->needs(simulate)
        ->capture_default_str();

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        const int code = app.exit(e, out, err);
        return code;
    }

    line.probe = probe->count() > 0;
    if (!probePort.empty())
        line.probePort = probePort;

    ServerSettings& settings = line.settings;
    settings.tcpPort = *ParseTcpPort(QString::fromStdString(tcpPort));
    settings.serialPort = *ParseSerialPort(QString::fromStdString(serial));
    settings.baud = *ParseBaud(QString::fromStdString(baud));
    settings.listen = listen.empty() ? QHostAddress(QHostAddress::Any)
                                     : *ParseAddress(QString::fromStdString(listen));
    settings.allow = *AllowList::Parse(QString::fromStdString(allow));
    if (app.count("--allow") != 0 && settings.allow.IsEmpty()) {
        err << "--allow: the list names no address, so it would let every address in; "
               "name the addresses, or leave --allow out\n";
        return 2;
    }
    if (!passwordFile.empty()) {
        std::string error;
        const auto fromFile = PasswordOfFile(passwordFile, error);
        if (!fromFile) {
            err << error << "\n";
            return 2;
        }
        password = *fromFile;
    } else if (app.count("--password") == 0) {
        if (const char* fromEnvironment = std::getenv(kPasswordVariable))
            password = fromEnvironment;
    }
    const auto checkedPassword = ParsePassword(QString::fromStdString(password));
    if (!checkedPassword) {
        err << kPasswordNotCp1251 << "\n";
        return 2;
    }
    settings.password = *checkedPassword;
    settings.logPath = QString::fromStdString(logPath);
    if (!line.headless && IndexFromBaud(settings.baud) < 0) {
        err << "--baud: the dialog offers " << BaudList() << "; other rates need --headless\n";
        return 2;
    }
    return std::nullopt;
}

} // namespace kassgate
