// What the HTTP API adds to a read: the departments page read from a
// simulated register directly (as tillora-cli's own read does, without its
// process start) and through `serve` with an HTTP client, one client at a
// time and several at once. The register, its line and the relay run in this
// process; the relay on the Qt event loop of the main thread.
//
// With --memory READS: the process's memory over that many reads of the
// items page (--items of them on the register), every other one asked in the
// background and its job's result fetched, so that both the answers waited
// for and the results kept for later are measured. On the two-core build
// machine (release build, December 2026) `bench_api --memory 240 --items
// 10000` took 383 s (1.6 s a read) and gave a peak RSS of 292 MB for the
// whole process (register, relay, server and client). With
// --line-in-memory, `bench_api --memory 10000 --items 10000` took 8,022 s on
// the same machine: RSS 317 MB after 1,000 reads, 321 MB after 3,000, 378 MB
// after 4,000, 405 MB after 9,000, and a peak of 407 MB after the 10,000th.
#include "bench/support/InProcessServer.h"
#include "bench/support/PeakMemory.h"
#include "tool/api/ApiHost.h"
#include "tool/api/ApiServer.h"
#include "tool/api/ApiService.h"
#include "tool/catalog/PageCatalog.h"
#include "tool/pages/PageSetup.h"
#include "tool/shell/ModelList.h"

#include <CLI/CLI.hpp>
#include <QCoreApplication>
#include <QJsonArray>
#include <httplib.h>

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Takes the values by copy, so sorting leaves the caller's vector in its order. For an even count
// it returns the upper of the two middle values rather than their mean (four values give the one
// at index 2). An empty vector gives 0.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// Uses the steady clock, so a change to the wall clock during a run does not bend the figures.
double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// Measure fills this on the worker thread and main reads it only after joining that thread.
// `direct` and `api` get one entry per run. `failures` adds the serial failures to the concurrent
// ones, and `error` holds the text of any exception that ended the measurement.
struct Figures {
    std::vector<double> direct, api;
    double concurrentSeconds = 0;
    int concurrentRequests = 0;
    int failures = 0;
    std::string error;
};

// The megabyte figures come from the process status. `along` gets one entry per checkpoint.
// `itemsRead` is the row count of the latest body parsed, which main compares with --items.
struct MemoryFigures {
    double afterFirst = 0, peak = 0, last = 0;
    std::vector<std::pair<int, double>> along; // reads done, RSS in MB
    double seconds = 0;
    std::size_t itemsRead = 0;
    int failures = 0;
    std::string error;
};

