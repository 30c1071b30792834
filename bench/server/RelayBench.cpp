// Measures what the relay adds to each command: a client on a socket sends
// table reads through the relay server, the serial link and a simulated register
// on a pseudo-terminal. The server's share is the round trip less the register's
// own time (and the wire time of the framed bytes when the register paces them).
#include "bench/support/InProcessServer.h"
#include "common/Frame.h"
#include "common/Packet.h"

#include <CLI/CLI.hpp>
#include <QCoreApplication>
#include <QMetaObject>

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

bool SendAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        done += std::size_t(n);
    }
    return true;
}

bool ReceivePacket(int fd, std::string& packet) {
    unsigned char length = 0;
    if (::recv(fd, &length, 1, MSG_WAITALL) != 1)
        return false;
    packet.assign(length, '\0');
    return length == 0 || ::recv(fd, packet.data(), length, MSG_WAITALL) == length;
}

struct Result {
    std::vector<double> roundTripUs;
    std::size_t wireBytes = 0;
    bool ok = true;
};

void RunClient(quint16 port, int commands, Result& result) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        result.ok = false;
    }
    std::string answer;
    for (int i = 0; result.ok && i < commands; ++i) {
        const std::string text = "8;" + std::to_string(i % 20 + 1) + ";";
        const std::string request = ecrlink::EncodePacket({5, 9, 0, 1, 0, "", text});
        const auto start = Clock::now();
        if (!SendAll(fd, request) || !ReceivePacket(fd, answer)) {
            result.ok = false;
            break;
        }
        result.roundTripUs.push_back(
            std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        // Request frame out (text + 2 command bytes + 9) and answer frame back.
        result.wireBytes += text.size() + 2 + 9 + (answer.size() - 5) + ecrserial::kAnswerOverhead;
    }
    ::close(fd);
    QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    CLI::App cli{"Time the relay server adds to each relayed command"};
    int commands = 2000;
    std::uint32_t baud = 0;
    cli.add_option("-n,--commands", commands, "relayed table reads")->check(CLI::PositiveNumber);
    cli.add_option("--baud", baud, "let the simulated register pace its bytes at this rate");
    CLI11_PARSE(cli, argc, argv);

    ecrsim::Options options;
    options.baud = baud;
    benchsupport::InProcessServer server(options);
    Result result;
    std::thread client(RunClient, server.Port(), commands, std::ref(result));
    app.exec();
    client.join();
    const auto frames = server.Register().FramesServed();
    const double simUs =
        std::chrono::duration<double, std::micro>(server.Register().ProcessingTime()).count();
    server.Stop();
    if (!result.ok || result.roundTripUs.empty()) {
        std::fprintf(stderr, "the relay did not answer every command\n");
        return 1;
    }

    const double n = double(result.roundTripUs.size());
    double total = 0;
    for (double us : result.roundTripUs)
        total += us;
    const double wireUs = baud ? double(result.wireBytes) * 10.0 * 1e6 / baud / n : 0.0;
    const double ownUs = simUs / double(std::max<std::uint64_t>(frames, 1));
    const double addedUs = total / n - ownUs - wireUs;
    std::printf("relayed commands        %zu\n", result.roundTripUs.size());
    std::printf("round trip              mean %.1f us, median %.1f us\n", total / n,
                Median(result.roundTripUs));
    std::printf("register's own time     %.1f us per command\n", ownUs);
    if (baud)
        std::printf("wire time at %u baud %.1f us per command\n", baud, wireUs);
    std::printf("added by the relay      %.1f us per command (%.3f of the 10 ms a polling "
                "design allows)\n",
                addedUs, addedUs / 10000.0);
    return 0;
}
