#include "tool/api/RegisterQueue.h"

namespace tillora {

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

void RegisterQueue::Stop() {
    std::deque<std::shared_ptr<Job>> abandoned;
    {
        std::lock_guard lock(mutex_);
        if (stopping_ && !thread_.joinable())
            return;
        stopping_ = true;
        abandoned.swap(waiting_);
        if (running_)
            running_->Progress().Cancel();
    }
    wake_.notify_one();
    for (const std::shared_ptr<Job>& job : abandoned)
        job->Abandon("The API server is stopping.");
    if (thread_.joinable())
        thread_.join();
}

void RegisterQueue::Serve() {
    for (;;) {
        std::shared_ptr<Job> job;
        {
            std::unique_lock lock(mutex_);
            running_.reset();
            wake_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
            if (stopping_)
                return;
            job = std::move(waiting_.front());
            waiting_.pop_front();
            running_ = job;
        }
        job->Run();
    }
}

} // namespace tillora
