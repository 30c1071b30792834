/*
 * Runs submitted jobs one at a time on a worker thread that the constructor starts. Submit appends
 * to `waiting_` under the mutex and wakes `Serve`. `Serve` takes the front job, marks it in
 * `running_`, runs it outside the lock, then clears `running_` and wakes `WaitIdle`. `Shut` sets
 * `stopping_`, empties the deque and abandons those jobs after releasing the lock, and may also
 * cancel the running job; `Stop` then joins the thread.
 */
#include "tool/api/RegisterQueue.h"

namespace tillora {

// `thread_` is declared last, so the mutex, condition variables and deque are built before `Serve`
// starts.
RegisterQueue::RegisterQueue() : thread_([this] { Serve(); }) {}

RegisterQueue::~RegisterQueue() {
    Stop();
}

bool RegisterQueue::Submit(std::shared_ptr<Job> job) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_ || waiting_.size() >= kMaxWaiting)
            return false;
        waiting_.push_back(std::move(job));
    }
    wake_.notify_one();
    return true;
}

std::size_t RegisterQueue::Waiting() const {
    std::lock_guard lock(mutex_);
    return waiting_.size();
}

bool RegisterQueue::Busy() const {
    std::lock_guard lock(mutex_);
    return running_ != nullptr;
}

std::shared_ptr<Job> RegisterQueue::Running() const {
    std::lock_guard lock(mutex_);
    return running_;
}

void RegisterQueue::Close() {
    Shut(/*cancel=*/false);
}

void RegisterQueue::WaitIdle(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lock(mutex_);
    idle_.wait_until(lock, deadline, [this] { return running_ == nullptr; });
}

void RegisterQueue::Stop() {
    Shut(/*cancel=*/true);
    if (thread_.joinable())
        thread_.join();
}

void RegisterQueue::Shut(bool cancel) {
    std::deque<std::shared_ptr<Job>> abandoned;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        // Swapping the deque out lets `Abandon` run without the lock held, so a job's handler
        // cannot deadlock on this queue.
        abandoned.swap(waiting_);
        if (cancel && running_)
            running_->Progress().Cancel();
    }
    wake_.notify_one();
    for (const std::shared_ptr<Job>& job : abandoned)
        job->Abandon("The API server is stopping: the operation was not started.");
}

void RegisterQueue::Serve() {
    for (;;) {
        std::shared_ptr<Job> job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
            // Once `stopping_` is set the thread ends, even with jobs still waiting. `Shut` has
            // already emptied the deque, and `Submit` refuses new jobs.
            if (stopping_)
                return;
            job = std::move(waiting_.front());
            waiting_.pop_front();
            running_ = job;
        }
        // Running without the lock lets `Submit`, `Running` and `Shut`'s `Cancel` reach the queue
        // while the job works.
        job->Run();
        {
            std::lock_guard lock(mutex_);
            running_.reset();
        }
        idle_.notify_all();
    }
}

} // namespace tillora
