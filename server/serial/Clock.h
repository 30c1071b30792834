#pragma once
// The millisecond tick count the serial link measures its time-outs with.
#include <cstdint>

namespace ecrserial {

// A millisecond tick count that wraps around at 2^32; only differences count.
class Clock {
public:
    virtual ~Clock() = default;
    virtual std::uint32_t NowMs() const = 0;
};

// Milliseconds of std::chrono::steady_clock.
class SteadyClock final : public Clock {
public:
    std::uint32_t NowMs() const override;

    // The one instance a port uses unless it is given another clock.
    static SteadyClock& Instance();
};

} // namespace ecrserial
