#pragma once
// Slows down guessing of the password: after a wrong one, the address waits before
// its next attempt is looked at, a little longer after each wrong one in a row. Its
// network (/24, IPv6 /64) waits the same way, so that a guesser gains nothing by
// changing its address within it, and every attempt waits a shorter while after
// any wrong one, so that nobody is judged faster from many networks.
#include <QHash>
#include <QString>
#include <functional>

namespace kassgate {

class GuessBrake {
public:
    // Milliseconds on a steady clock.
    using Clock = std::function<qint64()>;

    enum class Scope { Address, Network, All };
    struct Pause {
        qint64 ms = 0; // 0: the attempt may be judged now
        Scope scope = Scope::Address;
    };

    // An address, and a network, after its wrong ones in a row.
    static constexpr qint64 kFirstDelayMs = 500;
    static constexpr qint64 kMaxDelayMs = 4000;
    // Every address after wrong ones in a row anywhere.
    static constexpr qint64 kAllFirstDelayMs = 100;
    static constexpr qint64 kAllMaxDelayMs = 1000;
    // Wrong ones that lie this long back are forgotten: the next starts afresh.
    static constexpr qint64 kForgetMs = 60000;
    // Addresses (and networks) remembered at most; the ones that failed longest
    // ago go first.
    static constexpr int kMaxAddresses = 4096;

    explicit GuessBrake(Clock now = SteadyMs);

    // How long an attempt from the address still waits before it is judged, and
    // which brake keeps it longest; 0: it may be judged now.
    Pause PauseFor(const QString& address) const;
    qint64 WaitMs(const QString& address) const { return PauseFor(address).ms; }
    void Failed(const QString& address);
    // Forgets the address's own wrong ones; its network and the others keep theirs.
    void Passed(const QString& address);

    // The network of an address as the brake counts it: "10.0.0.0/24", "fd00:1::/64".
    static QString NetworkOf(const QString& address);
    static qint64 SteadyMs();

private:
    struct Record {
        int failures = 0;
        qint64 lastFailure = 0;
    };
    // The wrong ones of one scope, by key.
    struct Counts {
        qint64 firstDelayMs = 0;
        qint64 maxDelayMs = 0;
        QHash<QString, Record> records;

        qint64 WaitMs(const QString& key, qint64 now) const;
        void Failed(const QString& key, qint64 now);
    };

    Clock now_;
    Counts addresses_{kFirstDelayMs, kMaxDelayMs, {}};
    Counts networks_{kFirstDelayMs, kMaxDelayMs, {}};
    Counts all_{kAllFirstDelayMs, kAllMaxDelayMs, {}};
};

} // namespace kassgate
