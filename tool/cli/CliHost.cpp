/*
 * Implements the windowless page host for tillora-cli. Questions are answered by --yes or refused,
 * with the refusal printed on the error stream. Plain messages are printed there too. For each
 * operation, RunWithProgress draws a throttled progress line and counts the rows it moved. It
 * wraps the operation's OnProgress and OnDone callbacks and then hands the operation to RunToEnd,
 * while the calling thread waits. Those callbacks capture this call's locals by reference. File
 * choice is never offered.
 */
#include "tool/cli/CliHost.h"

#include "tool/cli/TerminalText.h"

#include "tool/link/Fields.h"
#include "tool/operations/EcrCommThread.h"

#include <algorithm>
#include <fmt/format.h>

namespace tillora {

namespace {

constexpr const char* kClearLine = "\r\x1b[K";

} // namespace

TCliHost::TCliHost(const Settings& settings, bool answerYes, std::ostream& err, bool progress)
    : settings_(settings), answerYes_(answerYes), err_(err), progress_(progress) {}

// With --yes, every question is answered Yes without being shown. Otherwise the text is printed
// with the hint to use --yes, and the answer is No.
bool TCliHost::AskYesNo(const std::string& text) {
    if (answerYes_)
        return true;
    Refuse(text);
    return false;
}

int TCliHost::MsgBox(const MsgBoxRequest& request) {
    // Only a request whose masked button bits equal kMbYesNo becomes a question. Any other request
    // is printed and answered with kIdOk.
    if ((request.Buttons & 0x0F) == kMbYesNo)
        return AskYesNo(request.Text) ? kIdYes : kIdNo;
    err_ << ForTerminal(request.Text) << '\n';
    return kIdOk;
}

void TCliHost::Refuse(const std::string& text) {
    err_ << ForTerminal(text) << "\nRefused: run with --yes to answer Yes." << std::endl;
}

ProgressLine::ProgressLine(std::string caption, std::size_t total, Clock::time_point start)
    : caption_(std::move(caption)), meter_(total, start) {}

std::optional<std::string> ProgressLine::Step(const std::string& status, Clock::time_point now) {
    meter_.Step();
    // A step is skipped only when all three hold: a line was already drawn, less than kInterval
    // has passed, and the row is not the last. So the first row and the last row are always drawn.
    // For example, a row arriving 40 ms after the previous drawing returns nothing.
    if (shown_ && now - lastShown_ < kInterval && meter_.Done() != meter_.Total())
        return std::nullopt;
    shown_ = true;
    lastShown_ = now;
    return Text(status, now);
}

std::string ProgressLine::Text(const std::string& status, Clock::time_point now) const {
    return caption_ + ": " + status + " - " + meter_.Text(now);
}

void TCliHost::RunWithProgress(TEcrCommThread& operation, const std::string& caption) {
    operation.SetHost(DirectHost());
    bool shown = false;
    // The rows handed over are the rows the operation works through; a read
    // of the whole table gets none and its length is not known beforehand.
    ProgressLine line(caption, operation.Rows ? operation.Rows->size() : 0,
                      ProgressLine::Clock::now());
    // Without a terminal, no OnProgress is installed and nothing is drawn. `shown` then stays
    // false, so nothing is cleared at the end either.
    if (progress_) {
        // Runs on the operation's thread while this one waits for it.
        operation.OnProgress = [this, &line, &shown](TSmProgressThread&,
                                                     const std::string& status) {
            if (const auto text = line.Step(status, ProgressLine::Clock::now())) {
                err_ << kClearLine << *text << std::flush;
                shown = true;
            }
        };
    }
    // This is a scope guard. Its destructor erases a drawn progress line on every way out of this
    // call, including an exception from RunToEnd, so the output that follows starts on a clean
    // line.
    struct ClearLine {
        std::ostream& err;
        const bool& shown;
        ~ClearLine() {
            if (shown)
                err << kClearLine << std::flush;
        }
    } clear{err_, shown};
    // Counted as the page gets them: the page may take the rows away.
    operation.OnDone = [this, &operation, done = operation.OnDone] {
        // Rows that are end-of-table markers are not counted, and an operation without rows adds
        // nothing. The OnDone the operation had before still runs afterwards.
        if (operation.Rows != nullptr)
            rowsMoved_ += static_cast<std::size_t>(
                std::count_if(operation.Rows->begin(), operation.Rows->end(),
                              [](const std::string& row) { return !IsEndOfTable(row); }));
        if (done)
            done();
    };
    RunToEnd(operation);
}

// There is no dialog to show, so nothing is ever chosen, whatever the title and filter.
std::optional<std::string> TCliHost::ChooseFile(const std::string& /*title*/,
                                                const std::string& /*filter*/) {
    return std::nullopt;
}

} // namespace tillora
