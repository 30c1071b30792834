#pragma once
// Writes snapshots into the history database and reads them back.
#include "tool/history/HistorySnapshot.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tillora {

class THistoryDatabase;

struct StoredFigure {
    int Slot = 0; // the figure column f<Slot>
    FigureDef Def;
};

// The figures stored for a page, by column.
std::vector<StoredFigure> StoredFigures(THistoryDatabase& database, const std::string& page);

// The calendar of a snapshot as the database keeps it.
struct SnapshotDays {
    int Day = 0;   // days since 1970-01-01
    int Week = 0;  // the day of the week's Monday
    int Month = 0; // year * 100 + month
};
SnapshotDays DaysOf(const QDate& date);
QDate DateOfDay(int day);

class THistoryStore {
public:
    explicit THistoryStore(THistoryDatabase& database) : database_(database) {}

    // Stores the snapshot whole or not at all; returns its id. Raises
    // tillora::Error when it cannot be stored.
    std::int64_t Store(const Snapshot& snapshot);

    // How many texts of the last snapshot stored held a NUL character and
    // were kept escaped (PostgreSQL only).
    std::size_t EscapedTexts() const { return escaped_; }

    struct StoredSnapshot {
        std::int64_t Id = 0;
        RegisterIdentity Register;
        QDateTime Taken; // UTC
        std::string ToolVersion;
    };
    // Every snapshot, oldest first (ties by id).
    std::vector<StoredSnapshot> Snapshots();

    // The rows of one page of one snapshot, by key; figures in the order of
    // the page's figures as stored.
    PageReport Rows(std::int64_t snapshot, const std::string& page);

private:
    std::int64_t Write(const Snapshot& snapshot);
    // A text to store, counted when the database keeps it escaped.
    QString Kept(std::string_view text);
    // The figure column of each of the page's figures, new ones given the
    // next free columns.
    std::vector<int> FigureSlots(const PageReport& page);

    THistoryDatabase& database_;
    std::size_t escaped_ = 0;
};

} // namespace tillora
