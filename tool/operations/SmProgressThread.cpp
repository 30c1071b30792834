/*
 * Runs an operation's DoWork on a std::thread of its own and keeps the message of any exception as
 * its error. It keeps the status under a mutex and shows it through the host. For a host without a
 * window, it starts the thread, joins it and raises the kept error again. Finished is set before
 * OnFinish runs, so a handler sees it as true.
 */
#include "tool/operations/SmProgressThread.h"

namespace tillora {

namespace {

class InPlaceHost final : public TOperationHost {
public:
    void RunOnHostThread(const std::function<void()>& call) override { call(); }
};

} // namespace

TOperationHost& DirectHost() {
    static InPlaceHost host;
    return host;
}

TSmProgressThread::~TSmProgressThread() {
    if (thread_.joinable())
        thread_.join();
}

void TSmProgressThread::Start() {
    // A second Start is ignored while a started thread has not been joined.
    if (!thread_.joinable())
        thread_ = std::thread([this] { Execute(); });
}

void TSmProgressThread::WaitFor() {
    if (thread_.joinable())
        thread_.join();
}

void TSmProgressThread::Execute() {
    try {
        DoWork();
    } catch (const std::exception& e) {
        error_.emplace(GetErrorText(e));
    } catch (...) {
        error_.emplace("Unknown error");
    }
    finished_.store(true);
    if (OnFinish && !Terminated())
        OnFinish(*this);
}

void TSmProgressThread::Cancel() {
    terminated_.store(true);
}

std::string TSmProgressThread::StatusText() const {
    std::lock_guard lock(statusMutex_);
    return statusText_;
}

std::string TSmProgressThread::GetErrorText(const std::exception& error) const {
    return error.what();
}

void TSmProgressThread::SetStatus(const std::string& text) {
    {
        std::lock_guard lock(statusMutex_);
        statusText_ = text;
    }
    if (OnProgress)
        host_->RunOnHostThread([this, &text] { OnProgress(*this, text); });
}

void RunToEnd(TSmProgressThread& operation) {
    operation.Start();
    operation.WaitFor();
    if (operation.Terminated()) {
        operation.ClearError();
        return;
    }
    if (const tillora::Error* error = operation.Error()) {
        // Copied before ClearError, which destroys the stored error that `error` points into.
        const tillora::Error raised = *error;
        operation.ClearError();
        throw raised;
    }
}

} // namespace tillora
