/*
 * Reads std::chrono::steady_clock in milliseconds, through one shared instance for ports given no
 * clock.
 */
#include "server/serial/Clock.h"

#include <chrono>

namespace ecrserial {

std::uint32_t SteadyClock::NowMs() const {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
    // Keeps the low 32 bits, so the count wraps.
    return static_cast<std::uint32_t>(ms.count());
}

SteadyClock& SteadyClock::Instance() {
    static SteadyClock clock;
    return clock;
}

} // namespace ecrserial
