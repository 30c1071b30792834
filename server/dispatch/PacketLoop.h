#pragma once
// Cuts the tool's byte stream into server link packets and answers them: the
// identification and echo requests here, the table commands through the ECR.
#include "common/Packet.h"
#include "server/serial/Frame.h"

#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kassgate {

// Runs one ECR command. Returns 0 when the ECR answered (answer = the data field
// of its answer frame, status = its six status bytes), anything else when not.
using Transaction =
    std::function<int(std::string_view request, std::string& answer, ecrserial::Status& status)>;

class PacketLoop {
public:
    static constexpr std::size_t kBufferSize = ecrlink::kMaxPacketSize;

    explicit PacketLoop(Transaction transaction = {});

    void SetTransaction(Transaction transaction);

    // Forgets the bytes of an incomplete packet; for a newly accepted connection.
    void Reset();

    // Takes the bytes of one read and returns what to send for it, in order:
    // usually one block, none when no request was answered, several when the
    // answers would overflow the reply buffer.
    std::vector<std::string> OnReceive(std::string_view chunk);

    std::size_t ReceiveCount() const { return receiveCount_; }

private:
    void Dispatch(std::string_view packet);
    void Relay(std::string_view packet);
    void WriteAnswer(std::string_view packet, std::uint8_t result, std::string_view text);
    void FlushReply();

    Transaction transaction_;
    std::array<char, kBufferSize> receive_{};
    std::size_t receiveCount_ = 0;
    std::array<char, kBufferSize> reply_{};
    std::size_t replyCount_ = 0;
    std::vector<std::string> sends_;
};

} // namespace kassgate
