/*
 * Puts replies on a line modelled only in time. Received moves the end of incoming traffic
 * forward, and Add queues a reply with the time it may start. Advance, given the current time,
 * takes a reply from Idle through Busy to Sending and appends to `out` each byte whose carrying
 * time has passed. In Busy it sends SYNs every kSynIntervalMs until busyMs has passed. NextDue
 * tells the caller when Advance next has something to add.
 */
#include "sim/LineOutput.h"

#include "common/Frame.h"

#include <algorithm>

namespace ecrsim {

using namespace std::chrono_literals;

LineOutput::LineOutput(std::uint32_t baud)
    : byteTime_(baud ? std::chrono::nanoseconds(10'000'000'000LL / baud) : 0ns),
      bytesPerWake_(byteTime_ > 0ns ? std::max<std::size_t>(1, kPaceBudget / byteTime_) : 1) {}

LineOutput::Clock::time_point LineOutput::Received(std::size_t bytes, Clock::time_point now) {
    if (byteTime_ == 0ns)
        return now;
    // Bytes read back to back extend the previous end rather than restarting at now, since the
    // line carries one byte per byte time.
    rxEnd_ = std::max(rxEnd_, now) + static_cast<std::int64_t>(bytes) * byteTime_;
    return rxEnd_;
}

void LineOutput::Add(Reply reply, Clock::time_point earliest) {
    queue_.push_back({std::move(reply), earliest});
}

LineOutput::Clock::time_point LineOutput::ByteDue(std::size_t n) const {
    return sendStart_ + static_cast<std::int64_t>(n) * byteTime_;
}

void LineOutput::Advance(Clock::time_point now, std::string& out) {
    while (true) {
        if (phase_ == Phase::Idle) {
            if (queue_.empty() || queue_.front().earliest > now)
                return;
            Reply reply = std::move(queue_.front().reply);
            // A paced reply starts when the line is free for it, not when this
            // thread got round to it: a late wake-up only hands its bytes over
            // together, it does not stretch the line.
            const Clock::time_point start =
                byteTime_ > 0ns ? std::max(queue_.front().earliest, txEnd_) : now;
            queue_.pop_front();
            bytes_ = std::move(reply.bytes);
            sent_ = 0;
            phase_ = reply.busyMs ? Phase::Busy : Phase::Sending;
            busyUntil_ = start + std::chrono::milliseconds(reply.busyMs);
            nextSyn_ = sendStart_ = start;
        }
        if (phase_ == Phase::Busy) {
            if (now < busyUntil_) {
                if (now >= nextSyn_) {
                    out.push_back(ecrserial::kSyn);
                    // Taking the later of the two keeps a late wake-up from sending a burst of
                    // SYNs to catch up; one call sends at most one SYN.
                    nextSyn_ = std::max(nextSyn_ + std::chrono::milliseconds(kSynIntervalMs), now);
                }
                return;
            }
            phase_ = Phase::Sending;
            sendStart_ = byteTime_ > 0ns ? busyUntil_ : now;
        }
        std::size_t due = bytes_.size();
        if (byteTime_ > 0ns && now < ByteDue(due))
            due = static_cast<std::size_t>((now - sendStart_) / byteTime_);
        out.append(bytes_, sent_, due - sent_);
        sent_ = due;
        if (sent_ < bytes_.size())
            return;
        // The next paced reply starts no earlier than this, however early it was queued.
        txEnd_ = ByteDue(bytes_.size());
        phase_ = Phase::Idle;
    }
}

std::optional<LineOutput::Clock::time_point> LineOutput::NextDue() const {
    switch (phase_) {
    case Phase::Idle:
        if (queue_.empty())
            return std::nullopt;
        return queue_.front().earliest;
    case Phase::Busy:
        return std::min(nextSyn_, busyUntil_);
    case Phase::Sending:
        // Wakes when the next bytesPerWake_ bytes have all been carried, or at the reply's end if
        // fewer remain.
        return ByteDue(std::min(sent_ + bytesPerWake_, bytes_.size()));
    }
    return std::nullopt;
}

bool LineOutput::NextDueEndsReply() const {
    return byteTime_ > 0ns && phase_ == Phase::Sending && sent_ + bytesPerWake_ >= bytes_.size();
}

} // namespace ecrsim
