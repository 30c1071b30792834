#pragma once
// The department keys page: the PLU code assigned to each key DP01..DP99.
// Rows keep the order they were added in; a key number may repeat.
#include "tool/pages/TablePage.h"

namespace tillora {

extern const TablePageData kKeysPage;
using TfrmFrameKey_DP01_DP99 = TfrmDataPage<kKeysPage>;

} // namespace tillora
