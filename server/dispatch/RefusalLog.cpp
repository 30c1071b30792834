/*
 * Keeps one window per address and reason: Note opens it and returns a line at once, later calls
 * inside it only count, and Flush reports and removes ended windows, timed by NextFlushInMs.
 */
#include "server/dispatch/RefusalLog.h"

#include <algorithm>

namespace kassgate {

RefusalLog::RefusalLog(Clock now, qint64 windowMs, QString verb)
    : now_(std::move(now)), windowMs_(windowMs), verb_(std::move(verb)) {}

std::optional<QString> RefusalLog::Note(const QString& address, const QString& peer,
                                        const QString& reason) {
    const qint64 now = now_();
    auto key = qMakePair(address, reason);
    // Once the table is full, a new address is counted under kOthers with the same reason.
    if (!windows_.contains(key) && windows_.size() >= kMaxWindows)
        key.first = QString::fromLatin1(kOthers);
    const auto found = windows_.find(key);
    if (found != windows_.end() && now - found->start < windowMs_) {
        ++found->more;
        return std::nullopt;
    }
    windows_.insert(key, Window{now, 0});
    return QStringLiteral("%1 %2: %3").arg(verb_, peer, reason);
}

QStringList RefusalLog::Flush(bool all) {
    const qint64 now = now_();
    QStringList lines;
    for (auto it = windows_.begin(); it != windows_.end();) {
        if (!all && now - it->start < windowMs_) {
            ++it;
            continue;
        }
        // A window without repeats is dropped silently, since Note already logged its first
        // refusal.
        if (it->more > 0) {
            lines << QStringLiteral("%1 %2: %3, %4 more times in %5 s")
                         .arg(verb_, it.key().first, it.key().second)
                         .arg(it->more)
                         .arg((std::min(now - it->start, windowMs_) + 999) / 1000);
        }
        it = windows_.erase(it);
    }
    return lines;
}

std::optional<qint64> RefusalLog::NextFlushInMs() const {
    std::optional<qint64> next;
    const qint64 now = now_();
    for (const Window& window : windows_) {
        // An already ended window gives 0, asking for an immediate flush.
        const qint64 in = std::max<qint64>(0, window.start + windowMs_ - now);
        next = next ? std::min(*next, in) : in;
    }
    return next;
}

} // namespace kassgate
