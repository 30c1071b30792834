// Writes an item table into a simulated register and reads it back, through the
// tool's operations, a relay server on loopback and the register on a
// pseudo-terminal. Prints the time per row and, when the register paces its
// line, the ratio to the time the framed bytes need on the wire.
#include "bench/support/InProcessServer.h"
#include "common/Frame.h"
#include "tool/operations/TableOperations.h"

#include <CLI/CLI.hpp>
#include <QCoreApplication>
#include <QMetaObject>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using tillora::OperationClassOf;

// Serial bytes of one relayed command: request frame and answer frame.
std::size_t FramedBytes(const std::string& requestText, const std::string& answerData) {
    // For item 1 below, the row is "4800001;ITEM 1;1;380000000001;1.99;0;1;1;;", 42 bytes. Its
    // write text, "0;" plus the row, is 44 bytes and counts 55 bytes plus the answer overhead.
    return requestText.size() + 2 + 9 + answerData.size() + ecrserial::kAnswerOverhead;
}

// The worker thread writes these and main reads them only after the join. An empty error means
// both operations ran to their end.
struct Figures {
    double writeSeconds = 0;
    double readSeconds = 0;
    std::size_t rowsRead = 0;
    std::size_t wireBytes = 0;
    std::string error;
};

// Runs on a worker thread while main runs the Qt event loop. It always ends by queuing quit on the
// application, errors included, so that app.exec returns.
void Transfer(int port, int items, Figures& figures) {
    tillora::ConnectionValues values{"127.0.0.1", port, "", 1};
    tillora::ConnectionSettingsOf<tillora::ConnectionValues> settings(values);
    std::vector<std::string> rows;
    rows.reserve(std::size_t(items));
    for (int i = 1; i <= items; ++i) {
        const std::string plu = std::to_string(4800000 + i);
        rows.push_back(plu + ";ITEM " + std::to_string(i) + ";1;" +
                       std::to_string(380000000000 + i) + ";" + std::to_string(i % 100) +
                       ".99;0;1;1;;");
        // Write bytes are counted as the rows are made: one request per row, with no answer data.
        figures.wireBytes += FramedBytes("0;" + rows.back(), "");
    }
    try {
        auto write = OperationClassOf<tillora::TWriteAllRecInTable>(settings);
        write->Rows = &rows;
        write->TableNumber = 0;
        // Each timing covers only its RunToEnd call, not the making of the rows.
        auto start = Clock::now();
        tillora::RunToEnd(*write);
        figures.writeSeconds = std::chrono::duration<double>(Clock::now() - start).count();

        std::vector<std::string> back;
        auto read = OperationClassOf<tillora::TReadAllRecInTable>(settings);
        read->Rows = &back;
        read->TableNumber = 0;
        start = Clock::now();
        tillora::RunToEnd(*read);
        figures.readSeconds = std::chrono::duration<double>(Clock::now() - start).count();
        figures.rowsRead = back.size();
        // Each read request asks for the PLU after the one last answered, starting from 1. After
        // "4800001;..." the next request is "0;4800002;", since atoll reads the row's leading PLU.
        std::int64_t asked = 1;
        for (const auto& row : back) {
            const std::string request = "0;" + std::to_string(asked) + ";";
            figures.wireBytes += FramedBytes(request, "0;" + row);
            asked = std::atoll(row.c_str()) + 1;
        }
    } catch (const std::exception& e) {
        figures.error = e.what();
    }
    QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    CLI::App cli{"Write and read back an item table through the whole system"};
    int items = 30000;
    std::uint32_t baud = 0;
    cli.add_option("-n,--items", items, "items to write and read")->check(CLI::PositiveNumber);
    cli.add_option("--baud", baud, "let the simulated register pace its line at this rate");
    CLI11_PARSE(cli, argc, argv);

    ecrsim::Options options;
    options.empty = true;
    options.baud = baud;
    benchsupport::InProcessServer server(options);
    Figures figures;
    // std::ref lets the worker fill figures in place. The server's port goes in as an int.
    std::thread worker(Transfer, int(server.Port()), items, std::ref(figures));
    // Returns once Transfer has queued quit; only then is figures read.
    app.exec();
    worker.join();
    server.Stop();
    // Success needs an empty error and exactly one row more than the items written.
    if (!figures.error.empty() || figures.rowsRead != std::size_t(items) + 1) {
        std::fprintf(stderr, "transfer failed (%zu rows read): %s\n", figures.rowsRead,
                     figures.error.c_str());
        return 1;
    }
    const double total = figures.writeSeconds + figures.readSeconds;
    std::printf("items                 %d\n", items);
    std::printf("write                 %.3f s (%.1f us per row)\n", figures.writeSeconds,
                figures.writeSeconds * 1e6 / items);
    std::printf("read back             %.3f s (%.1f us per row)\n", figures.readSeconds,
                figures.readSeconds * 1e6 / items);
    if (baud) {
        // Ten bits per byte on the line.
        const double wire = double(figures.wireBytes) * 10.0 / baud;
        std::printf("framed bytes on wire  %zu, %.3f s at %u baud\n", figures.wireBytes, wire,
                    baud);
        std::printf("whole transfer        %.3f s = %.3f x the wire time\n", total, total / wire);
    }
    return 0;
}
