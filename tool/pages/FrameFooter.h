#pragma once
// The receipt footer lines page: the header lines page with its own captions.
#include "tool/pages/FrameCliche.h"

namespace tillora {

class TfrmFooter : public TfrmFrameCliche {
public:
    TfrmFooter(TPageHost& host, const PageInfo& info) : TfrmFrameCliche(host, info, kFooterTexts) {}
};

} // namespace tillora
