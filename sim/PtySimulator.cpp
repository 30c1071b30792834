/*
 * Serves a Simulator behind a pseudo-terminal. Start opens the master and slave, makes the line
 * raw, makes the master non-blocking, creates an eventfd and starts the thread. Stop signals the
 * eventfd, joins the thread and closes all three descriptors. Serve reads client bytes from the
 * master and feeds them to the simulator. It queues the replies on a LineOutput paced at the
 * configured baud and writes what comes due. Progress is published under servedMutex_, so
 * WaitForFrames blocks until enough frames are served or serving ends.
 */
#include "sim/PtySimulator.h"

#include "sim/LineOutput.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <stdexcept>
#include <sys/eventfd.h>
#include <sys/prctl.h>
#include <termios.h>
#include <unistd.h>

namespace ecrsim {

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// A frame left unfinished this long is given up, as a register's receive timer would.
constexpr auto kPartialFrameTimeout = 500ms;

// A timed wake-up comes 50 to 150 us late on a loaded or virtual machine, more
// than a byte takes at 115200 baud. The last byte of a reply is waited for
// this long before it is due by watching the clock, so it leaves on time.
constexpr auto kSpinLead = 200us;

void SpinUntil(Clock::time_point due) {
    while (Clock::now() < due) {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
    }
}

std::runtime_error SystemError(const std::string& what) {
    return std::runtime_error(what + ": " + std::strerror(errno));
}

timespec ToTimespec(Clock::duration d) {
    // A negative duration becomes zero, so a deadline already past gives ppoll an immediate
    // timeout.
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(std::max(d, {})).count();
    return timespec{static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
}

} // namespace

PtySimulator::PtySimulator(Options options) : options_(std::move(options)), simulator_(options_) {}

PtySimulator::~PtySimulator() {
    Stop();
}

std::string PtySimulator::Start() {
    // Starting again while serving returns the same path and opens no second pty.
    if (thread_.joinable())
        return slavePath_;
    try {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0)
            throw SystemError("cannot open a pseudo-terminal");
        if (fcntl(master_, F_SETFD, FD_CLOEXEC) < 0 || grantpt(master_) < 0 ||
            unlockpt(master_) < 0)
            throw SystemError("cannot prepare the pseudo-terminal");
        char name[256];
        if (ptsname_r(master_, name, sizeof name) != 0)
            throw SystemError("cannot name the pseudo-terminal");
        slavePath_ = name;
        slave_ = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (slave_ < 0)
            throw SystemError("cannot open " + slavePath_);
        // Raw line: the line discipline must pass every byte through untouched.
        termios tio{};
        if (tcgetattr(slave_, &tio) < 0)
            throw SystemError("cannot read the line settings of " + slavePath_);
        cfmakeraw(&tio);
        if (tcsetattr(slave_, TCSANOW, &tio) < 0)
            throw SystemError("cannot make " + slavePath_ + " raw");
        const int flags = fcntl(master_, F_GETFL);
        // With a non-blocking master, a write the pty cannot take fails with EAGAIN and the bytes
        // stay in the backlog instead of stalling the loop.
        if (flags < 0 || fcntl(master_, F_SETFL, flags | O_NONBLOCK) < 0)
            throw SystemError("cannot make the pseudo-terminal non-blocking");
        wake_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (wake_ < 0)
            throw SystemError("cannot create the stop event");
        thread_ = std::thread([this] { Run(); });
    } catch (...) {
        // On any failure the descriptors opened so far are closed before the error is rethrown.
        CloseAll();
        throw;
    }
    return slavePath_;
}

void PtySimulator::Stop() {
    if (thread_.joinable()) {
        const std::uint64_t one = 1;
        // Writing 1 makes the eventfd readable, which ppoll in Serve sees on fds[0]; a write
        // interrupted by a signal is retried.
        while (write(wake_, &one, sizeof one) < 0 && errno == EINTR) {
        }
        thread_.join();
    }
    CloseAll();
}

