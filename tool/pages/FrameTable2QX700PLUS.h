#pragma once
// The configuration page (ECR table 1): fifteen settings of one row.
#include "tool/pages/FrameOneRowTable.h"

namespace tillora {

class TfrmFrameTable2QX700PLUS : public TfrmFrameOneRowTable {
public:
    explicit TfrmFrameTable2QX700PLUS(TPageHost& host);
    static std::string PageTitle();
};

} // namespace tillora
