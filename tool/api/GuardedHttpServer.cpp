#include "tool/api/GuardedHttpServer.h"

#include "tool/api/ApiMessage.h"

#include <fmt/format.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

namespace tillora {

namespace {

using Clock = std::chrono::steady_clock;
using StopCheck = std::function<bool()>;

// How often a wait looks whether the server is stopping.
constexpr std::chrono::milliseconds kSlice{200};
// A connection being ended: how long, and how many bytes, what the client
// still sends is thrown away so that the answer reaches it before the close.
constexpr std::chrono::milliseconds kLinger{1000};
constexpr std::size_t kLingerBytes = 64 * 1024;

thread_local bool closeAfterAnswer = false;

const std::function<bool()> kNeverStop = [] { return false; };

// Waits until `fd` is ready for `events` (or has failed: the read or write
// then says how). False when `deadline` passed first or the server stops.
bool WaitFor(int fd, short events, Clock::time_point deadline, const StopCheck& stopping) {
    for (;;) {
        const auto now = Clock::now();
        if (now >= deadline || stopping())
            return false;
        const auto wait = std::min<Clock::duration>(deadline - now, kSlice);
        pollfd ready{fd, events, 0};
        const int result =
            ::poll(&ready, 1,
                   static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(wait).count()));
        if (result > 0)
            return true;
        if (result < 0 && errno != EINTR)
            return false;
    }
}

std::string AddressText(const sockaddr_storage& address, int& port) {
    char text[INET6_ADDRSTRLEN] = {};
    if (address.ss_family == AF_INET) {
        const auto& in = reinterpret_cast<const sockaddr_in&>(address);
        ::inet_ntop(AF_INET, &in.sin_addr, text, sizeof text);
        port = ntohs(in.sin_port);
    } else if (address.ss_family == AF_INET6) {
        const auto& in6 = reinterpret_cast<const sockaddr_in6&>(address);
        ::inet_ntop(AF_INET6, &in6.sin6_addr, text, sizeof text);
        port = ntohs(in6.sin6_port);
    }
    return text;
}

std::string EndOf(int fd, bool peer, int& port) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    auto* raw = reinterpret_cast<sockaddr*>(&address);
    port = -1;
    if ((peer ? ::getpeername(fd, raw, &length) : ::getsockname(fd, raw, &length)) != 0)
        return {};
    return AddressText(address, port);
}

ssize_t Receive(int fd, char* data, std::size_t size) {
    for (;;) {
        const ssize_t got = ::recv(fd, data, size, 0);
        if (got >= 0 || errno != EINTR)
            return got;
    }
}

// A connection's bytes: first those read with the head (the head and what
// came after it), then the socket's, each read and write within `timeout`.
// A stop of the server does not cut them: the request under way is answered.
class ConnectionStream final : public httplib::Stream {
public:
    ConnectionStream(int fd, std::string& pending, std::chrono::milliseconds timeout)
        : fd_(fd), pending_(pending), timeout_(timeout) {}

    using httplib::Stream::write;

    bool is_readable() const override {
        return !pending_.empty() || WaitFor(fd_, POLLIN, Clock::now() + timeout_, kNeverStop);
    }
    bool is_writable() const override {
        return WaitFor(fd_, POLLOUT, Clock::now() + timeout_, kNeverStop);
    }
    ssize_t read(char* data, size_t size) override {
        if (!pending_.empty()) {
            const std::size_t taken = std::min(size, pending_.size());
            std::memcpy(data, pending_.data(), taken);
            pending_.erase(0, taken);
            return static_cast<ssize_t>(taken);
        }
        if (!WaitFor(fd_, POLLIN, Clock::now() + timeout_, kNeverStop))
            return -1;
        return Receive(fd_, data, size);
    }
    ssize_t write(const char* data, size_t size) override {
        if (!WaitFor(fd_, POLLOUT, Clock::now() + timeout_, kNeverStop))
            return -1;
        for (;;) {
            const ssize_t sent = ::send(fd_, data, size, MSG_NOSIGNAL);
            if (sent >= 0 || errno != EINTR)
                return sent;
        }
    }
    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        ip = EndOf(fd_, true, port);
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override {
        ip = EndOf(fd_, false, port);
    }
    socket_t socket() const override { return fd_; }

private:
    const int fd_;
    std::string& pending_;
    const std::chrono::milliseconds timeout_;
};

enum class Head { Complete, Idle, Closed, TooLate, TooLarge };

