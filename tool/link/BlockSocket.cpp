/*
 * Carries length-prefixed blocks over TCP. The static SendBlock and RecvBlock move one whole block
 * on a descriptor, retry signal interruptions and, when given a deadline, wait with PollUntil so
 * the whole block shares one time limit. TBlockSockClient owns one connection and guards its state
 * with mutex_. Each send, receive or connect counts itself in users_ through Acquire and Release.
 * A Disconnect or Abort from another thread then only shuts the busy descriptor down, which wakes
 * the blocked call. The descriptor is closed by the call's own Release. Every failure ends as an
 * EBlockSockException whose text is meant for the user.
 */
#include "tool/link/BlockSocket.h"

#include "tool/data/PollUntil.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fmt/format.h>
#include <fmt/printf.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace tillora {

namespace {

// strerror_r comes in two flavours; both overloads pick the text out.
[[maybe_unused]] const char* ErrorTextOf(int result, const char* buffer) {
    // The int-returning form fills the buffer and returns 0 on success; any other result gives no
    // text.
    return result == 0 ? buffer : "";
}
[[maybe_unused]] const char* ErrorTextOf(const char* result, const char*) {
    // The pointer-returning form may point at a static text rather than at the buffer, so its
    // result is used.
    return result != nullptr ? result : "";
}

[[noreturn]] void Raise(int code, const std::string& text) {
    throw EBlockSockException(code, text);
}

bool IsTimeout(int code) {
    // Besides EAGAIN from a non-blocking call, connect on Linux reports its SO_SNDTIMEO limit as
    // EINPROGRESS, so that counts as a timeout too.
    return code == EAGAIN || code == EWOULDBLOCK || code == EINPROGRESS;
}

[[noreturn]] void RaiseErrno(const char* what) {
    // errno is copied before building the text, since the calls that follow may change it.
    const int code = errno;
    Raise(code, std::string(what) + SysErrorText(code));
}

[[noreturn]] void RaiseGracefulClose() {
    Raise(EBlockSockException::kGracefulClose, "Socket - Graceful close!");
}

// What the user can do about a connection that failed.
std::string ConnectAdvice(int code, const std::string& host, std::uint16_t port) {
    if (code == ECONNREFUSED)
        return fmt::format("Nothing answers at {}:{}: start Kassgate there, or check the ECR "
                           "server's address and port (Configuration, ECR Server).",
                           host, port);
    return fmt::format("The ECR server {}:{} cannot be reached: check its address and the "
                       "network.",
                       host, port);
}

// The call's connection was closed by another thread (a cancel).
[[noreturn]] void RaiseCutOff(const char* what) {
    Raise(ECONNABORTED, what + SysErrorText(ECONNABORTED));
}

// Waits until `socket` is ready for `events` (or has failed, which the call
// that follows reports), and raises kTimedOut once `deadline` has passed.
void WaitReady(int socket, short events, const TBaseBlockSocket::Deadline& deadline) {
    // Without a deadline there is nothing to poll; the blocking call that follows does the
    // waiting.
    if (!deadline)
        return;
    // PollUntil gives 0 when the deadline passed and a negative value on its own failure;
    // readiness includes error or hang-up states, which the next recv or send then reports.
    const int ready = PollUntil(socket, events, *deadline);
    if (ready == 0)
        Raise(EBlockSockException::kTimedOut,
              "Socket - the block did not pass within the deadline");
    if (ready < 0)
        RaiseErrno("Socket - wait error !\r\n");
}

// One recv or send that is retried when a signal interrupts it.
template <typename Call> ssize_t Retried(Call call) {
    ssize_t result;
    do {
        result = call();
    } while (result < 0 && errno == EINTR);
    return result;
}

// One recv. `likelyThere`: the bytes are expected to be waiting already (the
// rest of a block), so they are taken before any wait for readiness.
ssize_t ReceiveSome(int socket, char* into, std::size_t count,
                    const TBaseBlockSocket::Deadline& deadline, bool likelyThere = false) {
    if (likelyThere && deadline) {
        // A non-blocking try first: bytes or a real error are returned at once, and only "nothing
        // yet" goes on to the wait.
        const ssize_t got = Retried([&] { return ::recv(socket, into, count, MSG_DONTWAIT); });
        if (got >= 0 || !IsTimeout(errno))
            return got;
    }
    WaitReady(socket, POLLIN, deadline);
    // After a successful wait this recv normally returns at once; with no deadline it blocks until
    // data or close.
    return Retried([&] { return ::recv(socket, into, count, 0); });
}

} // namespace

