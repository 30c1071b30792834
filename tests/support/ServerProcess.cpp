/*
 * The ServerProcess constructor takes a port from FreeLoopbackPort, starts kassgate with
 * posix_spawn with its stdout on a pipe, and blocks until the child prints its first line. The pid
 * and the read end of the pipe are kept until Stop, which the destructor also calls.
 * FreeLoopbackPort only reports a port that was free when it checked; nothing reserves it between
 * the check and the server's own bind.
 */
#include "tests/support/ServerProcess.h"

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace testsupport {

// Binding to port 0 lets the kernel pick a port, and getsockname reads which one. The socket is
// closed before returning.
int FreeLoopbackPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(fd);
        throw std::runtime_error("no free loopback port");
    }
    ::close(fd);
    return ntohs(address.sin_port);
}

ServerProcess::ServerProcess(const std::string& kassgatePath,
                             const std::vector<std::string>& extraArgs)
    : port_(FreeLoopbackPort()) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        throw std::runtime_error("pipe failed");
    std::vector<std::string> args = {kassgatePath, "--headless", "--simulate",         "--listen",
                                     "127.0.0.1",  "--tcp-port", std::to_string(port_)};
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // In the child, stdout becomes the write end and both original pipe descriptors are closed.
    // Once the parent also closes its write end, the child's stdout is the only writer, so the
    // pipe reaches end of file when the child exits.
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    posix_spawn_file_actions_addclose(&actions, pipeFds[1]);
    const int spawned =
        posix_spawn(&pid_, kassgatePath.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    output_ = pipeFds[0];
    if (spawned != 0) {
        pid_ = -1;
        throw std::runtime_error("cannot start " + kassgatePath);
    }
    // Ready once the first line is out; a server that dies closes the pipe.
    for (;;) {
        pollfd p{output_, POLLIN, 0};
        if (::poll(&p, 1, 30000) <= 0)
            throw std::runtime_error("kassgate did not get ready");
        char c;
        if (::read(output_, &c, 1) != 1)
            throw std::runtime_error("kassgate ended before it was ready");
        if (c == '\n')
            break;
        readyLine_.push_back(c);
    }
}

ServerProcess::~ServerProcess() {
    Stop();
}

// pid_ and output_ are reset to -1, so a second call does nothing and returns -1. A status is
// returned only for a normal exit; a child ended by a signal gives -1.
int ServerProcess::Stop() {
    int status = -1;
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        int raw = 0;
        if (::waitpid(pid_, &raw, 0) == pid_ && WIFEXITED(raw))
            status = WEXITSTATUS(raw);
        pid_ = -1;
    }
    if (output_ >= 0) {
        ::close(output_);
        output_ = -1;
    }
    return status;
}

} // namespace testsupport
