/*
 * Gives the footer lines page its title from the page information registered as TfrmFooter.
 */
#include "tool/pages/FrameFooter.h"

#include "tool/pages/PageClass.h"

namespace tillora {

TfrmFooter::TfrmFooter(TPageHost& host) : TfrmFrameCliche(host, "TfrmFooter") {}

std::string TfrmFooter::PageTitle() {
    return std::string(PageInfoOf("TfrmFooter").Title);
}

} // namespace tillora
