// The bytes of a server's answers as the link receives them: blocks cut by
// their count byte from a stream that may end anywhere, then taken apart as
// answer packets.
#include "fuzz/FuzzTarget.h"
#include "tool/data/Error.h"
#include "tool/link/BlockSocket.h"
#include "tool/link/KasgatRPRCommands.h"

#include <cstdlib>
#include <sys/socket.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tillora;
    // Small inputs fit the socket buffer: the whole stream is written first.
    if (size > 64 * 1024)
        return 0;
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0)
        std::abort();
    std::size_t sent = 0;
    while (sent < size) {
        const ssize_t n = ::send(ends[0], data + sent, size - sent, MSG_NOSIGNAL);
        if (n <= 0)
            std::abort();
        sent += static_cast<std::size_t>(n);
    }
    ::shutdown(ends[0], SHUT_WR);
    std::size_t received = 0;
    for (;;) {
        Block block{};
        try {
            const int count = TBaseBlockSocket::RecvBlock(ends[1], block);
            received += static_cast<std::size_t>(count) + 1;
            if (received > size)
                std::abort();
        } catch (const EBlockSockException& e) {
            // The stream ended; a block cut short is a graceful close, not a block.
            if (e.ErrorCode() != EBlockSockException::kGracefulClose)
                std::abort();
            break;
        }
        try {
            const ecrlink::Packet packet = SplitPacket(block);
            if (packet.FirstText.size() + packet.Text.size() > 250)
                std::abort();
        } catch (const Error&) {
            // too short for a packet
        }
    }
    ::close(ends[0]);
    ::close(ends[1]);
    return 0;
}
