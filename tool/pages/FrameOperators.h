#pragma once
// The operators page: up to 30 operators with a name and a numeric password.
#include "tool/pages/TablePage.h"

namespace tillora {

extern const TablePageData kOperatorsPage;
using TfrmFrameOperators = TfrmDataPage<kOperatorsPage>;

} // namespace tillora
