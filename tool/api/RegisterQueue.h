#pragma once
// One register's line of jobs: a thread of its own runs them one at a time in
// the order they came, since a register serves one operation at a time. At
// most kMaxWaiting jobs wait behind the one running; a further one is refused
// so that a client learns at once that the register is busy.
#include "tool/api/Job.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

namespace tillora {

class RegisterQueue {
public:
    static constexpr std::size_t kMaxWaiting = 16;

    RegisterQueue();
    ~RegisterQueue(); // Stop()
    RegisterQueue(const RegisterQueue&) = delete;
    RegisterQueue& operator=(const RegisterQueue&) = delete;

    // False when kMaxWaiting jobs wait already, or the queue has stopped.
    bool Submit(std::shared_ptr<Job> job);
    std::size_t Waiting() const;
    bool Busy() const;
    // The job running now, or null.
    std::shared_ptr<Job> Running() const;

    // Takes no more jobs and abandons the waiting ones; the running one goes on.
    void Close();
    // Waits until no job runs, or until `deadline`.
    void WaitIdle(std::chrono::steady_clock::time_point deadline);
    // Cancels the running job, abandons the waiting ones and ends the thread.
    void Stop();

private:
    void Serve();
    void Shut(bool cancel);

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<std::shared_ptr<Job>> waiting_;
    std::shared_ptr<Job> running_;
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace tillora
