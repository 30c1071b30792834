#pragma once
// Steady time slowed fifty-fold, for tests where a real peer answers over a real
// line: the ECR's 200 ms become 10 s, so that a busy machine does not turn a slow
// reply into a time-out.
#include "server/serial/Clock.h"

#include <chrono>

namespace ecrserial::test {

class SlowClock final : public Clock {
public:
    std::uint32_t NowMs() const override {
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now().time_since_epoch());
        return static_cast<std::uint32_t>(ms.count() / 50);
    }
};

} // namespace ecrserial::test
