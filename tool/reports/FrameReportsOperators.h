#pragma once
// The operator registers report: one line per operator with the clients
// served, sales, allowances, discounts, voids, cancelled receipts, currency
// amounts and payments.
#include "tool/reports/ReportFrame.h"

#include <string>

namespace tillora {

class TfrmFrameReportsOperators : public TfrmReportFrame {
public:
    TfrmFrameReportsOperators(TPageHost& host, const PageInfo& info);

    void SetupForModel(int lineWidth) override;

    void acReadReportExecute();
    const ReportChart* Chart() const override;

protected:
    void FillRow(const std::string& entry, std::size_t index) override;
    std::optional<std::int64_t> AnswerNumber(const std::string& entry) const override;
};

} // namespace tillora
