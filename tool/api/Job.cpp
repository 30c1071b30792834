/*
 * Runs one API operation and keeps its end for any thread that asks. Run marks the job running,
 * calls the work with the job's progress, and turns a thrown std::exception into a 502 answer. End
 * stores the answer as status, headers and JSON text under the mutex, then wakes every Wait;
 * Abandon ends a job that never ran through the same End with a 503. JobProgress is shared by the
 * work, which counts rows and names its running operation, and by any thread that cancels.
 */
#include "tool/api/Job.h"

#include "tool/operations/SmProgressThread.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QString>

namespace tillora {

namespace {

// Null for a time not set, as for a job not started; otherwise the milliseconds since the epoch as
// ISO 8601 UTC text.
QJsonValue TimeText(std::optional<Job::Clock::time_point> time) {
    if (!time)
        return QJsonValue();
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(time->time_since_epoch()).count();
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODateWithMs);
}

QJsonObject BodyOf(const std::string& text) {
    return QJsonDocument::fromJson(QByteArray::fromStdString(text)).object();
}

} // namespace

// The count goes back to 0 before the total is set, so a reader in between sees 0 done rather than
// the old count against the new total.
void JobProgress::Begin(std::size_t total) {
    done_.store(0);
    total_.store(total);
}

// Shares the mutex with Cancel: a cancel that came first cancels this operation here, and one that
// comes later finds it in running_.
void JobProgress::SetRunning(TSmProgressThread* operation) {
    std::lock_guard lock(mutex_);
    running_ = operation;
    if (running_ != nullptr && cancelled_.load())
        running_->Cancel();
}

void JobProgress::Cancel() {
    std::lock_guard lock(mutex_);
    cancelled_.store(true);
    if (running_ != nullptr)
        running_->Cancel();
}

const char* JobStateName(JobState state) {
    switch (state) {
    case JobState::Queued:
        return "queued";
    case JobState::Running:
        return "running";
    case JobState::Done:
        return "done";
    case JobState::Failed:
        return "failed";
    }
    return "";
}

Job::Job(std::string id, std::string registerName, std::string operation, Work work)
    : id_(std::move(id)), register_(std::move(registerName)), operation_(std::move(operation)),
      work_(std::move(work)) {}

// Only the state change is locked; the work runs outside the mutex, so State, Describe and Wait
// still answer while it runs.
void Job::Run() {
    {
        std::lock_guard lock(mutex_);
        state_ = JobState::Running;
        startedAt_ = Clock::now();
    }
    ApiResponse answer;
    try {
        answer = work_(progress_);
    } catch (const std::exception& e) {
        answer = ErrorResponse(502, "register", e.what());
    }
    work_ = nullptr; // what the work held (a page of 30,000 rows) goes now
    End(answer);
}

void Job::Abandon(const std::string& why) {
    End(ErrorResponse(503, "stopping", why));
}

void Job::End(const ApiResponse& answer) {
    // The body is made text before the lock is taken; a status under 400 counts as Done and any
    // other as Failed, so both Abandon's 503 and a caught exception's 502 are Failed.
    Kept kept{answer.Status, answer.Headers, answer.BodyText()};
    {
        std::lock_guard lock(mutex_);
        state_ = answer.Status < 400 ? JobState::Done : JobState::Failed;
        answer_ = std::move(kept);
        endedAt_ = Clock::now();
    }
    ended_.notify_all();
}

// The predicate lets a Wait after the end return at once; each caller gets its body parsed anew
// from the kept text.
ApiResponse Job::Wait() {
    std::unique_lock lock(mutex_);
    ended_.wait(lock, [this] { return answer_.has_value(); });
    return {answer_->Status, BodyOf(answer_->Body), answer_->Headers};
}

JobState Job::State() const {
    std::lock_guard lock(mutex_);
    return state_;
}

bool Job::Ended() const {
    std::lock_guard lock(mutex_);
    return answer_.has_value();
}

Job::Clock::time_point Job::EndedAt() const {
    std::lock_guard lock(mutex_);
    return endedAt_;
}

std::size_t Job::ResultBytes() const {
    std::lock_guard lock(mutex_);
    return answer_ ? answer_->Body.size() : 0;
}

QJsonObject Job::Describe() const {
    std::lock_guard lock(mutex_);
    QJsonObject rows{{"done", static_cast<qint64>(progress_.Done())}};
    // A total of 0 means not known and goes out as null.
    if (const std::size_t total = progress_.Total(); total > 0)
        rows.insert("total", static_cast<qint64>(total));
    else
        rows.insert("total", QJsonValue());
    QJsonObject job{
        {"id", QString::fromStdString(id_)},
        {"register", QString::fromStdString(register_)},
        {"operation", QString::fromStdString(operation_)},
        {"state", JobStateName(state_)},
        {"rows", rows},
        {"created", TimeText(created_)},
        {"started", TimeText(startedAt_)},
        {"ended", answer_ ? TimeText(endedAt_) : QJsonValue()},
    };
    if (answer_)
        job.insert("result",
                   QJsonObject{{"status", answer_->Status}, {"body", BodyOf(answer_->Body)}});
    return job;
}

} // namespace tillora
