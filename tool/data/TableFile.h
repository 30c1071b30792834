#pragma once
// The ";"-separated table file: a header line with the field names, then one
// line per row in table order, every non-empty value in quote characters,
// texts with "%" sequences for "%", CR, LF and NUL, lines ending in CR LF.
// The bytes are the table's own (Windows-1251); nothing is converted.
#include "tool/data/Error.h"
#include <cstddef>
#include <cstdint>

#include <chrono>
#include <string>
#include <string_view>

namespace tillora {

class MemTable;

// A row of a file that could not be taken: the table's own message, and the
// number of the file's line (from 1, the header being line 1).
class ERowRefused : public Error {
public:
    ERowRefused(const std::string& message, int line) : Error(message), line_(line) {}
    int Line() const { return line_; }

private:
    int line_;
};

class TableFile {
public:
    // The largest file Load reads (a table of 30,000 items is about 2 MB).
    static constexpr std::int64_t kMaxFileSize = 256LL * 1024 * 1024;
    // The most rows a file may hold (as many as a read of the register
    // keeps) and the most fields on one of its lines; a file past either is
    // refused before its rows are read.
    static constexpr std::int64_t kMaxFileRows = 1'000'000;
    static constexpr std::size_t kMaxLineFields = 256;
    // What Load reads of a file and Save writes at a time: a file is never
    // held whole, only the table's rows are.
    static constexpr std::size_t kReadBlock = 1024 * 1024;

    // The file's text for the table's posted rows: Windows-1251, or UTF-8
    // with a byte-order mark in the rare case that the Windows-1251 bytes
    // would read as UTF-8, so that what is written always reads back the same.
    static std::string Write(const MemTable& table);

    // Replaces the table's rows by those of `text`. Each row is appended,
    // filled (fields no column names stay empty) and posted, so the table's
    // BeforePost checks it and its key refuses a duplicate; the first row
    // refused or holding a value that does not convert ends the load with
    // that error as an ERowRefused and the rows before it stay. Display updates are suspended
    // meanwhile; the table ends on its first row. A text saved as UTF-8 (a
    // byte-order mark, or well-formed UTF-8 beyond ASCII whose every character
    // Windows-1251 holds) has its texts taken into Windows-1251; with the
    // mark, a character that code page cannot hold refuses its row. Any other
    // text is Windows-1251, as the tool writes it.
    static void Read(MemTable& table, std::string_view text);

    // `path` is UTF-8. Saving replaces a regular file only once it is
    // completely written, so a failed save leaves the previous file whole; a
    // device or a pipe is written directly, never replaced by a file, and
    // must take the text within `deadline`. Errors:
    // "Cannot create file \"%s\". %s" and "Cannot open file \"%s\". %s".
    static constexpr std::chrono::milliseconds kDeviceDeadline{15000};
    static void Save(const MemTable& table, const std::string& path,
                     std::chrono::milliseconds deadline = kDeviceDeadline);
    // A file that cannot be opened, or is larger than kMaxFileSize, leaves
    // the table as it was. A regular file is read a block at a time, twice
    // (its encoding and its rows counted first), and never held whole; a
    // device or a pipe is read whole, up to kMaxFileSize.
    static void Load(MemTable& table, const std::string& path);
    // Load for a command line: every error names the file, a refused row
    // also its line ("items.csv, line 4: ...").
    static void LoadNamingThePlace(MemTable& table, const std::string& path);
};

} // namespace tillora
