#pragma once
// The payments page: the names of the register's payment lines. The write
// leaves out the lowest line (the register's first payment is fixed).
// TfrmFramePayments keeps no lines read back; the page of the catalog is
// TfrmTypePayments (FrameTypePayments.h).
#include "tool/pages/TablePage.h"

namespace tillora {

extern const TablePageData kPaymentsPage;

class TfrmFramePayments : public TfrmTablePage {
public:
    TfrmFramePayments(TPageHost& host, const PageInfo& info)
        : TfrmTablePage(host, info, kPaymentsPage) {}
    virtual int MaxLines() const { return 6; }

protected:
    void ParseRows() override {}
};

} // namespace tillora
