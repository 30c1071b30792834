#pragma once
// The history of one report page: the figures of each key summed by day, week
// or month over the chosen registers, the last snapshot of each register and
// day standing for that day.
#include "tool/history/HistorySnapshot.h"

#include <QDate>

#include <optional>
#include <string>
#include <vector>

namespace tillora {

class THistoryDatabase;

enum class HistoryPeriod { Day, Week, Month };

struct HistoryRequest {
    std::string Page;
    QDate From; // invalid: from the first snapshot
    QDate To;   // invalid: to the last
    HistoryPeriod By = HistoryPeriod::Day;
    std::vector<std::string> Registers; // empty: every register
    bool EachRegister = false;          // a line per register instead of their sum
};

struct HistoryLine {
    std::string Period;   // "2026-12-13", "2026-W50" or "2026-12"
    std::string Register; // with EachRegister, else empty
    std::int64_t Key = 0;
    std::string Name; // UTF-8
    std::vector<std::optional<Fixed>> Figures;

    friend bool operator==(const HistoryLine&, const HistoryLine&) = default;
};

struct HistoryResult {
    std::vector<FigureDef> Figures;
    std::vector<HistoryLine> Lines; // by period, register and key
};

// The label of a period: its first day's day number as the database keeps
// it (a week's Monday) or, for a month, year * 100 + month.
std::string PeriodLabel(HistoryPeriod by, int value);

HistoryResult QueryHistory(THistoryDatabase& database, const HistoryRequest& request);

// The register names the database holds, sorted.
std::vector<std::string> HistoryRegisters(THistoryDatabase& database);

} // namespace tillora