// Runs on a worker thread while the main thread runs the Qt loop. It reads with one register named
// "shop1" and the token "bench", served on its own thread. Even reads wait for the page, and odd
// ones are asked in the background and polled until their job ends.
void MeasureMemory(const tillora::Settings& settings, int reads, MemoryFigures& figures) {
    try {
        tillora::ApiService service(tillora::ApiConfig{{{"shop1", settings}}, "bench", {}});
        std::ostringstream log;
        tillora::ApiServer server(service, log);
        // Port 0 lets the system choose a free port; Bind returns the one chosen, and the client
        // connects to it.
        const int port = server.Bind("127.0.0.1", 0);
        std::thread serving([&server] { server.Run(); });
        httplib::Client client("127.0.0.1", port);
        // A long read timeout, so that a slow read of a large items page on a paced line is not
        // counted as a failed request.
        client.set_read_timeout(std::chrono::seconds(600));
        const httplib::Headers auth{{"Authorization", "Bearer bench"}};
        // With Prefer: respond-async the server is expected to answer 202 with the job's address
        // in Location instead of the page.
        const httplib::Headers background{{"Authorization", "Bearer bench"},
                                          {"Prefer", "respond-async"}};
        const std::string path = "/v1/registers/shop1/pages/items";
        const auto start = Clock::now();
        for (int i = 0; i < reads; ++i) {
            std::string body;
            // With five reads, i = 0, 2 and 4 wait for the page, and i = 1 and 3 go through a
            // background job.
            if (i % 2 == 0) {
                const auto answer = client.Get(path.c_str(), auth);
                if (!answer || answer->status != 200) {
                    ++figures.failures;
                    continue;
                }
                body = answer->body;
            } else {
                const auto accepted = client.Get(path.c_str(), background);
                if (!accepted || accepted->status != 202) {
                    ++figures.failures;
                    continue;
                }
                // The job's address from Location is polled with the plain headers.
                const std::string job = accepted->get_header_value("Location");
                // A poll that is not 200 counts a failure and leaves `body` empty. "done" takes
                // the page out of the job's result, and "failed" counts a failure. Any other state
                // waits 20 ms and asks again.
                for (;;) {
                    const auto state = client.Get(job.c_str(), auth);
                    if (!state || state->status != 200) {
                        ++figures.failures;
                        break;
                    }
                    const QJsonObject described =
                        QJsonDocument::fromJson(QByteArray::fromStdString(state->body)).object();
                    if (described.value("state") == "done") {
                        // The result's body is written back as compact JSON, so that the row count
                        // below reads both kinds of answer the same way.
                        body = QJsonDocument(
                                   described.value("result").toObject().value("body").toObject())
                                   .toJson(QJsonDocument::Compact)
                                   .toStdString();
                        break;
                    }
                    if (described.value("state") == "failed") {
                        ++figures.failures;
                        break;
                    }
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                }
            }
            // Overwritten on every read that reaches here, so only the last one decides. An empty
            // or unparsable body gives 0 rows, which main then reports as a failed bench.
            figures.itemsRead =
                static_cast<std::size_t>(QJsonDocument::fromJson(QByteArray::fromStdString(body))
                                             .object()
                                             .value("rows")
                                             .toArray()
                                             .size());
            // Sampled once, and only if the first read succeeded, since a failed read skips to the
            // next one.
            if (i == 0)
                figures.afterFirst = benchsupport::StatusMegabytes("VmRSS");
            // The max with 1 keeps the divisor above zero for fewer than ten reads. 240 reads
            // sample every 24th, giving ten entries. 25 reads sample every 2nd, giving twelve.
            // Failed reads skip their checkpoint.
            if ((i + 1) % std::max(reads / 10, 1) == 0)
                figures.along.emplace_back(i + 1, benchsupport::StatusMegabytes("VmRSS"));
            // A run of hours tells how far it is as it goes.
            if ((i + 1) % std::max(reads / 100, 1) == 0) {
                // VmRSS is the current resident size and VmHWM the process's peak. The flush makes
                // each line show at once when the output goes to a pipe or a file.
                std::printf("%6d reads, %5.0f s: RSS %.1f MB, peak %.1f MB\n", i + 1,
                            Seconds(start), benchsupport::StatusMegabytes("VmRSS"),
                            benchsupport::StatusMegabytes("VmHWM"));
                std::fflush(stdout);
            }
        }
        // The time covers the loop only, not the setup of the service and server.
        figures.seconds = Seconds(start);
        figures.peak = benchsupport::StatusMegabytes("VmHWM");
        figures.last = benchsupport::StatusMegabytes("VmRSS");
        // Stopping the service and then the server lets Run return, so the serving thread can be
        // joined. That thread holds a reference to `server` and must end before `server` goes out
        // of scope.
        service.Stop();
        server.Stop();
        serving.join();
    } catch (const std::exception& e) {
        figures.error = e.what();
    }
    // Queued to the application from this thread so that main's app.exec() returns. It runs after
    // the catch too, so a thrown exception still ends the loop.
    QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
}

// Alternates direct reads and single API reads, then times `clients` threads each making `runs`
// requests at once.
void Measure(const tillora::Settings& settings, int runs, int clients, Figures& figures) {
    try {
        const tillora::PageInfo& info = tillora::PageNamed("departments");
        tillora::ApiService service(tillora::ApiConfig{{{"shop1", settings}}, "bench", {}});
        std::ostringstream log;
        tillora::ApiServer server(service, log);
        const int port = server.Bind("127.0.0.1", 0);
        std::thread serving([&server] { server.Run(); });
        const httplib::Headers auth{{"Authorization", "Bearer bench"}};
        const std::string path = "/v1/registers/shop1/pages/departments";
        httplib::Client client("127.0.0.1", port);
        // Taken in turns, so that neither kind gets the warm caches or the
        // quiet moments of the machine.
        for (int i = 0; i < runs; ++i) {
            // Each direct run builds a fresh host, page and setup inside the timed span, so their
            // cost is counted with the read.
            tillora::JobProgress progress;
            tillora::ApiHost host(settings);
            host.Attach(progress);
            auto start = Clock::now();
            auto page = tillora::CreatePage(info, host);
            tillora::SetupPage(*page, tillora::EcrModel(settings.EcrModelIndex), settings.DecPoint);
            // The handler of the ReadAll action performs the read. Only its time is kept, not the
            // page's rows.
            page->FindAction(tillora::ActionRole::ReadAll)->Handler();
            figures.direct.push_back(Seconds(start));

            start = Clock::now();
            // One client is reused for every serial request. A failed request is still timed and
            // counted.
            const auto answer = client.Get(path.c_str(), auth);
            figures.api.push_back(Seconds(start));
            if (!answer || answer->status != 200)
                ++figures.failures;
        }
        // Each thread opens its own client to the same port. `path`, `auth`, `runs` and `failures`
        // are shared by reference.
        std::vector<std::thread> threads;
        // Atomic because every client thread may count a failure at the same moment.
        std::atomic<int> failures{0};
        const auto start = Clock::now();
        for (int c = 0; c < clients; ++c)
            threads.emplace_back([&, c] {
                httplib::Client own("127.0.0.1", port);
                own.set_read_timeout(std::chrono::seconds(120));
                for (int i = 0; i < runs; ++i) {
                    const auto answer = own.Get(path.c_str(), auth);
                    if (!answer || answer->status != 200)
                        ++failures;
                }
            });
        for (std::thread& t : threads)
            t.join();
        // Wall time for all clients together. 4 clients of 50 runs make 200 requests, and if they
        // take 10 s main prints 20 requests/s.
        figures.concurrentSeconds = Seconds(start);
        figures.concurrentRequests = clients * runs;
        figures.failures += failures.load();
        service.Stop();
        server.Stop();
        serving.join();
    } catch (const std::exception& e) {
        figures.error = e.what();
    }
    QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
}

} // namespace

