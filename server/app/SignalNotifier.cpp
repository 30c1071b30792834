/*
 * Delivers POSIX signals to Qt code through a nonblocking socket pair. The handler writes the
 * signal number as one byte to gPipe[1], and a QSocketNotifier on gPipe[0] calls OnReadable on the
 * event loop, which emits Raised for each byte. The constructor installs the handler for each
 * number and keeps each previous action, so that Release can put it back.
 */
#include "server/app/SignalNotifier.h"

#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace kassgate {

namespace {

// Global because the handler is a plain C function with no object to reach.
int gPipe[2] = {-1, -1}; // [0] read by the notifier, [1] written by the handler

extern "C" void WriteSignalByte(int number) {
    // write may change errno, and the interrupted code may be reading it.
    const int savedErrno = errno;
    const char byte = static_cast<char>(number);
    // The socket is nonblocking: when its buffer is full, the byte is dropped rather than stalling
    // the handler.
    [[maybe_unused]] const ssize_t written = ::write(gPipe[1], &byte, 1);
    errno = savedErrno;
}

std::runtime_error SystemError(const char* what) {
    return std::runtime_error(std::string(what) + ": " + std::strerror(errno));
}

} // namespace

SignalNotifier::SignalNotifier(std::initializer_list<int> signalNumbers, QObject* parent)
    : QObject(parent) {
    // An open pair means an instance exists; a second one is refused.
    if (gPipe[0] >= 0)
        throw std::runtime_error("only one SignalNotifier may exist");
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, gPipe) != 0)
        throw SystemError("socketpair");
    notifier_ = new QSocketNotifier(gPipe[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &SignalNotifier::OnReadable);
    for (const int number : signalNumbers) {
        struct sigaction action {};
        action.sa_handler = WriteSignalByte;
        sigemptyset(&action.sa_mask);
        // System calls interrupted by the signal are restarted instead of failing with EINTR.
        action.sa_flags = SA_RESTART;
        Saved saved{number, {}};
        if (::sigaction(number, &action, &saved.action) != 0) {
            // The error is built before Release, whose close calls may change errno.
            const auto error = SystemError("sigaction");
            Release();
            throw error;
        }
        saved_.push_back(saved);
    }
}

SignalNotifier::~SignalNotifier() {
    Release();
}

void SignalNotifier::Release() {
    for (const Saved& saved : saved_)
        ::sigaction(saved.number, &saved.action, nullptr);
    saved_.clear();
    delete notifier_;
    notifier_ = nullptr;
    for (int& fd : gPipe) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

void SignalNotifier::OnReadable() {
    char bytes[16];
    ssize_t got;
    // Reads until the socket is empty; on a nonblocking socket an empty read fails, which ends the
    // loop.
    while ((got = ::read(gPipe[0], bytes, sizeof bytes)) > 0) {
        for (ssize_t i = 0; i < got; ++i)
            emit Raised(static_cast<unsigned char>(bytes[i]));
    }
}

} // namespace kassgate
