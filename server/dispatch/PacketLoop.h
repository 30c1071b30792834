#pragma once
// Cuts the tool's byte stream into server link packets and answers them: the
// identification and echo requests here, the table commands through the ECR.
#include "common/Frame.h"
#include "common/Packet.h"

#include <array>
#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kassgate {

// Runs one ECR command. Returns 0 when the ECR answered (answer = the data field
// of its answer frame, status = its six status bytes), anything else when not.
using Transaction =
    std::function<int(std::string_view request, std::string& answer, ecrserial::Status& status)>;

// One command that went to the ECR, for a log of the line; the observer may
// keep it.
struct RelayedCommand {
    std::uint8_t cmd = 0;
    std::string text;        // the request's text, as the tool sent it
    std::uint8_t result = 0; // the RESULT answered
    std::chrono::microseconds took{};
};
using CommandObserver = std::function<void(RelayedCommand command)>;

// The RESULT of a COP_REQUEST with a wrong password, and of a command relayed before it.
inline constexpr std::uint8_t kResultWrongPassword = 8;

// Whether SET 5 with this CMD goes to the ECR.
bool IsRelayedCommand(std::uint8_t cmd);
// Whether a COP_REQUEST's text is the password. Every byte is compared, so the
// time taken tells nothing of where they differ.
bool PasswordMatches(std::string_view text, std::string_view password);
// One answer to a whole packet: its SET, CMD and bytes 3 and 4, this RESULT and text.
std::string AnswerTo(std::string_view packet, std::uint8_t result, std::string_view text);

class PacketLoop {
public:
    static constexpr std::size_t kBufferSize = ecrlink::kMaxPacketSize;

    explicit PacketLoop(Transaction transaction = {});

    void SetTransaction(Transaction transaction);
    // With a password (non-empty), a connection is served only after a COP_REQUEST
    // whose text equals it; any other COP_REQUEST, and a relayed command before it,
    // is answered with RESULT 8 and refuses the connection. Empty: none needed.
    void SetPassword(std::string password);
    void SetCommandObserver(CommandObserver observer);

    // Forgets the bytes of an incomplete packet and the state of the link; for a
    // newly accepted connection.
    void Reset();

    // Takes the bytes of one read and returns what to send for it, in order:
    // usually one block, none when no request was answered, several when the
    // answers would overflow the reply buffer. Nothing after a refusal.
    std::vector<std::string> OnReceive(std::string_view chunk);

    std::size_t ReceiveCount() const { return receiveCount_; }
    // Between an answered COP_REQUEST and COP_DISC.
    bool InLink() const { return inLink_; }
    // Why the connection is refused and should be closed once the answers are
    // sent; nothing while it is served.
    std::optional<std::string_view> Refusal() const { return refusal_; }

private:
    void Dispatch(std::string_view packet);
    void OpenLink(std::string_view packet);
    void Relay(std::string_view packet);
    void Refuse(std::string_view packet, std::string_view reason);
    void WriteAnswer(std::string_view packet, std::uint8_t result, std::string_view text);
    void FlushReply();

    Transaction transaction_;
    std::string password_;
    CommandObserver observer_;
    bool passed_ = false;
    bool inLink_ = false;
    std::optional<std::string_view> refusal_;
    std::array<char, kBufferSize> receive_{};
    std::size_t receiveCount_ = 0;
    std::array<char, kBufferSize> reply_{};
    std::size_t replyCount_ = 0;
    std::vector<std::string> sends_;
};

} // namespace kassgate
