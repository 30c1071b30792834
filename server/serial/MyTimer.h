#pragma once
// The time-out of one wait for the ECR.
#include "server/serial/Clock.h"

#include <cstdint>

namespace ecrserial {

// How long the ECR may stay silent after a transmission or a SYN.
inline constexpr std::uint32_t kAnswerTimeoutMs = 200;

// Started on construction. Expired once timeout ms have passed since the last start;
// the elapsed time is taken modulo 2^32, so the tick count may wrap in between.
class CMyTimer {
public:
    CMyTimer(const Clock& clock, std::uint32_t timeout);

    void Start();
    bool IsExpired() const;
    // Milliseconds left until expiry; 0 once expired.
    std::uint32_t Remaining() const;

private:
    std::uint32_t Elapsed() const;

    const Clock& clock_;
    std::uint32_t start_;
    std::uint32_t timeout_;
};

} // namespace ecrserial
