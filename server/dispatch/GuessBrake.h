#pragma once
// Slows down guessing of the password: after a wrong one, the address waits before
// its next attempt is looked at, a little longer after each wrong one in a row.
#include <QHash>
#include <QString>
#include <functional>

namespace kassgate {

class GuessBrake {
public:
    // Milliseconds on a steady clock.
    using Clock = std::function<qint64()>;

    static constexpr qint64 kFirstDelayMs = 500;
    static constexpr qint64 kMaxDelayMs = 4000;
    // An address that has not failed for this long starts afresh.
    static constexpr qint64 kForgetMs = 60000;
    // Addresses remembered at most; the ones that failed longest ago go first.
    static constexpr int kMaxAddresses = 4096;

    explicit GuessBrake(Clock now = SteadyMs);

    // How long the address still waits before its next attempt; 0: it may try now.
    qint64 WaitMs(const QString& address) const;
    void Failed(const QString& address);
    void Passed(const QString& address);

    static qint64 SteadyMs();

private:
    struct Record {
        int failures = 0;
        qint64 lastFailure = 0;
    };
    qint64 DelayAfter(int failures) const;
    void Forget(qint64 now);

    Clock now_;
    QHash<QString, Record> records_;
};

} // namespace kassgate
