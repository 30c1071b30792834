#pragma once
// The payments page: the names of the register's payment lines. The write
// leaves out the lowest line (the register's first payment is fixed).
// TfrmFramePayments names table 8 and keeps no lines read back; the page of
// the model list is TfrmTypePayments (FrameTypePayments.h).
#include "tool/pages/TablePage.h"

namespace tillora {

extern const TablePageData kPaymentsPage;

class TfrmFramePayments : public TfrmTablePage {
public:
    explicit TfrmFramePayments(TPageHost& host) : TfrmTablePage(host, kPaymentsPage) {}
    static std::string PageTitle() { return TitleOf(kPaymentsPage); }
    int TableNumber() const override { return 8; }
    virtual int MaxLines() const { return 6; }

protected:
    void ParseRows() override {}
};

} // namespace tillora