// Parses the options and starts the simulated register with its server in this process. The chosen
// measurement runs on a worker thread while this thread runs the Qt event loop, until the worker
// queues quit.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    CLI::App cli{"The HTTP API's requests per second and its time above a direct read"};
    int runs = 50;
    int clients = 4;
    // 0 leaves the line unpaced, as the "line not paced" note printed below says.
    std::uint32_t baud = 0;
    cli.add_option("-n,--runs", runs, "reads of each kind")->check(CLI::PositiveNumber);
    cli.add_option("-c,--clients", clients, "clients at once in the last part")
        ->check(CLI::PositiveNumber);
    cli.add_option("--baud", baud, "let the simulated register pace its line at this rate");
    // 0 selects the latency measurement; any positive --memory selects the memory one.
    int memoryReads = 0;
    std::uint32_t items = 10000;
    cli.add_option("--memory", memoryReads,
                   "measure the memory over this many reads of the items page instead")
        ->check(CLI::PositiveNumber);
    cli.add_option("--items", items, "items on the register for --memory (default 10000)")
        ->check(CLI::PositiveNumber);
    bool memoryLine = false;
    cli.add_flag("--line-in-memory", memoryLine,
                 "put the register on a line in memory instead of a pseudo-terminal");
    CLI11_PARSE(cli, argc, argv);

    ecrsim::Options options;
    options.baud = baud;
    // The item count is given to the simulated register only in memory mode; otherwise it keeps
    // its own default.
    if (memoryReads > 0)
        options.items = items;
    benchsupport::InProcessServer server(options, memoryLine ? benchsupport::Line::Memory
                                                             : benchsupport::Line::Pty);
    tillora::Settings settings;
    settings.ServerIP = "127.0.0.1";
    settings.ServerPort = server.Port();
    if (memoryReads > 0) {
        MemoryFigures memory;
        // Settings and the count are copied into the thread. std::ref lets the worker fill
        // `memory` in this frame, which is read only after join.
        std::thread worker(MeasureMemory, settings, memoryReads, std::ref(memory));
        app.exec();
        worker.join();
        server.Stop();
        // Success needs no exception, no failed request, and the last read's row count equal to
        // --items.
        if (!memory.error.empty() || memory.failures > 0 || memory.itemsRead != items) {
            std::fprintf(stderr, "bench failed (%d failed requests, %zu items read): %s\n",
                         memory.failures, memory.itemsRead, memory.error.c_str());
            return 1;
        }
        std::printf("%d reads of %u items (every other one in the background, its result "
                    "fetched), %.0f s, register on a %s\n",
                    memoryReads, items, memory.seconds,
                    memoryLine ? "line in memory" : "pseudo-terminal");
        std::printf("RSS after the first read  %.1f MB\n", memory.afterFirst);
        for (const auto& [done, rss] : memory.along)
            std::printf("RSS after %6d reads     %.1f MB\n", done, rss);
        std::printf("RSS after the last read   %.1f MB\n", memory.last);
        std::printf("peak RSS                  %.1f MB\n", memory.peak);
        return 0;
    }
    Figures figures;
    std::thread worker(Measure, settings, runs, clients, std::ref(figures));
    app.exec();
    worker.join();
    server.Stop();
    if (!figures.error.empty() || figures.failures > 0) {
        std::fprintf(stderr, "bench failed (%d failed requests): %s\n", figures.failures,
                     figures.error.c_str());
        return 1;
    }
    // With a direct median of 2 ms and an API median of 2.5 ms, this prints 2.50 ms = 400.0
    // requests/s, and 0.50 ms added (25.0 %).
    const double direct = Median(figures.direct), api = Median(figures.api);
    std::printf("departments, %d reads each%s\n", runs, baud ? "" : " (line not paced)");
    std::printf("direct read (no HTTP)   median %.2f ms\n", direct * 1e3);
    std::printf("GET through the API     median %.2f ms = %.1f requests/s\n", api * 1e3, 1 / api);
    std::printf("added by the API        %.2f ms per request (%.1f %%)\n", (api - direct) * 1e3,
                direct > 0 ? (api - direct) * 100 / direct : 0.0);
    std::printf("%d clients at once       %.1f requests/s (one register: queued in turn)\n",
                clients, figures.concurrentRequests / figures.concurrentSeconds);
    return 0;
}
