#pragma once
// Creates the pages of the model list's page classes.
#include "tool/pages/BaseFrame.h"
#include "tool/shell/ModelList.h"

#include <memory>

namespace tillora {

// The page of one page class of the model list, owned by the caller; null for
// a page class that is not built yet.
std::unique_ptr<TfrmBaseFrame> CreatePage(const PageInfo& page, TPageHost& host);

// Whether CreatePage builds a page of this class.
bool PageAvailable(const PageInfo& page);

} // namespace tillora