std::string SysErrorText(int code) {
    // The zeroed buffer keeps the text terminated whatever the call writes.
    char buffer[1024] = {};
    return ErrorTextOf(::strerror_r(code, buffer, sizeof buffer), buffer);
}

EBlockSockException::EBlockSockException(int errorCode, const std::string& text)
    : Error(fmt::sprintf("Error code: %d\r\n%s", errorCode, text)), errorCode_(errorCode),
      text_(text) {}

void TBaseBlockSocket::SendBlock(int socket, const Block& block, Deadline deadline) {
    // The count byte is read as unsigned, so counts 128..255 stay positive; block[0] = 10 sends 11
    // bytes.
    const std::size_t total = static_cast<unsigned char>(block[0]) + std::size_t{1};
    std::size_t offset = 0;
    // A block fits the socket's buffer: it is sent at once, and waited for only
    // when the buffer is full.
    const int flags = MSG_NOSIGNAL | (deadline ? MSG_DONTWAIT : 0);
    while (offset < total) {
        const ssize_t sent =
            Retried([&] { return ::send(socket, block.data() + offset, total - offset, flags); });
        if (sent == 0)
            RaiseGracefulClose();
        if (sent < 0) {
            // Only with a deadline is a full buffer waited out; any other failure is raised with
            // its errno.
            if (!deadline || !IsTimeout(errno))
                RaiseErrno("Socket - send error !\r\n");
            // Each wait uses the same deadline, so a block whose bytes go out slowly still has to
            // finish by that one moment.
            WaitReady(socket, POLLOUT, deadline);
            continue;
        }
        offset += static_cast<std::size_t>(sent);
    }
}

int TBaseBlockSocket::RecvBlock(int socket, Block& block, Deadline deadline) {
    // The first recv asks for the count byte alone and waits for readiness, since no answer may
    // have arrived yet.
    const ssize_t first = ReceiveSome(socket, block.data(), 1, deadline);
    if (first < 0)
        RaiseErrno("Socket receive error !\r\n");
    if (first == 0)
        RaiseGracefulClose();
    // A count of 0 skips the loop: the block is the count byte alone and 0 is returned.
    const std::size_t count = static_cast<unsigned char>(block[0]);
    std::size_t have = 0;
    while (have < count) {
        const ssize_t got =
            ReceiveSome(socket, block.data() + 1 + have, count - have, deadline, true);
        if (got == 0)
            RaiseGracefulClose();
        if (got < 0)
            RaiseErrno("Socket - receive error !\r\n");
        have += static_cast<std::size_t>(got);
    }
    // The returned value is N, the content length, not the N + 1 bytes read.
    return static_cast<int>(count);
}

TBlockSockClient::~TBlockSockClient() {
    // The destructor closes the descriptor, or only shuts it down while a call on another thread
    // still uses it.
    Disconnect();
}

