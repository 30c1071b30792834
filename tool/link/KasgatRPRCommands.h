#pragma once
// The command link of the command set RPR (SET 5): COP_REQUEST, any number of
// commands, COP_DISC, over one TCP connection to the ECR server.
#include "common/Packet.h"
#include "tool/data/Error.h"
#include "tool/link/BlockSocket.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace tillora {

class EEcrCommandException : public Error {
public:
    EEcrCommandException(const std::string& message, std::uint8_t errorCode,
                         std::int32_t ecrError = 0, bool noEcrAnswer = false)
        : Error(message), errorCode_(errorCode), ecrError_(ecrError), noEcrAnswer_(noEcrAnswer) {}

    // The RESULT of the answer.
    std::uint8_t ErrorCode() const { return errorCode_; }
    // For RESULT 13, the ECR's error number from the answer text; otherwise 0.
    std::int32_t EcrError() const { return ecrError_; }
    // RESULT 13 with the server's own bare "E": the register did not answer
    // (or flagged the command as failed), as opposed to its own refusal
    // "E<number>". A read cannot take it for the end of a table.
    bool NoEcrAnswer() const { return noEcrAnswer_; }

private:
    std::uint8_t errorCode_;
    std::int32_t ecrError_;
    bool noEcrAnswer_;
};

// A request block: SET, CMD, N = 0, the ECR number, RESULT 0 and the text,
// cut to a 255-byte body (so at most 250 text bytes).
Block MakePacket(std::uint8_t set, std::uint8_t cmd, std::uint8_t ecrNo, std::string_view text);

// The fields of a received block. Raises Error for a block too short to hold
// the five header bytes.
ecrlink::Packet SplitPacket(const Block& packet);

// RESULT 10, 17 and 21: the server could not carry the command or its
// answer, so the register may have run it.
bool IsCommunicationError(std::uint8_t result);

// The logical number as the packets carry it; raises Error outside 0..255.
std::uint8_t CheckedLogNo(int logNo);

class TKasgatRPRCommands {
public:
    TKasgatRPRCommands() = default;
    TKasgatRPRCommands(const TKasgatRPRCommands&) = delete;
    TKasgatRPRCommands& operator=(const TKasgatRPRCommands&) = delete;
    virtual ~TKasgatRPRCommands() = default;

    // Connects and requests the command set; any failure leaves it disconnected.
    // The port and the logical number are checked before anything is sent.
    void CopRequest(const std::string& host, int port, const std::string& password, int logNo);
    // Releases the command set; the connection is closed afterwards in every case.
    void CopDisc(int logNo, const std::string& password);
    // Closes the connection, if one is open. May come from another thread.
    void Disconnect();
    // Disconnect, and make every later CopRequest fail: the cancel of an
    // operation, which may come before or while the link is being opened.
    void Abort();

    // A command the server could not pass on (RESULT 10 or 21) is sent again,
    // at most this many times in all.
    static constexpr int kMaxAttempts = 50;

    // Runs one command until its RESULT is 0. The answer text is written also
    // when the RESULT reports an error.
    void ExecCommand(const Block& request, std::string& answerText);

    static std::string ResultCodeText(std::uint8_t code);

    TBlockSockClient& Client() { return client_; }
    std::uint8_t LogNo() const { return logNo_; }

private:
    ecrlink::Packet Exchange(const Block& request);

    TBlockSockClient client_;
    std::uint8_t logNo_ = 0;
};

} // namespace tillora
