/*
 * Decides, without consuming input, whether a waiting connection's bytes hold a correct
 * COP_REQUEST, a reason to refuse, or too little to tell. A packet's first byte counts the bytes
 * after it. Of walks the whole packets within PacketLoop::kBufferSize bytes and skips those too
 * short for a header or not for kSetRpr. It decides at the first COP_REQUEST or relayed command.
 */
#include "server/dispatch/Admission.h"

#include "common/Packet.h"
#include "server/dispatch/PacketLoop.h"

namespace kassgate {

namespace {

constexpr std::string_view kWrongPassword = "wrong password";
constexpr std::string_view kNoPassword = "command before the password";
constexpr std::string_view kNoRequest = "no COP_REQUEST";

// Needs at least one byte; for example, a first byte of 5 gives a 6-byte packet.
std::size_t PacketSize(std::string_view bytes) {
    return static_cast<std::uint8_t>(bytes.front()) + std::size_t{1};
}

} // namespace

std::string_view FirstPacket(std::string_view bytes) {
    // Empty is checked first, because PacketSize reads the first byte.
    if (bytes.empty() || bytes.size() < PacketSize(bytes))
        return {};
    return bytes.substr(0, PacketSize(bytes));
}

Admission Admission::Of(std::string_view bytes, std::string_view password) {
    const std::string_view looked =
        bytes.substr(0, std::min(bytes.size(), PacketLoop::kBufferSize));
    std::size_t start = 0;
    while (start < looked.size()) {
        const std::string_view packet = FirstPacket(looked.substr(start));
        if (packet.empty())
            break;
        start += packet.size();
        if (packet.size() < ecrlink::kHeaderSize ||
            static_cast<std::uint8_t>(packet[1]) != ecrlink::kSetRpr)
            continue;
        const auto cmd = static_cast<std::uint8_t>(packet[2]);
        if (cmd == ecrlink::kCmdCopRequest) {
            if (PasswordMatches(packet.substr(ecrlink::kHeaderSize), password))
                return {Verdict::Passed, {}, {}};
            // A wrong password is answered with kResultWrongPassword before the connection is
            // refused.
            return {Verdict::Refused, AnswerTo(packet, kResultWrongPassword, {}), kWrongPassword};
        }
        // A relayed command before any request gets the same wrong-password result.
        if (IsRelayedCommand(cmd))
            return {Verdict::Refused, AnswerTo(packet, kResultWrongPassword, {}), kNoPassword};
    }
    // A full buffer with no deciding packet is refused without an answer; fewer bytes stay
    // Incomplete.
    if (bytes.size() >= PacketLoop::kBufferSize)
        return {Verdict::Refused, {}, kNoRequest};
    return {};
}

std::string BusyAnswer(std::string_view packet, std::string_view holder) {
    std::string text(kBusyPrefix);
    text.append(holder);
    text.push_back(';');
    return AnswerTo(packet, kResultBusy, text);
}

} // namespace kassgate