// Reads until `pending` holds a whole request head (its blank line).
// `wholeBy`: the deadline of the whole head; without it the first byte may
// take `limits.KeepAlive` and the head then `limits.HeadDeadline`.
Head ReadHead(int fd, std::string& pending, std::optional<Clock::time_point> wholeBy,
              const HttpLimits& limits, const StopCheck& stopping) {
    Clock::time_point deadline = wholeBy ? *wholeBy
                                         : (pending.empty() ? Clock::now() + limits.KeepAlive
                                                            : Clock::now() + limits.HeadDeadline);
    std::size_t searched = 0;
    for (;;) {
        const std::size_t from = searched > 3 ? searched - 3 : 0;
        if (pending.find("\r\n\r\n", from) != std::string::npos ||
            pending.find("\n\n", from) != std::string::npos)
            return Head::Complete;
        searched = pending.size();
        if (pending.size() > limits.MaxHead)
            return Head::TooLarge;
        if (!WaitFor(fd, POLLIN, deadline, stopping))
            return stopping() || (pending.empty() && !wholeBy) ? Head::Idle : Head::TooLate;
        char buffer[4096];
        const ssize_t got = Receive(fd, buffer, sizeof buffer);
        if (got <= 0)
            return Head::Closed;
        if (pending.empty() && !wholeBy)
            deadline = Clock::now() + limits.HeadDeadline;
        pending.append(buffer, static_cast<std::size_t>(got));
    }
}

// An answer written by this layer, before or instead of the library's.
void Answer(int fd, int status, const char* reason, const std::string& code,
            const std::string& message) {
    const std::string body = ErrorResponse(status, code, message).BodyText();
    const std::string text = fmt::format("HTTP/1.1 {} {}\r\nContent-Type: application/json\r\n"
                                         "Content-Length: {}\r\nConnection: close\r\n\r\n{}",
                                         status, reason, body.size(), body);
    // Small enough for the socket's buffer; a client that reads nothing loses it.
    [[maybe_unused]] const ssize_t sent =
        ::send(fd, text.data(), text.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
}

// Ends the connection after its last answer: the client sees the end at once;
// what it still sends is read and dropped for a moment (bounded in time and
// bytes), since a close with unread bytes would reset the connection and could
// take the answer with it.
void EndConnection(int fd) {
    ::shutdown(fd, SHUT_WR);
    const auto until = Clock::now() + kLinger;
    std::size_t dropped = 0;
    char buffer[4096];
    while (dropped < kLingerBytes && WaitFor(fd, POLLIN, until, kNeverStop)) {
        const ssize_t got = Receive(fd, buffer, sizeof buffer);
        if (got <= 0)
            break;
        dropped += static_cast<std::size_t>(got);
    }
}

} // namespace

bool AddressCounter::Enter(const std::string& address) {
    std::lock_guard lock(mutex_);
    std::size_t& open = open_[address];
    if (open >= cap_)
        return false;
    ++open;
    return true;
}

void AddressCounter::Leave(const std::string& address) {
    std::lock_guard lock(mutex_);
    if (const auto found = open_.find(address); found != open_.end() && --found->second == 0)
        open_.erase(found);
}

GuardedHttpServer::GuardedHttpServer(HttpLimits limits, RefusalLog log)
    : limits_(limits), log_(std::move(log)), addresses_(limits.ConnectionsPerAddress) {}

void GuardedHttpServer::Shut() {
    const socket_t listening = svr_sock_.exchange(INVALID_SOCKET);
    if (listening != INVALID_SOCKET) {
        ::shutdown(listening, SHUT_RDWR);
        ::close(listening);
    }
}

void GuardedHttpServer::CloseAfterAnswer() {
    closeAfterAnswer = true;
}

bool GuardedHttpServer::process_and_close_socket(socket_t sock) {
    int port = 0;
    const std::string client = EndOf(sock, true, port);
    if (addresses_.Enter(client)) {
        struct Leave {
            AddressCounter& counter;
            const std::string& client;
            ~Leave() { counter.Leave(client); }
        } leave{addresses_, client};
        Serve(sock, client);
    } else {
        Answer(sock, 503, "Service Unavailable", "too_many_connections",
               fmt::format("{} connections from this address are open already; close one or try "
                           "again later.",
                           limits_.ConnectionsPerAddress));
        log_(client, 503);
        EndConnection(sock);
    }
    ::close(sock);
    return true;
}

void GuardedHttpServer::Serve(socket_t sock, const std::string& client) {
    const StopCheck stopping = [this] { return Stopping(); };
    std::string pending;
    std::optional<Clock::time_point> wholeBy = Clock::now() + limits_.HeadDeadline;
    for (std::size_t served = 0; served < limits_.RequestsPerConnection; ++served) {
        const Head head = ReadHead(sock, pending, wholeBy, limits_, stopping);
        wholeBy.reset();
        if (head == Head::TooLate) {
            Answer(sock, 408, "Request Timeout", "request_timeout",
                   fmt::format("The request's head did not come whole within {} ms.",
                               limits_.HeadDeadline.count()));
            log_(client, 408);
        } else if (head == Head::TooLarge) {
            Answer(sock, 431, "Request Header Fields Too Large", "head_too_large",
                   fmt::format("The request's head is longer than {} bytes.", limits_.MaxHead));
            log_(client, 431);
        }
        if (head != Head::Complete)
            break;
        ConnectionStream stream(sock, pending, limits_.ReadWrite);
        closeAfterAnswer = false;
        bool closed = false;
        const bool last = served + 1 == limits_.RequestsPerConnection || Stopping();
        if (!process_request(stream, last, closed, nullptr) || closed || closeAfterAnswer || last)
            break;
    }
    EndConnection(sock);
}

} // namespace tillora
