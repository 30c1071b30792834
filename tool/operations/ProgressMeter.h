#pragma once
// How far an operation has come: the rows done of the rows it works through
// (when known beforehand), the rows per second and the time left. The window's
// progress bar and tillora-cli's progress line both show it.
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

namespace tillora {

class TProgressMeter {
public:
    using Clock = std::chrono::steady_clock;

    // `total` 0: not known (a read of a whole table).
    TProgressMeter(std::size_t total, Clock::time_point start) : total_(total), start_(start) {}

    void Step() { ++done_; }
    std::size_t Done() const { return done_; }
    std::size_t Total() const { return total_; }

    // Rows per second so far; nothing before any time has passed.
    std::optional<double> Rate(Clock::time_point now) const;
    // Whole seconds left at the rate so far; nothing when the total or the rate is not known.
    std::optional<long long> SecondsLeft(Clock::time_point now) const;

    // "1000/3000 rows, 250 rows/s, 0:08 left" (the parts known so far).
    std::string Text(Clock::time_point now) const;
    // "Row 1000 of 3000, 250 rows/s, 0:08 left" or "Row 1000, 250 rows/s".
    std::string RowText(Clock::time_point now) const;

private:
    std::string RateAndTimeLeft(Clock::time_point now) const;

    std::size_t total_;
    Clock::time_point start_;
    std::size_t done_ = 0;
};

} // namespace tillora
