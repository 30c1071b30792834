#pragma once
// What one collection of a register keeps: the register, when, by which tool,
// and each report page's rows with their key, name and figures.
#include "tool/data/Fixed.h"

#include <QDateTime>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tillora {

struct RegisterIdentity {
    std::string Name; // UTF-8, as the fleet file or --register names it
    std::string Server;
    int Port = 0;
    int EcrLogNo = 0;
};

// One figure of a report row: the page's field, its column title and how many
// decimals it is shown with.
struct FigureDef {
    std::string Field;
    std::string Title; // UTF-8
    int Decimals = 2;

    friend bool operator==(const FigureDef&, const FigureDef&) = default;
};

struct ReportRow {
    std::int64_t Key = 0;
    std::string Name;                          // UTF-8; empty where the page names no row
    std::vector<std::optional<Fixed>> Figures; // in the order of PageReport::Figures

    friend bool operator==(const ReportRow&, const ReportRow&) = default;
};

struct PageReport {
    std::string Page; // the page's CLI name, e.g. "departments-report"
    std::vector<FigureDef> Figures;
    std::vector<ReportRow> Rows;
};

struct Snapshot {
    RegisterIdentity Register;
    QDateTime Taken; // with the offset of the place it was taken: its calendar day counts
    std::string ToolVersion;
    std::vector<PageReport> Pages;
};

} // namespace tillora
