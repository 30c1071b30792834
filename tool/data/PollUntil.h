#pragma once
// Waiting for a descriptor with a deadline for the whole wait, not for each
// wake-up: a signal that interrupts the wait does not start it afresh.
#include <chrono>

namespace tillora {

// Waits until `fd` is ready for `events` (poll's), or `end` has come.
// Returns poll's count: above 0 ready (or failed, which the next call on
// `fd` reports), 0 at `end`, below 0 a failure of the wait (errno tells).
int PollUntil(int fd, short events, std::chrono::steady_clock::time_point end);

} // namespace tillora
