/*
 * Holds the background jobs by id under one mutex and prunes them on each Add and Find. Expire
 * first drops every ended job whose end lies more than kKeep back, then, while the count or the
 * ended answers' bytes pass their caps, erases ended jobs in order of their end, oldest first.
 * Queued and running jobs are never pruned. Find can therefore give null for an id it held before.
 */
#include "tool/api/JobStore.h"

#include <algorithm>
#include <vector>

namespace tillora {

void JobStore::Add(std::shared_ptr<Job> job, Clock::time_point now) {
    std::lock_guard lock(mutex_);
    std::string id = job->Id();
    jobs_.emplace(std::move(id), std::move(job));
    Expire(now);
}

std::shared_ptr<Job> JobStore::Find(const std::string& id, Clock::time_point now) {
    std::lock_guard lock(mutex_);
    Expire(now);
    const auto found = jobs_.find(id);
    return found == jobs_.end() ? nullptr : found->second;
}

std::size_t JobStore::Size() {
    std::lock_guard lock(mutex_);
    return jobs_.size();
}

void JobStore::Expire(Clock::time_point now) {
    struct Ended {
        Clock::time_point At;
        std::size_t Bytes;
        std::string Id;
    };
    std::vector<Ended> ended;
    std::size_t bytes = 0;
    for (auto it = jobs_.begin(); it != jobs_.end();) {
        const Job& job = *it->second;
        if (job.Ended() && now - job.EndedAt() > kKeep) {
            it = jobs_.erase(it);
            continue;
        }
        if (job.Ended()) {
            ended.push_back({job.EndedAt(), job.ResultBytes(), it->first});
            bytes += ended.back().Bytes;
        }
        ++it;
    }
    // The running and waiting jobs stay: they are few (16 a register).
    std::sort(ended.begin(), ended.end(),
              [](const Ended& a, const Ended& b) { return a.At < b.At; });
    // Only ended jobs are erased here, so the loop can stop with the count still above kMaxJobs
    // when the jobs not yet ended alone pass it.
    for (const Ended& oldest : ended) {
        if (jobs_.size() <= kMaxJobs && bytes <= kMaxBytes)
            break;
        jobs_.erase(oldest.Id);
        bytes -= oldest.Bytes;
    }
}

} // namespace tillora
