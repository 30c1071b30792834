/*
 * Turns the rows done, the total and the start time into a rate, a time left and the display
 * texts: Rate feeds SecondsLeft, both feed RateAndTimeLeft, and Text and RowText put the row
 * counts in front of what it gives.
 */
#include "tool/operations/ProgressMeter.h"

#include <fmt/format.h>

namespace tillora {

std::optional<double> TProgressMeter::Rate(Clock::time_point now) const {
    const double seconds = std::chrono::duration<double>(now - start_).count();
    if (seconds <= 0)
        return std::nullopt;
    return static_cast<double>(done_) / seconds;
}

std::optional<long long> TProgressMeter::SecondsLeft(Clock::time_point now) const {
    const std::optional<double> rate = Rate(now);
    // If done_ is past total_, the unsigned difference below would wrap, so no estimate is given
    // then.
    if (total_ == 0 || !rate || *rate <= 0 || done_ > total_)
        return std::nullopt;
    // Rounds to the nearest second: 2000 rows left at 250 rows/s gives 8.0 + 0.5, cut to 8.
    // RateAndTimeLeft shows it as "0:08".
    return static_cast<long long>(static_cast<double>(total_ - done_) / *rate + 0.5);
}

std::string TProgressMeter::RateAndTimeLeft(Clock::time_point now) const {
    std::string text;
    if (const auto rate = Rate(now))
        text += fmt::format(", {:.0f} rows/s", *rate);
    if (const auto left = SecondsLeft(now))
        text += fmt::format(", {}:{:02} left", *left / 60, *left % 60);
    return text;
}

std::string TProgressMeter::Text(Clock::time_point now) const {
    return (total_ > 0 ? fmt::format("{}/{} rows", done_, total_) : fmt::format("{} rows", done_)) +
           RateAndTimeLeft(now);
}

std::string TProgressMeter::RowText(Clock::time_point now) const {
    // A total taken from the register's last known rows can be passed.
    return (total_ > 0 && done_ <= total_ ? fmt::format("Row {} of {}", done_, total_)
                                          : fmt::format("Row {}", done_)) +
           RateAndTimeLeft(now);
}

} // namespace tillora
