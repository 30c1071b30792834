#pragma once
// Whose turn it is at the register: a tool inside its link (after COP_REQUEST,
// before COP_DISC) keeps it while it goes on talking, and any tool keeps it while
// the register works on its command; a newcomer waits in line and is served when
// that tool ends, leaves or falls idle. A newcomer that would wait past its
// deadline is told the register is busy instead, also in the middle of a command.
#include <QtGlobal>

namespace kassgate {

// Idle counts from the register's last answer to the tool, so a register busy
// with a long command does not make its tool idle. The longest wait ends below
// the tool's own 15 s deadline, so the newcomer hears why it is turned away.
// A connection that has not sent a whole request (with a password: proven it)
// within firstRequestMs is closed, so that silent connections do not fill the line.
struct LinkHold {
    static constexpr int kIdleMs = 5000;
    static constexpr int kMaxWaitMs = 10000;
    static constexpr int kFirstRequestMs = 3000;
    int idleMs = kIdleMs;
    int maxWaitMs = kMaxWaitMs;
    int firstRequestMs = kFirstRequestMs;
};

enum class Turn { Wait, Serve, Busy };

struct TurnState {
    bool clientInLink = false;   // the served tool is connected and inside its link
    qint64 sinceAnswerMs = 0;    // since the register last answered it
    qint64 waitedMs = 0;         // how long the newcomer has waited
    bool firstInLine = true;     // no newcomer before it is ready to be served
    bool commandRunning = false; // the register is working on the served tool's command
};

Turn NextTurn(const LinkHold& hold, const TurnState& state);

// When NextTurn may give another answer for the same newcomer, in ms from now.
qint64 NextTurnInMs(const LinkHold& hold, const TurnState& state);

} // namespace kassgate
