/*
 * Waits with poll on one descriptor until it is ready or a fixed deadline passes. Before each call
 * it works out the time left again, so a signal that interrupts the wait shortens it rather than
 * restarting it.
 */
#include "tool/data/PollUntil.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <limits>
#include <poll.h>

namespace tillora {

int PollUntil(int fd, short events, std::chrono::steady_clock::time_point end) {
    for (;;) {
        // Rounding up turns 0.3 ms left into a 1 ms timeout rather than 0, which would report the
        // deadline early.
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(end - std::chrono::steady_clock::now())
                .count();
        if (left <= 0)
            return 0;
        pollfd p{fd, events, 0};
        const int ready = ::poll(
            &p, 1, static_cast<int>(std::min<std::int64_t>(left, std::numeric_limits<int>::max())));
        if (ready != 0 && !(ready < 0 && errno == EINTR))
            return ready;
    }
}

} // namespace tillora
