/*
 * Measures the milliseconds since the last Start against a fixed time-out, reading the shared
 * Clock on each query. Unsigned subtraction keeps a wrapped count right: start 4294967290 and now
 * 10 give 16.
 */
#include "server/serial/MyTimer.h"

namespace ecrserial {

CMyTimer::CMyTimer(const Clock& clock, std::uint32_t timeout)
    : clock_(clock), start_(clock.NowMs()), timeout_(timeout) {}

void CMyTimer::Start() {
    start_ = clock_.NowMs();
}

std::uint32_t CMyTimer::Elapsed() const {
    return clock_.NowMs() - start_;
}

bool CMyTimer::IsExpired() const {
    return Elapsed() >= timeout_;
}

std::uint32_t CMyTimer::Remaining() const {
    const std::uint32_t elapsed = Elapsed();
    return elapsed >= timeout_ ? 0 : timeout_ - elapsed;
}

} // namespace ecrserial
