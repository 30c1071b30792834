#pragma once
// The wall time of one step, in milliseconds, for the benchmarks that print
// their figures themselves.
#include <chrono>
#include <functional>

namespace benchsupport {

inline double Millis(const std::function<void()>& step) {
    const auto start = std::chrono::steady_clock::now();
    step();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

} // namespace benchsupport
