// Writes an item table into a register and reads it back the way a user does:
// tillora-cli, kassgate and ecrsim as three processes, ecrsim on a
// pseudo-terminal that kassgate opens as its serial line. Prints the time per
// row, tillora-cli's peak memory and, when ecrsim paces its line, the ratio to
// the time the framed bytes need on the wire.
#include "common/Frame.h"

#include <CLI/CLI.hpp>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

// Declared here for posix_spawn, which hands each child this process's environment through it.
extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// Serial bytes of one relayed command: request frame and answer frame.
std::size_t FramedBytes(std::size_t requestText, std::size_t answerData) {
    // The request text gains a fixed 11 bytes and the answer carries its data plus the answer
    // overhead. For item 1 below, the write sends a 39-byte text and gets no data, which counts 50
    // bytes plus the overhead. The read asks with 4 bytes and gets 39, which counts 54 bytes plus
    // the overhead.
    return requestText + 2 + 9 + answerData + ecrserial::kAnswerOverhead;
}

// A child process whose standard output is read through a pipe.
class Child {
public:
    // Starts args[0] exactly as given, with no search of PATH, and uses args as its argument
    // vector. The child's standard output goes into a pipe whose read end this object keeps, and
    // with quietErr its standard error goes to /dev/null. Throws when the pipe or the start fails.
    explicit Child(const std::vector<std::string>& args, bool quietErr = false) {
        int fds[2];
        if (::pipe(fds) != 0)
            throw std::runtime_error("pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // In the child, the write end becomes standard output and its copy of the read end is
        // closed, so only the parent reads.
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        if (quietErr)
            posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        std::vector<char*> argv;
        for (const std::string& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        const int error = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
        // The parent then closes its own write end: while that stays open the pipe never reaches
        // end of file, and Line would block after the child had ended.
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        if (error != 0)
            throw std::runtime_error("cannot start " + args[0]);
        out_ = ::fdopen(fds[0], "r");
    }
    // A child that Wait has not reaped gets SIGTERM and is reaped, and then the pipe is closed.
    // Wait sets pid_ to -1, so a child that has already ended is not signalled.
    ~Child() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
        if (out_)
            ::fclose(out_);
    }
    // Copies are forbidden because two objects would signal, reap and close the same child and
    // stream.
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // The next line of its output, without the line end; empty at its end.
    std::string Line() {
        // Reads byte by byte up to the newline. An empty line and the end of the output both give
        // an empty string, and a carriage return stays in the line.
        std::string line;
        for (int c = std::fgetc(out_); c != EOF && c != '\n'; c = std::fgetc(out_))
            line += static_cast<char>(c);
        return line;
    }

    // Waits for its end: exit status and peak memory in KiB.
    int Wait(long& peakKiB) {
        // wait4 blocks until the child ends and fills in its resource use, whose ru_maxrss is the
        // peak. A child ended by a signal gives -1.
        int status = 0;
        rusage usage{};
        ::wait4(pid_, &status, 0, &usage);
        // Marks the child as reaped, so the destructor neither signals it nor waits for it again.
        pid_ = -1;
        peakKiB = usage.ru_maxrss;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t pid_ = -1;
    FILE* out_ = nullptr;
};

// One tillora-cli run: the wall time from its start to its reaping, and its peak memory.
struct Run {
    double Seconds = 0;
    long PeakKiB = 0;
};

// The time counts the start and the whole run, and the child's output goes into the pipe unread.
// Throws on any exit status but 0, including -1 for a signal.
Run Cli(const std::vector<std::string>& args) {
    const auto start = Clock::now();
    Child cli(args);
    Run run;
    const int status = cli.Wait(run.PeakKiB);
    run.Seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (status != 0)
        throw std::runtime_error("tillora-cli failed: exit status " + std::to_string(status));
    return run;
}

} // namespace

int main(int argc, char** argv) {
    CLI::App app{"Write and read back an item table through tillora-cli, kassgate and ecrsim"};
    int items = 30000;
    std::uint32_t baud = 0;
    int port = 14998;
    std::string bin;
    app.add_option("-n,--items", items, "items to write and read")->check(CLI::Range(1, 100000));
    app.add_option("--baud", baud, "ecrsim paces its line at this rate (0: at once)");
    app.add_option("--port", port, "kassgate's TCP port");
    app.add_option("--bin", bin, "build directory with the three programs")->required();
    CLI11_PARSE(app, argc, argv);

    try {
        // Each process id gets its own directory, so two runs at once do not share settings or
        // files. The settings point tillora-cli at kassgate on loopback at the chosen port.
        const fs::path dir =
            fs::temp_directory_path() / ("items-bench-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        const std::string ini = (dir / "settings.ini").string();
        std::ofstream(ini) << "[SETTINGS]\nServerIP=127.0.0.1\nServerPort=" << port
                           << "\nEcrLogNo=1\n";

        // The file to write, and the framed bytes of writing and reading it.
        const std::string file = (dir / "items.csv").string();
        // Counted while the file is written, from the same fields, so the wire time matches the
        // rows sent.
        std::size_t wireBytes = 0;
        {
            std::ofstream out(file, std::ios::binary);
            out << "\"PLU\";\"Name\";\"VAT\";\"Prc\";\"PrcType\";\"Stn\";\"Grp\";\"Bar\";\r\n";
            for (int i = 1; i <= items; ++i) {
                const std::string plu = std::to_string(i);
                const std::string name = "ITEM " + std::to_string(i);
                const std::string vat = std::to_string(i % 3);
                const std::string price =
                    std::to_string(i % 1000) + "." + std::to_string(10 + i % 90);
                const std::string type = std::to_string(i % 3);
                const std::string stn = std::to_string(1 + i % 99);
                const std::string grp = std::to_string(1 + i % 50);
                const std::string bar = std::to_string(3800000000000LL + i);
                out << '"' << plu << "\";\"" << name << "\";\"" << vat << "\";\"" << price
                    << "\";\"" << type << "\";\"" << stn << "\";\"" << grp << "\";\"" << bar
                    << "\";\r\n";
                // The fields in the register's order, which puts the barcode before the price,
                // unlike the file's columns. For item 1 they are "ITEM
                // 1;1;3800000000001;1.11;1;2;2;;", 35 bytes.
                const std::string fields = name + ";" + vat + ";" + bar + ";" + price + ";" + type +
                                           ";" + stn + ";" + grp + ";;";
                // Write: "0;PLU;fields", no answer data. Read: "0;PLU;" asked,
                // "0;PLU;fields" answered.
                wireBytes += FramedBytes(2 + plu.size() + 1 + fields.size(), 0);
                wireBytes += FramedBytes(2 + plu.size() + 1, 2 + plu.size() + 1 + fields.size());
            }
            // The read ends with one more request, for the PLU after the last, and its answer has
            // one byte of data. For 30000 items that request text is "0;30001;", 8 bytes.
            wireBytes += FramedBytes(2 + std::to_string(items + 1).size() + 1, 1); // "D"
        }

        const std::string rate = std::to_string(baud);
        std::vector<std::string> sim{bin + "/sim/ecrsim", "--empty"};
        if (baud > 0)
            sim.insert(sim.end(), {"--baud", rate});
        // ecrsim starts first because its first line of output is the pseudo-terminal's path,
        // which kassgate needs as its serial line. Line blocks until that line comes.
        Child ecrsim(sim);
        const std::string pty = ecrsim.Line();
        std::vector<std::string> server{bin + "/server/app/kassgate",
                                        "--headless",
                                        "--serial",
                                        pty,
                                        "--listen",
                                        "127.0.0.1",
                                        "--tcp-port",
                                        std::to_string(port)};
        if (baud > 0)
            server.insert(server.end(), {"--baud", rate});
        // kassgate is declared after ecrsim, so its destructor stops it first. tillora-cli starts
        // only once kassgate's first line holds "listening".
        Child kassgate(server);
        if (kassgate.Line().find("listening") == std::string::npos)
            throw std::runtime_error("kassgate did not start");

        const std::string cli = bin + "/tool/cli/tillora-cli";
        // The write runs to its end before the read starts, so the read finds what the write left
        // in a register that started empty.
        const Run write = Cli({cli, "--settings", ini, "--yes", "write", "items", file});
        const std::string back = (dir / "back.csv").string();
        const Run read = Cli({cli, "--settings", ini, "read", "items", "-o", back});
        // The two files are compared byte for byte, quotes and line ends included, so the read
        // must give back exactly the file that was written. The directory is removed before the
        // check.
        std::ifstream a(file, std::ios::binary), b(back, std::ios::binary);
        const std::string sent{std::istreambuf_iterator<char>(a), {}};
        const std::string got{std::istreambuf_iterator<char>(b), {}};
        fs::remove_all(dir);
        if (sent != got)
            throw std::runtime_error("the table read back differs from the one written");

        std::printf("items                 %d (ecrsim %s)\n", items,
                    baud ? (rate + " baud").c_str() : "unpaced");
        std::printf("write                 %.3f s (%.1f us per row), peak %.1f MB\n", write.Seconds,
                    write.Seconds * 1e6 / items, write.PeakKiB / 1024.0);
        std::printf("read back             %.3f s (%.1f us per row), peak %.1f MB\n", read.Seconds,
                    read.Seconds * 1e6 / items, read.PeakKiB / 1024.0);
        const double total = write.Seconds + read.Seconds;
        if (baud > 0) {
            // Ten bits per byte on the line: 1,000,000 framed bytes at 115200 baud take about 86.8
            // s. A ratio near 1 means the transfer costs little beyond the wire.
            const double wire = static_cast<double>(wireBytes) * 10.0 / baud;
            std::printf("framed bytes on wire  %zu, %.3f s at %u baud\n", wireBytes, wire, baud);
            std::printf("whole transfer        %.3f s = %.3f x the wire time\n", total,
                        total / wire);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "items bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
