#pragma once
// The sums of each week and month kept beside the snapshots: per page, period,
// register and key, the figures of the snapshots that stand for their days
// (the last of each register and day). A history by week or month over whole
// periods reads these few rows instead of every snapshot's rows.
#include <QString>

#include <cstdint>
#include <string>

namespace tillora {

class THistoryDatabase;
struct SnapshotDays;

inline constexpr const char* kWeekTotals = "week";
inline constexpr const char* kMonthTotals = "month";

// The statements of the migration that adds the totals and fills them from the
// snapshots already stored.
QString PeriodTotalsTable();
QString FillPeriodTotals(const char* kind);

// After a snapshot's rows are stored, in the same transaction: when it stands
// for its day, its rows go into the totals in place of those of the snapshot
// that stood before it.
void UpdatePeriodTotals(THistoryDatabase& database, std::int64_t snapshot,
                        const std::string& registerName, const SnapshotDays& days);

} // namespace tillora
