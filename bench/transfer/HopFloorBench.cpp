// The floor under the transfer's overhead on this machine: the same path as
// tillora-cli -> kassgate -> ecrsim (a TCP hop on loopback, a pseudo-terminal
// hop, and back), walked by three bare processes that do nothing but pass the
// bytes on, each blocking as ours do. The register waits the wire time of each
// command and hands its answer over exactly on time. What a command takes
// beyond its wire time here is the operating system's (waking each process,
// moving bytes through the kernel), not ours: compare it with bench_items_cli.
#include "common/Frame.h"

#include <CLI/CLI.hpp>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// An item write: its request frame and its answer frame without data.
constexpr std::size_t kRequestBytes = 60;
constexpr std::size_t kAnswerBytes = ecrserial::kAnswerOverhead;
constexpr auto kSpinLead = 200us;

void Check(bool ok, const char* what) {
    if (!ok) {
        std::perror(what);
        std::exit(1);
    }
}

void ReadExactly(int fd, char* into, std::size_t count) {
    std::size_t have = 0;
    while (have < count) {
        pollfd p{fd, POLLIN, 0};
        Check(::poll(&p, 1, -1) >= 0, "poll");
        const ssize_t got = ::read(fd, into + have, count - have);
        if (got == 0)
            std::exit(0); // the other side has ended
        if (got < 0 && errno == EAGAIN)
            continue;
        Check(got > 0, "read");
        have += static_cast<std::size_t>(got);
    }
}

void WriteAll(int fd, const char* from, std::size_t count) {
    Check(::write(fd, from, count) == static_cast<ssize_t>(count), "write");
}

// The register: reads a request, waits until request and answer have crossed
// the line (a timer, then the clock for the last stretch), answers.
[[noreturn]] void Register(int master, std::chrono::nanoseconds byteTime) {
    std::vector<char> request(kRequestBytes);
    const std::string answer(kAnswerBytes, 'a');
    while (true) {
        ReadExactly(master, request.data(), request.size());
        const auto due =
            Clock::now() + static_cast<std::int64_t>(kRequestBytes + kAnswerBytes) * byteTime;
        if (due - Clock::now() > kSpinLead) {
            const auto wake = std::chrono::duration_cast<std::chrono::nanoseconds>(due - kSpinLead -
                                                                                   Clock::now());
            timespec t{static_cast<time_t>(wake.count() / 1'000'000'000),
                       static_cast<long>(wake.count() % 1'000'000'000)};
            ::nanosleep(&t, nullptr);
        }
        while (Clock::now() < due) {
        }
        WriteAll(master, answer.data(), answer.size());
    }
}

// The relay: a request from TCP to the line, the answer from the line to TCP.
[[noreturn]] void Relay(int listener, const char* slavePath) {
    const int client = ::accept(listener, nullptr, nullptr);
    Check(client >= 0, "accept");
    const int one = 1;
    ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    const int line = ::open(slavePath, O_RDWR | O_NOCTTY | O_NONBLOCK);
    Check(line >= 0, "open pty");
    termios tio{};
    ::tcgetattr(line, &tio);
    ::cfmakeraw(&tio);
    ::tcsetattr(line, TCSANOW, &tio);
    std::vector<char> request(kRequestBytes), answer(kAnswerBytes);
    while (true) {
        ReadExactly(client, request.data(), request.size());
        WriteAll(line, request.data(), request.size());
        ReadExactly(line, answer.data(), answer.size());
        Check(::send(client, answer.data(), answer.size(), MSG_NOSIGNAL) ==
                  static_cast<ssize_t>(answer.size()),
              "send");
    }
}

} // namespace

int main(int argc, char** argv) {
    CLI::App app{"The operating system's share of a relayed command: bare processes on the "
                 "path of tillora-cli, kassgate and ecrsim"};
    int commands = 2000;
    std::uint32_t baud = 115200;
    app.add_option("-n,--commands", commands, "commands to relay")->check(CLI::Range(1, 1000000));
    app.add_option("--baud", baud, "the line's rate (0: answer at once)");
    CLI11_PARSE(app, argc, argv);
    const std::chrono::nanoseconds byteTime(baud ? 10'000'000'000LL / baud : 0);

    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    Check(master >= 0 && ::grantpt(master) == 0 && ::unlockpt(master) == 0, "pty");
    const std::string slavePath = ::ptsname(master);
    // The slave is raw before the first byte crosses, and stays open so that the
    // master never reads the end of the line.
    const int slave = ::open(slavePath.c_str(), O_RDWR | O_NOCTTY);
    termios tio{};
    Check(slave >= 0 && ::tcgetattr(slave, &tio) == 0, "slave");
    ::cfmakeraw(&tio);
    ::tcsetattr(slave, TCSANOW, &tio);
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    Check(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
              ::listen(listener, 1) == 0,
          "listen");
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);

    const pid_t registerPid = ::fork();
    if (registerPid == 0)
        Register(master, byteTime);
    const pid_t relayPid = ::fork();
    if (relayPid == 0)
        Relay(listener, slavePath.c_str());

    const int tool = ::socket(AF_INET, SOCK_STREAM, 0);
    const int one = 1;
    ::setsockopt(tool, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    Check(::connect(tool, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0, "connect");
    std::vector<char> request(kRequestBytes, 'r'), answer(kAnswerBytes);
    std::vector<double> overheads;
    overheads.reserve(static_cast<std::size_t>(commands));
    const auto wire = static_cast<std::int64_t>(kRequestBytes + kAnswerBytes) * byteTime;
    const auto start = Clock::now();
    for (int i = 0; i < commands; ++i) {
        const auto sent = Clock::now();
        Check(::send(tool, request.data(), request.size(), MSG_NOSIGNAL) ==
                  static_cast<ssize_t>(request.size()),
              "send");
        ReadExactly(tool, answer.data(), answer.size());
        overheads.push_back(
            std::chrono::duration<double, std::micro>(Clock::now() - sent - wire).count());
    }
    const double total = std::chrono::duration<double>(Clock::now() - start).count();
    ::close(tool);
    ::kill(registerPid, SIGTERM);
    ::kill(relayPid, SIGTERM);
    ::waitpid(registerPid, nullptr, 0);
    ::waitpid(relayPid, nullptr, 0);

    std::sort(overheads.begin(), overheads.end());
    double sum = 0;
    for (const double o : overheads)
        sum += o;
    const auto at = [&](double p) {
        return overheads[std::min(
            overheads.size() - 1,
            static_cast<std::size_t>(p * static_cast<double>(overheads.size())))];
    };
    std::printf("commands              %d of %zu + %zu bytes (%u baud)\n", commands, kRequestBytes,
                kAnswerBytes, baud);
    std::printf("above the wire        mean %.1f us, median %.1f, 90%% %.1f, 99%% %.1f\n",
                sum / static_cast<double>(overheads.size()), at(0.5), at(0.9), at(0.99));
    if (baud > 0) {
        const double wireSeconds = std::chrono::duration<double>(wire).count() * commands;
        std::printf("whole                 %.3f s = %.4f x the wire time\n", total,
                    total / wireSeconds);
    }
    return 0;
}
