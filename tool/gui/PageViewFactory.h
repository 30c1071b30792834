#pragma once
// The view of a page, chosen by the layout the page declares.
#include "tool/gui/PageView.h"

namespace tillora {

TPageView* CreatePageView(TfrmBaseFrame& page, TPageView::Services services,
                          QWidget* parent = nullptr);

} // namespace tillora
