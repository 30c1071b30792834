#pragma once
// The process's memory as the kernel counts it, for the benchmarks that
// measure how far a step raises the peak (Linux only: /proc/self).
#include <fstream>
#include <string>
#include <string_view>

namespace benchsupport {

// A value of /proc/self/status in MB ("VmRSS", "VmHWM"); 0 when missing.
inline double StatusMegabytes(std::string_view key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with(key) && line.size() > key.size() && line[key.size()] == ':')
            return std::stod(line.substr(key.size() + 1)) / 1024.0;
    return 0.0;
}

// Starts VmHWM afresh from the memory held now.
inline void ResetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

} // namespace benchsupport
