#pragma once
// The stock groups page: the names of stock groups 1 to 99.
#include "tool/pages/TablePage.h"

namespace tillora {

extern const TablePageData kStockGroupsPage;
using TfrmFrameStGroup = TfrmDataPage<kStockGroupsPage>;

} // namespace tillora
