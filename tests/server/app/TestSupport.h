#pragma once
// Helpers of the server application's tests: a pseudo-terminal that stands for a
// serial line, and a TCP port that nothing listens on.
#include <QHostAddress>
#include <QTcpServer>

#include <fcntl.h>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace kassgate::test {

// The master side of a pty; its slave path opens like a serial port. Nobody answers
// on it unless the test does.
class PtyMaster {
public:
    PtyMaster() : fd_(posix_openpt(O_RDWR | O_NOCTTY)) {
        if (fd_ < 0 || grantpt(fd_) != 0 || unlockpt(fd_) != 0 || !ptsname(fd_))
            throw std::runtime_error("cannot open a pseudo-terminal");
        slave_ = ptsname(fd_);
    }
    ~PtyMaster() { close(fd_); }
    PtyMaster(const PtyMaster&) = delete;
    PtyMaster& operator=(const PtyMaster&) = delete;

    int Fd() const { return fd_; }
    const std::string& SlavePath() const { return slave_; }

private:
    int fd_;
    std::string slave_;
};

// A port that was free a moment ago on every local address.
inline quint16 FreeTcpPort() {
    QTcpServer probe;
    if (!probe.listen(QHostAddress::Any, 0))
        throw std::runtime_error("no free TCP port");
    return probe.serverPort();
}

} // namespace kassgate::test
