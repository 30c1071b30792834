#pragma once
// One operation of the API on a register: what it is, where it stands (queued,
// running, done or failed), how many rows it has moved of how many, and its
// answer once it has ended. A request that does not ask to run in the
// background waits for its job's end; one that does gets the job's address.
#include "tool/api/ApiMessage.h"

#include <QJsonObject>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tillora {

class TSmProgressThread;

// What a running job tells about itself; written on the register's thread,
// read by any request.
class JobProgress {
public:
    // A new operation of the job starts: `total` rows, 0 when not known.
    void Begin(std::size_t total);
    void Step() { done_.fetch_add(1); }
    std::size_t Done() const { return done_.load(); }
    std::size_t Total() const { return total_.load(); }

    // The operation a stop cancels; null between operations.
    void SetRunning(TSmProgressThread* operation);
    // Cancels the running operation, and every operation the job starts after.
    void Cancel();
    bool Cancelled() const { return cancelled_.load(); }

private:
    std::atomic<std::size_t> done_{0};
    std::atomic<std::size_t> total_{0};
    std::mutex mutex_;
    TSmProgressThread* running_ = nullptr;
    std::atomic<bool> cancelled_{false};
};

enum class JobState { Queued, Running, Done, Failed };

const char* JobStateName(JobState state);

class Job {
public:
    using Clock = std::chrono::system_clock;
    using Work = std::function<ApiResponse(JobProgress&)>;

    Job(std::string id, std::string registerName, std::string operation, Work work);

    const std::string& Id() const { return id_; }
    const std::string& RegisterName() const { return register_; }
    std::string Location() const { return "/v1/jobs/" + id_; }

    // On the register's thread: runs the work; an exception it raises
    // becomes a failed answer.
    void Run();
    // Ends a job that will not run (the server stops).
    void Abandon(const std::string& why);

    // Waits until the job has ended and gives its answer.
    ApiResponse Wait();
    JobState State() const;
    bool Ended() const;
    Clock::time_point EndedAt() const;
    // The bytes of the answer kept (its body as JSON text); 0 before the end.
    std::size_t ResultBytes() const;
    JobProgress& Progress() { return progress_; }

    // {"id", "register", "operation", "state", "rows": {"done", "total"},
    //  "created", "started", "ended" (UTC, milliseconds), "result": {"status",
    //  "body"} once ended}
    QJsonObject Describe() const;

private:
    // An answer as it is kept: its body as compact JSON text, which takes a
    // few times less memory than the parsed object.
    struct Kept {
        int Status = 0;
        std::vector<std::pair<std::string, std::string>> Headers;
        std::string Body;
    };
    void End(const ApiResponse& answer);

    const std::string id_;
    const std::string register_;
    const std::string operation_;
    Work work_;
    const Clock::time_point created_ = Clock::now();
    JobProgress progress_;
    mutable std::mutex mutex_;
    std::condition_variable ended_;
    JobState state_ = JobState::Queued;
    std::optional<Kept> answer_;
    std::optional<Clock::time_point> startedAt_;
    Clock::time_point endedAt_;
};

} // namespace tillora