void PtySimulator::CloseAll() {
    for (int* fd : {&wake_, &slave_, &master_}) {
        if (*fd >= 0)
            close(*fd);
        *fd = -1;
    }
}

bool PtySimulator::WaitForFrames(std::uint64_t frames, std::chrono::milliseconds timeout) {
    std::unique_lock lock(servedMutex_);
    servedChanged_.wait_for(lock, timeout, [&] { return ended_ || framesServed_ >= frames; });
    return framesServed_ >= frames;
}

void PtySimulator::Served(bool ended) {
    {
        std::lock_guard lock(servedMutex_);
        // Copies the simulator's count into the atomic that other threads read; once ended_ is set
        // it stays set.
        framesServed_ = simulator_.FramesServed();
        ended_ = ended_ || ended;
    }
    servedChanged_.notify_all();
}

void PtySimulator::Run() {
    Serve();
    // Marking the end wakes a WaitForFrames waiter even when the count falls short.
    Served(true);
}

void PtySimulator::Serve() {
    // The line is paced: the kernel's default timer slack (50 us) would make the
    // last byte of every answer late and the simulated line slower than the rate
    // it claims.
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    LineOutput line(options_.baud);
    std::string backlog;
    auto lastRx = Clock::now();
    char buffer[4096];
    while (true) {
        auto now = Clock::now();
        // A frame still incomplete kPartialFrameTimeout after the last bytes arrived is discarded.
        if (simulator_.HasPartialFrame() && now - lastRx >= kPartialFrameTimeout)
            simulator_.DropPartialFrame();
        line.Advance(now, backlog);
        // A partial write leaves the rest in the backlog for the next pass; any error other than
        // EAGAIN or EINTR discards it.
        if (!backlog.empty()) {
            const ssize_t n = write(master_, backlog.data(), backlog.size());
            if (n > 0)
                backlog.erase(0, static_cast<std::size_t>(n));
            else if (n < 0 && errno != EAGAIN && errno != EINTR)
                backlog.clear();
        }

        std::optional<Clock::time_point> due = line.NextDue();
        if (due && line.NextDueEndsReply()) {
            // For a paced reply's last byte the loop sleeps until kSpinLead before it and then
            // busy-waits. If that point has already passed, it spins now and goes round again, so
            // Advance hands the byte over on time.
            if (*due - now <= kSpinLead) {
                SpinUntil(*due);
                continue;
            }
            *due -= kSpinLead;
        }
        if (simulator_.HasPartialFrame()) {
            const auto giveUp = lastRx + kPartialFrameTimeout;
            // The timeout is the sooner of the next output time and the give-up time; with
            // neither, ppoll waits for input or the stop event alone.
            due = due ? std::min(*due, giveUp) : giveUp;
        }
        timespec timeout{};
        if (due)
            timeout = ToTimespec(*due - now);
        pollfd fds[2] = {
            {wake_, POLLIN, 0},
            {master_, static_cast<short>(POLLIN | (backlog.empty() ? 0 : POLLOUT)), 0}};
        if (ppoll(fds, 2, due ? &timeout : nullptr, nullptr) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (fds[0].revents != 0)
            return;
        if (fds[1].revents & (POLLERR | POLLHUP | POLLNVAL))
            return;
        if (fds[1].revents & POLLIN) {
            const ssize_t n = read(master_, buffer, sizeof buffer);
            if (n > 0) {
                now = Clock::now();
                lastRx = now;
                // Replies to these bytes start no earlier than the moment the line would have
                // finished carrying them.
                const auto earliest = line.Received(static_cast<std::size_t>(n), now);
                for (Reply& reply :
                     simulator_.Receive(std::string_view(buffer, static_cast<std::size_t>(n))))
                    line.Add(std::move(reply), earliest);
                Served(false);
                processingNs_ = simulator_.ProcessingTime().count();
            }
        }
    }
}

} // namespace ecrsim
