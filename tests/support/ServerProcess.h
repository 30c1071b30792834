#pragma once
// A real `kassgate --headless --simulate` for tests: started on a free loopback
// port, ready once it has printed its listening line, stopped with SIGTERM.
#include <string>
#include <sys/types.h>
#include <vector>

namespace testsupport {

class ServerProcess {
public:
    // Extra arguments go after the standard ones (e.g. "--sim-empty").
    explicit ServerProcess(const std::string& kassgatePath,
                           const std::vector<std::string>& extraArgs = {});
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    int Port() const { return port_; }
    const std::string& ReadyLine() const { return readyLine_; }
    // Stops the server and returns its exit status (-1 when it did not exit).
    int Stop();

private:
    pid_t pid_ = -1;
    int port_ = 0;
    int output_ = -1;
    std::string readyLine_;
};

// A TCP port on 127.0.0.1 that nothing listens on right now.
int FreeLoopbackPort();

} // namespace testsupport
