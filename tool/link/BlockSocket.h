#pragma once
// The tool's blocking TCP client: length-prefixed blocks to and from the ECR
// server, every failure raised as EBlockSockException with a numeric code.
#include "tool/data/Error.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace tillora {

// A block as it travels: byte 0 is the count N, bytes 1..N the content.
inline constexpr std::size_t kBlockSize = 256;
using Block = std::array<char, kBlockSize>;

// The operating system's text for an error number (empty when it has none).
std::string SysErrorText(int code);

class EBlockSockException : public Error {
public:
    // Codes of the client itself; positive codes are errno values.
    static constexpr int kGracefulClose = -2;
    static constexpr int kAlreadyConnected = -3;
    static constexpr int kInvalidAddress = -4;
    static constexpr int kTimedOut = -5; // a block did not pass within the link's deadline

    // The message is "Error code: <code>\r\n<text>".
    EBlockSockException(int errorCode, const std::string& text);

    int ErrorCode() const { return errorCode_; }
    const std::string& Text() const { return text_; }

private:
    int errorCode_;
    std::string text_;
};

class TBaseBlockSocket {
public:
    // The moment by which a whole block must have passed; nothing waits for ever.
    using Deadline = std::optional<std::chrono::steady_clock::time_point>;

    TBaseBlockSocket() = default;
    TBaseBlockSocket(const TBaseBlockSocket&) = delete;
    TBaseBlockSocket& operator=(const TBaseBlockSocket&) = delete;
    ~TBaseBlockSocket() = default;

    // Sends the count byte and the N content bytes of `block`. Past `deadline`
    // raises kTimedOut, however the bytes trickle.
    static void SendBlock(int socket, const Block& block, Deadline deadline = {});
    // Receives one block into `block`, count byte first, and returns N. Past
    // `deadline` raises kTimedOut, however the bytes trickle.
    static int RecvBlock(int socket, Block& block, Deadline deadline = {});
};

// One IPv4 connection. A single thread uses it; Disconnect and Abort may also
// come from another thread, to wake that thread out of a blocking call.
class TBlockSockClient : public TBaseBlockSocket {
public:
    TBlockSockClient() = default;
    ~TBlockSockClient();

    // The longest a connect, or the passing of one whole block (sent or
    // received, however its bytes trickle), may take, in seconds; 0 waits for
    // ever. A connect takes it when it starts, a block likewise. A wait that
    // passes it closes the connection and raises kTimedOut.
    void SetTimeout(int seconds) { timeout_ = seconds; }
    int Timeout() const { return timeout_; }

    // Host is a dotted IPv4 address; no name lookup is made.
    void Connect(const std::string& host, std::uint16_t port);
    // Closes the connection, or aborts a Connect in progress; nothing when closed.
    void Disconnect();
    // Disconnect, and refuse every later Connect: the cancel of an operation.
    void Abort();

    void SendBlock(const Block& block);
    int RecvBlock(Block& block);

    bool Connected() const;
    std::string Host() const;
    std::uint16_t Port() const;

private:
    // The descriptor for one call, or -1 when closed; every successful
    // Acquire is matched by a Release.
    int Acquire();
    // True when the descriptor was cut off by another thread during the call.
    bool Release(int fd);
    bool ReleaseLocked(int fd);
    void CloseLocked();
    // When a block that starts now must have passed; nothing without a timeout.
    Deadline BlockDeadline() const;
    // Raises the deadline's error for `host`:`port`, the link closed.
    [[noreturn]] void RaiseTimedOut(const std::string& host, std::uint16_t port);
    // The error of a send or receive on `fd`, said as the user should read it.
    [[noreturn]] void RaiseFailure(const EBlockSockException& e, int fd, const char* cutOff);

    mutable std::mutex mutex_; // never held during a blocking call
    int fd_ = -1;
    bool connected_ = false;
    bool aborted_ = false;
    int users_ = 0;       // calls running on fd_
    int shutDownFd_ = -1; // shut down while in use; closed by its last user
    std::string host_;
    std::uint16_t port_ = 0;
    int timeout_ = 0;
};

} // namespace tillora
