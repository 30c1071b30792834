#pragma once
// What the report layout adds to the generic page view: a grid that is never
// typed into, bold titles, the totals under the grid, the chart beside it,
// Print (through a print preview) and Export PDF (which says where it saved).
namespace tillora {

class TPageView;

void SetUpReportView(TPageView& view);

} // namespace tillora
