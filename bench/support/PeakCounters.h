#pragma once
// The counters a Google Benchmark states for a step's rise of the peak.
#include "bench/support/PeakMemory.h"

#include <benchmark/benchmark.h>

namespace benchsupport {

// The counters of a step that raised the peak by `rise` MB over a file of
// `fileMegabytes`: the file's size, the rise and the rise over the file.
inline void StateRise(benchmark::State& state, double rise, double fileMegabytes) {
    state.counters["file_MB"] = fileMegabytes;
    state.counters["rise_MB"] = rise;
    state.counters["of_file"] = rise / fileMegabytes;
}

} // namespace benchsupport
