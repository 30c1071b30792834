// A year of daily snapshots of 50 registers with 100 departments each (1.8
// million report rows) in SQLite, and the monthly history of the departments
// report over all of them. The database is made once and kept (--db FILE):
// filling it takes far longer than the query.
#include "tool/history/HistoryDatabase.h"
#include "tool/history/HistoryQuery.h"
#include "tool/history/HistoryStore.h"

#include <QCoreApplication>
#include <QFile>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace {

using namespace tillora;

constexpr int kRegisters = 50;
constexpr int kDays = 365;
constexpr int kDepartments = 100;

std::string databasePath = "bench-history.sqlite";

void Fill(THistoryDatabase& database) {
    THistoryStore store(database);
    if (store.Snapshots().size() == static_cast<std::size_t>(kRegisters * kDays))
        return;
    std::fprintf(stderr, "Filling %s with %d snapshots...\n", databasePath.c_str(),
                 kRegisters * kDays);
    const QDateTime first(QDate(2026, 1, 1), QTime(21, 30), Qt::UTC);
    for (int day = 0; day < kDays; ++day)
        for (int r = 0; r < kRegisters; ++r) {
            PageReport page{
                "departments-report", {{"QTY", "Quantity", 3}, {"Sum", "Turnover", 2}}, {}};
            for (int d = 1; d <= kDepartments; ++d)
                page.Rows.push_back({d,
                                     "",
                                     {Fixed::FromRaw((d * 7 + day) % 50 * 1000),
                                      Fixed::FromRaw((r + 1) * (d + day) * 100)}});
            Snapshot snapshot;
            snapshot.Register = {"shop " + std::to_string(r), "10.0.0.1", 4999, 1};
            snapshot.Taken = first.addDays(day);
            snapshot.ToolVersion = "v0.0.0.0";
            snapshot.Pages.push_back(std::move(page));
            store.Store(snapshot);
        }
}

void MonthlyDepartments(benchmark::State& state) {
    THistoryDatabase database(databasePath);
    Fill(database);
    std::size_t lines = 0;
    for (auto _ : state) {
        const HistoryResult result =
            QueryHistory(database, {"departments-report", {}, {}, HistoryPeriod::Month, {}, false});
        lines = result.Lines.size();
        benchmark::DoNotOptimize(result);
    }
    state.counters["lines"] = static_cast<double>(lines);
}
BENCHMARK(MonthlyDepartments)->Unit(benchmark::kMillisecond)->MinTime(3.0);

void DailyOneRegister(benchmark::State& state) {
    THistoryDatabase database(databasePath);
    Fill(database);
    for (auto _ : state)
        benchmark::DoNotOptimize(QueryHistory(
            database, {"departments-report", {}, {}, HistoryPeriod::Day, {"shop 7"}, false}));
}
BENCHMARK(DailyOneRegister)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string(argv[i]) == "--db")
            databasePath = argv[i + 1];
    benchmark::Initialize(&argc, argv, nullptr);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