void TBlockSockClient::Connect(const std::string& host, std::uint16_t port) {
    {
        std::lock_guard lock(mutex_);
        if (connected_)
            Raise(EBlockSockException::kAlreadyConnected, "TBlockSockClient already connected !");
        // aborted_ is never cleared, so after Abort every later Connect fails at once.
        if (aborted_)
            Raise(ECONNABORTED, "Socket connect error !\r\n" + SysErrorText(ECONNABORTED));
    }
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0)
        RaiseErrno("Socket error !\r\n");

    // A host with an embedded NUL would be cut short by c_str, so it keeps INADDR_NONE and is
    // refused as an invalid address.
    in_addr_t address = INADDR_NONE;
    // Until the descriptor is published in fd_, only this block owns it, so any raise here must
    // close it.
    try {
        const int on = 1;
        if (::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) != 0)
            RaiseErrno("SetSockOpt TCP_NODELAY error !\r\n");
        if (::setsockopt(s, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on) != 0)
            RaiseErrno("SetSockOpt KEEPALIVE error: \r\n");
        if (timeout_ > 0) {
            // Every blocking call on the socket, connect included, ends by then.
            const timeval limit{timeout_, 0};
            if (::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit) != 0 ||
                ::setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit) != 0)
                RaiseErrno("SetSockOpt time-out error: \r\n");
        }
        if (host.find('\0') == std::string::npos)
            address = ::inet_addr(host.c_str());
        if (address == INADDR_NONE)
            Raise(EBlockSockException::kInvalidAddress, "Invalid IP address ! Text: " + host);
    } catch (...) {
        ::close(s);
        throw;
    }

    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(port);
    peer.sin_addr.s_addr = address;

    // Publish the descriptor before connecting, so that a Disconnect from
    // another thread can abort a connect that would otherwise wait minutes.
    {
        std::lock_guard lock(mutex_);
        // An Abort may have come between the two locked sections, so the flag is checked again
        // before publishing.
        if (aborted_) {
            ::close(s);
            Raise(ECONNABORTED, "Socket connect error !\r\n" + SysErrorText(ECONNABORTED));
        }
        // Publishing fd_ and counting a user makes a concurrent CloseLocked shut the socket down
        // instead of closing it, which ends the connect and keeps the descriptor number from being
        // reused meanwhile.
        fd_ = s;
        ++users_;
    }
    int result;
    do {
        result = ::connect(s, reinterpret_cast<const sockaddr*>(&peer), sizeof peer);
    } while (result != 0 && errno == EINTR);
    // errno is saved before the mutex is taken.
    const int connectErrno = errno;
    std::lock_guard lock(mutex_);
    // True when Disconnect or Abort replaced fd_ during the connect; whatever connect returned,
    // the caller then sees ECONNABORTED.
    if (ReleaseLocked(s))
        RaiseCutOff("Socket connect error !\r\n");
    if (result != 0) {
        // users_ is back to 0 here, so CloseLocked closes the descriptor directly.
        CloseLocked();
        // With timeout_ = 5 and a connect that gave up with EINPROGRESS, this raises kTimedOut
        // naming the address and "5 s".
        if (timeout_ > 0 && IsTimeout(connectErrno))
            Raise(EBlockSockException::kTimedOut,
                  fmt::format("The ECR server {}:{} did not accept the connection within {} s.",
                              host, port, timeout_));
        Raise(connectErrno, "Socket connect error !\r\n" + SysErrorText(connectErrno) + "\r\n" +
                                ConnectAdvice(connectErrno, host, port));
    }
    connected_ = true;
    host_ = host;
    port_ = port;
}

void TBlockSockClient::Disconnect() {
    std::lock_guard lock(mutex_);
    CloseLocked();
}

void TBlockSockClient::Abort() {
    std::lock_guard lock(mutex_);
    aborted_ = true;
    CloseLocked();
}

// Clears host_ and port_ as well, so Host and Port describe only an open link; a second call finds
// fd_ at -1 and only resets the fields again.
void TBlockSockClient::CloseLocked() {
    if (fd_ >= 0) {
        if (users_ > 0) {
            // A call is running on it: wake it, and let its end close the descriptor.
            ::shutdown(fd_, SHUT_RDWR);
            shutDownFd_ = fd_;
        } else {
            ::close(fd_);
        }
    }
    fd_ = -1;
    connected_ = false;
    host_.clear();
    port_ = 0;
}

