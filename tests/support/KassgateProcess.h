#pragma once
// A real `kassgate --headless --simulate` for tests, on a free loopback port,
// and a few helpers for starting programs and picking ports.
#include <QCoreApplication>
#include <QProcess>
#include <QStringList>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

namespace tillora::test {

inline constexpr int kProcessWaitMs = 60000;

// QProcess wants an application object; tests built on gtest_main have none.
inline void EnsureApplication() {
    static int argc = 1;
    static char name[] = "test";
    static char* argv[] = {name, nullptr};
    if (QCoreApplication::instance() == nullptr)
        static QCoreApplication app(argc, argv);
}

// A loopback socket listening on a port of the system's choice. While it
// lives nothing else gets its port; it accepts nothing by itself. A blocking
// one is a fake server's: its thread waits in accept on Fd().
class LoopbackListener {
public:
    explicit LoopbackListener(bool blocking = false)
        : fd_(::socket(AF_INET, SOCK_STREAM | (blocking ? 0 : SOCK_NONBLOCK), 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
            ::listen(fd_, 5) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            throw std::runtime_error("cannot listen on loopback");
        port_ = ntohs(address.sin_port);
    }
    ~LoopbackListener() { ::close(fd_); }
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;

    int Port() const { return port_; }
    int Fd() const { return fd_; }
    // Whether a client has connected (its connection waits in the backlog).
    bool HasConnection() const {
        const int client = ::accept(fd_, nullptr, nullptr);
        if (client < 0)
            return false;
        ::close(client);
        return true;
    }

private:
    int fd_;
    int port_ = 0;
};

// A port free at the moment of the call.
inline int FreePort() {
    return LoopbackListener().Port();
}

class KassgateProcess {
public:
    // Starts the server and waits for its "listening" line; a port taken
    // meanwhile by someone else makes it try another. `line`: where the
    // register is, its simulated one by default (or "--serial", a pty).
    explicit KassgateProcess(QStringList line = {"--simulate"}) : line_(std::move(line)) {
        EnsureApplication();
        for (int attempt = 0; attempt < 5 && port_ == 0; ++attempt)
            Start(FreePort());
        if (port_ == 0)
            throw std::runtime_error("kassgate did not start: " + output_);
    }
    ~KassgateProcess() {
        if (process_ && process_->state() != QProcess::NotRunning) {
            process_->terminate();
            if (!process_->waitForFinished(kProcessWaitMs))
                process_->kill();
            process_->waitForFinished(kProcessWaitMs);
        }
    }
    KassgateProcess(const KassgateProcess&) = delete;
    KassgateProcess& operator=(const KassgateProcess&) = delete;

    int Port() const { return port_; }
    qint64 ProcessId() const { return process_ ? process_->processId() : 0; }
    bool Running() const { return process_ && process_->state() == QProcess::Running; }

private:
    void Start(int port) {
        process_ = std::make_unique<QProcess>();
        process_->setProgram(QStringLiteral(KASSGATE_PROGRAM));
        process_->setArguments(
            QStringList{"--headless"} + line_ +
            QStringList{"--listen", "127.0.0.1", "--tcp-port", QString::number(port)});
        process_->setProcessChannelMode(QProcess::SeparateChannels);
        process_->start();
        if (!process_->waitForStarted(kProcessWaitMs))
            return;
        while (!process_->canReadLine()) {
            if (!process_->waitForReadyRead(kProcessWaitMs))
                break;
        }
        const std::string line = process_->readLine().toStdString();
        if (line.starts_with("Kassgate listening on")) {
            port_ = port;
            return;
        }
        output_ = line + process_->readAllStandardError().toStdString();
        process_->kill();
        process_->waitForFinished(kProcessWaitMs);
    }

    QStringList line_;
    std::unique_ptr<QProcess> process_;
    int port_ = 0;
    std::string output_;
};

} // namespace tillora::test
