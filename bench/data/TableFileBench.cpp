// Saving, loading and locating in a table of 30,000 items with the item
// page's fields.
#include "tool/data/MemTable.h"
#include "tool/data/TableFile.h"

#include "tests/support/ItemTable.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

using tillora::FieldType;
using tillora::MemTable;
using tillora::TableFile;

// Every table in these benchmarks is filled with this many rows.
constexpr int kItems = 30000;

using testsupport::DefineItems;

// Keys 37 apart, so every row has its own: i = 2 gives 4800000000074. Filling and locating both
// use it, so each lookup targets a row that exists.
std::int64_t PluOf(int i) {
    return 4800000000000 + std::int64_t{i} * 37;
}

// Fills the rows in order i = 0 … kItems−1, posting each row after setting its fields.
void FillItems(MemTable& table) {
    table.DisableControls();
    for (int i = 0; i < kItems; ++i) {
        table.Append();
        table.Fields(0).SetAsInteger(PluOf(i));
        table.Fields(1).SetText("Item number " + std::to_string(i));
        table.Fields(2).SetAsInteger(1 + i % 8);
        table.Fields(3).SetText(std::to_string(i % 1000) + "." + std::to_string(10 + i % 90));
        table.Fields(4).SetAsInteger(i % 3);
        table.Fields(5).SetAsInteger(1 + i % 99);
        table.Fields(6).SetAsInteger(1 + i % 50);
        // Field 7 stays unset on every fourth row (i = 0, 4, 8 …), so 7,500 of the 30,000 rows
        // leave it empty.
        if (i % 4 != 0)
            table.Fields(7).SetText(std::to_string(3800000000000 + i));
        table.Post();
    }
    table.EnableControls();
}

// The item page checks every row before it is posted; a check of similar
// weight keeps the load honest.
void CheckRows(MemTable& table) {
    // Throws when field 0's text is longer than 15 characters or field 1 holds ';'. Keys from
    // PluOf have 13 digits and names have no ';', so the filled rows never trip it; it only adds
    // the weight of the check.
    table.BeforePost = [](MemTable& t) {
        if (t.Fields(0).AsText().size() > 15 ||
            t.Fields(1).AsString().find(';') != std::string::npos)
            throw std::runtime_error("refused");
    };
}

void BM_WriteItems(benchmark::State& state) {
    MemTable table;
    DefineItems(table);
    FillItems(table);
    for (auto _ : state)
        benchmark::DoNotOptimize(TableFile::Write(table));
}
BENCHMARK(BM_WriteItems)->Unit(benchmark::kMillisecond);

void BM_ReadItems(benchmark::State& state) {
    MemTable source;
    DefineItems(source);
    FillItems(source);
    // The text is written once outside the timed loop, and every iteration reads the same text
    // into the same table.
    std::string text = TableFile::Write(source);
    MemTable table;
    DefineItems(table);
    CheckRows(table);
    for (auto _ : state)
        TableFile::Read(table, text);
    // Reports throughput as iterations times the text's size in bytes.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ReadItems)->Unit(benchmark::kMillisecond);

std::string BenchFile() {
    return (std::filesystem::temp_directory_path() / "bench_table_file_items.csv").string();
}

void BM_SaveItems(benchmark::State& state) {
    MemTable table;
    DefineItems(table);
    FillItems(table);
    const std::string path = BenchFile();
    for (auto _ : state)
        TableFile::Save(table, path);
    std::remove(path.c_str());
}
BENCHMARK(BM_SaveItems)->Unit(benchmark::kMillisecond);

void BM_LoadItems(benchmark::State& state) {
    const std::string path = BenchFile();
    {
        // The source table lives in its own scope, so its memory is freed before the timed loads.
        MemTable source;
        DefineItems(source);
        FillItems(source);
        TableFile::Save(source, path);
    }
    MemTable table;
    DefineItems(table);
    CheckRows(table);
    for (auto _ : state)
        TableFile::Load(table, path);
    std::remove(path.c_str());
}
BENCHMARK(BM_LoadItems)->Unit(benchmark::kMillisecond);

void BM_LocateItem(benchmark::State& state) {
    MemTable table;
    DefineItems(table);
    FillItems(table);
    int i = 0;
    for (auto _ : state) {
        bool found = table.Locate("PLU", tillora::Value(PluOf(i)));
        benchmark::DoNotOptimize(found);
        // 7919 has no factor in common with 30000, so the index visits every row before repeating:
        // 0, 7919, 15838, 23757, then 1676.
        i = (i + 7919) % kItems;
    }
}
BENCHMARK(BM_LocateItem);

} // namespace

BENCHMARK_MAIN();
