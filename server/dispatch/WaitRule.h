#pragma once
// Whose turn it is at the register: a tool inside its link (after COP_REQUEST,
// before COP_DISC) keeps it while it goes on talking; a newcomer waits in line
// and is served when that tool ends, leaves or falls idle. A newcomer that would
// wait past its deadline is told the register is busy instead.
#include <QtGlobal>

namespace kassgate {

// Idle counts from the register's last answer to the tool, so a register busy
// with a long command does not make its tool idle. The longest wait ends below
// the tool's own 15 s deadline, so the newcomer hears why it is turned away.
struct LinkHold {
    static constexpr int kIdleMs = 5000;
    static constexpr int kMaxWaitMs = 10000;
    int idleMs = kIdleMs;
    int maxWaitMs = kMaxWaitMs;
};

enum class Turn { Wait, Serve, Busy };

struct TurnState {
    bool clientInLink = false; // the served tool is connected and inside its link
    qint64 sinceAnswerMs = 0;  // since the register last answered it
    qint64 waitedMs = 0;       // how long the newcomer has waited
    bool firstInLine = true;   // no newcomer before it is ready to be served
};

Turn NextTurn(const LinkHold& hold, const TurnState& state);

// When NextTurn may give another answer for the same newcomer, in ms from now.
qint64 NextTurnInMs(const LinkHold& hold, const TurnState& state);

} // namespace kassgate
