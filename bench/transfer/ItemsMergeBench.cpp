// Merging 30,000 item rows read from the register into the items page: a read
// of the whole table into an empty page, and a read of every item into a page
// that already holds them all.
#include "tool/catalog/PageCatalog.h"
#include "tool/operations/EcrCommThread.h"
#include "tool/pages/FramePLUDatabase_QX_700_PLUS.h"
#include "tool/pages/PageSetup.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using namespace tillora;

constexpr int kItems = 30000;

// Answers every operation with the register's rows, as a read leaves them.
class AnsweringHost final : public TPageHost {
public:
    // The rows each operation gets as its result, in the order given here.
    std::vector<std::string> Answers;

    // Agrees to every question, so no run stops for a dialog.
    bool AskYesNo(const std::string&) override { return true; }
    int MsgBox(const MsgBoxRequest&) override { return kIdYes; }
    // Runs nothing: it copies Answers into the operation's Rows and calls OnDone at once. The
    // timings therefore hold only the page's merge of the rows.
    void RunWithProgress(TEcrCommThread& operation, const std::string&) override {
        *operation.Rows = Answers;
        operation.OnDone();
    }
    Settings& MainSettings() override { return settings_; }
    const ConnectionSettings& Connection() override { return connection_; }
    std::optional<std::string> ChooseFile(const std::string&, const std::string&) override {
        return std::nullopt;
    }

private:
    Settings settings_;
    ConnectionSettingsOf<Settings> connection_{settings_};
};

// Rows in the register's order, with the barcode before the price, for PLUs 1 to 30000.
std::vector<std::string> RegisterRows() {
    std::vector<std::string> rows;
    for (int i = 1; i <= kItems; ++i)
        rows.push_back(std::to_string(i) + ";ITEM " + std::to_string(i) + ";" +
                       std::to_string(i % 3) + ";" + std::to_string(3800000000000LL + i) + ";" +
                       std::to_string(i % 1000) + "." + std::to_string(10 + i % 90) + ";" +
                       std::to_string(i % 3) + ";" + std::to_string(1 + i % 99) + ";" +
                       std::to_string(1 + i % 50) + ";;");
    return rows;
}

void BM_MergeReadAll(benchmark::State& state) {
    AnsweringHost host;
    host.Answers = RegisterRows();
    // The last answer is "D", as a read of the whole table leaves it.
    host.Answers.push_back("D");
    TfrmPLUDatabase_QX_700_PLUS page(host, PageNamed("items"));
    SetupPage(page, ModelList[0], 2);
    for (auto _ : state) {
        page.acReadAllItemsExecute(); // empties the table first
        benchmark::DoNotOptimize(page.MemTable.RecordCount());
    }
    // Checked once after all runs: the table must hold exactly 30000 records.
    if (page.MemTable.RecordCount() != kItems)
        state.SkipWithError("not every row was merged");
    // Counted per row, so the report gives rows per second.
    state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_MergeReadAll)->Unit(benchmark::kMillisecond);

void BM_MergeReadSelectedIntoFullTable(benchmark::State& state) {
    AnsweringHost host;
    host.Answers = RegisterRows();
    host.Answers.push_back("D");
    TfrmPLUDatabase_QX_700_PLUS page(host, PageNamed("items"));
    SetupPage(page, ModelList[0], 2);
    page.acReadAllItemsExecute();
    // The selected read gets the item rows alone, without the "D" that ends the full read.
    host.Answers.pop_back();
    // Every record is selected, so each run reads all 30000 items into a table that already holds
    // them. The count must stay at 30000, so no row may add a record or drop one.
    for (page.MemTable.First(); !page.MemTable.Eof(); page.MemTable.Next())
        page.Selection().push_back(page.MemTable.GetBookmark());
    for (auto _ : state) {
        page.acReadSelectedItemsExecute();
        benchmark::DoNotOptimize(page.MemTable.RecordCount());
    }
    if (page.MemTable.RecordCount() != kItems)
        state.SkipWithError("rows were added or lost");
    state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_MergeReadSelectedIntoFullTable)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
