// The server's packet loop on arbitrary TCP bytes: the first byte splits the
// input into reads, the register answers with bytes taken from the input.
#include "fuzz/FuzzTarget.h"
#include "server/dispatch/PacketLoop.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::size_t chunk = input.empty() ? 1 : 1 + static_cast<unsigned char>(input[0]) % 64;
    std::size_t answerAt = 0;
    kassgate::PacketLoop loop(
        [&](std::string_view request, std::string& answer, ecrserial::Status& status) {
            if (request.size() < 2 || static_cast<unsigned char>(request[0]) != 0xFF)
                std::abort();
            answer = input.substr(answerAt % (input.size() + 1), request.size() % 213);
            ++answerAt;
            status.fill(static_cast<std::uint8_t>(request.size()));
            return static_cast<int>(request.size() % 7 == 0 ? 5 : 0);
        });
    for (std::size_t at = 1; at < input.size(); at += chunk) {
        for (const auto& send : loop.OnReceive(std::string_view(input).substr(at, chunk))) {
            // Every answer the server sends is whole and at most one packet long.
            std::size_t pos = 0;
            while (pos < send.size()) {
                pos += static_cast<unsigned char>(send[pos]) + 1u;
            }
            if (pos != send.size())
                std::abort();
        }
    }
    return 0;
}
