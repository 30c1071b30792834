#include "tool/api/ApiHost.h"

#include "tool/data/Error.h"
#include "tool/link/Fields.h"
#include "tool/operations/EcrCommThread.h"
#include "tool/operations/TableOperations.h"

#include <fmt/format.h>

namespace tillora {

namespace {

// The row a write's entry goes to: its first field when a number (the
// register's row or item number), else its place from 1.
std::string RowOf(const std::vector<std::string>& entries, std::size_t index) {
    const std::optional<std::int64_t> number = ParseInt64(GetField(entries[index], 1));
    return number ? std::to_string(*number) : fmt::format("#{}", index + 1);
}

// What a cancelled write had done. A write sends its rows in order, one at a
// time, and goes to the next only once the register confirmed the row before;
// its progress counts a row when it goes out. So of `started` rows the last
// may or may not be stored, and those before it were confirmed.
std::string CutAccount(const std::vector<std::string>* entries, std::size_t started) {
    constexpr const char* kStopped = "The API server stopped the operation before its end.";
    if (entries == nullptr || entries->empty() || started > entries->size())
        return kStopped;
    const std::size_t total = entries->size();
    const auto span = [&](std::size_t first, std::size_t last) {
        const std::size_t count = last - first + 1;
        return count == 1 ? fmt::format("1 row ({})", RowOf(*entries, first))
                          : fmt::format("{} rows ({} to {}, in the order sent)", count,
                                        RowOf(*entries, first), RowOf(*entries, last));
    };
    const std::string confirmed = started <= 1 ? "none" : span(0, started - 2);
    const std::string inFlight =
        started == 0 ? "none"
                     : "row " + RowOf(*entries, started - 1) + " (it may or may not be stored)";
    const std::string neverSent = started == total ? "none" : span(started, total - 1);
    return fmt::format("{} Confirmed: {}. In flight: {}. Never sent: {}.", kStopped, confirmed,
                       inFlight, neverSent);
}

} // namespace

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
    const std::size_t total = operation.Rows ? operation.Rows->size() : 0;
    progress.Begin(total);
    answers_.clear();
    if (keepAnswers_) {
        // The page frees its rows in its OnDone: they are copied before.
        operation.OnDone = [&operation, this, done = operation.OnDone] {
            if (operation.Rows)
                answers_ = *operation.Rows;
            if (done)
                done();
        };
    }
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
        throw ECancelled(CutAccount(
            dynamic_cast<TWriteAllRecInTable*>(&operation) != nullptr ? operation.Rows : nullptr,
            progress.Done()));
}

std::optional<std::string> ApiHost::ChooseFile(const std::string& /*title*/,
                                               const std::string& /*filter*/) {
    return std::nullopt;
}

} // namespace tillora
