/*
 * Slows repeated failures with waits counted at three scopes: the address, its network (/24 for
 * IPv4, /64 for IPv6), and all clients under one empty key. Each Counts maps a key to a failure
 * count and its last failure time, and the wait doubles per failure up to a cap. PauseFor returns
 * the longest of the three waits with its scope; Failed counts at all three scopes, while Passed
 * removes only the address's record.
 */
#include "server/dispatch/GuessBrake.h"

#include <QHostAddress>

#include <algorithm>
#include <chrono>

namespace kassgate {

namespace {

// For example, with first 1000 and most 8000: one failure waits 1000, two wait 2000, and four or
// more wait 8000. Doubling stops at the cap, so the value cannot overflow.
qint64 DelayAfter(int failures, qint64 first, qint64 most) {
    qint64 delay = first;
    for (int i = 1; i < failures && delay < most; ++i)
        delay *= 2;
    return std::min(delay, most);
}

} // namespace

GuessBrake::GuessBrake(Clock now) : now_(std::move(now)) {}

// The steady clock does not move when the wall clock is set.
qint64 GuessBrake::SteadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

QString GuessBrake::NetworkOf(const QString& address) {
    const QHostAddress host(address);
    if (host.protocol() == QAbstractSocket::IPv4Protocol)
        return QHostAddress(host.toIPv4Address() & 0xFFFFFF00u).toString() + QStringLiteral("/24");
    if (host.protocol() == QAbstractSocket::IPv6Protocol) {
        Q_IPV6ADDR bytes = host.toIPv6Address();
        // Keeps the first 8 bytes, the /64 prefix, and zeroes the rest.
        std::fill(std::begin(bytes.c) + 8, std::end(bytes.c), quint8{0});
        return QHostAddress(bytes).toString() + QStringLiteral("/64");
    }
    return address; // not an address: counted on its own
}

qint64 GuessBrake::Counts::WaitMs(const QString& key, qint64 now) const {
    const auto found = records.constFind(key);
    if (found == records.constEnd())
        return 0;
    // For example, a last failure at 10000 with a delay of 2000 and now at 11500 leaves 500; a
    // wait already over gives 0.
    const qint64 until = found->lastFailure + DelayAfter(found->failures, firstDelayMs, maxDelayMs);
    return std::max<qint64>(0, until - now);
}

void GuessBrake::Counts::Failed(const QString& key, qint64 now) {
    // When the table is full and the key is new, records idle for kForgetMs go first, then the
    // oldest by lastFailure, until there is room.
    if (records.size() >= kMaxAddresses && !records.contains(key)) {
        records.removeIf(
            [now](const auto& entry) { return now - entry.value().lastFailure >= kForgetMs; });
        while (records.size() >= kMaxAddresses) {
            const auto oldest = std::min_element(
                records.begin(), records.end(),
                [](const Record& a, const Record& b) { return a.lastFailure < b.lastFailure; });
            records.erase(oldest);
        }
    }
    Record& record = records[key];
    // A record idle for kForgetMs starts again at one failure.
    if (now - record.lastFailure >= kForgetMs)
        record.failures = 0;
    ++record.failures;
    record.lastFailure = now;
}

GuessBrake::Pause GuessBrake::PauseFor(const QString& address) const {
    const qint64 now = now_();
    Pause pause{addresses_.WaitMs(address, now), Scope::Address};
    const qint64 network = networks_.WaitMs(NetworkOf(address), now);
    if (network > pause.ms)
        pause = {network, Scope::Network};
    // The empty key is the single record shared by every client.
    const qint64 all = all_.WaitMs(QString(), now);
    if (all > pause.ms)
        pause = {all, Scope::All};
    return pause;
}

void GuessBrake::Failed(const QString& address) {
    const qint64 now = now_();
    addresses_.Failed(address, now);
    networks_.Failed(NetworkOf(address), now);
    all_.Failed(QString(), now);
}

void GuessBrake::Passed(const QString& address) {
    addresses_.records.remove(address);
}

} // namespace kassgate
