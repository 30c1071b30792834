#pragma once
// Turns POSIX signals into a Qt signal on the event loop's thread. The handler
// only writes the signal number into a socket pair; a socket notifier reads it.
#include <QObject>

#include <csignal>
#include <initializer_list>
#include <vector>

class QSocketNotifier;

namespace kassgate {

class SignalNotifier : public QObject {
    Q_OBJECT
public:
    // Only one instance may exist at a time. Throws std::runtime_error when the
    // socket pair or a handler cannot be set up.
    explicit SignalNotifier(std::initializer_list<int> signalNumbers, QObject* parent = nullptr);
    ~SignalNotifier() override;

signals:
    void Raised(int signalNumber);

private:
    void OnReadable();
    // Puts the earlier handlers back and closes the socket pair.
    void Release();

    struct Saved {
        int number;
        struct sigaction action;
    };
    std::vector<Saved> saved_;
    QSocketNotifier* notifier_ = nullptr;
};

} // namespace kassgate
