#pragma once
// The six operations that move whole tables between a page and the ECR.
#include "tool/operations/EcrCommThread.h"

namespace tillora {

// Reads the table from row 1 to its end into Rows: one answer text per row,
// the final "D" answer included. After an answer for row R it asks row R + 1,
// whatever row it asked (a register may answer out of order), and stops with
// an error only when that row was already asked in this read (a loop) or past
// MaxRows answers, kept or not. The register's refusal (RESULT 13 with its
// error number) ends the table quietly; a row that the server says the
// register did not answer is asked again, and the read fails if it stays so.
class TReadAllRecInTable : public TEcrCommThread {
public:
    using TEcrCommThread::TEcrCommThread;

    // Far above any register's table: a peer that never ends a table stops here.
    static constexpr std::int64_t kMaxRows = 1'000'000;
    std::int64_t MaxRows = kMaxRows;

protected:
    void DoWork() override;
};

// Reads the rows whose numbers Rows holds, one number per entry, and leaves
// their answer texts in Rows. Entries that are not numbers are skipped.
class TReadRowRecInTable : public TEcrCommThread {
public:
    using TEcrCommThread::TEcrCommThread;

protected:
    void DoWork() override;
};

// Writes every row text of Rows. Field 1, when a number, is the row number and
// is not sent; other texts are numbered by their position. An entry with an
// empty or out-of-range number refuses the whole write before the link opens.
// A row whose answer the server says was lost is sent again (the same row
// text twice leaves the same row); a write that is cut says which rows the
// ECR confirmed, which one was in flight and which were never sent.
class TWriteAllRecInTable : public TEcrCommThread {
public:
    using TEcrCommThread::TEcrCommThread;

protected:
    void DoWork() override;
};

// Deletes every PLU item (CMD 13, whose failure is ignored, then CMD 12).
class TDeleteAllItems : public TEcrCommThread {
public:
    using TEcrCommThread::TEcrCommThread;

protected:
    void DoWork() override;
};

// Deletes the items whose numbers are field 1 of the entries of Rows. An entry
// that names no item refuses the whole delete before the link opens.
class TDeleteSelectedItems : public TEcrCommThread {
public:
    using TEcrCommThread::TEcrCommThread;

protected:
    void DoWork() override;
};

// Appends "item;quantity;amount;" to Rows for every sold item, quantity with
// three and amount with two decimals.
class TReadItemReport : public TEcrCommThread {
public:
    using TEcrCommThread::TEcrCommThread;

protected:
    void DoWork() override;
};

} // namespace tillora
