// A page of 30,000 items as JSON and back: what `read items --json` and the
// HTTP API add to a read, and what taking the rows of a PUT costs.
#include "tests/support/ScriptedHost.h"
#include "tool/catalog/PageCatalog.h"
#include "tool/data/TableFile.h"
#include "tool/exchange/PageJson.h"
#include "tool/pages/PageSetup.h"

#include <QJsonDocument>
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

using namespace tillora;

constexpr int kItems = 30000;

std::string ItemsFile() {
    std::string text = "\"PLU\";\"Name\";\"VAT\";\"Prc\";\"PrcType\";\"Stn\";\"Grp\";\"Bar\";\r\n";
    for (int i = 1; i <= kItems; ++i)
        text += "\"" + std::to_string(i) + "\";\"Item number " + std::to_string(i) + "\";\"" +
                std::to_string(i % 8) + "\";\"" + std::to_string(i % 1000) + "." +
                std::to_string(10 + i % 90) + "\";\"0\";\"" + std::to_string(1 + i % 99) + "\";\"" +
                std::to_string(1 + i % 50) + "\";\"" + std::to_string(3800000000000 + i) +
                "\";\r\n";
    return text;
}

struct ItemsPage {
    ItemsPage() : page(CreatePage(PageNamed("items"), host)) { SetupPage(*page, ModelList[0], 2); }
    test::ScriptedHost host;
    std::unique_ptr<TfrmBaseFrame> page;
};

void BM_PageJson(benchmark::State& state) {
    ItemsPage items;
    TableFile::Read(items.page->MemTable, ItemsFile());
    for (auto _ : state)
        benchmark::DoNotOptimize(QJsonDocument(PageJson(items.page->Info(), *items.page))
                                     .toJson(QJsonDocument::Compact));
    state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_PageJson)->Unit(benchmark::kMillisecond);

void BM_TakeJsonRows(benchmark::State& state) {
    ItemsPage source;
    TableFile::Read(source.page->MemTable, ItemsFile());
    const QByteArray json =
        QJsonDocument(PageJson(source.page->Info(), *source.page)).toJson(QJsonDocument::Compact);
    ItemsPage items;
    for (auto _ : state) {
        const QJsonArray rows = QJsonDocument::fromJson(json).object()["rows"].toArray();
        const ImportReport report = TakeJsonRows(*items.page, rows, ImportMode::Replace);
        if (report.Added != kItems)
            state.SkipWithError("rows refused");
    }
    state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_TakeJsonRows)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
