#include "server/dispatch/GuessBrake.h"

#include <algorithm>
#include <chrono>

namespace kassgate {

GuessBrake::GuessBrake(Clock now) : now_(std::move(now)) {}

qint64 GuessBrake::SteadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

qint64 GuessBrake::DelayAfter(int failures) const {
    qint64 delay = kFirstDelayMs;
    for (int i = 1; i < failures && delay < kMaxDelayMs; ++i)
        delay *= 2;
    return std::min(delay, kMaxDelayMs);
}

qint64 GuessBrake::WaitMs(const QString& address) const {
    const auto found = records_.constFind(address);
    if (found == records_.constEnd())
        return 0;
    const qint64 until = found->lastFailure + DelayAfter(found->failures);
    return std::max<qint64>(0, until - now_());
}

void GuessBrake::Failed(const QString& address) {
    const qint64 now = now_();
    Forget(now);
    Record& record = records_[address];
    if (now - record.lastFailure >= kForgetMs)
        record.failures = 0;
    ++record.failures;
    record.lastFailure = now;
}

void GuessBrake::Passed(const QString& address) {
    records_.remove(address);
}

void GuessBrake::Forget(qint64 now) {
    if (records_.size() < kMaxAddresses)
        return;
    records_.removeIf(
        [now](const auto& entry) { return now - entry.value().lastFailure >= kForgetMs; });
    while (records_.size() >= kMaxAddresses) {
        const auto oldest = std::min_element(
            records_.begin(), records_.end(),
            [](const Record& a, const Record& b) { return a.lastFailure < b.lastFailure; });
        records_.erase(oldest);
    }
}

} // namespace kassgate
