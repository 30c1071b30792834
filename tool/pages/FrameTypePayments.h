#pragma once
// The payments page of the catalog: lines read back parsed.
#include "tool/pages/FramePayments.h"

namespace tillora {

class TfrmTypePayments : public TfrmFramePayments {
public:
    using TfrmFramePayments::TfrmFramePayments;
    int MaxLines() const override { return 6; }

protected:
    void ParseRows() override { TfrmTablePage::ParseRows(); }
};

} // namespace tillora
