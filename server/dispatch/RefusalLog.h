#pragma once
// Keeps the log short when one address is refused again and again: the first
// refusal of an address for a reason is told at once, the ones that follow within
// a window are counted and told as one line when the window ends. The same serves
// for attempts held back ("held" instead of "refused"), and the address may be a
// network or any other key the reason is counted by.
#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace kassgate {

class RefusalLog {
public:
    using Clock = std::function<qint64()>; // milliseconds on a steady clock
    static constexpr qint64 kWindowMs = 60000;
    // Addresses counted apart at most; beyond them, refusals of new addresses
    // are counted together under kOthers.
    static constexpr int kMaxWindows = 1024;
    static constexpr const char* kOthers = "other addresses";

    explicit RefusalLog(Clock now, qint64 windowMs = kWindowMs,
                        QString verb = QStringLiteral("refused"));

    // The line to log now ("refused PEER: REASON"), or nothing when the refusal
    // is only counted.
    std::optional<QString> Note(const QString& address, const QString& peer, const QString& reason);
    // The lines of the windows that have ended with refusals counted
    // ("refused ADDRESS: REASON, N more times in S s"); all of them with `all`.
    QStringList Flush(bool all = false);
    // When the next window ends, in ms from now; nothing while none is open.
    std::optional<qint64> NextFlushInMs() const;

private:
    struct Window {
        qint64 start = 0;
        int more = 0;
    };
    Clock now_;
    qint64 windowMs_;
    QString verb_;
    QHash<QPair<QString, QString>, Window> windows_; // by address and reason
};

} // namespace kassgate
