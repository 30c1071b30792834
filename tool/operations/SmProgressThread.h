#pragma once
// The base of every background operation: a worker thread that runs DoWork,
// keeps the message of an error that ended it, reports its status and can be
// cancelled from another thread.
#include "tool/data/Error.h"

#include <atomic>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace tillora {

// The side that started an operation. The status display and the page's
// completion run through it: a GUI runs the call on its own thread and returns
// when it is done (raising again what the call raised); a host without a window
// runs it in place.
class TOperationHost {
public:
    virtual ~TOperationHost() = default;
    virtual void RunOnHostThread(const std::function<void()>& call) = 0;
};

// Runs every call in place, on the operation's thread.
TOperationHost& DirectHost();

class TSmProgressThread {
public:
    using FinishHandler = std::function<void(TSmProgressThread&)>;
    using ProgressHandler = std::function<void(TSmProgressThread&, const std::string&)>;

    // Called on the operation's thread when the work has ended, unless cancelled.
    FinishHandler OnFinish;
    // Called through the host to show a status text.
    ProgressHandler OnProgress;

    TSmProgressThread() = default;
    TSmProgressThread(const TSmProgressThread&) = delete;
    TSmProgressThread& operator=(const TSmProgressThread&) = delete;
    // The thread must have ended (WaitFor) before a derived object goes.
    virtual ~TSmProgressThread();

    void SetHost(TOperationHost& host) { host_ = &host; }

    // Runs Execute on a new thread.
    void Start();
    // Waits until that thread has ended.
    void WaitFor();
    // The thread body: DoWork, then Error, Finished and OnFinish.
    void Execute();

    // Stops the operation; may come from any thread. The base sets the
    // termination flag.
    virtual void Cancel();

    bool Terminated() const { return terminated_.load(); }
    bool Finished() const { return finished_.load(); }
    // The error that ended the work (its message only), or null. Read it after
    // the thread has ended.
    const tillora::Error* Error() const { return error_ ? &*error_ : nullptr; }
    void ClearError() { error_.reset(); }
    std::string StatusText() const;

protected:
    virtual std::string GetErrorText(const std::exception& error) const;
    virtual void DoWork() = 0;

    // Keeps the text and shows it through the host before returning.
    void SetStatus(const std::string& text);
    TOperationHost& Host() const { return *host_; }

private:
    std::thread thread_;
    std::atomic<bool> terminated_{false};
    std::atomic<bool> finished_{false};
    std::optional<tillora::Error> error_;
    mutable std::mutex statusMutex_;
    std::string statusText_;
    TOperationHost* host_ = &DirectHost();
};

// Runs an operation for a host without a window: starts its thread and waits
// for its end on the calling thread, then raises the error it ended with as a
// tillora::Error. An operation that was cancelled reports nothing.
void RunToEnd(TSmProgressThread& operation);

} // namespace tillora
