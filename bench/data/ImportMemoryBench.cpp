// The memory an import of a price list takes, from the file read to the
// table file saved: `import items PRICES.csv -o items.csv` in one process.
// The price list is a ";"-separated file of 100,000 items with the item
// page's field names as its header. It states the price list's size
// (file_MB), how far reading the sheet raised the process's peak (sheet_MB),
// how far the whole import raised it (rise_MB) and that over the file's
// size (of_file).
//
// BM_ImportWideFile: the same import of a table file near the largest a user
// keeps (1,000,000 rows of about 260 bytes: the item fields and four notes
// the page does not take). Goal: under 3 times the file.
//
// On the two-core build machine (release build, December 2026): the wide
// file of 233 MiB imports with a rise of 593 MB (2.54 times the file), its
// peak while the sheet is read (the file's bytes and its rows); the 4 MB
// price list with 57 MB (the sheet alone 23 MB; the table of 100,000 items
// takes most of the rest, about 300 bytes an item, while a row of the price
// list is 40). Before a row's cells were
// kept in one text and given back as the rows were taken, the wide file
// was refused at row 791,124 for passing the 512 MB a sheet may take, and
// the price list rose by 79 MB (the sheet alone 47 MB).
//
// Linux only: the peak is the kernel's VmHWM, reset through
// /proc/self/clear_refs.
#include "bench/support/PeakCounters.h"
#include "bench/support/TableFiles.h"
#include "tests/support/ScriptedHost.h"
#include "tool/catalog/PageCatalog.h"
#include "tool/data/TableFile.h"
#include "tool/exchange/ColumnMatch.h"
#include "tool/exchange/Sheet.h"
#include "tool/exchange/SheetImport.h"
#include "tool/pages/PageSetup.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace {

using namespace tillora;
using benchsupport::ResetPeak;
using benchsupport::StateRise;
using benchsupport::StatusMegabytes;

constexpr int kItems = 100'000;

struct ItemsPage {
    ItemsPage() : page(CreatePage(PageNamed("items"), host)) { SetupPage(*page, ModelList[0], 2); }
    test::ScriptedHost host;
    std::unique_ptr<TfrmBaseFrame> page;
};

std::string WritePriceList() {
    const std::string path =
        (std::filesystem::temp_directory_path() / "bench_import_memory_prices.csv").string();
    std::ofstream out(path, std::ios::binary);
    out << "PLU;Name;VAT;Prc;PrcType;Stn;Grp\r\n";
    for (int i = 1; i <= kItems; ++i)
        out << i << ";Item number " << 10000 + i % 90000 << ';' << i % 8 << ';' << i % 1000 << '.'
            << 10 + i % 90 << ";0;" << 1 + i % 99 << ';' << 1 + i % 50 << "\r\n";
    return path;
}

// The import of `source` as tillora-cli's `import items SOURCE -o FILE` does
// it, expecting `rows` rows taken; the file is removed after.
void MeasureImport(benchmark::State& state, const std::string& source, int rows) {
    const std::string output = source + ".table";
    const double file = static_cast<double>(std::filesystem::file_size(source)) / (1024.0 * 1024.0);
    for (auto _ : state) {
        state.PauseTiming();
        malloc_trim(0);
        const double base = StatusMegabytes("VmRSS");
        ResetPeak();
        state.ResumeTiming();
        {
            ItemsPage items;
            Sheet sheet = ReadSheet(source, {});
            state.counters["sheet_MB"] = StatusMegabytes("VmHWM") - base;
            const ColumnMapping mapping =
                MatchColumns(items.page->MemTable, items.page->Columns(), sheet.Header);
            const ImportReport report = ImportSheet(*items.page, std::move(sheet), mapping);
            if (report.Added != rows) {
                state.SkipWithError(report.Problems.empty()
                                        ? "rows missing"
                                        : DescribeProblem(report.Problems.front()).c_str());
                break;
            }
            TableFile::Save(items.page->MemTable, output);
        }
        state.PauseTiming();
        StateRise(state, StatusMegabytes("VmHWM") - base, file);
        state.ResumeTiming();
    }
    std::remove(source.c_str());
    std::remove(output.c_str());
}

void BM_ImportMemory(benchmark::State& state) {
    MeasureImport(state, WritePriceList(), kItems);
}
BENCHMARK(BM_ImportMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ImportWideFile(benchmark::State& state) {
    MeasureImport(state, benchsupport::WriteWideFile("bench_import_memory_wide.csv"),
                  benchsupport::kWideRows);
}
BENCHMARK(BM_ImportWideFile)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
