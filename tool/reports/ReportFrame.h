#pragma once
// The base of the report pages: a read-only table that one command fills from
// the ECR's report tables, shown in the report layout (two-level titles, a
// printout, a turnover chart where the page has one).
#include "tool/pages/BaseFrame.h"

#include <cstddef>
#include <string>
#include <vector>

namespace tillora {

// What a printed report names above its table.
struct ReportHeading {
    std::string Title; // UTF-8
    std::string Model;
    int EcrLogNo = 0;
};

// The turnover chart of a report: one bar per row, labelled by one field and
// measured by another; the largest MostBars rows, largest first.
struct ReportChart {
    const char* LabelField;
    const char* ValueField;
    std::size_t MostBars;
    const char* Title; // UTF-8
};

struct ChartBar {
    std::string Label; // UTF-8
    double Value = 0;
    std::string ValueText; // as the value's column shows it
};

class TfrmReportFrame : public TfrmBaseFrame {
public:
    TfrmReportFrame(TPageHost& host, const PageInfo& info);

    PageLayout Layout() const override { return PageLayout::Report; }

    ReportHeading Heading() const;
    // The page's chart, or null for a report without one.
    virtual const ReportChart* Chart() const { return nullptr; }
    // The bars of the chart from the table as it is now (none without a chart).
    std::vector<ChartBar> ChartBars();

protected:
    // Refuses an empty answer text: the ECR always sends at least a row
    // number or its end-of-table mark, so an empty one is a broken answer.
    static void CheckAnswer(const std::string& entry, std::size_t index);
};

} // namespace tillora
