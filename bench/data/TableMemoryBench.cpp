// The memory a table file of items takes while it loads: 100,000 and
// 1,000,000 items (the most a file may hold) with the item page's fields,
// each row checked as the pages check texts. Each run states the peak
// resident memory of the process while loading (peak_MB), how far the load
// raised it (load_MB: the file's bytes and the rows together) and what one
// row costs (bytes_per_row). Goal: under 100 MB for 100,000 items.
//
// Linux only: the peak is the kernel's VmHWM, reset before each load
// through /proc/self/clear_refs.
#include "tool/data/MemTable.h"
#include "tool/data/RegisterText.h"
#include "tool/data/TableFile.h"

#include "tests/support/ItemTable.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace {

using tillora::MemTable;
using tillora::TableFile;

// A value of /proc/self/status in kB ("VmRSS", "VmHWM").
double StatusMegabytes(std::string_view key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with(key) && line.size() > key.size() && line[key.size()] == ':')
            return std::stod(line.substr(key.size() + 1)) / 1024.0;
    return 0.0;
}

void ResetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

// A file of `items` items as a user keeps them: 17-character names, prices
// with two decimals, 13-digit barcodes on three items of four.
std::string WriteItemsFile(int items) {
    const std::string path =
        (std::filesystem::temp_directory_path() / "bench_table_memory_items.csv").string();
    std::ofstream out(path, std::ios::binary);
    out << "\"PLU\";\"Name\";\"VAT\";\"Prc\";\"PrcType\";\"Stn\";\"Grp\";\"Bar\";\r\n";
    for (int i = 0; i < items; ++i) {
        out << '"' << 4800000000000 + std::int64_t{i} * 37 << "\";\"Item number "
            << 10000 + i % 90000 << "\";\"" << 1 + i % 8 << "\";\"" << i % 1000 << '.'
            << 10 + i % 90 << "\";\"" << i % 3 << "\";\"" << 1 + i % 99 << "\";\"" << 1 + i % 50
            << "\";";
        if (i % 4 != 0)
            out << '"' << 3800000000000 + i << '"';
        out << ";\r\n";
    }
    return path;
}

void BM_LoadItemsMemory(benchmark::State& state) {
    const auto items = static_cast<int>(state.range(0));
    const std::string path = WriteItemsFile(items);
    for (auto _ : state) {
        state.PauseTiming();
        malloc_trim(0);
        const double before = StatusMegabytes("VmRSS");
        ResetPeak();
        state.ResumeTiming();
        {
            MemTable table;
            testsupport::DefineItems(table);
            table.BeforePostRule = [](MemTable& t) {
                for (int field : {1, 3, 7})
                    tillora::CheckRegisterText(t.FieldDefAt(field).Name,
                                               t.Fields(field).AsValue().StringView());
            };
            TableFile::Load(table, path);
            if (table.RecordCount() != items)
                state.SkipWithError("the file did not load whole");
            state.PauseTiming();
            const double peak = StatusMegabytes("VmHWM");
            state.counters["peak_MB"] = peak;
            state.counters["load_MB"] = peak - before;
            state.counters["bytes_per_row"] = (peak - before) * 1024.0 * 1024.0 / items;
            state.ResumeTiming();
        }
    }
    std::remove(path.c_str());
}
BENCHMARK(BM_LoadItemsMemory)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
