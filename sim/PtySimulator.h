#pragma once
// The simulated register on a pseudo-terminal: a client opens the slave side as
// its serial port; a thread of our own serves the master side until Stop().
#include "sim/Simulator.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace ecrsim {

class PtySimulator {
public:
    explicit PtySimulator(Options options);
    ~PtySimulator();
    PtySimulator(const PtySimulator&) = delete;
    PtySimulator& operator=(const PtySimulator&) = delete;

    // Opens the pty and starts serving it; returns the slave path. Throws
    // std::runtime_error when the pty cannot be opened.
    std::string Start();
    // Stops serving and closes the pty; returns once the serving thread has ended.
    void Stop();

    std::string SlavePath() const { return slavePath_; }
    // The register itself, to look at what it holds; only while it is not
    // served (before Start, after Stop).
    const Simulator& Register() const { return simulator_; }
    Simulator& Register() { return simulator_; }
    std::uint64_t FramesServed() const { return framesServed_.load(); }
    // Waits until `frames` request frames have been served, or the serving
    // has ended, or `timeout` has passed; returns whether the frames were served.
    bool WaitForFrames(std::uint64_t frames, std::chrono::milliseconds timeout);
    // The register's own time spent on commands, without the line.
    std::chrono::nanoseconds ProcessingTime() const {
        return std::chrono::nanoseconds(processingNs_.load());
    }

private:
    void Run();
    void Serve();
    void Served(bool ended);
    void CloseAll();

    Options options_;
    Simulator simulator_; // only the serving thread touches it while it runs
    std::string slavePath_;
    int master_ = -1;
    int slave_ = -1; // kept open so that the pty outlives a client that closes it
    int wake_ = -1;
    std::thread thread_;
    std::atomic<std::uint64_t> framesServed_{0};
    std::mutex servedMutex_;
    std::condition_variable servedChanged_;
    bool ended_ = false;
    std::atomic<std::int64_t> processingNs_{0};
};

} // namespace ecrsim
