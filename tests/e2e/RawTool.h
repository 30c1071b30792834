#pragma once
// A tool reduced to its socket: packets as bytes over a blocking loopback
// connection, for what the server does with a client that is not Tillora.
#include "tests/support/KassgateProcess.h"

#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QSignalSpy>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <string_view>

namespace tillora::test {

// A request as the tool sends it: N = 0, ECR number 1.
inline std::string Request(int set, int cmd, const std::string& text = {}, int result = 0) {
    std::string packet{
        static_cast<char>(5 + text.size()), static_cast<char>(set), static_cast<char>(cmd), 0, 1,
        static_cast<char>(result)};
    return packet + text;
}

class RawTool {
public:
    // receiveBuffer: the size of the socket's receive buffer; 0 for the system's.
    explicit RawTool(int port, int receiveBuffer = 0) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
        if (receiveBuffer > 0)
            ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const int one = 1;
        ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        connected_ =
            fd_ >= 0 && ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~RawTool() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    RawTool(const RawTool&) = delete;
    RawTool& operator=(const RawTool&) = delete;

    bool Connected() const { return connected_; }
    int LocalPort() const {
        sockaddr_in address{};
        socklen_t size = sizeof address;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size);
        return ntohs(address.sin_port);
    }
    std::string Peer() const { return "127.0.0.1:" + std::to_string(LocalPort()); }

    bool Send(std::string_view bytes) {
        while (!bytes.empty()) {
            const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
        return true;
    }

    // One answer packet; empty when none came before the connection ended or
    // the wait for a broken build ran out.
    std::string ReadPacket() {
        std::string packet;
        while (packet.empty() || packet.size() < 1u + static_cast<unsigned char>(packet[0])) {
            const std::size_t want =
                packet.empty() ? 1 : 1u + static_cast<unsigned char>(packet[0]) - packet.size();
            char buffer[256];
            const ssize_t n = Receive(buffer, want);
            if (n <= 0)
                return {};
            packet.append(buffer, static_cast<std::size_t>(n));
        }
        return packet;
    }

    std::string Exchange(const std::string& request) {
        return Send(request) ? ReadPacket() : std::string();
    }

    // Whether the server ends the connection (and sends nothing more first).
    bool ClosedByServer() {
        char byte;
        return Receive(&byte, 1) <= 0;
    }

private:
    ssize_t Receive(char* buffer, std::size_t size) {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, kProcessWaitMs) != 1)
            return -1;
        return ::recv(fd_, buffer, size, 0);
    }

    int fd_;
    bool connected_ = false;
};

inline std::string ReadText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

// Follows a log file line by line as the server appends to it, also after the
// server has moved it aside and started a new one.
class LogTail {
public:
    explicit LogTail(const QString& path)
        : path_(path), file_(path), watcher_({path, QFileInfo(path).absolutePath()}) {
        file_.open(QIODevice::ReadOnly);
        QObject::connect(&watcher_, &QFileSystemWatcher::fileChanged, &wake_, &QEventLoop::quit);
        QObject::connect(&watcher_, &QFileSystemWatcher::directoryChanged, &wake_,
                         &QEventLoop::quit);
        QObject::connect(&timeout_, &QTimer::timeout, &wake_, [this] {
            timedOut_ = true;
            wake_.quit();
        });
        timeout_.setSingleShot(true);
    }

    // The next whole line; empty when none came before the wait for a broken
    // build ran out.
    std::string NextLine() {
        for (;;) {
            pending_ += file_.readAll().toStdString();
            if (const auto end = pending_.find('\n'); end != std::string::npos) {
                std::string line = pending_.substr(0, end);
                pending_.erase(0, end + 1);
                return line;
            }
            if (Rotated()) {
                file_.close();
                file_.open(QIODevice::ReadOnly);
                watcher_.addPath(path_);
                continue;
            }
            // Wakes when the file grows or the folder changes (the file moved aside).
            timedOut_ = false;
            timeout_.start(kProcessWaitMs);
            wake_.exec();
            if (timedOut_)
                return {};
        }
    }

private:
    bool Rotated() const {
        struct stat now {};
        struct stat open {};
        return ::stat(path_.toLocal8Bit().constData(), &now) == 0 &&
               ::fstat(file_.handle(), &open) == 0 && now.st_ino != open.st_ino;
    }

    QString path_;
    QFile file_;
    QFileSystemWatcher watcher_;
    QEventLoop wake_;
    QTimer timeout_;
    bool timedOut_ = false;
    std::string pending_;
};

// Waits until the file holds text, as the server writes it.
inline bool WaitForText(const QString& path, const std::string& text) {
    QFileSystemWatcher watcher({path});
    QSignalSpy changed(&watcher, &QFileSystemWatcher::fileChanged);
    while (ReadText(path).find(text) == std::string::npos) {
        if (!changed.wait(kProcessWaitMs))
            return false;
    }
    return true;
}

} // namespace tillora::test
