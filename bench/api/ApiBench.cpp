// What the HTTP API adds to a read: the departments page read from a
// simulated register directly (as tillora-cli's own read does, without its
// process start) and through `serve` with an HTTP client, one client at a
// time and several at once. The register, its line and the relay run in this
// process; the relay on the Qt event loop of the main thread.
#include "bench/support/InProcessServer.h"
#include "tool/api/ApiHost.h"
#include "tool/api/ApiServer.h"
#include "tool/api/ApiService.h"
#include "tool/catalog/PageCatalog.h"
#include "tool/pages/PageSetup.h"
#include "tool/shell/ModelList.h"

#include <CLI/CLI.hpp>
#include <QCoreApplication>
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <sstream>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

struct Figures {
    std::vector<double> direct, api;
    double concurrentSeconds = 0;
    int concurrentRequests = 0;
    int failures = 0;
    std::string error;
};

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
            tillora::JobProgress progress;
            tillora::ApiHost host(settings);
            host.Attach(progress);
            auto start = Clock::now();
            auto page = tillora::CreatePage(info, host);
            tillora::SetupPage(*page, tillora::EcrModel(settings.EcrModelIndex), settings.DecPoint);
            page->FindAction(tillora::ActionRole::ReadAll)->Handler();
            figures.direct.push_back(Seconds(start));

            start = Clock::now();
            const auto answer = client.Get(path.c_str(), auth);
            figures.api.push_back(Seconds(start));
            if (!answer || answer->status != 200)
                ++figures.failures;
        }
        std::vector<std::thread> threads;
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

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    CLI::App cli{"The HTTP API's requests per second and its time above a direct read"};
    int runs = 50;
    int clients = 4;
    std::uint32_t baud = 0;
    cli.add_option("-n,--runs", runs, "reads of each kind")->check(CLI::PositiveNumber);
    cli.add_option("-c,--clients", clients, "clients at once in the last part")
        ->check(CLI::PositiveNumber);
    cli.add_option("--baud", baud, "let the simulated register pace its line at this rate");
    CLI11_PARSE(cli, argc, argv);

    ecrsim::Options options;
    options.baud = baud;
    benchsupport::InProcessServer server(options);
    tillora::Settings settings;
    settings.ServerIP = "127.0.0.1";
    settings.ServerPort = server.Port();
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
