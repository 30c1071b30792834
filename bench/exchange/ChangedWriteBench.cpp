// A price change written the way a shop does it: the whole item table written
// once (which the tool remembers), then a few prices changed and only those
// rows written with `write --changed`, its sample check read back first.
// tillora-cli, kassgate and ecrsim run as processes, ecrsim pacing its line
// at the given baud rate. Prints both times and their ratio.
#include <CLI/CLI.hpp>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>

namespace {

// The item table of `items` rows; the rows whose number is a multiple of
// `every` (none for 0) have another price.
void WriteItems(const std::string& path, int items, int every) {
    // Each field is quoted, fields are separated by ';', and every line ends in ';' and CRLF. An
    // unchanged price has cents 10 + i % 80, from 10 to 89. A changed one has 99, so each changed
    // row always differs from the whole table's price.
    std::ofstream out(path, std::ios::binary);
    out << "\"PLU\";\"Name\";\"VAT\";\"Prc\";\"PrcType\";\"Stn\";\"Grp\";\"Bar\";\r\n";
    for (int i = 1; i <= items; ++i) {
        // An `every` of 0 makes this false for all rows, so the whole table has no changed price.
        const bool changed = every > 0 && i % every == 0;
        out << '"' << i << "\";\"ITEM " << i << "\";\"" << i % 3 << "\";\"" << i % 1000 << '.'
            << (changed ? 99 : 10 + i % 80) << "\";\"0\";\"" << 1 + i % 99 << "\";\"" << 1 + i % 50
            << "\";\"" << 3800000000000LL + i << "\";\r\n";
    }
}

// A program that runs as long as the bench: its first output line is read.
class Server {
public:
    // Starts the program and throws if it does not start. Its error output is forwarded, and its
    // standard output is kept for FirstLine.
    Server(const QString& program, const QStringList& args) {
        process_.setProgram(program);
        process_.setArguments(args);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start();
        if (!process_.waitForStarted())
            throw std::runtime_error("cannot start " + program.toStdString());
    }
    // Terminates the program and waits for it. Main declares the relay after the simulator, so the
    // relay ends first.
    ~Server() {
        process_.terminate();
        process_.waitForFinished();
    }
    // Waits for a whole line, up to 30 s for each new piece of output, and throws if none comes.
    std::string FirstLine() {
        while (!process_.canReadLine())
            if (!process_.waitForReadyRead(30000))
                throw std::runtime_error("no output from " + process_.program().toStdString());
        return process_.readLine().trimmed().toStdString();
    }

private:
    QProcess process_;
};

// Runs the command-line tool to its end, with no timeout, and returns the seconds from start to
// exit, process start included. XDG_STATE_HOME points at the temporary folder, so what the whole
// write remembers is found there by the changed write. A non-zero exit throws.
double Cli(const QString& program, const QStringList& args, const QString& stateFolder) {
    QProcess cli;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_STATE_HOME"), stateFolder);
    cli.setProcessEnvironment(env);
    cli.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer timer;
    timer.start();
    cli.start(program, args);
    if (!cli.waitForFinished(-1) || cli.exitCode() != 0)
        throw std::runtime_error("tillora-cli failed: " + args.join(' ').toStdString());
    return static_cast<double>(timer.nsecsElapsed()) / 1e9;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    CLI::App app{"Write an item table whole, then only the rows whose prices changed"};
    int items = 2000;
    int changed = 20;
    int check = 20;
    std::uint32_t baud = 115200;
    int port = 14997;
    std::string bin;
    app.add_option("-n,--items", items, "items in the table")->check(CLI::Range(1, 100000));
    app.add_option("--changed", changed, "prices changed")->check(CLI::Range(1, 100000));
    app.add_option("--check", check, "rows read back first (write --check)");
    app.add_option("--baud", baud, "ecrsim paces its line at this rate (0: at once)");
    app.add_option("--port", port, "kassgate's TCP port");
    app.add_option("--bin", bin, "build directory with the three programs")->required();
    CLI11_PARSE(app, argc, argv);

    try {
        QTemporaryDir dir;
        const QString state = dir.filePath(QStringLiteral("state"));
        const std::string ini = dir.filePath(QStringLiteral("settings.ini")).toStdString();
        // The settings make the tool connect to the relay's TCP port on this machine.
        std::ofstream(ini) << "[SETTINGS]\nServerIP=127.0.0.1\nServerPort=" << port
                           << "\nEcrLogNo=1\n";
        const std::string all = dir.filePath(QStringLiteral("items.csv")).toStdString();
        const std::string next = dir.filePath(QStringLiteral("next.csv")).toStdString();
        WriteItems(all, items, 0);
        // With 2000 items and 20 changed the step is 100, so rows 100, 200 … 2000 change. If
        // changed exceeds items, the max with 1 makes the step 1 and every row changes.
        WriteItems(next, items, std::max(1, items / changed));

        const QString root = QString::fromStdString(bin);
        QStringList sim{QStringLiteral("--empty")};
        if (baud > 0)
            sim << QStringLiteral("--baud") << QString::number(baud);
        Server ecrsim(root + QStringLiteral("/sim/ecrsim"), sim);
        // The simulator's first output line is taken as its device path and given to the relay as
        // its serial line.
        const QString pty = QString::fromStdString(ecrsim.FirstLine());
        QStringList relay{
            QStringLiteral("--headless"), QStringLiteral("--serial"),  pty,
            QStringLiteral("--listen"),   QStringLiteral("127.0.0.1"), QStringLiteral("--tcp-port"),
            QString::number(port)};
        if (baud > 0)
            relay << QStringLiteral("--baud") << QString::number(baud);
        Server kassgate(root + QStringLiteral("/server/app/kassgate"), relay);
        // The relay's first line must contain "listening"; otherwise the bench stops before timing
        // anything.
        if (kassgate.FirstLine().find("listening") == std::string::npos)
            throw std::runtime_error("kassgate did not start");

        const QString cli = root + QStringLiteral("/tool/cli/tillora-cli");
        const QStringList common{QStringLiteral("--settings"), QString::fromStdString(ini),
                                 QStringLiteral("--yes"), QStringLiteral("write"),
                                 QStringLiteral("items")};
        // The whole write runs first, so that the changed write finds the state it left.
        const double whole = Cli(cli, common + QStringList{QString::fromStdString(all)}, state);
        const double only =
            Cli(cli,
                common + QStringList{QString::fromStdString(next), QStringLiteral("--changed"),
                                     QStringLiteral("--check"), QString::number(check)},
                state);
        std::printf("items                 %d (ecrsim %s)\n", items,
                    baud ? (std::to_string(baud) + " baud").c_str() : "unpaced");
        std::printf("whole write           %.3f s\n", whole);
        // Recomputes the count actually changed: 2000 items with 30 asked give a step of 66, and
        // 2000 / 66 = 30 rows.
        std::printf("write --changed       %.3f s (%d changed, %d checked)\n", only,
                    items / std::max(1, items / changed), check);
        // Below 1 when writing only the changed rows, with the check read first, takes less time
        // than the whole write.
        std::printf("ratio                 %.4f of the whole write\n", only / whole);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "changed write bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
