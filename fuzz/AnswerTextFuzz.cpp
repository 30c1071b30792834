// Answer packets and row texts from the server as the tool takes them apart:
// the packet split, the field functions and the number parsing of row and
// item report answers.
#include "fuzz/FuzzTarget.h"
#include "tool/data/Error.h"
#include "tool/data/Fixed.h"
#include "tool/link/Fields.h"
#include "tool/link/KasgatRPRCommands.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tillora;
    Block block{};
    std::memcpy(block.data(), data, std::min(size, block.size()));
    try {
        const ecrlink::Packet packet = SplitPacket(block);
        if (packet.FirstText.size() + packet.Text.size() > 250)
            std::abort();
    } catch (const Error&) {
        // a block too short for a packet is refused, not read
    }

    std::string text(reinterpret_cast<const char*>(data), size);
    for (int n = 1; n <= 13; ++n) {
        const std::string field = GetField(text, n);
        if (field.size() > 255 || field.find(';') != std::string::npos)
            std::abort();
        (void)ParseInt64(field);
        (void)Fixed::Parse(field);
    }
    std::string rest = text.substr(0, 255); // only the first 255 characters of a row count
    while (!rest.empty()) {
        const std::size_t before = rest.size();
        const std::string first = CutField(rest, 1);
        if (rest.size() == before)
            break; // no ";" left
        if (first.size() + 1 + rest.size() != before)
            std::abort();
    }
    return 0;
}
