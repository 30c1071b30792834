#pragma once
// The simulated register without any I/O: bytes from the line in, bytes for the
// line out. It cuts request frames, runs their commands, frames the answers and
// adds the faults the options ask for.
#include "sim/EcrDevice.h"
#include "sim/FrameReceiver.h"
#include "sim/Options.h"

#include <chrono>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace ecrsim {

inline constexpr std::uint32_t kSynIntervalMs = 100;

// What goes back on the line for one request frame: while busy, a SYN every
// kSynIntervalMs; then the bytes.
struct Reply {
    std::uint32_t busyMs = 0;
    std::string bytes;
};

// SYNs a register busy for `busyMs` sends: at 0, 100, 200 ... ms before its answer.
std::size_t SynCount(std::uint32_t busyMs);

class Simulator {
public:
    explicit Simulator(const Options& options);

    std::vector<Reply> Receive(std::string_view fromLine);

    // The same as Receive, with each reply's SYNs sent ahead of it at once.
    std::string OnBytes(std::string_view fromLine);

    bool HasPartialFrame() const { return receiver_.HasPartialFrame(); }
    void DropPartialFrame() { receiver_.DropPartialFrame(); }

    EcrDevice& Device() { return device_; }
    const EcrDevice& Device() const { return device_; }

    // Request frames whose command ran, and the time the commands took.
    std::uint64_t FramesServed() const { return framesServed_; }
    std::chrono::nanoseconds ProcessingTime() const { return processing_; }

private:
    bool Chance(double probability);
    std::string Noise();
    void Serve(const RequestFrame& frame, std::vector<Reply>& replies);

    Faults faults_;
    std::uint32_t nakLeft_;
    std::mt19937_64 random_;
    FrameReceiver receiver_;
    EcrDevice device_;
    std::uint64_t framesServed_ = 0;
    std::chrono::nanoseconds processing_{0};
};

} // namespace ecrsim
