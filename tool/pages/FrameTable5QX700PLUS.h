#pragma once
// The receipt format page (ECR table 5): eight settings of one row.
#include "tool/pages/FrameOneRowTable.h"

namespace tillora {

class TfrmFrameTable5QX700PLUS : public TfrmFrameOneRowTable {
public:
    explicit TfrmFrameTable5QX700PLUS(TPageHost& host);
    static std::string PageTitle();
};

} // namespace tillora
