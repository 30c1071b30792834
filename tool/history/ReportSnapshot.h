#pragma once
// A register's report pages read into a snapshot of the history.
#include "tool/history/HistorySnapshot.h"

#include <string_view>
#include <vector>

namespace tillora {

class TfrmBaseFrame;
class TPageHost;
struct TEcrModel;
struct PageInfo;

// The page's rows as the history keeps them. The key is the first whole-number
// field; the name is the "Name" field, else "Description", else empty; the
// figures are the other columns that hold numbers, shown or not.
PageReport ReportOf(TfrmBaseFrame& page, std::string_view shortName);

// The report pages of the model, in tab order.
std::vector<const PageInfo*> ReportPages(const TEcrModel& model);

// Reads every report page of the model from the register. Raises the first
// error of any read: a register read in part gives no snapshot.
std::vector<PageReport> ReadReports(TPageHost& host, const TEcrModel& model, int decPoint);

} // namespace tillora
