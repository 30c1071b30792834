#include "tool/operations/TableOperations.h"

#include "common/Cp1251.h"
#include "tool/link/Fields.h"
#include "tool/operations/WriteProgress.h"

#include <fmt/format.h>
#include <fmt/printf.h>
#include <iterator>
#include <limits>
#include <map>
#include <optional>

namespace tillora {

namespace {

std::string CancelledWriteAccount(const WriteProgress& progress) {
    return progress.Started() ? progress.Report() : "Nothing was sent to the ECR.";
}

constexpr const char* kReadRowStatus = "Read row %d from table %d";
constexpr const char* kWriteRowStatus = "Record of the row %d from table %d";
constexpr const char* kDeleteAllStatus = "Delete ALL items from ECR %d";
constexpr const char* kItemReportStatus = "Read report of item %d";

// How often a command is sent in all while the server says that the register
// did not answer it: a read asks again, and so does a write (the same row text
// twice leaves the same row).
constexpr int kUnansweredAttempts = 3;

constexpr std::int64_t kLastNumber = std::numeric_limits<std::int64_t>::max();

std::string Counted(const std::string& entry) {
    return entry.substr(0, kMaxRowText);
}

// One row to write: its number and the fields that are sent.
struct WriteEntry {
    std::int64_t Row = 0;
    std::string Fields;
};

// The row of entry `index`: a numeric field 1 is the row number and is cut off;
// any other non-empty text is numbered by its position and sent whole. Nothing
// for an empty field 1 or a number out of range.
std::optional<WriteEntry> ToWriteEntry(const std::string& entry, std::size_t index) {
    WriteEntry result{0, Counted(entry)};
    const std::string key = GetField(result.Fields, 1);
    if (const auto row = ParseInt64(key)) {
        result.Row = *row;
        CutField(result.Fields, 1);
        return result;
    }
    if (key.empty() || IsDecimalNumber(key))
        return std::nullopt;
    result.Row = static_cast<std::int64_t>(index) + 1;
    return result;
}

std::optional<std::int64_t> ItemOf(const std::string& entry) {
    return ParseInt64(GetField(entry, 1));
}

// Sends `command` again while the server says that the register did not
// answer it, up to kUnansweredAttempts times in all; the last such error then
// leaves. The register's own refusal ("E<number>") is final at once.
template <typename Command>
auto RepeatedWhileUnanswered(const Command& command) -> decltype(command()) {
    for (int attempt = 1;; ++attempt) {
        try {
            return command();
        } catch (const EEcrCommandException& e) {
            if (!e.NoEcrAnswer() || attempt == kUnansweredAttempts)
                throw;
        }
    }
}

// One read, asked again while the server says that the register did not
// answer: a line that failed for a moment is neither the end of a table nor a
// failed read, and one that stays dead must not look like the end either.
template <typename Read>
auto AskedUntilAnswered(const Read& read, const std::string& what) -> decltype(read()) {
    try {
        return RepeatedWhileUnanswered(read);
    } catch (const EEcrCommandException& e) {
        if (!e.NoEcrAnswer())
            throw;
        throw tillora::Error(fmt::format(
            "{}\r\n{} was asked {} times without an answer from the ECR (the line to it "
            "failed, or it failed the command); the table was not read to its end.",
            e.what(), what, kUnansweredAttempts));
    }
}

// The rows one read has asked for, as runs of consecutive numbers: a read
// that goes up row by row keeps one run, however long the table.
class AskedRows {
public:
    // False when `row` was asked before.
    bool Add(std::int64_t row) {
        auto next = runs_.upper_bound(row); // the first run that starts after row
        if (next != runs_.begin()) {
            auto run = std::prev(next);
            if (row <= run->second)
                return false;
            if (run->second + 1 == row) {
                run->second = row;
                if (next != runs_.end() && next->first - 1 == row) {
                    run->second = next->second;
                    runs_.erase(next);
                }
                return true;
            }
        }
        if (next != runs_.end() && next->first - 1 == row) {
            const std::int64_t last = next->second;
            runs_.erase(next);
            runs_.emplace(row, last);
            return true;
        }
        runs_.emplace(row, row);
        return true;
    }

private:
    std::map<std::int64_t, std::int64_t> runs_; // first row -> last row
};

[[noreturn]] void RefuseEntry(const char* what, std::size_t index, const std::string& entry,
                              const char* consequence) {
    throw Error(fmt::sprintf("Entry %d %s: \"%s\". %s", static_cast<long long>(index) + 1, what,
                             cp1251::ToUtf8(GetField(entry, 1)), consequence));
}

} // namespace

void TReadAllRecInTable::DoWork() {
    RunOnLink(Commands(), [this] {
        if (Terminated())
            return;
        std::int64_t row = 1;
        if (Rows != nullptr)
            Rows->clear();
        AskedRows asked;
        asked.Add(row);
        std::int64_t answers = 0; // kept or not: the limit holds either way
        for (;;) {
            SetStatus(fmt::sprintf(kReadRowStatus, row, TableNumber));
            std::string answer;
            bool last = false;
            try {
                answer = AskedUntilAnswered([&] { return Commands().ReadRow(TableNumber, row); },
                                            fmt::format("Row {} of table {}", row, TableNumber));
                ++answers;
                if (Rows != nullptr)
                    Rows->push_back(answer);
            } catch (const EEcrCommandException& e) {
                // The register's own refusal ends the table.
                if (e.ErrorCode() != ecrlink::kResultEcrError)
                    throw;
                last = true;
            }
            // Go on after the row the ECR answered with, in whatever order it
            // answers: rows it skips are not asked for.
            const auto answered = ParseInt64(GetField(answer, 1));
            if (!answered && IsEndOfTable(answer))
                last = true;
            const std::int64_t current = answered.value_or(row);
            if (last || current == kLastNumber || Terminated())
                return;
            if (answers >= MaxRows)
                throw tillora::Error(fmt::format(
                    "Table {} has more than {} rows; the read was stopped.", TableNumber, MaxRows));
            if (!asked.Add(current + 1))
                throw tillora::Error(fmt::format(
                    "The ECR answered row {} of table {} when row {} was asked, and row {} has "
                    "already been asked in this read; the read was stopped.",
                    current, TableNumber, row, current + 1));
            row = current + 1;
        }
    });
}

void TReadRowRecInTable::DoWork() {
    RunOnLink(Commands(), [this] {
        if (Terminated() || Rows == nullptr)
            return;
        const std::vector<std::string> entries = std::move(*Rows);
        Rows->clear();
        for (const std::string& entry : entries) {
            const auto row = ParseInt64(entry);
            if (!row)
                continue;
            Row = *row;
            SetStatus(fmt::sprintf(kReadRowStatus, Row, TableNumber));
            Rows->push_back(
                AskedUntilAnswered([&] { return Commands().ReadRow(TableNumber, Row); },
                                   fmt::format("Row {} of table {}", Row, TableNumber)));
            if (Terminated())
                return;
        }
    });
}

void TWriteAllRecInTable::DoWork() {
    if (Rows == nullptr)
        return;
    const std::vector<std::string>& rows = *Rows;
    // Every entry's row number and fields, taken once before the link opens.
    std::vector<WriteEntry> entries;
    entries.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        auto entry = ToWriteEntry(rows[i], i);
        if (!entry)
            RefuseEntry("has no usable row number", i, rows[i], "Nothing has been written.");
        entries.push_back(std::move(*entry));
    }
    // The page may free its rows when it is handed them (OnDone, before an
    // error comes back here): what the message needs is taken now.
    WriteProgress progress(entries.size(), kUnansweredAttempts);
    try {
        RunOnLink(Commands(), [&] {
            for (std::size_t i = 0; i < entries.size(); ++i) {
                const WriteEntry& entry = entries[i];
                SetStatus(fmt::sprintf(kWriteRowStatus, entry.Row, TableNumber));
                progress.Sending(entry.Row, i + 1 < entries.size()
                                                ? std::optional<std::int64_t>(entries[i + 1].Row)
                                                : std::nullopt);
                try {
                    RepeatedWhileUnanswered(
                        [&] { Commands().WriteRow(TableNumber, entry.Row, entry.Fields); });
                } catch (...) {
                    progress.Failed(std::current_exception());
                    throw;
                }
                progress.Confirmed();
                if (Terminated())
                    return;
            }
        });
    } catch (const tillora::Error& e) {
        if (Terminated())
            CancelAccount = CancelledWriteAccount(progress);
        if (!progress.Started() || progress.AllConfirmed())
            throw;
        // What the register holds now: the user decides what to send again.
        throw tillora::Error(fmt::format("{}\r\n{}", e.what(), progress.Report()));
    }
    if (Terminated())
        CancelAccount = CancelledWriteAccount(progress);
}

