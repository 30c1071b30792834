#pragma once
// The register's side of the serial framing: collects the bytes from the line
// and cuts out request frames 01 LEN SEQ request 05 BCC(4) 03. Bytes outside a
// frame are ignored; a frame whose terminator, postamble or checksum is wrong is
// reported as bad so that the register can ask for it again.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ecrsim {

struct RequestFrame {
    bool valid = false;
    std::uint8_t seq = 0;
    std::string request; // command byte, sub-command byte, text
};

class FrameReceiver {
public:
    std::vector<RequestFrame> Feed(std::string_view bytes);

    bool HasPartialFrame() const { return !pending_.empty(); }
    // The line stayed quiet in the middle of a frame: forget its bytes.
    void DropPartialFrame() { pending_.clear(); }

private:
    std::string pending_;
};

} // namespace ecrsim
