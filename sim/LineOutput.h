#pragma once
// The register's side of a serial line: puts replies on it in order, SYNs while
// the register is busy, then the answer, each byte no earlier than the line
// speed allows when it is paced. Pure timekeeping: the caller says what time it
// is and writes out what comes due.
#include "sim/Simulator.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

namespace ecrsim {

class LineOutput {
public:
    using Clock = std::chrono::steady_clock;

    // The longest a paced line keeps due bytes back to hand them over together,
    // as a UART's receive FIFO does: the last byte of a reply is never held.
    static constexpr std::chrono::microseconds kPaceBudget{1000};

    // baud 0: every byte is due at once.
    explicit LineOutput(std::uint32_t baud);

    // `bytes` arrived at `now`: the time the line needed to carry them ends then.
    Clock::time_point Received(std::size_t bytes, Clock::time_point now);

    // A reply that may start no earlier than `earliest`.
    void Add(Reply reply, Clock::time_point earliest);

    // Appends to `out` what has come due by `now`.
    void Advance(Clock::time_point now, std::string& out);

    // When Advance has something more to hand over; nothing when all is out.
    std::optional<Clock::time_point> NextDue() const;
    // Whether NextDue is a paced reply's last byte: the moment the other end
    // waits for, which a late wake-up would push back.
    bool NextDueEndsReply() const;

private:
    struct Scheduled {
        Reply reply;
        Clock::time_point earliest;
    };
    enum class Phase { Idle, Busy, Sending };

    // The time byte n (counted from 1) of the current reply has been carried.
    Clock::time_point ByteDue(std::size_t n) const;

    std::chrono::nanoseconds byteTime_;
    std::size_t bytesPerWake_;
    Clock::time_point rxEnd_{};
    Clock::time_point txEnd_{}; // when the line has carried the last reply
    std::deque<Scheduled> queue_;
    Phase phase_ = Phase::Idle;
    Clock::time_point busyUntil_{}, nextSyn_{}, sendStart_{};
    std::string bytes_;
    std::size_t sent_ = 0;
};

} // namespace ecrsim
