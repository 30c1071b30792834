// The memory a table file takes while it loads and while it is saved.
//
// BM_LoadItemsMemory: 100,000 and 1,000,000 items (the most a file may hold)
// with the item page's fields, each row checked as the pages check texts;
// it states the peak resident memory of the process while loading
// (peak_MB), how far the load raised it (load_MB: the file's bytes and the
// rows together) and what one row costs (bytes_per_row). Goal: under 100 MB
// for 100,000 items.
//
// BM_WideFileLoad and BM_WideFileSave: a file of 1,000,000 rows of about
// 260 bytes (the item fields and four notes of 36 characters), near the
// largest a table file may be. Each states the file's size (file_MB), how
// far the step raised the process's peak above what it held before the
// table was made (rise_MB) and that rise over the file's size (of_file):
// loading it, and saving it from the table loaded. Goal: under 3. On the
// two-core build machine (release build, December 2026): a file of 233 MiB
// loads with a rise of 569 MB (2.44 times the file) and saves with 571 MB
// (2.45); the items cost 309 bytes a row. Before values took 24 bytes (40
// with a text apart) and the file was read and written in parts, the same
// steps took 4.35 and 4.54 times the file.
//
// Linux only: the peak is the kernel's VmHWM, reset before each step
// through /proc/self/clear_refs.
#include "bench/support/PeakCounters.h"
#include "bench/support/TableFiles.h"
#include "tool/data/MemTable.h"
#include "tool/data/RegisterText.h"
#include "tool/data/TableFile.h"

#include "tests/support/ItemTable.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

namespace {

using benchsupport::kWideRows;
using benchsupport::ResetPeak;
using benchsupport::StateRise;
using benchsupport::StatusMegabytes;
using benchsupport::WriteItemsFile;
using benchsupport::WriteWideFile;
using tillora::MemTable;
using tillora::TableFile;

void BM_LoadItemsMemory(benchmark::State& state) {
    const auto items = static_cast<int>(state.range(0));
    const std::string path = WriteItemsFile("bench_table_memory_items.csv", items);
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

// A table of the item fields and four notes, and its file of `rows` rows.
void DefineWide(MemTable& table) {
    table.AddField("PLU", tillora::FieldType::LargeInt);
    table.AddField("Name", tillora::FieldType::String, 22);
    table.AddField("VAT", tillora::FieldType::Integer);
    table.AddField("Prc", tillora::FieldType::String, 10);
    table.AddField("PrcType", tillora::FieldType::Integer);
    table.AddField("Stn", tillora::FieldType::Integer);
    table.AddField("Grp", tillora::FieldType::Integer);
    table.AddField("Bar", tillora::FieldType::String, 15);
    for (const char* note : {"Note1", "Note2", "Note3", "Note4"})
        table.AddField(note, tillora::FieldType::String, 40);
    table.SetKeyField("PLU");
    table.Open();
}

// The process's peak over `base` while `step` runs, and over the file's size.
template <typename Step>
void StatePeak(benchmark::State& state, double base, double fileMegabytes, Step step) {
    ResetPeak();
    state.ResumeTiming();
    step();
    state.PauseTiming();
    StateRise(state, StatusMegabytes("VmHWM") - base, fileMegabytes);
}

void BM_WideFileLoad(benchmark::State& state) {
    const std::string path = WriteWideFile("bench_table_memory_wide.csv");
    const double file = static_cast<double>(std::filesystem::file_size(path)) / (1024.0 * 1024.0);
    for (auto _ : state) {
        state.PauseTiming();
        malloc_trim(0);
        const double base = StatusMegabytes("VmRSS");
        {
            MemTable table;
            DefineWide(table);
            StatePeak(state, base, file, [&] { TableFile::Load(table, path); });
            if (table.RecordCount() != kWideRows)
                state.SkipWithError("the file did not load whole");
        }
        state.ResumeTiming();
    }
    std::remove(path.c_str());
}
BENCHMARK(BM_WideFileLoad)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_WideFileSave(benchmark::State& state) {
    const std::string path = WriteWideFile("bench_table_memory_wide.csv");
    const std::string saved = path + ".saved";
    const double file = static_cast<double>(std::filesystem::file_size(path)) / (1024.0 * 1024.0);
    for (auto _ : state) {
        state.PauseTiming();
        malloc_trim(0);
        const double base = StatusMegabytes("VmRSS");
        {
            MemTable table;
            DefineWide(table);
            TableFile::Load(table, path);
            malloc_trim(0);
            StatePeak(state, base, file, [&] { TableFile::Save(table, saved); });
            if (std::filesystem::file_size(saved) != std::filesystem::file_size(path))
                state.SkipWithError("the file saved is not the file loaded");
        }
        state.ResumeTiming();
    }
    std::remove(path.c_str());
    std::remove(saved.c_str());
}
BENCHMARK(BM_WideFileSave)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