// The user count taken under the lock keeps a concurrent Disconnect from closing the descriptor
// under the running call.
int TBlockSockClient::Acquire() {
    std::lock_guard lock(mutex_);
    if (fd_ < 0)
        return -1;
    ++users_;
    return fd_;
}

bool TBlockSockClient::Release(int fd) {
    std::lock_guard lock(mutex_);
    return ReleaseLocked(fd);
}

// The last user closes a descriptor that was shut down while in use. The result compares fd_ with
// the caller's descriptor: after a Disconnect during a recv, fd_ is -1, so the call learns it was
// cut off.
bool TBlockSockClient::ReleaseLocked(int fd) {
    --users_;
    if (users_ == 0 && shutDownFd_ >= 0) {
        ::close(shutDownFd_);
        shutDownFd_ = -1;
    }
    return fd_ != fd;
}

// Host and port come in as arguments because Disconnect clears host_ and port_; RaiseFailure reads
// them before this call.
void TBlockSockClient::RaiseTimedOut(const std::string& host, std::uint16_t port) {
    Disconnect();
    Raise(EBlockSockException::kTimedOut,
          fmt::format("The ECR server {}:{} did not answer within {} s; the link was closed.", host,
                      port, timeout_));
}

void TBlockSockClient::RaiseFailure(const EBlockSockException& e, int fd, const char* cutOff) {
    // Release comes first, so a cut by another thread wins over whatever error the cut caused in
    // this call.
    if (Release(fd))
        RaiseCutOff(cutOff);
    // An EAGAIN-like errno or kTimedOut counts as the link's timeout only when a timeout is set;
    // the link is then closed.
    if (timeout_ > 0 &&
        (IsTimeout(e.ErrorCode()) || e.ErrorCode() == EBlockSockException::kTimedOut))
        RaiseTimedOut(Host(), Port());
    // The bare text does not say who hung up; a user needs to know it was the server.
    const int code = e.ErrorCode();
    if (code == EBlockSockException::kGracefulClose || code == ECONNRESET || code == EPIPE)
        Raise(code, fmt::format("{}\r\nThe ECR server {}:{} closed the connection.", e.Text(),
                                Host(), Port()));
    // Any other error goes on as it came.
    throw e;
}

void TBlockSockClient::SendBlock(const Block& block) {
    const int fd = Acquire();
    // A closed link raises ENOTCONN without touching any socket.
    if (fd < 0)
        Raise(ENOTCONN, "Socket - send error !\r\n" + SysErrorText(ENOTCONN));
    try {
        TBaseBlockSocket::SendBlock(fd, block, BlockDeadline());
    } catch (const EBlockSockException& e) {
        RaiseFailure(e, fd, "Socket - send error !\r\n");
    }
    Release(fd); // a block that went out counts even when a cut followed
}

int TBlockSockClient::RecvBlock(Block& block) {
    const int fd = Acquire();
    if (fd < 0)
        Raise(ENOTCONN, "Socket receive error !\r\n" + SysErrorText(ENOTCONN));
    int count = 0;
    try {
        count = TBaseBlockSocket::RecvBlock(fd, block, BlockDeadline());
    } catch (const EBlockSockException& e) {
        RaiseFailure(e, fd, "Socket - receive error !\r\n");
    }
    Release(fd);
    return count;
}

TBaseBlockSocket::Deadline TBlockSockClient::BlockDeadline() const {
    // A timeout of 0 or less gives no deadline and blocks for ever.
    if (timeout_ <= 0)
        return std::nullopt;
    // Taken when the call starts: with timeout_ = 5 the whole block must pass within 5 s of now.
    return std::chrono::steady_clock::now() + std::chrono::seconds(timeout_);
}

bool TBlockSockClient::Connected() const {
    std::lock_guard lock(mutex_);
    return connected_;
}

std::string TBlockSockClient::Host() const {
    std::lock_guard lock(mutex_);
    return host_;
}

std::uint16_t TBlockSockClient::Port() const {
    std::lock_guard lock(mutex_);
    return port_;
}

} // namespace tillora
