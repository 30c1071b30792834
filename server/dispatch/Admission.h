#pragma once
// What a connection that is not yet served has sent: whether it may take the
// register when its turn comes. Looked at without consuming a byte, so that the
// packet loop still answers every packet once the connection is served.
#include <cstdint>
#include <string>
#include <string_view>

namespace kassgate {

// The RESULT of a COP_REQUEST turned away because another tool keeps the register
// (the protocol's "SET is taken by other client"), with the text
// "BUSY;<address of that tool>;".
inline constexpr std::uint8_t kResultBusy = 2;
inline constexpr std::string_view kBusyPrefix = "BUSY;";

struct Admission {
    enum class Verdict {
        Incomplete, // no deciding packet yet
        Passed,     // a COP_REQUEST with the password
        Refused,    // a wrong COP_REQUEST, a command before it, or no request in 256 bytes
    };
    Verdict verdict = Verdict::Incomplete;
    std::string answer;      // for Refused: what to send before closing (may be empty)
    std::string_view reason; // for Refused: for the log

    // Decides on the first COP_REQUEST or relayed command in bytes; packets
    // answered by the server itself may come before it.
    static Admission Of(std::string_view bytes, std::string_view password);
};

// The first whole packet of bytes, if any.
std::string_view FirstPacket(std::string_view bytes);

// The answer that tells a tool the register is busy with the tool at `holder`.
std::string BusyAnswer(std::string_view packet, std::string_view holder);

} // namespace kassgate
