/*
 * Speaks the RPR command set to the ECR server over one TBlockSockClient. Each request is packed
 * into a block, sent, and paired with the single block received after it. CopRequest connects and
 * takes the register under a logical number; the link stays open only when the server answers
 * result 0. CopDisc releases it and always closes the connection. ExecCommand resends a request
 * while the server reports a communication error, up to kMaxAttempts sends. Every other nonzero
 * result becomes an EEcrCommandException carrying the result code.
 */
#include "tool/link/KasgatRPRCommands.h"

#include "common/Cp1251.h"
#include "tool/link/Fields.h"

#include <algorithm>
#include <array>
#include <fmt/printf.h>
#include <limits>
#include <string_view>

namespace tillora {

namespace {

// Indexed by the result code; entry 23 is empty and falls back to the unknown-error text.
constexpr std::array<std::string_view, 25> kResultTexts{
    "No error",
    "Wrong mode",
    "SET is taken by other client",
    "ECR is busy (has pending command)",
    "SET is not yours",
    "Syntax error in command",
    "Answer from application come too late",
    "No requset",
    "Wrong SET password",
    "Overrun",
    "TimeOut - communication erorr",
    "TimeOut (TIMER)",
    "ECR in seans",
    "ECR reports \"Error\" in command",
    "Unknown command",
    "No ACK or NAK",
    "No BEG after NAK",
    "Bad line - communication erorr",
    "Buffer overflow",
    "Unknown SET",
    "Wrong ECR number",
    "Invalid byte - communication erorr",
    "Command to ECR is not executed",
    "", // 23 has no text of its own
    "Unable to open COM port!",
};

// What the server answers, with RESULT 13, when the register did not answer.
constexpr std::string_view kServerFailureText = "E";

// RESULT 2 from a server that keeps the register for another tool inside its
// link names that tool: "BUSY;<its address>;".
constexpr std::uint8_t kResultTaken = 2;
constexpr std::string_view kBusyPrefix = "BUSY;";

// Without the prefix a general message is given; with it, the holder runs up to the next ";", so
// "BUSY;POS-2;" names "POS-2".
std::string TakenMessage(std::string_view answerText) {
    if (!answerText.starts_with(kBusyPrefix))
        return "Error !\r\nOther program has taked ECR in command set RPR.\r\nStop it and try "
               "again.";
    std::string_view holder = answerText.substr(kBusyPrefix.size());
    holder = holder.substr(0, holder.find(';'));
    return fmt::sprintf("The ECR is busy with another tool (%s); try again later.",
                        cp1251::ToUtf8(holder));
}

// The ECR's error number: the answer text after its first character.
std::int32_t EcrErrorOf(std::string_view answerText) {
    // "E12" gives 12; an empty text, or one with no number after the first character such as "E",
    // gives 0.
    if (answerText.empty())
        return 0;
    return ParseInt32(answerText.substr(1)).value_or(0);
}

// Checked before narrowing, so a port such as 70000 is refused instead of wrapping.
std::uint16_t CheckedPort(int port) {
    if (port < 0 || port > 65535)
        throw Error(fmt::sprintf("Server port %d is out of range (0..65535)", port));
    return static_cast<std::uint16_t>(port);
}

// Closes the link's connection when a call leaves, by return or by error.
class DisconnectOnExit {
public:
    explicit DisconnectOnExit(TBlockSockClient& client) : client_(client) {}
    DisconnectOnExit(const DisconnectOnExit&) = delete;
    DisconnectOnExit& operator=(const DisconnectOnExit&) = delete;
    // Fires unless Release was called, so every exit path before success closes the link.
    ~DisconnectOnExit() {
        if (armed_)
            client_.Disconnect();
    }
    void Release() { armed_ = false; }

private:
    TBlockSockClient& client_;
    bool armed_ = true;
};

} // namespace

// 10, 17 and 21 are the codes whose texts in kResultTexts name communication errors; only these
// are resent.
bool IsCommunicationError(std::uint8_t result) {
    return result == 10 || result == 17 || result == 21;
}

Block MakePacket(std::uint8_t set, std::uint8_t cmd, std::uint8_t ecrNo, std::string_view text) {
    ecrlink::Packet packet;
    packet.Set = set;
    packet.Cmd = cmd;
    packet.EcrNo = ecrNo;
    packet.Text = std::string(text);
    const std::string wire = ecrlink::EncodePacket(packet);
    // The block starts zeroed, so bytes past the encoded packet stay 0.
    Block block{};
    std::copy(wire.begin(), wire.end(), block.begin());
    return block;
}

ecrlink::Packet SplitPacket(const Block& packet) {
    // The size is the count byte plus one, as RecvBlock filled it; a failed decode reports the
    // count alone.
    const std::size_t size = static_cast<unsigned char>(packet[0]) + std::size_t{1};
    auto decoded = ecrlink::DecodePacket(std::string_view(packet.data(), size));
    if (!decoded)
        throw Error(fmt::sprintf("Invalid answer from the ECR server: a block of %d bytes",
                                 static_cast<int>(size - 1)));
    return *decoded;
}

std::uint8_t CheckedLogNo(int logNo) {
    if (logNo < 0 || logNo > 255)
        throw Error(fmt::sprintf("ECR logical number %d is out of range (0..255)", logNo));
    return static_cast<std::uint8_t>(logNo);
}

std::string TKasgatRPRCommands::ResultCodeText(std::uint8_t code) {
    if (code < kResultTexts.size() && !kResultTexts[code].empty())
        return std::string(kResultTexts[code]);
    return fmt::sprintf("Unknown error\r\ncode:%d", code);
}

// Exactly one send then one receive; the answer is taken as belonging to this request.
ecrlink::Packet TKasgatRPRCommands::Exchange(const Block& request) {
    client_.SendBlock(request);
    Block answer{};
    client_.RecvBlock(answer);
    return SplitPacket(answer);
}

void TKasgatRPRCommands::CopRequest(const std::string& host, int port, const std::string& password,
                                    int logNo) {
    // Both values are checked before connecting, so bad arguments open no connection.
    const std::uint16_t checkedPort = CheckedPort(port);
    const std::uint8_t checkedLogNo = CheckedLogNo(logNo);
    client_.Connect(host, checkedPort);
    DisconnectOnExit onError(client_);
    const ecrlink::Packet answer =
        Exchange(MakePacket(ecrlink::kSetRpr, ecrlink::kCmdCopRequest, checkedLogNo, password));
    // Result 2 is checked first, so the message can name the tool that holds the register.
    if (answer.Result == kResultTaken)
        throw EEcrCommandException(TakenMessage(answer.Text), kResultTaken);
    if (answer.Result != 0)
        throw EEcrCommandException(fmt::sprintf("Error in COP_REQUEST: %d", answer.Result),
                                   answer.Result);
    onError.Release();
    // logNo_ is set only after a successful request; later commands take it through LogNo().
    logNo_ = checkedLogNo;
}

void TKasgatRPRCommands::CopDisc(int logNo, const std::string& password) {
    // Armed for the whole call and never released: the link closes on success and on error alike.
    DisconnectOnExit always(client_);
    const std::uint8_t checkedLogNo = CheckedLogNo(logNo);
    const ecrlink::Packet answer =
        Exchange(MakePacket(ecrlink::kSetRpr, ecrlink::kCmdCopDisc, checkedLogNo, password));
    if (answer.Result != 0)
        throw EEcrCommandException(fmt::sprintf("Error in COP_DISC: %d", answer.Result),
                                   answer.Result);
    logNo_ = checkedLogNo;
}

void TKasgatRPRCommands::Disconnect() {
    client_.Disconnect();
}

void TKasgatRPRCommands::Abort() {
    client_.Abort();
}

void TKasgatRPRCommands::ExecCommand(const Block& request, std::string& answerText) {
    for (int attempt = 1;; ++attempt) {
        const ecrlink::Packet answer = Exchange(request);
        // The caller's answerText is set before any check, so it holds the last answer even when
        // an exception follows.
        answerText = answer.Text;
        if (answer.Result == 0)
            return;
        // The same request block is sent again. With kMaxAttempts sends all failing, the last
        // failure is raised along with the number of sends.
        if (IsCommunicationError(answer.Result) && attempt < kMaxAttempts)
            continue;
        if (IsCommunicationError(answer.Result))
            throw EEcrCommandException(
                fmt::sprintf("Error in command !\r\nError: %d\r\n%s\r\nThe command was sent %d "
                             "times without an answer; the line to the ECR may be down.",
                             answer.Result, ResultCodeText(answer.Result), attempt),
                answer.Result);
        if (answer.Result == ecrlink::kResultEcrError) {
            // The request is decoded again only to report its set, command and text next to the
            // ECR's answer.
            const ecrlink::Packet sent = SplitPacket(request);
            throw EEcrCommandException(
                fmt::sprintf("%s \r\n\r\nSET: %d Command: %d Error code: %d\r\nBlock to ECR: "
                             "%s\r\nBlock from ECR: %s\r\n",
                             ResultCodeText(answer.Result), sent.Set, sent.Cmd, answer.Result,
                             cp1251::ToUtf8(sent.Text), cp1251::ToUtf8(answer.Text)),
                answer.Result, EcrErrorOf(answer.Text), answer.Text == kServerFailureText);
        }
        // Any other result is raised at once, without a retry.
        throw EEcrCommandException(fmt::sprintf("Error in command !\r\nError: %d\r\n%s",
                                                answer.Result, ResultCodeText(answer.Result)),
                                   answer.Result);
    }
}

} // namespace tillora
