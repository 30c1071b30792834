#pragma once
// The receipt footer lines page: the header lines page with its own title,
// table and captions.
#include "tool/pages/FrameCliche.h"

namespace tillora {

class TfrmFooter : public TfrmFrameCliche {
public:
    explicit TfrmFooter(TPageHost& host);
    static std::string PageTitle();
};

} // namespace tillora
