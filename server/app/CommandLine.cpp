/*
 * Turns the program's arguments into a CommandLine with CLI11. Each option is read as text and
 * checked by the same Parse function that later converts it, so after app.parse succeeds the
 * results are dereferenced without testing. The help texts and CLI11's own labels go through Qt
 * translation. Values the per-option checks cannot judge alone are settled after parsing, in
 * order: the allow list must name an address, the password is taken from file, option or
 * environment and must pass ParsePassword, and a rate outside the dialog's list needs --headless.
 * Such errors are written to err and give exit code 2.
 */
#include "server/app/CommandLine.h"

#include "server/app/BaudRates.h"

#include <CLI/CLI.hpp>
#include <QCoreApplication>

#include <cstdlib>
#include <fstream>
#include <ostream>

namespace kassgate {

namespace {

// Gives tr() the context kassgate::CommandLine, so this file's messages are looked up there.
struct Texts {
    Q_DECLARE_TR_FUNCTIONS(kassgate::CommandLine)
};

// A CLI11 check from one of our parsers: empty when the text is good, else the message.
template <typename Parse>
std::function<std::string(const std::string&)> Check(Parse parse, std::string message) {
    // Captures parse and message by value, because the validator is kept inside the CLI::App after
    // this call returns.
    return [parse, message](const std::string& text) {
        return parse(QString::fromStdString(text)) ? std::string() : message;
    };
}

std::optional<std::uint32_t> ParseBaud(const QString& text) {
    const auto baud = ParseUnsigned(text);
    // Zero is refused; any other unsigned value passes, e.g. 12345, so the headless server can use
    // rates outside kBaudRates.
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
    // An empty file fails getline and is reported as unreadable.
    if (!file || !std::getline(file, line)) {
        error = Texts::tr("--password-file: cannot read %1")
                    .arg(QString::fromLocal8Bit(path.c_str()))
                    .toStdString();
        return std::nullopt;
    }
    // Binary mode keeps the \r of a CRLF line end, which would otherwise become part of the
    // password.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    // A line holding only \r is empty after the removal above and is refused too.
    if (line.empty()) {
        error = Texts::tr("--password-file: the first line of %1 is empty")
                    .arg(QString::fromLocal8Bit(path.c_str()))
                    .toStdString();
        return std::nullopt;
    }
    return line;
}

// Gives "2400, 4800, ..., 115200", used in the help for --baud and in the error for a rate the
// dialog lacks.
std::string BaudList() {
    std::string list;
    for (const std::uint32_t rate : kBaudRates)
        list += (list.empty() ? "" : ", ") + std::to_string(rate);
    return list;
}

// CLI11's own words of the help and of a refused command line.
void TranslateHelp(CLI::App& app) {
    const auto formatter = app.get_formatter();
    formatter->label("Usage", Texts::tr("Usage").toStdString());
    formatter->label("OPTIONS", Texts::tr("OPTIONS").toStdString());
    formatter->label("Needs", Texts::tr("Needs").toStdString());
    formatter->label("Excludes", Texts::tr("Excludes").toStdString());
    app.option_defaults()->group(Texts::tr("Options").toStdString());
    app.set_help_flag("-h,--help", Texts::tr("Print this help message and exit").toStdString());
    // Sets the text app.exit prints on err for a refused command line: CLI11's message plus a hint
    // to run --help.
    app.failure_message([](const CLI::App*, const CLI::Error& error) {
        return std::string(error.what()) + "\n" +
               Texts::tr("Run with --help for more information.").toStdString() + "\n";
    });
}

} // namespace

std::optional<int> ParseCommandLine(int argc, const char* const* argv, CommandLine& line,
                                    std::ostream& out, std::ostream& err) {
    // Defaults are kept as text, so --help shows them and the same Parse call converts given and
    // default values alike; each default must pass its own Parse for the dereferences after
    // parsing.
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
        Texts::tr("Kassgate, the ECR server: relays the programming tool's commands from TCP to\n"
                  "the cash register on a serial port. Shows its dialog unless --headless is "
                  "given;\nthe values below are then the dialog's initial values.")
            .toStdString()};
    // Must come before the add_option calls: the group set by option_defaults applies only to
    // options created afterwards.
    TranslateHelp(app);
    app.add_flag("--headless", line.headless,
                 Texts::tr("Run without a window until SIGINT or SIGTERM; failures go to stderr")
                     .toStdString());
    // The check runs only on a given value; capture_default_str lets --help show the default.
    app.add_option("--tcp-port", tcpPort,
                   Texts::tr("TCP port to wait for the tool on").toStdString())
        ->type_name("N")
        ->check(Check(ParseTcpPort, SettingsTexts::tr(kEnterTcpPort).toStdString()))
        ->capture_default_str();
    // Kept so --simulate can exclude it, since the simulated ECR supplies its own port.
    auto* serialOption =
        app.add_option("--serial", serial,
                       Texts::tr("ECR serial port: a number N (the N-th port, /dev/ttyS<N-1>) "
                                 "or a device path such as /dev/ttyUSB0")
                           .toStdString())
            ->type_name("N|PATH")
            ->check(Check(ParseSerialPort,
                          Texts::tr("Enter a serial port number or a device path.").toStdString()))
            ->capture_default_str();
    app.add_option("--baud", baud,
                   Texts::tr("ECR line speed: %1 (headless: any rate)")
                       .arg(QString::fromStdString(BaudList()))
                       .toStdString())
        ->type_name("RATE")
        ->check(
            Check(ParseBaud, Texts::tr("Enter the baud rate as a positive integer.").toStdString()))
        ->capture_default_str();
    app.add_option("--listen", listen,
                   Texts::tr("Local address to listen on (default: all)").toStdString())
        ->type_name("ADDRESS")
        ->check(
            Check(ParseAddress, Texts::tr("Enter an IP address such as 127.0.0.1.").toStdString()));
    // AllowList::Parse's own error text becomes CLI11's message; an empty list passes here and is
    // judged after parsing, where it is known whether --allow was given.
    app.add_option("--allow", allow,
                   Texts::tr("Take connections only from these addresses and CIDR ranges, IPv4 "
                             "and IPv6, separated by commas (192.168.1.0/24,10.0.0.5,fd00::/8); "
                             "others are closed at once")
                       .toStdString())
        ->type_name("LIST")
        ->check([](const std::string& text) {
            QString error;
            return AllowList::Parse(QString::fromStdString(text), &error) ? std::string()
                                                                          : error.toStdString();
        });
    // Kept so --password-file can exclude it; giving both is a parse error.
    auto* passwordOption =
        app.add_option("--password", password,
                       Texts::tr("Relay a tool's commands only after a COP_REQUEST with this "
                                 "text (Tillora's server password); a wrong or missing one, or a "
                                 "command before it, gets RESULT 8 and the connection is closed. "
                                 "Every user sees it in the process list: prefer "
                                 "--password-file or %1")
                           .arg(QLatin1String(kPasswordVariable))
                           .toStdString())
            ->type_name("TEXT")
            ->check(Check(ParsePassword, SettingsTexts::tr(kPasswordNotCp1251).toStdString()));
    app.add_option("--password-file", passwordFile,
                   Texts::tr("Read the password from the first line of FILE (keep it readable "
                             "by the server's user alone)")
                       .toStdString())
        ->type_name("FILE")
        ->excludes(passwordOption);
    app.add_option("--log", logPath,
                   Texts::tr("Log connections and relayed commands to FILE (\"-\": standard "
                             "error); at 1 MiB it becomes FILE.1 and FILE starts again")
                       .toStdString())
        ->type_name("FILE");
    app.add_flag("--verbose", line.settings.verbose,
                 Texts::tr("Log the bytes of each frame in hex too").toStdString());
    app.add_flag("--list-ports", line.listPorts,
                 Texts::tr("List the machine's serial ports (device, description, manufacturer, "
                           "USB vendor:product) and exit")
                     .toStdString());
    // expected(0, 1) lets --probe stand alone or take one port, so probe->count(), not probePort,
    // tells whether it was given.
    auto* probe = app.add_option("--probe", probePort,
                                 Texts::tr("Try PORT, or each serial port, at every baud rate "
                                           "with a harmless table read; tell where a register "
                                           "answers and exit")
                                     .toStdString())
                      ->type_name("[PORT]")
                      ->expected(0, 1);
    auto* simulate = app.add_flag("--simulate", line.simulate,
                                  Texts::tr("Serve a simulated ECR on a pseudo-terminal instead "
                                            "of a serial port: the whole system on one machine")
                                      .toStdString());
    simulate->excludes(serialOption);
    app.add_flag("--sim-empty", line.simEmpty,
                 Texts::tr("Start the simulated ECR as after a factory reset (empty lists, "
                           "factory settings)")
                     .toStdString())
        ->needs(simulate);
    // Like --sim-empty, refused unless --simulate is given too.
    app.add_option("--sim-seed", line.simSeed, Texts::tr("Seed of the simulated ECR").toStdString())
        ->type_name("N")
        ->needs(simulate)
        ->capture_default_str();

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // For --help, app.exit prints the help on out and returns 0; for an error it prints the
        // failure message on err and returns non-zero. Either way the caller ends the program.
        const int code = app.exit(e, out, err);
        return code;
    }

    // A bare --probe leaves probePort empty, so probePort stays nullopt and every port is tried.
    line.probe = probe->count() > 0;
    if (!probePort.empty())
        line.probePort = probePort;

    ServerSettings& settings = line.settings;
    settings.tcpPort = *ParseTcpPort(QString::fromStdString(tcpPort));
    settings.serialPort = *ParseSerialPort(QString::fromStdString(serial));
    settings.baud = *ParseBaud(QString::fromStdString(baud));
    // Without --listen the server listens on every local address.
    settings.listen = listen.empty() ? QHostAddress(QHostAddress::Any)
                                     : *ParseAddress(QString::fromStdString(listen));
    // An unset --allow parses as the empty list, which lets any address in; a given one that names
    // no address, such as --allow="", is refused below instead.
    settings.allow = *AllowList::Parse(QString::fromStdString(allow));
    if (app.count("--allow") != 0 && settings.allow.IsEmpty()) {
        err << Texts::tr("--allow: the list names no address, so it would let every address "
                         "in; name the addresses, or leave --allow out")
                   .toStdString()
            << "\n";
        return 2;
    }
    // The file comes first, then --password, then the environment variable. The environment is
    // read only when neither option appears, so --password="" means no password even when the
    // variable is set.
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
    // Every source goes through ParsePassword, so a password from file or environment is checked
    // as the option's check would check it.
    const auto checkedPassword = ParsePassword(QString::fromStdString(password));
    if (!checkedPassword) {
        err << SettingsTexts::tr(kPasswordNotCp1251).toStdString() << "\n";
        return 2;
    }
    settings.password = *checkedPassword;
    settings.logPath = QString::fromStdString(logPath);
    // The dialog can show only kBaudRates, so a rate such as 250000 is refused unless --headless
    // is given.
    if (!line.headless && IndexFromBaud(settings.baud) < 0) {
        err << Texts::tr("--baud: the dialog offers %1; other rates need --headless")
                   .arg(QString::fromStdString(BaudList()))
                   .toStdString()
            << "\n";
        return 2;
    }
    // nullopt tells the caller to go on with line filled.
    return std::nullopt;
}

} // namespace kassgate
