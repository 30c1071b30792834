#pragma once
// A TCP peer for link tests: a listener on 127.0.0.1 with an ephemeral port,
// and a server thread that runs a script on the one connection it accepts.
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace tillora::testing {

// Raised by PeerConnection when the client has closed the connection.
struct PeerClosed {};

// The server's side of one accepted connection.
class PeerConnection {
public:
    explicit PeerConnection(int fd) : fd_(fd) {}
    PeerConnection(PeerConnection&& other) noexcept;
    PeerConnection(const PeerConnection&) = delete;
    PeerConnection& operator=(const PeerConnection&) = delete;
    ~PeerConnection();

    // One whole packet, its count byte included; raises PeerClosed at the end.
    std::string ReadPacket();
    // Reads and drops bytes until the client closes; returns how many it dropped.
    std::size_t WaitForClose();
    void Send(std::string_view bytes);
    // Closes at once; with `reset`, the client sees a reset instead of an orderly end.
    void Close(bool reset = false);

private:
    void ReadExactly(char* into, std::size_t count);
    int fd_;
};

class LoopbackListener {
public:
    LoopbackListener();
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;
    ~LoopbackListener();

    std::uint16_t Port() const { return port_; }
    // The next connection, or nothing once Stop has been called.
    std::optional<PeerConnection> Accept();
    // Wakes a blocked Accept and refuses further connections.
    void Stop();

private:
    int fd_;
    std::uint16_t port_ = 0;
};

// Accepts one connection and runs the script on it on a thread of its own.
// PeerClosed ends the script quietly; any other exception is kept as Failure.
// Declare it before the client: a script that waits for the client's close
// holds the server's end until the client has gone.
class ScriptedServer {
public:
    explicit ScriptedServer(std::function<void(PeerConnection&)> script);
    ScriptedServer(const ScriptedServer&) = delete;
    ScriptedServer& operator=(const ScriptedServer&) = delete;
    ~ScriptedServer();

    std::uint16_t Port() const { return listener_.Port(); }
    // Waits for the script to end.
    void Join();
    std::string Failure() const;

private:
    LoopbackListener listener_;
    mutable std::mutex mutex_;
    std::string failure_;
    std::thread thread_;
};

// Answers COP_REQUEST, then each command with the next scripted answer
// (RESULT, text), keeping the commands it read.
class CommandServer {
public:
    explicit CommandServer(std::vector<std::pair<int, std::string>> answers);

    std::uint16_t Port() const { return server_.Port(); }
    // The commands read; waits until the client has closed.
    const std::vector<std::string>& Requests();

private:
    std::vector<std::string> requests_;
    ScriptedServer server_;
};

// An answer packet as the server sends it: L, SET, CMD, N = 0, ECR number, RESULT, text.
std::string AnswerPacket(std::uint8_t set, std::uint8_t cmd, std::uint8_t result,
                         std::string_view text, std::uint8_t ecrNo = 1);
// The answer to a request packet: its SET, CMD and ECR number with `result` and `text`.
std::string AnswerTo(std::string_view request, std::uint8_t result, std::string_view text);

// The fields of a request packet.
std::uint8_t CmdOf(std::string_view packet);
std::uint8_t EcrNoOf(std::string_view packet);
std::string TextOf(std::string_view packet);

} // namespace tillora::testing
