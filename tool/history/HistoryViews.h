#pragma once
// The views the history is read by from outside this tool: one for the
// snapshots and one per report page, with named columns, amounts as exact
// decimals of their own scale and times as times. The tables behind them keep
// a page's figures in generic columns (see HistoryStore); these views are the
// schema a reporting tool or a DBA relies on.
#include "tool/history/HistoryDatabase.h"

#include <QString>

#include <string>
#include <vector>

namespace tillora {

// One named column of a report view: the page's field and the decimals the
// register gives it (0: a count).
struct ViewFigure {
    const char* Column;
    const char* Field;
    int Decimals;
};

struct ReportView {
    const char* View;
    const char* Page;
    const char* KeyColumn;
    const char* NameColumn;
    std::vector<ViewFigure> Figures;
};

// The report views, in the order they are made.
const std::vector<ReportView>& ReportViews();

// The name of the view of the snapshots themselves.
inline constexpr const char* kSnapshotsView = "snapshots";

// Every view's name: the snapshots' and the reports'.
std::vector<std::string> HistoryViewNames();

// The statements that make every view on `backend`.
std::vector<QString> HistoryViewStatements(HistoryBackend backend);

} // namespace tillora
