/*
 * Reads a report and then the names of its rows as one operation. DoWork holds back the page's
 * completion, runs the report's own operation on this operation's direct host through ReadReport,
 * and takes the row numbers from the rows it filled. ReadNames then asks the programmed table for
 * each distinct number. The names and the page's completion are delivered together on the host
 * thread. Cancel and ReadReport share report_ under reportMutex_, so a cancel reaches whichever
 * inner operation is running.
 */
#include "tool/reports/ReportNames.h"

#include "common/Packet.h"
#include "tool/link/Fields.h"

#include <fmt/printf.h>

#include <set>
#include <utility>

namespace tillora {

namespace {

constexpr const char* kReadRowStatus = "Read row %d from table %d";

} // namespace

void TReadReportWithNames::Cancel() {
    // The base cancel runs first so Terminated() is already true. ReadReport checks it under the
    // same lock after publishing report_, so a cancel that arrives just before the inner run is
    // not lost.
    TEcrCommThread::Cancel();
    std::lock_guard lock(reportMutex_);
    if (report_ != nullptr)
        report_->Cancel();
}

void TReadReportWithNames::DoWork() {
    // The page hears once, after the names: the link's own completion is held back.
    const std::function<void()> pageDone = std::exchange(OnDone, nullptr);
    // A copy of the names from before the read, which a failed report restores along with its
    // partial rows.
    const NameMap kept = Names != nullptr ? *Names : NameMap();
    if (!ReadReport(pageDone, kept) || Terminated())
        return;
    NameMap names;
    // Names are read only when there are rows, an extractor and a map to fill; otherwise the page
    // gets an empty map.
    if (Rows != nullptr && Numbers && Names != nullptr)
        names = ReadNames(Numbers(*Rows));
    if (Terminated() || !pageDone)
        return;
    Host().RunOnHostThread([&] {
        if (Names != nullptr)
            *Names = std::move(names);
        pageDone();
    });
}

bool TReadReportWithNames::ReadReport(const std::function<void()>& pageDone, const NameMap& names) {
    const std::unique_ptr<TEcrCommThread> report = Report(Settings());
    report->Rows = Rows;
    report->TableNumber = TableNumber;
    report->PageName = PageName;
    report->SetHost(DirectHost());
    report->OnProgress = [this](TSmProgressThread&, const std::string& text) { SetStatus(text); };
    bool answered = false;
    // The inner operation's completion only records that rows arrived; the page hears later, once.
    report->OnDone = [&answered] { answered = true; };
    {
        std::lock_guard lock(reportMutex_);
        report_ = report.get();
        if (Terminated())
            report->Cancel();
    }
    report->Execute();
    {
        std::lock_guard lock(reportMutex_);
        report_ = nullptr;
    }
    if (Terminated())
        return false;
    // A cancel returns false; with no error the result is whether the report answered. On an
    // error, rows already answered still reach the page with the previous names, and then the
    // error is raised again.
    const tillora::Error* error = report->Error();
    if (error == nullptr)
        return answered;
    // The rows read before the error are the page's, with the names it had.
    if (answered && pageDone)
        Host().RunOnHostThread([&] {
            if (Names != nullptr)
                *Names = names;
            pageDone();
        });
    throw tillora::Error(*error);
}

NameMap TReadReportWithNames::ReadNames(const std::vector<std::int64_t>& numbers) {
    NameMap names;
    // The set drops duplicate numbers and orders them, so each row is read once, lowest first. A
    // source table below zero means there are no names to read.
    const std::set<std::int64_t> wanted(numbers.begin(), numbers.end());
    if (wanted.empty() || Source.Table < 0)
        return names;
    try {
        RunOnLink(Commands(), [&] {
            for (const std::int64_t number : wanted) {
                if (Terminated())
                    return;
                SetStatus(fmt::sprintf(kReadRowStatus, number, Source.Table));
                std::string answer;
                try {
                    answer = Commands().ReadRow(Source.Table, number);
                } catch (const EEcrCommandException& e) {
                    // A row the register refuses, or one that gets no answer, is skipped. Other
                    // command errors leave the loop and reach the outer catch, which keeps the
                    // names read so far.
                    if (e.ErrorCode() != ecrlink::kResultEcrError && !e.NoEcrAnswer())
                        throw;
                    continue;
                }
                // The answer's first field must be the number that was asked for; an answer for
                // another row gives no name.
                if (ParseInt64(GetField(answer, 1)) == number)
                    names[number] = GetField(answer, Source.NameField);
            }
        });
    } catch (const std::exception&) {
        // The names are an addition to the report read whole before them.
    }
    return names;
}

} // namespace tillora
