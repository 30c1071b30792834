#pragma once
// The jobs a client may still ask about: those that run in the background
// (Prefer: respond-async), from their start until kKeep after their end. A
// job whose client waited for its answer is not kept: nobody knows its id.
// The ended jobs' answers are bounded in count and bytes; past either bound
// the oldest ended jobs go first, even before kKeep.
#include "tool/api/Job.h"

#include <chrono>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace tillora {

class JobStore {
public:
    using Clock = Job::Clock;
    static constexpr std::chrono::minutes kKeep{60};
    static constexpr std::size_t kMaxJobs = 1000;
    static constexpr std::size_t kMaxBytes = 64 * 1024 * 1024;

    void Add(std::shared_ptr<Job> job, Clock::time_point now);
    // The job of `id`, or null when there is none (or no longer).
    std::shared_ptr<Job> Find(const std::string& id, Clock::time_point now);
    std::size_t Size();

private:
    void Expire(Clock::time_point now);

    std::mutex mutex_;
    std::map<std::string, std::shared_ptr<Job>> jobs_;
};

} // namespace tillora
