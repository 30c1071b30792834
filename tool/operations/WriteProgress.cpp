/*
 * Keeps the account of a row-by-row table write so that a write that was cut can say what the
 * register holds. The writer calls Sending as each row goes out, then Confirmed or Failed for that
 * row. These calls share the in-flight row and its fate, and Report reads them into three lines:
 * confirmed, in flight and never sent.
 */
#include "tool/operations/WriteProgress.h"

#include "tool/data/RowsText.h"
#include "tool/link/KasgatRPRCommands.h"

#include <fmt/format.h>

namespace tillora {

void WriteProgress::Sending(std::int64_t row, std::optional<std::int64_t> next) {
    started_ = true;
    inFlight_ = row;
    next_ = next;
    fate_ = Fate::Unknown;
}

void WriteProgress::Confirmed() {
    ++confirmed_;
    lastConfirmed_ = inFlight_;
    fate_ = Fate::None;
}

void WriteProgress::Failed(const std::exception_ptr& error) {
    // The fate stays Unknown for an error code that IsCommunicationError accepts, as it does for
    // the link failures caught below.
    fate_ = Fate::Unknown;
    try {
        std::rethrow_exception(error);
    } catch (const EEcrCommandException& e) {
        if (e.NoEcrAnswer())
            fate_ = Fate::Unanswered;
        else if (!IsCommunicationError(e.ErrorCode()))
            fate_ = Fate::Refused; // an answer that says no
    } catch (...) {
        // The link failed: the register may have run the command before.
    }
}

std::string WriteProgress::Report() const {
    std::string report =
        confirmed_ == 0
            ? fmt::format("Confirmed by the ECR: none of the {}.", RowsText(total_))
            : fmt::format("Confirmed by the ECR: the first {} of the {}, the last one row {}.",
                          RowsText(confirmed_), total_, lastConfirmed_);
    switch (fate_) {
    case Fate::None:
        report += "\r\nIn flight: none.";
        break;
    case Fate::Refused:
        report += fmt::format("\r\nRefused by the ECR, so not written: row {}.", inFlight_);
        break;
    case Fate::Unanswered:
    case Fate::Unknown:
        report += fmt::format("\r\nSent {}without an answer, so the ECR may or may not hold it: "
                              "row {}.",
                              fate_ == Fate::Unanswered ? fmt::format("{} times ", attempts_) : "",
                              inFlight_);
        break;
    }
    // The in-flight row counts as sent unless its fate is None. For example, 10 rows with 3
    // confirmed and row 4 refused give 10 - 3 - 1 = 6 rows never sent.
    const std::size_t neverSent = total_ - confirmed_ - (fate_ == Fate::None ? 0 : 1);
    if (neverSent == 0 || !next_)
        report += "\r\nNever sent: none.";
    else
        report += fmt::format("\r\nNever sent: {}, from row {} on.", RowsText(neverSent), *next_);
    return report;
}

} // namespace tillora
