#pragma once
// The departments page: number, name, VAT group and price of each department.
#include "tool/pages/TablePage.h"

namespace tillora {

extern const TablePageData kDepartmentsPage;
using TfrmFrameDepartments_QX_700_Plus = TfrmDataPage<kDepartmentsPage>;

} // namespace tillora
