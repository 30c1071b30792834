#include "tool/api/ApiHost.h"

#include "tool/data/Error.h"
#include "tool/operations/EcrCommThread.h"

namespace tillora {

ApiHost::ApiHost(const Settings& settings) : settings_(settings) {}

bool ApiHost::AskYesNo(const std::string& /*text*/) {
    return true;
}

int ApiHost::MsgBox(const MsgBoxRequest& request) {
    if ((request.Buttons & 0x0F) == kMbYesNo)
        return kIdYes;
    notes_.push_back(request.Text);
    return kIdOk;
}

void ApiHost::RunWithProgress(TEcrCommThread& operation, const std::string& /*caption*/) {
    if (progress_ == nullptr)
        throw Error("An operation was started outside a job.");
    JobProgress& progress = *progress_;
    if (progress.Cancelled())
        throw ECancelled("The API server is stopping: the operation was not started.");
    operation.SetHost(DirectHost());
    progress.Begin(operation.Rows ? operation.Rows->size() : 0);
    // Runs on the operation's thread while this one waits for it.
    operation.OnProgress = [&progress](TSmProgressThread&, const std::string&) { progress.Step(); };
    struct Running {
        JobProgress& progress;
        Running(JobProgress& p, TSmProgressThread& operation) : progress(p) {
            progress.SetRunning(&operation);
        }
        ~Running() { progress.SetRunning(nullptr); }
    } running(progress, operation);
    RunToEnd(operation);
    if (progress.Cancelled())
        throw ECancelled("The API server stopped the operation before its end.");
}

std::optional<std::string> ApiHost::ChooseFile(const std::string& /*title*/,
                                               const std::string& /*filter*/) {
    return std::nullopt;
}

} // namespace tillora
