#pragma once
// The configuration page (ECR table 1): fifteen settings of one row.
#include "tool/pages/FrameOneRowTable.h"

namespace tillora {

class TfrmFrameTable2QX700PLUS : public TfrmFrameOneRowTable {
public:
    TfrmFrameTable2QX700PLUS(TPageHost& host, const PageInfo& info);
};

} // namespace tillora
