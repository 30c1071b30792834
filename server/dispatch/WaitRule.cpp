#include "server/dispatch/WaitRule.h"

#include <algorithm>

namespace kassgate {

namespace {

bool Holds(const LinkHold& hold, const TurnState& state) {
    return state.commandRunning || (state.clientInLink && state.sinceAnswerMs < hold.idleMs);
}

} // namespace

Turn NextTurn(const LinkHold& hold, const TurnState& state) {
    if (Holds(hold, state))
        return state.waitedMs >= hold.maxWaitMs ? Turn::Busy : Turn::Wait;
    return state.firstInLine ? Turn::Serve : Turn::Wait;
}

qint64 NextTurnInMs(const LinkHold& hold, const TurnState& state) {
    qint64 next = hold.maxWaitMs - state.waitedMs;
    // A command's end is an event of its own; only idleness needs the clock.
    if (Holds(hold, state) && !state.commandRunning)
        next = std::min<qint64>(next, hold.idleMs - state.sinceAnswerMs);
    return std::max<qint64>(next, 1); // at least a millisecond on, so a timer does not spin
}

} // namespace kassgate
