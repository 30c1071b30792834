#pragma once
// The server side of the system in one process, for benchmarks: a simulated
// register, the serial link to it and the relay server on a loopback port.
// The relay runs on the thread that runs the Qt event loop.
//
// The register's line is a pseudo-terminal, as ecrsim gives it, or, for runs
// that would take hours over a terminal, a line in memory: the link's frames go
// straight to the register and its answer frames straight back, with the same
// framing, the same relay and the same TCP packets to the tool.
#include "server/dispatch/RelayServer.h"
#include "server/serial/ComPort.h"
#include "sim/PtySimulator.h"

#include <cstdint>

namespace benchsupport {

enum class Line { Pty, Memory };

class InProcessServer {
public:
    // Throws std::runtime_error when a part cannot start.
    explicit InProcessServer(const ecrsim::Options& options, Line line = Line::Pty);
    ~InProcessServer();
    InProcessServer(const InProcessServer&) = delete;
    InProcessServer& operator=(const InProcessServer&) = delete;

    quint16 Port() const { return server_.ServerPort(); }
    // Closes the relay and the line and stops the register.
    void Stop();
    // The register on the pseudo-terminal (idle with a line in memory).
    ecrsim::PtySimulator& Register() { return sim_; }

private:
    ecrsim::PtySimulator sim_;
    ecrserial::ComPort port_;
    kassgate::RelayServer server_;
};

} // namespace benchsupport
