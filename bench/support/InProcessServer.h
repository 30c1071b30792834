#pragma once
// The server side of the system in one process, for benchmarks: a simulated
// register on a pseudo-terminal, the serial link to it and the relay server on
// a loopback port. The relay runs on the thread that runs the Qt event loop.
#include "server/dispatch/RelayServer.h"
#include "server/serial/ComPort.h"
#include "sim/PtySimulator.h"

#include <cstdint>

namespace benchsupport {

class InProcessServer {
public:
    // Throws std::runtime_error when a part cannot start.
    explicit InProcessServer(const ecrsim::Options& options);
    ~InProcessServer();
    InProcessServer(const InProcessServer&) = delete;
    InProcessServer& operator=(const InProcessServer&) = delete;

    quint16 Port() const { return server_.ServerPort(); }
    // Closes the relay and the line and stops the register.
    void Stop();
    ecrsim::PtySimulator& Register() { return sim_; }

private:
    ecrsim::PtySimulator sim_;
    ecrserial::ComPort port_;
    kassgate::RelayServer server_;
};

} // namespace benchsupport
