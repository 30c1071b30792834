#pragma once
// The receipt format page (ECR table 5): eight settings of one row.
#include "tool/pages/FrameOneRowTable.h"

namespace tillora {

class TfrmFrameTable5QX700PLUS : public TfrmFrameOneRowTable {
public:
    TfrmFrameTable5QX700PLUS(TPageHost& host, const PageInfo& info);
};

} // namespace tillora
