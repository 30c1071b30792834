/*
 * Splits a tool's byte stream into length-prefixed packets and collects one answer per handled
 * packet into reply blocks returned by OnReceive. Dispatch routes by SET and CMD: COP_REQUEST
 * opens the link after the password check, table commands go to the ECR through the transaction,
 * and the rest are echoed with empty text. A refusal stops reading until Reset, and an incomplete
 * packet's bytes stay buffered between calls.
 */
#include "server/dispatch/PacketLoop.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

namespace kassgate {

namespace {

constexpr std::uint8_t kCmdIdentify = 1;       // SET 255: the server's API name
constexpr std::uint8_t kStatusErrorBit = 0x20; // in the ECR's first status byte

constexpr std::string_view kServerName = "SRVQX700P";
constexpr std::string_view kApiName = "KASGATAPI;v1.0.41.3;";
constexpr std::string_view kErrorText = "E";

constexpr std::string_view kWrongPassword = "wrong password";
constexpr std::string_view kNoPassword = "command before the password";

// An answer repeats the request's SET, CMD and bytes 3 to 5 and fits one packet.
constexpr std::size_t kAnswerHeader = ecrlink::kHeaderSize - 1;
// The longest text an answer can carry so that its length byte stays within a packet's body.
constexpr std::size_t kMaxAnswerText = ecrlink::kMaxBodySize - kAnswerHeader;

// The SET 5 commands that go to the ECR; 4 is not sent by the tool but relayed all the same.
constexpr std::uint8_t kRelayedCommands[] = {4,
                                             ecrlink::kCmdWriteRow,
                                             ecrlink::kCmdItemReport,
                                             ecrlink::kCmdReadRow,
                                             ecrlink::kCmdDeleteItem,
                                             ecrlink::kCmdDeleteAllFinish,
                                             ecrlink::kCmdDeleteAll};

std::uint8_t ByteAt(std::string_view bytes, std::size_t i) {
    return static_cast<std::uint8_t>(bytes[i]);
}

} // namespace

bool IsRelayedCommand(std::uint8_t cmd) {
    return std::find(std::begin(kRelayedCommands), std::end(kRelayedCommands), cmd) !=
           std::end(kRelayedCommands);
}

bool PasswordMatches(std::string_view text, std::string_view password) {
    if (password.empty())
        return text.empty();
    // Differing sizes already fail, yet the loop still covers every byte of the text against the
    // password repeated cyclically, so the time depends only on the text's length: password "ab"
    // and text "abab" take four steps and fail.
    unsigned char differ = text.size() == password.size() ? 0 : 1;
    for (std::size_t i = 0; i < text.size(); ++i)
        differ |= static_cast<unsigned char>(text[i] ^ password[i % password.size()]);
    return differ == 0;
}

std::string AnswerTo(std::string_view packet, std::uint8_t result, std::string_view text) {
    // Too long a text is cut, not refused.
    text = text.substr(0, std::min(text.size(), kMaxAnswerText));
    std::string answer(1 + kAnswerHeader + text.size(), '\0');
    // The first byte counts the bytes after it: kAnswerHeader plus the text size, so kAnswerHeader
    // + 1 for a one-byte text.
    answer[0] = static_cast<char>(kAnswerHeader + text.size());
    // Bytes 1 to 4 of the request (SET, CMD and the two after) are copied; byte 5 takes the RESULT
    // instead of the request's.
    std::copy_n(packet.data() + 1, kAnswerHeader - 1, answer.begin() + 1);
    answer[kAnswerHeader] = static_cast<char>(result);
    std::copy(text.begin(), text.end(), answer.begin() + 1 + kAnswerHeader);
    return answer;
}

PacketLoop::PacketLoop(Transaction transaction) : transaction_(std::move(transaction)) {}

void PacketLoop::SetTransaction(Transaction transaction) {
    transaction_ = std::move(transaction);
}

void PacketLoop::SetPassword(std::string password) {
    password_ = std::move(password);
}

void PacketLoop::SetCommandObserver(CommandObserver observer) {
    observer_ = std::move(observer);
}

void PacketLoop::Reset() {
    receiveCount_ = 0;
    replyCount_ = 0;
    passed_ = false;
    inLink_ = false;
    refusal_.reset();
}

std::vector<std::string> PacketLoop::OnReceive(std::string_view chunk) {
    if (refusal_)
        return {};
    // A chunk that would overflow drops it and the buffered bytes, so parsing restarts with the
    // next chunk's first byte.
    if (receiveCount_ + chunk.size() <= kBufferSize) {
        std::copy(chunk.begin(), chunk.end(), receive_.begin() + receiveCount_);
        receiveCount_ += chunk.size();
    } else {
        receiveCount_ = 0; // the waiting bytes and the new ones are both lost
    }

    std::size_t start = 0;
    while (start < receiveCount_) {
        // Each packet is its length byte plus that many bytes: a first byte of 7 makes an 8-byte
        // packet, and fewer buffered bytes wait for the next read.
        const std::size_t size = static_cast<std::uint8_t>(receive_[start]) + std::size_t{1};
        if (receiveCount_ - start < size)
            break;
        Dispatch(std::string_view(receive_.data() + start, size));
        start += size;
        if (refusal_) {
            start = receiveCount_; // the rest is not read
            break;
        }
    }
    // The incomplete tail moves to the front, so the next packet always starts at index 0.
    std::memmove(receive_.data(), receive_.data() + start, receiveCount_ - start);
    receiveCount_ -= start;

    FlushReply();
    // The last partial reply block is added, and sends_ is left empty for the next call.
    return std::exchange(sends_, {});
}

void PacketLoop::Dispatch(std::string_view packet) {
    // A length byte below 5 leaves no complete header: consumed without answer.
    if (packet.size() < ecrlink::kHeaderSize)
        return;
    const std::uint8_t set = ByteAt(packet, 1);
    const std::uint8_t cmd = ByteAt(packet, 2);
    const std::uint8_t result = ByteAt(packet, 5);
    const bool withoutText = packet.size() == ecrlink::kHeaderSize;

    if (set == ecrlink::kSetRpr) {
        if (cmd == ecrlink::kCmdCopRequest) {
            OpenLink(packet);
        } else if (IsRelayedCommand(cmd)) {
            // A relayed command is refused only while a password is set and has not yet been
            // given.
            if (!password_.empty() && !passed_)
                Refuse(packet, kNoPassword);
            else
                Relay(packet);
        } else {
            if (cmd == ecrlink::kCmdCopDisc)
                inLink_ = false;
            WriteAnswer(packet, result, {});
        }
    } else if (set == ecrlink::kSetServer) {
        if (cmd == kCmdIdentify) {
            // Identify is answered only without text; a request with text gets no answer at all.
            if (withoutText)
                WriteAnswer(packet, result, kApiName);
        } else {
            WriteAnswer(packet, result, {});
        }
    }
}

void PacketLoop::OpenLink(std::string_view packet) {
    const std::string_view text = packet.substr(ecrlink::kHeaderSize);
    if (!password_.empty()) {
        if (!PasswordMatches(text, password_)) {
            Refuse(packet, kWrongPassword);
            return;
        }
        passed_ = true;
    } else if (!text.empty()) {
        return; // a password the server does not ask for: no answer
    }
    inLink_ = true;
    WriteAnswer(packet, ByteAt(packet, 5), kServerName);
}

void PacketLoop::Refuse(std::string_view packet, std::string_view reason) {
    // The RESULT 8 answer is buffered first; setting refusal_ then stops OnReceive from reading
    // any later packet.
    WriteAnswer(packet, kResultWrongPassword, {});
    refusal_ = reason;
    inLink_ = false;
}

void PacketLoop::Relay(std::string_view packet) {
    std::string request;
    // The ECR request is its command byte, kSubCommandBase plus the tool's CMD, then the packet's
    // text without the link header.
    request.reserve(packet.size() - ecrlink::kHeaderSize + 2);
    request.push_back(static_cast<char>(ecrserial::kEcrCommand));
    request.push_back(static_cast<char>(ecrserial::kSubCommandBase + ByteAt(packet, 2)));
    request.append(packet.substr(ecrlink::kHeaderSize));

    // A request too long for the frame's LEN byte would only be refused by the ECR.
    const auto start = std::chrono::steady_clock::now();
    std::string data;
    ecrserial::Status status{};
    // No answer means: request too long, no transaction, a nonzero return, the error bit in the
    // first status byte, or data too long for one answer.
    const bool answered = request.size() <= ecrserial::kMaxRequestSize && transaction_ &&
                          transaction_(request, data, status) == 0 &&
                          (status[0] & kStatusErrorBit) == 0 && data.size() <= kMaxAnswerText;
    // No answer sends the error text with kResultEcrError; answered data starting with the error
    // text's first character keeps kResultEcrError but is passed on; other data echoes the
    // request's RESULT.
    std::uint8_t result = ecrlink::kResultEcrError;
    if (!answered) {
        data = kErrorText;
    } else if (data.empty() || data.front() != kErrorText.front()) {
        result = ByteAt(packet, 5);
    }
    WriteAnswer(packet, result, data);
    if (observer_) {
        observer_({ByteAt(packet, 2), std::string(packet.substr(ecrlink::kHeaderSize)), result,
                   std::chrono::duration_cast<std::chrono::microseconds>(
                       std::chrono::steady_clock::now() - start)});
    }
}

void PacketLoop::WriteAnswer(std::string_view packet, std::uint8_t result, std::string_view text) {
    const std::string answer = AnswerTo(packet, result, text);
    // An answer that would overflow the reply buffer first closes the current block, which is why
    // OnReceive may return several.
    if (replyCount_ + answer.size() > kBufferSize)
        FlushReply();
    std::copy(answer.begin(), answer.end(), reply_.begin() + replyCount_);
    replyCount_ += answer.size();
}

void PacketLoop::FlushReply() {
    if (replyCount_ == 0)
        return;
    sends_.emplace_back(reply_.data(), replyCount_);
    replyCount_ = 0;
}

} // namespace kassgate
