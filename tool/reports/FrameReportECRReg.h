#pragma once
// The ECR registers report: the register's totals (customers, sales,
// discounts, voids, payments, tax groups), one line per position of its
// register row.
#include "tool/reports/ReportFrame.h"

#include <string>

namespace tillora {

class TfrmFrameReportsECRREg : public TfrmReportFrame {
public:
    TfrmFrameReportsECRREg(TPageHost& host, const PageInfo& info);

    void SetupForModel(int lineWidth) override;
    const ReportChart* Chart() const override;
    std::vector<ReportTotal> Totals() override;

    void acReadReportExecute();

    // The positions of the register row and how each is shown.
    enum class Kind { Count, Amount };
    struct Position {
        const char* Description;
        Kind Shown;
        bool Reserved;
    };
    static constexpr int kPositions = 43;
    static const Position& PositionAt(int fieldNo); // 1..kPositions

    // The text a position shows for its field of the register row.
    static std::string ValueText(Kind kind, const std::string& field);

protected:
    bool InChart(int row) const override;

private:
    // The Value of the row of position `fieldNo`; empty when there is none.
    std::string ValueAt(int fieldNo);
    void FillRegisterRows();
    void AddRegisterRow(int fieldNo, const std::string& description, int functionNo, bool reserved);
    void FillOneRow(const std::string& line) override;
    std::string NoRowMessage() const override;
    // A register with nothing to report answers row 1 with end-of-table: zeros.
    bool EndOfTableIsEmptyRow() const override { return true; }
};

} // namespace tillora
