#pragma once
// How far a write of table rows went, said as the user must read it when the
// write was cut: the rows the ECR confirmed, the one in flight and its fate,
// and the rows never sent.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>

namespace tillora {

class WriteProgress {
public:
    // `attempts`: how often a row is sent in all while its answer is lost.
    WriteProgress(std::size_t total, int attempts) : total_(total), attempts_(attempts) {}

    // Row `row` goes out; `next` is the row of the entry after it, if any.
    void Sending(std::int64_t row, std::optional<std::int64_t> next);
    // The ECR confirmed the row in flight.
    void Confirmed();
    // The row in flight ended with `error`.
    void Failed(const std::exception_ptr& error);

    bool Started() const { return started_; }
    bool AllConfirmed() const { return confirmed_ == total_; }

    // Three lines: confirmed, in flight, never sent.
    std::string Report() const;

private:
    enum class Fate { None, Refused, Unanswered, Unknown };

    std::size_t total_;
    int attempts_;
    std::size_t confirmed_ = 0;
    std::int64_t lastConfirmed_ = 0;
    std::int64_t inFlight_ = 0;
    std::optional<std::int64_t> next_;
    bool started_ = false;
    Fate fate_ = Fate::None; // of the row in flight; None when no row is
};

} // namespace tillora
