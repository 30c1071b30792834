/*
 * Tests TSmProgressThread through Job, whose DoWork runs a lambda given by the test. Any exception
 * must reach the caller of RunToEnd as a plain Error carrying only its message, with Error() set
 * before a single OnFinish. A normal end must call OnFinish once and raise nothing. An error
 * thrown after Cancel must be dropped, with no OnFinish.
 */
#include "tool/operations/SmProgressThread.h"

#include "tool/link/KasgatRPRCommands.h"

#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <thread>

namespace tillora {
namespace {

// An operation whose work is given by the test.
class Job : public TSmProgressThread {
public:
    explicit Job(std::function<void(Job&)> work) : work_(std::move(work)) {}
    // WaitFor runs in the destructor body, before the work_ member is destroyed.
    ~Job() override { WaitFor(); }
    using TSmProgressThread::SetStatus;

protected:
    void DoWork() override { work_(*this); }

private:
    std::function<void(Job&)> work_;
};

TEST(SmProgressThreadTest, AnErrorKeepsItsMessageOnly) {
    struct Case {
        const char* name;
        std::function<void(Job&)> work;
        std::string message;
    };
    const std::vector<Case> cases{
        {"command error", [](Job&) { throw EEcrCommandException("Error in COP_DISC: 4", 4); },
         "Error in COP_DISC: 4"},
        {"socket error", [](Job&) { throw EBlockSockException(-2, "Socket - Graceful close!"); },
         "Error code: -2\r\nSocket - Graceful close!"},
        {"other exception", [](Job&) { throw std::runtime_error("out of memory"); },
         "out of memory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Job job(c.work);
        int finishCalls = 0;
        job.OnFinish = [&](TSmProgressThread& thread) {
            EXPECT_TRUE(thread.Finished());
            ASSERT_NE(thread.Error(), nullptr); // set before OnFinish
            ++finishCalls;
        };
        try {
            RunToEnd(job);
            ADD_FAILURE() << "no error";
        } catch (const Error& e) {
            // Comparing typeid rejects subclasses, so both ECR exception types must arrive
            // converted to the base Error. The socket error's code and text are joined by CRLF.
            EXPECT_EQ(typeid(e), typeid(Error));
            EXPECT_EQ(std::string(e.what()), c.message);
        }
        EXPECT_EQ(finishCalls, 1);
    }
}

TEST(SmProgressThreadTest, NormalEndCallsOnFinishAndRaisesNothing) {
    Job job([](Job& self) { self.SetStatus("working"); });
    std::string shown;
    job.OnProgress = [&](TSmProgressThread&, const std::string& text) { shown = text; };
    int finishCalls = 0;
    job.OnFinish = [&](TSmProgressThread&) { ++finishCalls; };
    RunToEnd(job);
    EXPECT_EQ(shown, "working");
    EXPECT_EQ(job.StatusText(), "working");
    EXPECT_EQ(finishCalls, 1);
    EXPECT_EQ(job.Error(), nullptr);
}

TEST(SmProgressThreadTest, CancelWaitsForTheEndAndReportsNothing) {
    std::promise<void> started;
    std::promise<void> cancelled;
    // The work blocks until the test has called Cancel and only then throws, so the error comes
    // strictly after cancellation.
    Job job([&](Job&) {
        started.set_value();
        cancelled.get_future().wait();
        throw Error("connection closed");
    });
    int finishCalls = 0;
    job.OnFinish = [&](TSmProgressThread&) { ++finishCalls; };
    std::thread runner([&] { EXPECT_NO_THROW(RunToEnd(job)); });
    started.get_future().wait();
    job.Cancel();
    // Terminated is already true when Cancel returns, while the work is still blocked.
    EXPECT_TRUE(job.Terminated());
    cancelled.set_value();
    runner.join();
    EXPECT_TRUE(job.Finished());
    // The error thrown after Cancel is discarded: RunToEnd on the runner does not throw, OnFinish
    // is not called and Error() stays null.
    EXPECT_EQ(finishCalls, 0);
    EXPECT_EQ(job.Error(), nullptr);
}

} // namespace
} // namespace tillora