void TDeleteAllItems::DoWork() {
    RunOnOwnLink([this](TEcrPluDatabaseCommands& link) {
        // CMD 13 fails on some ECRs; CMD 12 then does the work and reports.
        try {
            SetStatus(fmt::sprintf(kDeleteAllStatus, Settings().EcrLogNo()));
            link.Command13();
        } catch (const tillora::Error&) {
        }
        if (Terminated())
            return;
        link.Command12();
    });
}

void TDeleteSelectedItems::DoWork() {
    if (Rows == nullptr)
        return;
    const std::vector<std::string>& rows = *Rows;
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (!ItemOf(rows[i]))
            RefuseEntry("names no item", i, rows[i], "Nothing has been deleted.");
    RunOnOwnLink([&](TEcrPluDatabaseCommands& link) {
        for (const std::string& entry : rows) {
            link.DeleteItem(*ItemOf(entry));
            if (Terminated())
                return;
        }
    });
}

void TReadItemReport::DoWork() {
    if (Rows == nullptr)
        return;
    RunOnOwnLink([this](TEcrPluDatabaseCommands& link) {
        if (Terminated())
            return;
        std::int64_t item = 1;
        for (;;) {
            SetStatus(fmt::sprintf(kItemReportStatus, item));
            Fixed qty;
            Fixed amount;
            AskedUntilAnswered([&] { link.ReadItemReport(item, qty, amount); },
                               fmt::format("The report of item {}", item));
            if (item <= 0)
                return;
            if (qty > Fixed() && amount > Fixed())
                Rows->push_back(fmt::format("{};{};{};", item, qty.Format(3), amount.Format(2)));
            if (item == kLastNumber || Terminated())
                return;
            ++item;
        }
    });
}

} // namespace tillora
