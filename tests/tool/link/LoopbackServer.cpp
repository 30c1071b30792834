#include "tests/tool/link/LoopbackServer.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace tillora::testing {

namespace {

// Adds the `errno` text so a failed socket call explains itself.
[[noreturn]] void Fail(const char* what) {
    throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
}

} // namespace

// The moved-from object gets -1, so its destructor's `Close` does nothing.
PeerConnection::PeerConnection(PeerConnection&& other) noexcept : fd_(other.fd_) {
    other.fd_ = -1;
}

PeerConnection::~PeerConnection() {
    Close();
}

// `recv` may return fewer bytes than asked, so this loops. A signal interruption is retried; end
// of stream or any other error becomes PeerClosed.
void PeerConnection::ReadExactly(char* into, std::size_t count) {
    while (count > 0) {
        const ssize_t got = ::recv(fd_, into, count, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            throw PeerClosed{};
        into += got;
        count -= static_cast<std::size_t>(got);
    }
}

// The count byte is read as unsigned, so a count of 255 gives a 256-byte packet rather than a
// negative size.
std::string PeerConnection::ReadPacket() {
    char count = 0;
    ReadExactly(&count, 1);
    std::string packet(static_cast<unsigned char>(count) + std::size_t{1}, '\0');
    packet[0] = count;
    ReadExactly(packet.data() + 1, packet.size() - 1);
    return packet;
}

// The return value lets a test tell whether the client sent anything more before closing.
std::size_t PeerConnection::WaitForClose() {
    std::size_t dropped = 0;
    char buffer[256];
    for (;;) {
        const ssize_t got = ::recv(fd_, buffer, sizeof buffer, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return dropped;
        dropped += static_cast<std::size_t>(got);
    }
}

// `MSG_NOSIGNAL` makes a send to a closed peer fail with an error instead of raising SIGPIPE, and
// that error becomes PeerClosed.
void PeerConnection::Send(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            throw PeerClosed{};
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
}

// A linger time of zero makes `close` abort the connection with a reset instead of an orderly
// shutdown.
void PeerConnection::Close(bool reset) {
    if (fd_ < 0)
        return;
    if (reset) {
        const linger abortive{1, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
    }
    ::close(fd_);
    fd_ = -1;
}

// The zeroed address leaves port 0, so `bind` picks a free port and `getsockname` reads it back
// into `port_`.
LoopbackListener::LoopbackListener() : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    if (fd_ < 0)
        Fail("socket");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), size) != 0 || ::listen(fd_, 5) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
        Fail("listen");
    port_ = ntohs(address.sin_port);
}

LoopbackListener::~LoopbackListener() {
    ::close(fd_);
}

// An interrupted or client-aborted accept is retried; any other error, such as the one after
// `Stop`, returns nothing.
std::optional<PeerConnection> LoopbackListener::Accept() {
    for (;;) {
        const int fd = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0)
            return PeerConnection(fd);
        if (errno != EINTR && errno != ECONNABORTED)
            return std::nullopt;
    }
}

void LoopbackListener::Stop() {
    ::shutdown(fd_, SHUT_RDWR);
}

// `thread_` is declared after `listener_` and `mutex_`, so both exist before the thread starts.
ScriptedServer::ScriptedServer(std::function<void(PeerConnection&)> script)
    : thread_([this, script = std::move(script)] {
          try {
              if (auto connection = listener_.Accept())
                  script(*connection);
          } catch (const PeerClosed&) {
          } catch (const std::exception& e) {
              std::lock_guard lock(mutex_);
              failure_ = e.what();
          }
      }) {}

// `Stop` must come before `Join`: a server whose client never connected would otherwise block in
// `Accept` forever.
ScriptedServer::~ScriptedServer() {
    listener_.Stop();
    Join();
}

void ScriptedServer::Join() {
    if (thread_.joinable())
        thread_.join();
}

std::string ScriptedServer::Failure() const {
    std::lock_guard lock(mutex_);
    return failure_;
}

// `requests_` is declared before `server_`, so it is built before the thread writes to it and
// outlives the thread's join.
CommandServer::CommandServer(std::vector<std::pair<int, std::string>> answers)
    : server_([this, answers = std::move(answers)](PeerConnection& peer) {
          const std::string copRequest = peer.ReadPacket();
          peer.Send(AnswerTo(copRequest, 0, "SRVQX700P"));
          for (const auto& [result, text] : answers) {
              const std::string request = peer.ReadPacket();
              requests_.push_back(request);
              peer.Send(AnswerTo(request, static_cast<std::uint8_t>(result), text));
          }
          peer.WaitForClose();
      }) {}

// Joining before returning ensures the server thread has finished writing `requests_`.
const std::vector<std::string>& CommandServer::Requests() {
    server_.Join();
    return requests_;
}

// For example, text "E12" gives count 8 and a 9-byte packet.
std::string AnswerPacket(std::uint8_t set, std::uint8_t cmd, std::uint8_t result,
                         std::string_view text, std::uint8_t ecrNo) {
    std::string packet;
    packet.push_back(static_cast<char>(5 + text.size()));
    packet.push_back(static_cast<char>(set));
    packet.push_back(static_cast<char>(cmd));
    packet.push_back(0);
    packet.push_back(static_cast<char>(ecrNo));
    packet.push_back(static_cast<char>(result));
    packet += text;
    return packet;
}

// `at` raises `out_of_range` on a request shorter than five bytes instead of reading past it.
std::string AnswerTo(std::string_view request, std::uint8_t result, std::string_view text) {
    return AnswerPacket(static_cast<std::uint8_t>(request.at(1)), CmdOf(request), result, text,
                        EcrNoOf(request));
}

std::uint8_t CmdOf(std::string_view packet) {
    return static_cast<std::uint8_t>(packet.at(2));
}

std::uint8_t EcrNoOf(std::string_view packet) {
    return static_cast<std::uint8_t>(packet.at(4));
}

// The text starts after the six header bytes plus the number of extra bytes given in byte 3.
std::string TextOf(std::string_view packet) {
    return std::string(packet.substr(6 + static_cast<std::uint8_t>(packet.at(3))));
}

} // namespace tillora::testing
