/*
 * Writes a text to a pipe, terminal or device under one deadline. WriteToDevice opens the path
 * without blocking, and falls back to OpenWhenReaderComes when a FIFO has no reader yet. It then
 * writes in non-blocking mode and waits through PollUntil each time the descriptor takes no more
 * bytes. Descriptor closes each descriptor when it leaves scope. Every failure, the deadline
 * included, raises tillora::Error naming the path.
 */
#include "tool/data/DeviceFile.h"

#include "tool/data/Error.h"
#include "tool/data/PollUntil.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fmt/format.h>
#include <future>
#include <poll.h>
#include <unistd.h>

namespace tillora {

namespace {

using Clock = std::chrono::steady_clock;

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return fd_; }

private:
    int fd_;
};

[[noreturn]] void Fail(const std::string& path, const std::string& why) {
    throw Error(fmt::format("Cannot create file \"{}\". {}", path, why));
}

// A named pipe without a reader: the blocking open waits on a thread of its
// own for one to come. When none comes in time, the pipe is opened for
// reading here, which lets that open return; both ends are then closed.
int OpenWhenReaderComes(const std::string& path, Clock::time_point end) {
    // The open runs on a thread of its own because a write-only open of a FIFO blocks until a
    // reader appears, and it cannot be interrupted from here.
    std::future<int> opened = std::async(std::launch::async, [path] {
        int fd;
        do
            fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
        while (fd < 0 && errno == EINTR);
        return fd;
    });
    if (opened.wait_until(end) == std::future_status::ready)
        return opened.get();
    // Opening the read end lets the blocked open on the other thread return, so get() below does
    // not wait for ever. Both descriptors close when Fail throws.
    const Descriptor release(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    const Descriptor unused(opened.get());
    Fail(path, "Nobody opened it for reading in time.");
}

} // namespace

void WriteToDevice(std::string_view text, const std::string& path,
                   std::chrono::milliseconds deadline) {
    const Clock::time_point end = Clock::now() + deadline;
    int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    // ENXIO from a non-blocking write-only open of a FIFO means no reader has it open yet.
    if (fd < 0 && errno == ENXIO)
        fd = OpenWhenReaderComes(path, end);
    if (fd < 0)
        Fail(path, std::strerror(errno));
    const Descriptor file(fd);
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    while (!text.empty()) {
        const ssize_t written = ::write(fd, text.data(), text.size());
        if (written > 0) {
            text.remove_prefix(static_cast<std::size_t>(written));
            continue;
        }
        // EAGAIN and EINTR, and a write of zero bytes, fall through to wait for room until the
        // deadline.
        if (written < 0 && errno != EAGAIN && errno != EINTR)
            Fail(path, std::strerror(errno));
        const int waited = PollUntil(fd, POLLOUT, end);
        if (waited == 0)
            Fail(path, "It took no more bytes in time.");
        if (waited < 0)
            Fail(path, std::strerror(errno));
    }
}

} // namespace tillora
